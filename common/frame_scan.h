// The encoder's search for runs: which neighbouring pixels of each row are
// equal. This is the one step of the codec that has a form of its own for
// some processors: SSE2 on x86-64 (frame_scan_sse2.cpp), plain C++ on every
// other (frame_scan_plain.cpp); CMake builds the one that the compiler
// takes. The plain C++ form is in every build, so that the two can be
// compared on the machines that have both.
#pragma once

#include <array>
#include <cstdint>

#include "anim_file.h"
#include "frame_codec.h"

// Bit x (0..46) of the word for row y is set when pixels x and x + 1 of
// that row are equal; bits 47 to 63 are clear.
using RowPairs = std::array<std::uint64_t, FRAME_SIDE>;

// The pixels of a row that belong to a stretch of two or more equal pixels
// (a repeat run), from its pairs: bit x for pixel x.
inline std::uint64_t stretch_pixels(std::uint64_t pairs)
{
    return pairs | pairs << 1;
}

// The pixels of a row where a run starts, from its pairs: where a stretch
// starts, and where a pixel outside stretches follows a stretch or begins
// the row (bit 0 is always set).
inline std::uint64_t run_starts(std::uint64_t pairs)
{
    constexpr std::uint64_t ROW_BITS = (std::uint64_t{1} << FRAME_SIDE) - 1;
    const std::uint64_t in_stretch = stretch_pixels(pairs);
    return ((pairs & ~(pairs << 1)) | (~in_stretch & ((in_stretch << 1) | 1))) & ROW_BITS;
}

// The pairs of every row, in the processor's own form where the build has
// one.
void find_equal_pairs(const FrameImage& image, RowPairs& pairs);

// The same in plain C++, eight pixels at a time in a 64-bit word.
void find_equal_pairs_portable(const FrameImage& image, RowPairs& pairs);

// encode_frame with the plain C++ search: the same bytes on every processor.
std::uint16_t encode_frame_portable(const FrameImage& image, CodedBuffer& coded);
