// Helmet animation files: a 10-byte header, a table of 14-byte frame records
// and the run-length coded frames one behind the other.
//
//   offset 0        8 bytes   magic "kvpcanim", no terminating zero
//   offset 8        u16       frame count N
//   offset 10       14 x N    frame records, seven u16 words each:
//                             tag, data_offset, reserved1, data_size,
//                             reserved2, width, height
//   offset 10+14N   ...       coded frames, frame 0 first, no gaps
//
// All words are little-endian. Readers find the frames by following the run
// headers (frame_codec.h); data_offset and data_size are written but never
// consulted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

inline constexpr int FRAME_SIDE = 48;
inline constexpr std::size_t FRAME_BYTES = 2304;  // FRAME_SIDE * FRAME_SIDE
inline constexpr int HELMET_COUNT = 40;           // frames the editor holds and writes
inline constexpr std::uint16_t FRAME_TAG = 1774;
inline constexpr std::array<std::uint8_t, 8> ANIM_MAGIC = {'k', 'v', 'p', 'c', 'a', 'n', 'i', 'm'};
inline constexpr std::size_t ANIM_HEADER_BYTES = 10;
inline constexpr std::size_t FRAME_RECORD_BYTES = 14;

// One picture: palette indices row by row, top row first.
using FrameImage = std::array<std::uint8_t, FRAME_BYTES>;

struct AnimHeader {
    std::array<std::uint8_t, 8> magic{};
    std::uint16_t frame_count = 0;
};

struct FrameRecord {
    std::uint16_t tag = 0;
    std::uint16_t data_offset = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t data_size = 0;
    std::uint16_t reserved2 = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

// Room for the frame table of any file this toolset accepts.
using FrameTable = std::array<FrameRecord, HELMET_COUNT>;

enum class HeaderResult { ok, short_read, bad_format };
enum class WriteResult { ok, failed };

// Takes magic, count and the count's records from the first bytes of a
// file, then checks the magic and the first record's tag. Bytes too few for
// them are short_read, which wins over a bad format. Counts of 0 (no first
// record to check) and above HELMET_COUNT (more than the table holds) are
// bad format; for the latter nothing past the count is looked at. After ok
// frame 0 begins at byte 10 + 14 x count.
HeaderResult read_anim_header(std::span<const std::uint8_t> file, AnimHeader& header,
                              std::span<FrameRecord, HELMET_COUNT> table);

// Writes the magic, the count and the records (as many as given; a writer
// gives frame_count of them), each part only when the one before was
// written whole.
WriteResult write_anim_header(std::FILE* stream, std::span<const std::uint8_t, 8> magic,
                              std::uint16_t frame_count, std::span<const FrameRecord> records);

// The 14 bytes of one record, little-endian, and back.
void pack_frame_record(const FrameRecord& record, std::span<std::uint8_t, FRAME_RECORD_BYTES> out);
FrameRecord unpack_frame_record(std::span<const std::uint8_t, FRAME_RECORD_BYTES> in);
