#include "anim_file.h"

#include <algorithm>
#include <vector>

namespace {

std::uint16_t get_word(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void put_word(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

void pack_frame_record(const FrameRecord& record, std::span<std::uint8_t, FRAME_RECORD_BYTES> out)
{
    put_word(out, 0, record.tag);
    put_word(out, 2, record.data_offset);
    put_word(out, 4, record.reserved1);
    put_word(out, 6, record.data_size);
    put_word(out, 8, record.reserved2);
    put_word(out, 10, record.width);
    put_word(out, 12, record.height);
}

FrameRecord unpack_frame_record(std::span<const std::uint8_t, FRAME_RECORD_BYTES> in)
{
    FrameRecord record;
    record.tag = get_word(in, 0);
    record.data_offset = get_word(in, 2);
    record.reserved1 = get_word(in, 4);
    record.data_size = get_word(in, 6);
    record.reserved2 = get_word(in, 8);
    record.width = get_word(in, 10);
    record.height = get_word(in, 12);
    return record;
}

HeaderResult read_anim_header(std::span<const std::uint8_t> file, AnimHeader& header,
                              std::span<FrameRecord, HELMET_COUNT> table)
{
    // As much of the magic as there is, for whoever reports on a short file.
    const std::size_t magic_bytes = std::min(file.size(), header.magic.size());
    std::copy(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(magic_bytes),
              header.magic.begin());
    if (file.size() < ANIM_HEADER_BYTES)
        return HeaderResult::short_read;
    header.frame_count = get_word(file, 8);

    // A count of 0 leaves no first tag to check; a count above the table's
    // room cannot be held, and nothing past the count is looked at.
    if (header.frame_count == 0 || header.frame_count > HELMET_COUNT)
        return HeaderResult::bad_format;

    if (file.size() < ANIM_HEADER_BYTES + FRAME_RECORD_BYTES * header.frame_count)
        return HeaderResult::short_read;
    for (std::size_t i = 0; i < header.frame_count; ++i)
        table[i] = unpack_frame_record(
            file.subspan(ANIM_HEADER_BYTES + i * FRAME_RECORD_BYTES).first<FRAME_RECORD_BYTES>());

    if (!std::equal(header.magic.begin(), header.magic.end(), ANIM_MAGIC.begin()) ||
        table[0].tag != FRAME_TAG)
        return HeaderResult::bad_format;
    return HeaderResult::ok;
}

WriteResult write_anim_header(std::FILE* stream, std::span<const std::uint8_t, 8> magic,
                              std::uint16_t frame_count, std::span<const FrameRecord> records)
{
    if (std::fwrite(magic.data(), 1, magic.size(), stream) != magic.size())
        return WriteResult::failed;
    std::array<std::uint8_t, 2> count{};
    put_word(count, 0, frame_count);
    if (std::fwrite(count.data(), 1, count.size(), stream) != count.size())
        return WriteResult::failed;

    // The records go out as one block, as the table stands in the file.
    std::vector<std::uint8_t> raw(records.size() * FRAME_RECORD_BYTES);
    const std::size_t bytes = raw.size();
    for (std::size_t i = 0; i < records.size(); ++i)
        pack_frame_record(records[i], std::span<std::uint8_t, FRAME_RECORD_BYTES>(
                                          raw.data() + i * FRAME_RECORD_BYTES, FRAME_RECORD_BYTES));
    if (std::fwrite(raw.data(), 1, bytes, stream) != bytes)
        return WriteResult::failed;
    return WriteResult::ok;
}
