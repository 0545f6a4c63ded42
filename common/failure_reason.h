// The second line of a failure message: why the file could not be used and,
// where it helps, what to do instead. The first line stays what it always
// was ("helmed: cannot open X for update"); this one follows it, begins
// with the program's name as every message does, and names the file as the
// first line did.
//
// Each function gives the whole line, ending in a newline, or "" when
// nothing more can be told than the first line says.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "common/file_system.h"
#include "common/frame_reader.h"

// A message as printf writes it: format with the program's name for its
// first %s and subject for its second, if it has one.
std::string message_text(const char* format, const char* program, const std::string& subject);

// What a file is, told by its first bytes.
enum class FileContent {
    unreadable,   // the stream gives no bytes and an error (a folder, say)
    empty,        // no bytes at all
    helmet_file,  // it begins with "kvpcanim", or with as much of it as it holds
    png,
    gif,
    jpeg,
    bmp,
    pcx,  // manufacturer byte 10, a known version and encoding
    other,
};

// The first bytes of a file (fewer than 8 only when it is shorter).
FileContent content_of(std::span<const std::uint8_t> first_bytes);
// Reads the stream's first bytes from its start; leaves it anywhere.
FileContent content_of(std::FILE* stream);

// "a PNG picture" and so on; nullptr for what is no picture.
const char* picture_name(FileContent content);

// After path could not be opened for use: what stands in the way, as the
// system tells it (path_trouble).
std::string open_failure_reason(const char* program, const std::string& shown,
                                const std::string& path, FileUse use);

// After a helmet file's header could not be read or was refused
// (header_unreadable, bad_format): what the file is instead; "" after any
// other result. stream is the file, open; path is looked at when it gives
// no bytes.
std::string helmet_file_reason(const char* program, const std::string& shown,
                               const std::string& path, std::FILE* stream, LoadResult result);

// After the converter refused a PCX picture: what the file is instead.
std::string pcx_file_reason(const char* program, const std::string& shown, const std::string& path,
                            std::FILE* stream);
