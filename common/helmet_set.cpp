#include "helmet_set.h"

LoadResult read_helmet_set(std::FILE* stream, AnimHeader& header,
                           std::span<FrameRecord, HELMET_COUNT> table, HelmetSet& helmets,
                           FileBytes& bytes)
{
    std::rewind(stream);
    FrameReader reader;
    LoadResult result = start_frames(reader, stream, bytes, header, table);
    while (result == LoadResult::ok && frames_left(reader))
        result = read_next_frame(reader, helmets[reader.frames_read]);
    if (result == LoadResult::ok)
        fill_missing_helmets(helmets, reader.frames_read);
    return result;
}

void fill_missing_helmets(HelmetSet& helmets, int frames_read)
{
    const std::uint8_t fill = helmets[0][0];
    for (int i = frames_read; i < HELMET_COUNT; ++i)
        helmets[i].fill(fill);
}

void build_save_records(const HelmetSet& helmets, CodedBuffer& scratch,
                        std::span<FrameRecord, HELMET_COUNT> records)
{
    constexpr auto FIRST_OFFSET =
        static_cast<std::uint16_t>(ANIM_HEADER_BYTES + FRAME_RECORD_BYTES * HELMET_COUNT);  // 570
    for (int i = 0; i < HELMET_COUNT; ++i) {
        FrameRecord& record = records[i];
        record.data_size = encode_frame(helmets[i], scratch);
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
                            const HelmetSet& helmets, CodedBuffer& scratch)
{
    if (write_anim_header(stream, magic, HELMET_COUNT, records) != WriteResult::ok ||
        std::fflush(stream) != 0)
        return SaveResult::header_failed;
    for (int i = 0; i < HELMET_COUNT; ++i) {
        const std::uint16_t length = encode_frame(helmets[i], scratch);
        if (std::fwrite(scratch.data(), 1, length, stream) != length || std::fflush(stream) != 0)
            return SaveResult::frame_failed;
    }
    return SaveResult::ok;
}
