// What tests do to the system they run on, where the systems differ: one
// source file per system implements it (test_system_posix.cpp,
// test_system_windows.cpp). Windows has no file size limits, user ids or
// full device; there the calls say so by their result, and the tests that
// need them skip first (target_is_windows() in test_support.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace test_support {

// Limits the files this process (and what it starts) writes to bytes, with
// SIGXFSZ ignored, so that a write past the limit fails instead of ending
// the process; false where the limit cannot be set. end_file_size_limit
// takes it away again.
bool limit_file_size(std::uint64_t bytes);
void end_file_size_limit();

// True for the superuser, who may write any file.
bool is_superuser();
// Makes the superuser an ordinary user (nobody, 65534); true when this
// process is one now.
bool become_ordinary_user();

// What tells one file from another on its disk (the inode on POSIX
// systems), of the file at path or of an open stream; 0 when unknown.
std::uint64_t file_identity(const std::string& path);
std::uint64_t file_identity(std::FILE* stream);

// A new, empty file open for update ("w+b") that goes away when it is
// closed: std::tmpfile, which on Windows makes its files in the root of
// the drive, where users may not write.
std::FILE* scratch_file();

// True when this test program is built for Windows, so that the toolset's
// code it calls does what it does there. (target_is_windows() tells whether
// the programs that the end-to-end tests start are Windows programs: the
// Windows leg runs a Linux build of the tests against them.)
bool built_for_windows();

// Sets the environment variable of this process (and what it starts), or
// removes it when value is empty.
void set_environment(const char* name, const char* value);

// A device that takes every byte and one that takes none, for opening
// with fopen; empty where the system has none.
std::string null_device();
std::string full_device();

}  // namespace test_support
