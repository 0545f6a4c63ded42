// How a program starts and what time it is, where the systems the toolset
// is built for differ; the file system calls that differ are in
// file_system.h. Each system has one source file that implements this
// header (platform_posix.cpp, platform_windows.cpp); the build takes the
// one for its target, so no other file needs to know which it is.
#pragma once

#include <cstdint>

enum class ProgramKind {
    console,  // pcxhelm, helmtool: always run from a console or a script
    window,   // helmed, helmview: may be started from a file manager
};

// Called first in each program's main, before anything is printed.
//
// POSIX: a program names itself by argv[0] as typed. SIGXFSZ is ignored,
// so that a write beyond the file size limit (ulimit -f) fails as any
// failed write does, with its message, instead of ending the program.
//
// Windows: argv[0] becomes the program file's base name without ".exe"
// ("helmed" for C:\Tools\helmed.exe), the name the programs print in
// their messages. Standard input, output and error pass bytes unchanged,
// so that lines end in "\n" as on POSIX systems, and text written to a
// console is shown as UTF-8, as the programs write it. A window program
// that was given a console of its own (started from Explorer, or by
// dropping a file on its .exe) gives that console back at once, so that no
// empty console window stays open; what it writes to standard error then
// is shown in a message box when the program ends, since no one would see
// it otherwise.
void start_program(int argc, char** argv, ProgramKind kind);

// Whether the one who started the program sees what it writes to standard
// error, as far as the system tells. POSIX: standard error is a terminal;
// a desktop's launcher or a file manager gives it none. Windows: it goes to
// a console that the program shares with the one that started it (a
// command prompt), to a file or to a pipe, as start_program found it; a
// program that Explorer started, or that a file was dropped on, sees none.
bool standard_error_is_seen();

// The local time of day, in microseconds since midnight.
std::int64_t microseconds_since_midnight();

// Sleeps for about this many milliseconds (0 or more); a signal may end the
// sleep early.
void sleep_milliseconds(int milliseconds);

// A file that is removed when the program is interrupted and ends: by
// SIGINT, SIGTERM or SIGHUP on POSIX systems (those that would end it: one
// that the program or SDL handles, or that is ignored, is left to them), by
// Ctrl+C, Ctrl+Break or the closing of its console on Windows. A write's
// temporary file is named here from its making until it is renamed or
// removed (replace_file.cpp); path must stay as it is until it is
// forgotten. Up to 64 files at once; any more are not removed.
void remove_on_interrupt(const char* path);
void forget_on_interrupt(const char* path);

// Between these, an interruption waits: it takes effect (removing the files
// above, and ending the program) once release_interrupts is called, so that
// a rewrite in place is never left half done. Calls nest.
void hold_interrupts();
void release_interrupts();
