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

LoadResult start_frames(FrameReader& reader, std::FILE* stream, FileBytes& bytes,
                        AnimHeader& header, std::span<FrameRecord, HELMET_COUNT> table)
{
    reader = FrameReader{};
    // One read for the whole file: the stream hands a request this large
    // straight to the system.
    const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), stream);
    reader.file = std::span<const std::uint8_t>(bytes.data(), size);
    reader.read_failed = std::ferror(stream) != 0;
    switch (read_anim_header(reader.file, header, table)) {
    case HeaderResult::short_read:
        return LoadResult::header_unreadable;
    case HeaderResult::bad_format:
        return LoadResult::bad_format;
    case HeaderResult::ok:
        break;
    }
    // read_anim_header admits 1..40 frames only.
    reader.frame_count = header.frame_count;
    reader.next_frame = ANIM_HEADER_BYTES + FRAME_RECORD_BYTES * header.frame_count;
    return LoadResult::ok;
}

bool frames_left(const FrameReader& reader)
{
    return reader.frames_read < reader.frame_count;
}

LoadResult read_next_frame(FrameReader& reader, FrameImage& image)
{
    assert(frames_left(reader));
    const Decoded decoded = decode_frame(reader.file.subspan(reader.next_frame), image);
    reader.failure = decoded.result;
    if (decoded.result != DecodeResult::ok)
        return LoadResult::frame_unreadable;
    reader.next_frame += decoded.length;
    ++reader.frames_read;
    return LoadResult::ok;
}
