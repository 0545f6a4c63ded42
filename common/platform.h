// The few system services whose calls differ between the systems the
// toolset is built for. Each system has one source file that implements
// this header (platform_posix.cpp, platform_windows.cpp); the build takes
// the one for its target, so no other file needs to know which it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

enum class ProgramKind {
    console,  // pcxhelm, helmtool: always run from a console or a script
    window,   // helmed, helmview: may be started from a file manager
};

// Called first in each program's main, before anything is printed.
//
// POSIX: changes nothing; a program names itself by argv[0] as typed.
//
// Windows: argv[0] becomes the program file's base name without ".exe"
// ("helmed" for C:\Tools\helmed.exe), the name the programs print in
// their messages. Standard input, output and error pass bytes unchanged,
// so that lines end in "\n" as on POSIX systems, and text written to a
// console is shown as UTF-8, as the programs write it. A window program that was given a console of
// its own (started from Explorer, or by dropping a file on its .exe) gives that console back at
// once, so that no empty console window stays open; what it writes to standard error then is shown
// in a message box when the program ends, since no one would see it otherwise.
void start_program(int argc, char** argv, ProgramKind kind);

// True when both streams are open on the same file.
bool same_file(std::FILE* one, std::FILE* other);

// Makes the folder path (one level); false when it cannot be made.
bool make_folder(const std::string& path);

// The local time of day, in microseconds since midnight.
std::int64_t microseconds_since_midnight();

// A stream whose writes are kept in memory; memory_bytes gives them.
struct MemoryStream {
    std::FILE* stream = nullptr;
    char* data = nullptr;  // owned by the stream until it is closed
    std::size_t size = 0;
};
bool open_memory_stream(MemoryStream& memory);
// The bytes written so far; valid until the next write or the close.
std::span<const std::uint8_t> memory_bytes(MemoryStream& memory);
void close_memory_stream(MemoryStream& memory);
