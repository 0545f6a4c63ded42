// What helmtool's commands share: the program's name in messages, the
// command line's options, and reading and writing helmet files and
// pictures whole or not at all. Every routine that can fail prints its
// one "helmtool: ..." message itself, so a command only passes the failure
// on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/helmet_set.h"
#include "common/replace_file.h"

// argv[0] as typed, the first word of every message.
extern const char* program_name;

// Prints the usage line (a format with one %s, the program's name) and
// gives the status 1.
int usage(const char* line);

// Prints format with the program's name and name, then the line that says
// why when there is one (reason, empty or a whole line), and gives the
// status 1.
int fail(const char* format, const char* name, const std::string& reason = "");

// The line that says why path could not be opened for use
// (open_failure_reason), or "".
std::string open_reason(const std::string& path, FileUse use);

int fail_for_memory();

// fopen's failure, as the message for path.
int fail_to_open(const char* path);

// Whether text ends in ending, letters compared without case (ending in
// lower case).
bool ends_with(const std::string& text, const char* ending);

// What a helmet file that does not exist means to a command.
enum class MissingFile {
    unreadable,  // it cannot be read
    needs_new,   // it is refused: a mistyped name must not make a new file
    made_new,    // --new was given: all 40 helmets start as colour 0
};

// Reads the helmet file as the editor loads it; prints the message.
bool load_set(const char* path, MissingFile missing, HelmetSet& set);
// The same, with the file's header: its frame count is header.frame_count
// (0 for a file made new).
bool load_set(const char* path, MissingFile missing, HelmetSet& set, AnimHeader& header);

// Opens the temporary file that will replace path; prints the message,
// with why the file may not be written as use tells.
bool begin_output(const std::string& path, ReplaceFile& file,
                  ReplaceName name = ReplaceName::user_named, FileUse use = FileUse::write);

// Helmet files and palettes are synced to the disk before they replace the
// old file, as the editor's Save does; so are exported pictures, all before
// the first is renamed (finish_output).
bool commit_output(ReplaceFile& file, const std::string& path,
                   ReplaceSync sync = ReplaceSync::durable);

// Flushes and syncs what was written to path, so that a write that fails
// shows before anything is renamed; prints the message.
bool finish_output(ReplaceFile& file, const std::string& path);

// True, with the message printed, when output is the input file itself
// under any of its names: writing it would replace what is being read.
bool is_the_input(const std::string& output, const char* input);

// Writes the 40 helmets into file as the editor's Save does; prints the
// message. The file is not committed.
bool write_set(ReplaceFile& file, const std::string& path, const HelmetSet& set);

// Writes the 40 helmets as the editor's Save does, replacing path whole.
bool save_set(const std::string& path, const HelmetSet& set);

// Writes a width x height picture of game palette indices as a palette PNG
// into file, the one index given transparent; prints the message. The file
// is not committed.
bool write_png_output(ReplaceFile& file, const std::string& path, std::uint32_t width,
                      std::uint32_t height, std::span<const std::uint8_t> pixels,
                      std::optional<std::uint8_t> transparent_index = std::nullopt);

// One option of a command: --name alone, or followed by a value.
struct Option {
    const char* name = nullptr;
    bool takes_value = false;
    bool given = false;
    const char* value = nullptr;  // the value, when given and takes_value
};

// The command's arguments split into its words in order and its options;
// false when an unknown option, an option given twice or a missing value
// is met.
bool split_arguments(int argc, char** argv, std::span<Option> options,
                     std::vector<const char*>& words);
