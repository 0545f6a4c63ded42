// The search with SSE2, which every x86-64 processor has: each row is
// compared with itself moved on by one pixel, 16 pixels at a time.
#include <emmintrin.h>

#include "frame_scan.h"

namespace {

__m128i load(const std::uint8_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One bit for each of 16 byte compares, bit i for byte i.
std::uint64_t equal_bits(__m128i a, __m128i b)
{
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))) & 0xFFFF;
}

}  // namespace

void find_equal_pairs(const FrameImage& image, RowPairs& pairs)
{
    for (int y = 0; y < FRAME_SIDE; ++y) {
        // The last 16 pixels are moved within their register, so that
        // nothing behind the row is read; pixel 47 then meets a 0 there,
        // whose bit is cleared.
        const std::uint8_t* row = image.data() + y * FRAME_SIDE;
        const __m128i last = load(row + 32);
        const std::uint64_t bits = equal_bits(load(row), load(row + 1)) |
                                   equal_bits(load(row + 16), load(row + 17)) << 16 |
                                   equal_bits(last, _mm_srli_si128(last, 1)) << 32;
        pairs[y] = bits & ((std::uint64_t{1} << (FRAME_SIDE - 1)) - 1);
    }
}
