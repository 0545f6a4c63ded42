// What the readers of this toolset make of a helmet file, frame by frame,
// and how its records compare with those the editor's Save writes.
//
// The editor and the viewer accept a file when the frame reader
// (common/frame_reader.h) reads its header and each of its frames in turn
// behind the table; the game's own readers are taken to follow the same
// rules. The editor also needs to open the file for update.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/anim_file.h"
#include "common/frame_reader.h"

enum class FrameFailure {
    none,
    file_ends,    // the file ends inside the frame
    run_overrun,  // a run gives more pixels than its row has left
    read_error,   // the stream reported an error
};

struct FrameFacts {
    std::uint32_t at = 0;             // file offset of the frame's first coded byte
    std::uint32_t coded_length = 0;   // bytes its runs take in the file
    std::uint16_t editor_length = 0;  // what the editor's coding of its picture takes
    FrameRecord record{};             // as the file holds it
    FrameRecord editor{};             // as the editor's Save would write it
};

struct FileReport {
    std::uint64_t file_bytes = 0;
    LoadResult header = LoadResult::ok;         // ok, header_unreadable or bad_format
    AnimHeader anim{};                          // as far as the file holds it
    std::string header_problem;                 // why the header is refused, when it is
    int frames_read = 0;                        // frames read whole, in order
    FrameFailure failure = FrameFailure::none;  // of frame frames_read, when not none
    std::array<FrameFacts, HELMET_COUNT> frames{};
    std::uint64_t bytes_behind = 0;  // behind the last frame, after a complete read
    std::uint8_t fill_colour = 0;    // of the helmets the editor fills, frames_read..39
    bool writable = false;           // the editor can open it for update
    bool save_unchanged = false;     // Save would write back exactly the file's bytes
    std::uint32_t save_bytes = 0;    // the length of the file Save would write
};

// True when the readers accept the file (header and every frame read).
bool readers_accept(const FileReport& report);

// Reads the whole file from the stream's start; writable is the caller's to
// set. Gives false only when the stream's length cannot be told.
bool analyse_helmet_file(std::FILE* stream, FileReport& report);

// Prints the report on out, naming the file as name.
void print_file_report(std::FILE* out, const char* name, const FileReport& report);
