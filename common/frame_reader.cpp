#include "frame_reader.h"

#include <cassert>

const char* load_message(LoadResult result)
{
    switch (result) {
    case LoadResult::header_unreadable:
        return "%s: error reading %s header\n";
    case LoadResult::bad_format:
        return "%s: %s: bad format\n";
    case LoadResult::frame_unreadable:
    case LoadResult::ok:
        break;
    }
    return "%s: error reading %s\n";
}

LoadResult start_frames(FrameReader& reader, std::FILE* stream, AnimHeader& header,
                        std::span<FrameRecord, HELMET_COUNT> table)
{
    reader = FrameReader{};
    reader.stream = stream;
    switch (read_anim_header(stream, header, table)) {
    case HeaderResult::short_read:
        return LoadResult::header_unreadable;
    case HeaderResult::bad_format:
        return LoadResult::bad_format;
    case HeaderResult::ok:
        break;
    }
    // read_anim_header admits 1..40 frames only.
    reader.frame_count = header.frame_count;
    return LoadResult::ok;
}

bool frames_left(const FrameReader& reader)
{
    return reader.frames_read < reader.frame_count;
}

LoadResult read_next_frame(FrameReader& reader, CheckedFrame& coded, FrameImage& image)
{
    assert(frames_left(reader));
    if (read_coded_frame(reader.stream, coded) != FrameReadResult::ok)
        return LoadResult::frame_unreadable;
    decode_frame(coded, image);
    ++reader.frames_read;
    return LoadResult::ok;
}
