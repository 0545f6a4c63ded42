/*
 * Decodes a one-plane 48 x 48 PCX picture from a stdio stream into line buffers the caller keeps.
 * read_pcx unpacks the header, refuses other shapes before allocating, then fills each line by
 * repeated calls of pcx_fetch_run. The carry in the image links those calls: what a run has left
 * at a line's end opens the next line. Failures come back as PcxResult values, std::bad_alloc
 * included, and pcx_result_message turns them into text.
 */
#include "converter/pcx_reader.h"

#include <algorithm>
#include <new>

namespace {

std::uint16_t word_at(std::span<const std::uint8_t, PCX_HEADER_BYTES> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Makes a missing line table (height empty entries) or a missing line buffer
// (size zero bytes). A vector that already has its size is kept as it is.
template <typename Vector>
bool make_if_missing(Vector& vector, std::size_t size)
{
    // Keeping an old size is sound because read_pcx accepts one size only, so a filled vector
    // already has the 48 entries needed.
    if (!vector.empty())
        return true;
    try {
        vector.resize(size);
    } catch (const std::bad_alloc&) {
        // A resize that throws here leaves the vector empty, so a later read tries again.
        return false;
    }
    return true;
}

}  // namespace

PcxHeader unpack_pcx_header(std::span<const std::uint8_t, PCX_HEADER_BYTES> bytes)
{
    PcxHeader header;
    header.manufacturer = bytes[0];
    header.version = bytes[1];
    header.encoding = bytes[2];
    header.bits_per_pixel = bytes[3];
    header.x_min = word_at(bytes, 4);
    header.y_min = word_at(bytes, 6);
    header.x_max = word_at(bytes, 8);
    header.y_max = word_at(bytes, 10);
    header.h_res = word_at(bytes, 12);
    header.v_res = word_at(bytes, 14);
    std::copy_n(bytes.begin() + 16, header.colour_map.size(), header.colour_map.begin());
    header.reserved = bytes[64];
    header.planes = static_cast<std::int8_t>(bytes[65]);
    header.bytes_per_line = word_at(bytes, 66);
    header.palette_info = word_at(bytes, 68);
    // The filler runs from byte 70 to 127, the end of the header: 70 + 58 = 128.
    std::copy_n(bytes.begin() + 70, header.filler.size(), header.filler.begin());
    return header;
}

std::uint16_t pcx_height(const PcxHeader& header)
{
    // The subtraction is done in int and the cast wraps it: rows 0 to 47 give 48, and so do y_min
    // 65496 and y_max 7 (-65488 + 65536).
    return static_cast<std::uint16_t>(header.y_max - header.y_min + 1);
}

FetchResult pcx_fetch_run(PcxRunCarry& carry, std::uint16_t& value, std::uint16_t& count,
                          std::FILE* stream, std::uint16_t limit)
{
    if (stream == nullptr) {
        carry = {};
        return FetchResult::end;
    }
    if (carry.count != 0) {
        count = carry.count;
        value = carry.value;
        // Cleared before the limit test below, which may fill it again: 62 held back against a
        // limit of 48 delivers 48 and keeps 14.
        carry = {};
    } else {
        const int byte = std::fgetc(stream);
        if (byte == EOF)
            return FetchResult::end;
        count = 1;
        // 0xC5 starts a run of 5. A single pixel of value 0xC0 or above therefore has to be stored
        // as a run of 1.
        if ((byte & 0xC0) == 0xC0) {
            count = static_cast<std::uint16_t>(byte & 0x3F);
            const int run_value = std::fgetc(stream);
            if (run_value == EOF)
                return FetchResult::end;
            value = static_cast<std::uint16_t>(run_value);
        } else {
            value = static_cast<std::uint16_t>(byte);
        }
    }
    if (count > limit) {
        carry.count = static_cast<std::uint16_t>(count - limit);
        carry.value = value;
        count = limit;
    }
    return FetchResult::run;
}

PcxResult read_pcx(PcxImage& image, std::FILE* stream)
{
    // Start from byte 0 whatever the caller did with the stream. A stream
    // that cannot seek (a pipe) is read from where it stands.
    std::clearerr(stream);
    std::fseek(stream, 0, SEEK_SET);

    std::array<std::uint8_t, PCX_HEADER_BYTES> bytes{};
    if (std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size())
        return PcxResult::read_failed;
    // Stored before the tests, so a refused picture still replaces the header while the lines keep
    // their earlier contents.
    image.header = unpack_pcx_header(bytes);

    std::uint16_t unused_value = 0;
    std::uint16_t unused_count = 0;
    // Drops what an earlier picture's last run left over, which would otherwise become the first
    // pixels of this one.
    pcx_fetch_run(image.carry, unused_value, unused_count, nullptr, 0);

    const std::uint16_t bytes_per_line = image.header.bytes_per_line;
    const std::uint16_t height = pcx_height(image.header);
    const int planes = image.header.planes;
    if (planes != 1)
        return PcxResult::not_one_plane;
    if (bytes_per_line != PCX_PICTURE_SIDE || height != PCX_PICTURE_SIDE)
        return PcxResult::wrong_size;

    if (image.lines.size() < static_cast<std::size_t>(planes)) {
        try {
            image.lines.resize(static_cast<std::size_t>(planes));
        } catch (const std::bad_alloc&) {
            return PcxResult::no_memory;
        }
    }
    for (int plane = 0; plane < planes; ++plane) {
        if (!make_if_missing(image.lines[plane], height))
            return PcxResult::no_memory;
    }

    for (std::size_t line = 0; line < height; ++line) {
        for (int plane = 0; plane < planes; ++plane) {
            PcxLine& buffer = image.lines[plane][line];
            if (!make_if_missing(buffer, bytes_per_line))
                return PcxResult::no_memory;
            std::uint16_t filled = 0;
            while (filled < bytes_per_line) {
                std::uint16_t value = 0;
                std::uint16_t count = 0;
                // At least 1 inside the loop, and it keeps the fill within the buffer: with 40
                // bytes filled, a run of 20 writes 8 and carries 12 over.
                const auto limit = static_cast<std::uint16_t>(bytes_per_line - filled);
                if (pcx_fetch_run(image.carry, value, count, stream, limit) == FetchResult::end)
                    return PcxResult::read_failed;
                std::fill_n(buffer.begin() + filled, count, static_cast<std::uint8_t>(value));
                // A run of count 0 leaves filled unchanged, but it has used two bytes of the
                // stream, so the loop still ends.
                filled = static_cast<std::uint16_t>(filled + count);
            }
        }
    }
    return PcxResult::ok;
}

const char* pcx_result_message(PcxResult result)
{
    switch (result) {
    case PcxResult::ok:
        return nullptr;
    case PcxResult::not_one_plane:
        return "PCX file must be 8-bit\n";
    case PcxResult::wrong_size:
        return "PCX file must be 48x48 pixels\n";
    case PcxResult::read_failed:
    case PcxResult::no_memory:
        break;
    }
    return "PCX read failed\n";
}
