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
// Any well-formed frame fits into CODED_BUFFER_BYTES. A run that gives more
// pixels than its row has left is malformed: read_coded_frame refuses it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "anim_file.h"

inline constexpr std::size_t CODED_BUFFER_BYTES = 4608;  // 48 rows of 96 bytes at most
inline constexpr std::size_t MAX_ENCODED_BYTES = 3072;   // the longest encode_frame output

using CodedBuffer = std::array<std::uint8_t, CODED_BUFFER_BYTES>;

enum class FrameReadResult { ok, failed };

// Codes the picture into coded from its first byte; gives the coded length
// (96..3,072). The same picture always gives the same bytes.
std::uint16_t encode_frame(const FrameImage& image, CodedBuffer& coded);

// Expands a coded frame standing at the start of coded. A well-formed frame
// fills all 2,304 bytes. Malformed input never writes past the picture or
// reads past the buffer: an over-long run is cut at its row's end, and
// rows that the buffer does not hold whole are left 0.
FrameImage& decode_frame(const CodedBuffer& coded, FrameImage& image);

// Copies one coded frame from the stream into coded, following its run
// headers, and leaves the stream at the first byte after it. Fails when the
// stream ends or a read fails inside the frame, or when a run gives more
// pixels than its row has left.
FrameReadResult read_coded_frame(std::FILE* stream, CodedBuffer& coded);
