#include "frame_codec.h"

#include <bit>
#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bit i (0..46) set when pixels i and i + 1 of the row are equal.
std::uint64_t equal_neighbours(const std::uint8_t* row)
{
#if defined(__SSE2__)
    // Three 16-pixel compares with the row shifted by one; the last one
    // shifts within its register so that nothing past the row is read.
    auto load = [](const std::uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    auto bits = [](__m128i a, __m128i b) {
        return static_cast<std::uint64_t>(
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))) & 0xFFFF);
    };
    const __m128i last = load(row + 32);
    const std::uint64_t mask = bits(load(row), load(row + 1)) |
                               bits(load(row + 16), load(row + 17)) << 16 |
                               bits(last, _mm_srli_si128(last, 1)) << 32;
#else
    std::uint64_t mask = 0;
    for (int i = 0; i < FRAME_SIDE - 1; ++i)
        mask |= static_cast<std::uint64_t>(row[i] == row[i + 1]) << i;
#endif
    return mask & ((std::uint64_t{1} << (FRAME_SIDE - 1)) - 1);
}

// Codes one row of 48 pixels at out; gives the bytes written. With
// wide_reads, literals are copied in 16-byte steps that may read up to 15
// bytes past the row (the caller knows the picture goes on there) and write
// past the run (the coded buffer has room behind the longest coding).
std::size_t encode_row(const std::uint8_t* row, std::uint8_t* out, bool wide_reads)
{
    // From the pairs of equal neighbours follow the runs: a repeat run is a
    // whole stretch of equal pixels (two or more), a literal run the pixels
    // between stretches (a literal of 48 at most fits its header). So a run
    // starts where a stretch starts, and where a pixel outside stretches
    // follows a stretch or begins the row. Walking the starts as bits keeps
    // the loop free of a long chain from one run to the next.
    constexpr std::uint64_t ROW_BITS = (std::uint64_t{1} << FRAME_SIDE) - 1;
    const std::uint64_t equal = equal_neighbours(row);    // bits 0..46
    const std::uint64_t in_stretch = equal | equal << 1;  // bits 0..47
    std::uint64_t starts =
        ((equal & ~(equal << 1)) | (~in_stretch & ((in_stretch << 1) | 1))) & ROW_BITS;

    std::uint8_t* const first = out;
    int x = std::countr_zero(starts);  // always 0
    starts &= starts - 1;
    for (;;) {
        const int end = starts != 0 ? std::countr_zero(starts) : FRAME_SIDE;
        const int length = end - x;
        if (in_stretch >> x & 1) {
            *out++ = static_cast<std::uint8_t>(256 - (length - 1));
            *out++ = row[x];
        } else {
            *out++ = static_cast<std::uint8_t>(length - 1);
            if (wide_reads) {
                for (int i = 0; i < length; i += 16)
                    std::memcpy(out + i, row + x + i, 16);
            } else {
                std::memcpy(out, row + x, static_cast<std::size_t>(length));
            }
            out += length;
        }
        if (starts == 0)
            break;
        x = end;
        starts &= starts - 1;
    }
    return static_cast<std::size_t>(out - first);
}

}  // namespace

std::uint16_t encode_frame(const FrameImage& image, CodedBuffer& coded)
{
    std::size_t length = 0;
    // Every row but the last has 16 more picture bytes behind it; the coded
    // buffer has 4,608 - 3,072 bytes of room behind the longest coding.
    for (int y = 0; y < FRAME_SIDE; ++y)
        length +=
            encode_row(image.data() + y * FRAME_SIDE, coded.data() + length, y < FRAME_SIDE - 1);
    assert(length >= 96 && length <= MAX_ENCODED_BYTES);
    return static_cast<std::uint16_t>(length);
}

FrameImage& decode_frame(const CodedBuffer& coded, FrameImage& image)
{
    // Runs are copied in 16-byte steps where both buffers have room for it:
    // a COPY_STEP may spill past the run, over pixels that later runs write.
    constexpr std::size_t COPY_STEP = 16;
    std::size_t in = 0;
    for (std::size_t row_end = FRAME_SIDE; row_end <= FRAME_BYTES; row_end += FRAME_SIDE) {
        std::size_t out = row_end - FRAME_SIDE;
        while (out < row_end) {
            if (in + 2 > coded.size()) {
                // The input ends inside this row: it and the rows after are 0.
                std::memset(image.data() + row_end - FRAME_SIDE, 0,
                            FRAME_BYTES - (row_end - FRAME_SIDE));
                return image;
            }
            const auto header = static_cast<std::int8_t>(coded[in++]);
            const std::size_t left = row_end - out;
            const bool room = out + FRAME_SIDE + COPY_STEP <= FRAME_BYTES;
            if (header >= 0) {
                const std::size_t pixels = static_cast<std::size_t>(header) + 1;
                if (in + pixels > coded.size()) {
                    std::memset(image.data() + row_end - FRAME_SIDE, 0,
                                FRAME_BYTES - (row_end - FRAME_SIDE));
                    return image;
                }
                const std::size_t kept = pixels < left ? pixels : left;  // an over-long run is cut
                if (room && in + FRAME_SIDE + COPY_STEP <= coded.size()) {
                    for (std::size_t i = 0; i < kept; i += COPY_STEP)
                        std::memcpy(image.data() + out + i, coded.data() + in + i, COPY_STEP);
                } else {
                    std::memcpy(image.data() + out, coded.data() + in, kept);
                }
                in += pixels;
                out += kept;
            } else {
                const std::size_t pixels = static_cast<std::size_t>(1 - header);
                const std::size_t kept = pixels < left ? pixels : left;
                const std::uint8_t value = coded[in++];
                if (room) {
                    std::uint8_t splat[COPY_STEP];
                    std::memset(splat, value, COPY_STEP);
                    for (std::size_t i = 0; i < kept; i += COPY_STEP)
                        std::memcpy(image.data() + out + i, splat, COPY_STEP);
                } else {
                    std::memset(image.data() + out, value, kept);
                }
                out += kept;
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
