// The helmtool commands that live in files of their own, each with its usage
// line (a format with one %s, the program's name). main.cpp finds them by
// name and runs them with the whole command line; each gives the exit status.
#pragma once

// diff_command.cpp. The status is that of cmp and diff: 0 when the helmets
// are the same, 1 when they differ, 2 on trouble.
inline constexpr const char* DIFF_USAGE =
    "usage: %s diff a.dat b.dat [--sheet out.png] [--names names-file]\n";
int run_diff(int argc, char** argv);

// transfer_commands.cpp
inline constexpr const char* COPY_USAGE = "usage: %s copy from.dat n[-m] to.dat k [--names]\n";
inline constexpr const char* SWAP_USAGE = "usage: %s swap dat-file n k [--names]\n";
int run_copy(int argc, char** argv);
int run_swap(int argc, char** argv);

// names_command.cpp
inline constexpr const char* NAMES_USAGE = "usage: %s names [RIDEZIR.DAT]\n";
int run_names(int argc, char** argv);

// thumbnail_command.cpp
inline constexpr const char* THUMBNAIL_USAGE = "usage: %s thumbnail dat-file out.png [--size n]\n";
int run_thumbnail(int argc, char** argv);
