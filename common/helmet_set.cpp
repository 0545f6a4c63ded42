#include "helmet_set.h"

LoadResult read_helmet_set(std::FILE* stream, AnimHeader& header,
                           std::span<FrameRecord, HELMET_COUNT> table,
                           std::span<FrameImage* const, HELMET_COUNT> helmets, CodedBuffer& coded,
                           FrameImage& decoded)
{
    std::rewind(stream);
    switch (read_anim_header(stream, header, table)) {
    case HeaderResult::short_read:
        return LoadResult::header_unreadable;
    case HeaderResult::bad_format:
        return LoadResult::bad_format;
    case HeaderResult::ok:
        break;
    }
    // read_anim_header admits 1..40 frames only.
    for (int i = 0; i < header.frame_count; ++i) {
        if (read_coded_frame(stream, coded) != FrameReadResult::ok)
            return LoadResult::frame_unreadable;
        *helmets[i] = decode_frame(coded, decoded);
    }
    const std::uint8_t fill = (*helmets[0])[0];
    for (int i = header.frame_count; i < HELMET_COUNT; ++i)
        helmets[i]->fill(fill);
    return LoadResult::ok;
}

void build_save_records(std::span<const FrameImage* const, HELMET_COUNT> helmets,
                        CodedBuffer& scratch, std::span<FrameRecord, HELMET_COUNT> records)
{
    constexpr auto FIRST_OFFSET =
        static_cast<std::uint16_t>(ANIM_HEADER_BYTES + FRAME_RECORD_BYTES * HELMET_COUNT);  // 570
    for (int i = 0; i < HELMET_COUNT; ++i) {
        FrameRecord& record = records[i];
        record.data_size = encode_frame(*helmets[i], scratch);
        record.data_offset =
            i == 0
                ? FIRST_OFFSET
                : static_cast<std::uint16_t>(records[i - 1].data_offset + records[i - 1].data_size);
        record.tag = FRAME_TAG;
        record.reserved1 = 0;
        record.reserved2 = 0;
        record.width = FRAME_SIDE;
        record.height = FRAME_SIDE;
    }
}

SaveResult write_helmet_set(std::FILE* stream, std::span<const std::uint8_t, 8> magic,
                            std::span<const FrameRecord, HELMET_COUNT> records,
                            std::span<const FrameImage* const, HELMET_COUNT> helmets,
                            CodedBuffer& scratch)
{
    if (write_anim_header(stream, magic, HELMET_COUNT, records) != WriteResult::ok ||
        std::fflush(stream) != 0)
        return SaveResult::header_failed;
    for (int i = 0; i < HELMET_COUNT; ++i) {
        const std::uint16_t length = encode_frame(*helmets[i], scratch);
        if (std::fwrite(scratch.data(), 1, length, stream) != length || std::fflush(stream) != 0)
            return SaveResult::frame_failed;
    }
    return SaveResult::ok;
}
