#include "frame_codec.h"

#include <cassert>
#include <cstring>

std::uint16_t encode_frame(const FrameImage& image, CodedBuffer& coded)
{
    std::size_t out = 0;
    for (int y = 0; y < FRAME_SIDE; ++y) {
        const std::uint8_t* row = image.data() + y * FRAME_SIDE;
        int x = 0;
        while (x < FRAME_SIDE) {
            // A stretch of equal pixels from x on, however long, is one
            // repeat run.
            int repeat = x + 1;
            while (repeat < FRAME_SIDE && row[repeat] == row[x])
                ++repeat;
            if (repeat - x >= 2) {
                coded[out++] = static_cast<std::uint8_t>(256 - (repeat - x - 1));
                coded[out++] = row[x];
                x = repeat;
                continue;
            }
            // Otherwise a literal run, up to the first pair of equal
            // neighbours or the row's end.
            int end = x + 1;
            while (end < FRAME_SIDE && !(end + 1 < FRAME_SIDE && row[end] == row[end + 1]))
                ++end;
            const auto length = static_cast<std::size_t>(end - x);
            coded[out++] = static_cast<std::uint8_t>(length - 1);
            std::memcpy(coded.data() + out, row + x, length);
            out += length;
            x = end;
        }
    }
    assert(out >= 96 && out <= MAX_ENCODED_BYTES);
    return static_cast<std::uint16_t>(out);
}

Decoded decode_frame(std::span<const std::uint8_t> coded, FrameImage& image)
{
    std::size_t in = 0;
    std::uint8_t* out = image.data();
    for (int y = 0; y < FRAME_SIDE; ++y) {
        std::size_t left = FRAME_SIDE;  // pixels of the row still to come
        while (left > 0) {
            if (in == coded.size())
                return {DecodeResult::ends_inside, in};
            const auto header = static_cast<std::int8_t>(coded[in]);
            const bool literal = header >= 0;
            const std::size_t pixels = literal ? static_cast<std::size_t>(header) + 1
                                               : static_cast<std::size_t>(1 - header);
            if (pixels > left)
                return {DecodeResult::run_overrun, in};
            const std::size_t data = literal ? pixels : 1;
            if (coded.size() - in - 1 < data)
                return {DecodeResult::ends_inside, coded.size()};
            if (literal)
                std::memcpy(out, coded.data() + in + 1, pixels);
            else
                std::memset(out, coded[in + 1], pixels);
            in += 1 + data;
            out += pixels;
            left -= pixels;
        }
    }
    return {DecodeResult::ok, in};
}
