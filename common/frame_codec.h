// The row-wise run-length code of a frame.
//
// A coded frame is 48 coded rows, top row first. A coded row is a series of
// runs whose pixels add up to exactly 48; nothing marks a row's or a frame's
// end. Each run starts with a header byte h, read as signed 8-bit:
//
//   h = 0..127     literal run: the next h + 1 bytes are the pixels
//   h = -1..-128   repeat run:  the next byte, 1 - h times
//
// The encoder uses literal headers 0..47 and repeat headers -1..-47 only, so
// a coded frame takes 96 (one colour) to 3,072 bytes (rows of 1, 2, 2, ...).
// Any well-formed frame fits into CODED_BUFFER_BYTES: a row takes 96 bytes
// at most (48 literal runs of one pixel). A run that gives more pixels than
// its row has left is malformed, and the decoder refuses it.
//
// Both operations work in one forward pass, entirely inside the buffers
// they are given: the encoder writes nothing behind the coded frame, the
// decoder reads nothing behind the bytes it is given and writes the 2,304
// bytes of the picture only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "anim_file.h"

inline constexpr std::size_t CODED_BUFFER_BYTES = 4608;  // 48 rows of 96 bytes at most
inline constexpr std::size_t MAX_ENCODED_BYTES = 3072;   // the longest encode_frame output

using CodedBuffer = std::array<std::uint8_t, CODED_BUFFER_BYTES>;

// Codes the picture into coded from its first byte; gives the coded length
// (96..3,072). The same picture always gives the same bytes.
std::uint16_t encode_frame(const FrameImage& image, CodedBuffer& coded);

enum class DecodeResult {
    ok,
    ends_inside,  // the bytes end before the frame's last run is whole
    run_overrun,  // a run gives more pixels than its row has left
};

struct Decoded {
    DecodeResult result = DecodeResult::ok;
    // After ok the frame's coded length: the next frame of a file begins
    // there. After a failure where the decoder stopped: the size of the
    // bytes given, or the offset of the run that overruns its row.
    std::size_t length = 0;
};

// Expands the coded frame that begins at the first of the bytes given into
// image, row by row, following the run headers to the frame's end, so
// that the bytes may go on behind it (the next frame of a file). After a
// failure the rows before the failing run are decoded and the rest of the
// picture is as it was.
[[nodiscard]] Decoded decode_frame(std::span<const std::uint8_t> coded, FrameImage& image);
