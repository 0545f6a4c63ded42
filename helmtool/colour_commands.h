// helmtool's commands of colour, in colour_commands.cpp: the shade ramps
// for other paint programs, recolouring by ramps or by palette grid rows,
// team variants and the check before a trip through another program. Each
// usage line is a format with one %s, the program's name; each command
// takes the whole command line and gives the exit status.
#pragma once

inline constexpr const char* RAMPS_USAGE = "usage: %s ramps out.png|out.gpl [--scale n]\n";
inline constexpr const char* RECOLOUR_USAGE =
    "usage: %s recolour dat-file n|all --from colour --to colour | from-row to-row\n";
inline constexpr const char* VARIANTS_USAGE =
    "usage: %s variants dat-file n out.png [--from colour]\n";
inline constexpr const char* CHECK_USAGE = "usage: %s check dat-file\n";

int run_ramps(int argc, char** argv);
int run_recolour(int argc, char** argv);
int run_variants(int argc, char** argv);
int run_check(int argc, char** argv);
