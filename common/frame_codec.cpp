#include "frame_codec.h"

#include <cassert>

namespace {

// Codes one row of 48 pixels at out; gives the bytes written.
std::size_t encode_row(const std::uint8_t* row, std::uint8_t* out)
{
    std::size_t written = 0;
    int x = 0;
    while (x < FRAME_SIDE) {
        // k: pixels right of x equal to pixel x.
        int k = 0;
        while (x + 1 + k < FRAME_SIDE && row[x + 1 + k] == row[x])
            ++k;
        if (k >= 1) {
            out[written++] = static_cast<std::uint8_t>(256 - k);
            out[written++] = row[x];
            x += k + 1;
            continue;
        }
        // A literal run stops before the first pair of equal neighbours
        // p, p + 1 with x < p <= 46, else it takes the rest of the row.
        int end = x + 1;
        while (end < FRAME_SIDE && !(end <= FRAME_SIDE - 2 && row[end] == row[end + 1]))
            ++end;
        const int length = end - x;
        out[written++] = static_cast<std::uint8_t>(length - 1);
        for (int i = x; i < end; ++i)
            out[written++] = row[i];
        x = end;
    }
    return written;
}

}  // namespace

std::uint16_t encode_frame(const FrameImage& image, CodedBuffer& coded)
{
    std::size_t length = 0;
    for (int y = 0; y < FRAME_SIDE; ++y)
        length += encode_row(image.data() + y * FRAME_SIDE, coded.data() + length);
    assert(length >= 96 && length <= MAX_ENCODED_BYTES);
    return static_cast<std::uint16_t>(length);
}

FrameImage& decode_frame(const CodedBuffer& coded, FrameImage& image)
{
    image.fill(0);
    std::size_t in = 0;
    std::size_t out = 0;
    for (int y = 0; y < FRAME_SIDE; ++y) {
        int filled = 0;
        while (filled < FRAME_SIDE) {
            if (in >= coded.size())
                return image;
            const auto header = static_cast<std::int8_t>(coded[in++]);
            const int left = FRAME_SIDE - filled;
            if (header >= 0) {
                const int pixels = header + 1;
                for (int i = 0; i < pixels; ++i) {
                    if (in >= coded.size())
                        return image;
                    const std::uint8_t value = coded[in++];
                    if (i < left)
                        image[out + i] = value;
                }
                const int kept = pixels < left ? pixels : left;
                out += kept;
                filled += kept;
            } else {
                if (in >= coded.size())
                    return image;
                const std::uint8_t value = coded[in++];
                const int pixels = 1 - header;
                const int kept = pixels < left ? pixels : left;
                for (int i = 0; i < kept; ++i)
                    image[out + i] = value;
                out += kept;
                filled += kept;
            }
        }
    }
    return image;
}

FrameReadResult read_coded_frame(std::FILE* stream, CodedBuffer& coded)
{
    // At most 96 bytes a well-formed row, so 48 rows always fit the buffer.
    std::size_t stored = 0;
    for (int y = 0; y < FRAME_SIDE; ++y) {
        int filled = 0;
        while (filled < FRAME_SIDE) {
            const int header_byte = std::fgetc(stream);
            if (header_byte == EOF)
                return FrameReadResult::failed;
            const auto header = static_cast<std::int8_t>(header_byte);
            const int pixels = header >= 0 ? header + 1 : 1 - header;
            if (pixels > FRAME_SIDE - filled)
                return FrameReadResult::failed;
            coded[stored++] = static_cast<std::uint8_t>(header_byte);
            const int data_bytes = header >= 0 ? pixels : 1;
            for (int i = 0; i < data_bytes; ++i) {
                const int value = std::fgetc(stream);
                if (value == EOF)
                    return FrameReadResult::failed;
                coded[stored++] = static_cast<std::uint8_t>(value);
            }
            filled += pixels;
        }
    }
    return FrameReadResult::ok;
}
