#include "frame_scan.h"

void find_equal_pairs_portable(const FrameImage& image, RowPairs& pairs)
{
    // In each 64-bit word of eight pixels, XOR with the eight pixels one to
    // the right gives a zero byte for each pair of equal neighbours; the
    // top bits of the zero bytes are then gathered into eight row bits.
    constexpr std::uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7F;
    constexpr std::uint64_t GATHER = 0x0002040810204081;  // bit 8i + 7 to bit 56 + i
    for (int y = 0; y < FRAME_SIDE; ++y) {
        const std::uint8_t* row = image.data() + y * FRAME_SIDE;
        std::uint64_t row_pairs = 0;
        for (int w = 0; w < FRAME_SIDE / 8; ++w) {
            // Byte i of here is pixel 8w + i, whatever the byte order of
            // the processor; next holds the pixels one to the right, and 0
            // behind the row's last pixel, whose bit is cleared below.
            std::uint64_t here = 0;
            for (int i = 0; i < 8; ++i)
                here |= std::uint64_t{row[8 * w + i]} << (8 * i);
            std::uint64_t next = here >> 8;
            if (w < FRAME_SIDE / 8 - 1)
                next |= std::uint64_t{row[8 * w + 8]} << 56;
            const std::uint64_t differ = here ^ next;
            const std::uint64_t zero_bytes =
                ~(((differ & LOW_SEVEN) + LOW_SEVEN) | differ | LOW_SEVEN);
            row_pairs |= ((zero_bytes * GATHER) >> 56) << (8 * w);
        }
        pairs[y] = row_pairs & ((std::uint64_t{1} << (FRAME_SIDE - 1)) - 1);
    }
}
