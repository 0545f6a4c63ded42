// Reading a helmet file the way every reader of the toolset reads it: the
// file taken in whole (at most HELMET_FILE_MAX_BYTES of it, in one read),
// then the header and the frame table, then the coded frames one behind
// the other, directly behind the table, each one found by following its
// run headers. The records' data_offset and data_size are never consulted,
// and nothing behind the last frame is looked at.
//
//   FrameReader reader;
//   LoadResult result = start_frames(reader, stream, bytes, header, table);
//   while (result == LoadResult::ok && frames_left(reader))
//       result = read_next_frame(reader, image);  // decodes the next frame
//
// The caller keeps the room for the file's bytes (FileBytes) and the
// pictures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <span>

#include "anim_file.h"
#include "frame_codec.h"

enum class LoadResult { ok, header_unreadable, bad_format, frame_unreadable };

// The message of a failure, a printf format taking the program name and
// then the file name: "%s: error reading %s header\n", "%s: %s: bad
// format\n" or "%s: error reading %s\n". The editor, the viewer and
// helmtool all print these. ok is no failure and has no message of its own;
// it gives the reading message.
const char* load_message(LoadResult result);

// The most of a helmet file that any reader looks at: the header, a table
// of 40 records and 40 frames of the longest well-formed coding (96 bytes
// a row). Whatever stands behind them belongs to no frame a reader accepts.
inline constexpr std::size_t HELMET_FILE_MAX_BYTES =
    ANIM_HEADER_BYTES + FRAME_RECORD_BYTES * HELMET_COUNT + CODED_BUFFER_BYTES * HELMET_COUNT;

// Room for what a reader takes in of a helmet file: 184,890 bytes, which
// the editor and the viewer allocate once at start-up, helmtool for each
// file it reads. It needs no clearing (new FileBytes, not FileBytes{}): a
// reader looks only at the bytes it read, and the pages that a short file
// leaves untouched cost no memory.
using FileBytes = std::array<std::uint8_t, HELMET_FILE_MAX_BYTES>;

struct FrameReader {
    std::span<const std::uint8_t> file;       // what was read of the file, from its first byte
    bool read_failed = false;                 // the read ended in an error, not at the file's end
    int frame_count = 0;                      // from the header: 1..40 once started
    int frames_read = 0;                      // frames read whole so far, in order
    std::size_t next_frame = 0;               // the file offset where the next frame begins
    DecodeResult failure = DecodeResult::ok;  // why the last frame could not be read
};

// Reads the file from the stream, which stands at its start, into bytes,
// then its header and frame table, and readies the reader for frame 0.
// Gives ok, header_unreadable (the magic, the count or the table came up
// short) or bad_format (read_anim_header's checks).
LoadResult start_frames(FrameReader& reader, std::FILE* stream, FileBytes& bytes,
                        AnimHeader& header, std::span<FrameRecord, HELMET_COUNT> table);

// True while frames of the header's count are left to read.
bool frames_left(const FrameReader& reader);

// Decodes the next frame into image, from where the frame before ended.
// Gives ok, or frame_unreadable when the file ends (or its read failed)
// inside the frame or a run overruns its row: reader.failure and
// reader.read_failed tell which, and the image holds the rows before the
// failing run.
LoadResult read_next_frame(FrameReader& reader, FrameImage& image);
