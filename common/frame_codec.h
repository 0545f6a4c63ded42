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

// A coded frame as read_coded_frame copied it from a stream, which nothing
// else can write. After a read that gave ok it holds a whole frame that
// read_coded_frame has walked: 48 rows whose runs give exactly 48 pixels
// each, and where the second half of the rows begins. decode_frame takes
// such a frame on trust, without checking a run again. After a read that
// failed, or before any read, it holds no frame (length 0).
class CheckedFrame {
public:
    // The coded bytes from the first on; length() of them are the frame.
    const CodedBuffer& bytes() const { return coded_; }
    // The coded length of the frame read last, or 0 when that read failed.
    std::size_t length() const { return length_; }

private:
    CodedBuffer coded_{};
    std::uint16_t length_ = 0;
    std::uint16_t lower_half_ = 0;  // offset of row 24's first run header

    friend FrameReadResult read_coded_frame(std::FILE* stream, CheckedFrame& frame);
    friend FrameImage& decode_frame(const CheckedFrame& frame, FrameImage& image);
};

// Codes the picture into coded from its first byte; gives the coded length
// (96..3,072). The same picture always gives the same bytes.
std::uint16_t encode_frame(const FrameImage& image, CodedBuffer& coded);

// Expands a coded frame standing at the start of coded, bytes from
// anywhere. A well-formed frame fills all 2,304 bytes. Malformed input
// never writes past the picture or reads past the buffer: an over-long run
// is cut at its row's end, and rows that the buffer does not hold whole are
// left 0.
FrameImage& decode_frame(const CodedBuffer& coded, FrameImage& image);

// Expands a frame that read_coded_frame has read and checked, faster than
// the decoder above and with the same result. A frame without a successful
// read behind it (length 0) is decoded as bytes from anywhere.
FrameImage& decode_frame(const CheckedFrame& frame, FrameImage& image);

// Copies one coded frame from the stream into coded, following its run
// headers, and leaves the stream at the first byte after it. Fails when the
// stream ends or a read fails inside the frame, or when a run gives more
// pixels than its row has left.
FrameReadResult read_coded_frame(std::FILE* stream, CodedBuffer& coded);

// The same read into a CheckedFrame, which then holds the frame for the
// fast decode_frame above, or no frame when the read failed.
FrameReadResult read_coded_frame(std::FILE* stream, CheckedFrame& frame);
