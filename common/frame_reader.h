// Reading a helmet file the way every reader of the toolset reads it: the
// header and the frame table, then the coded frames one behind the other,
// directly behind the table, each one found by following its run headers.
// The records' data_offset and data_size are never consulted, and nothing
// behind the last frame is read.
//
//   FrameReader reader;
//   LoadResult result = start_frames(reader, stream, header, table);
//   while (result == LoadResult::ok && frames_left(reader))
//       result = read_next_frame(reader, coded, image);  // decodes the next frame
//
// read_coded_frame copies a frame's coded bytes into a CheckedFrame, and
// the decode_frame that trusts such a frame expands them (frame_codec.h);
// the caller keeps both buffers.
#pragma once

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

struct FrameReader {
    std::FILE* stream = nullptr;
    int frame_count = 0;  // from the header: 1..40 once started
    int frames_read = 0;  // frames read whole so far, in order
};

// Reads the header and the frame table from the stream, which stands at the
// start of the file, and readies the reader for frame 0. Gives ok,
// header_unreadable (the magic, the count or the table came up short) or
// bad_format (read_anim_header's checks).
LoadResult start_frames(FrameReader& reader, std::FILE* stream, AnimHeader& header,
                        std::span<FrameRecord, HELMET_COUNT> table);

// True while frames of the header's count are left to read.
bool frames_left(const FrameReader& reader);

// Reads the next frame's coded bytes into coded, from where the frame before
// ended, and decodes them into image. Gives ok, or frame_unreadable when the
// file ends or a read fails inside the frame or a run overruns its row; the
// image is then untouched, and the stream's error and end flags tell which.
LoadResult read_next_frame(FrameReader& reader, CheckedFrame& coded, FrameImage& image);
