// Reading a ZSoft PCX picture of one colour plane, 48 bytes a line and 48
// lines into memory, as indices into the picture's own palette.
//
//   offset 0     128 bytes   header; words little-endian. Only three values
//                            are tested: planes (byte 65, signed) must be 1,
//                            bytes_per_line (word 66) must be 48 and
//                            y_max - y_min + 1 (16-bit) must be 48.
//   offset 128   ...         picture data, line by line, each line holding
//                            each plane's bytes_per_line bytes in turn,
//                            run-length coded (see pcx_fetch_run)
//   then         1 + 768     in 256-colour files the marker byte 12 and the
//                            palette; read_pcx leaves the stream there
//
// Manufacturer, version, encoding, bits per pixel and the horizontal extent
// are not looked at: the width comes from bytes_per_line alone, and each
// decoded byte is one pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

inline constexpr std::size_t PCX_HEADER_BYTES = 128;
inline constexpr int PCX_PICTURE_SIDE = 48;  // bytes a line and lines accepted

// The header as stored; field names follow the published PCX layout.
struct PcxHeader {
    std::uint8_t manufacturer = 0;
    std::uint8_t version = 0;
    std::uint8_t encoding = 0;
    std::uint8_t bits_per_pixel = 0;
    std::uint16_t x_min = 0;
    std::uint16_t y_min = 0;
    std::uint16_t x_max = 0;
    std::uint16_t y_max = 0;
    std::uint16_t h_res = 0;
    std::uint16_t v_res = 0;
    std::array<std::uint8_t, 48> colour_map{};  // the 16-colour map, 16 x RGB
    std::uint8_t reserved = 0;
    std::int8_t planes = 0;  // signed: a stored 0xFF is -1
    std::uint16_t bytes_per_line = 0;
    std::uint16_t palette_info = 0;
    std::array<std::uint8_t, 58> filler{};
};

// The header fields from its 128 stored bytes.
PcxHeader unpack_pcx_header(std::span<const std::uint8_t, PCX_HEADER_BYTES> bytes);

// y_max - y_min + 1 in 16-bit arithmetic: only the difference counts, and it
// wraps as a 16-bit word does.
std::uint16_t pcx_height(const PcxHeader& header);

// A run held back between two calls of pcx_fetch_run because it went past
// the limit of the call that read it; count 0 means none is pending.
struct PcxRunCarry {
    std::uint16_t count = 0;  // 0, or 1..62
    std::uint16_t value = 0;  // 0..255
};

// One line buffer: bytes_per_line bytes of one plane's part of a line.
using PcxLine = std::vector<std::uint8_t>;
// One plane's lines, top line first; an empty entry is a buffer not yet made.
using PcxLineTable = std::vector<PcxLine>;

// The reader's target. Tables and buffers are made on first need and kept,
// so a later read into the same image refills them. Since only pictures of
// one plane pass the header tests, only lines[0] is ever made: after a
// successful read, lines[0][r][c] is the pixel at row r, column c (0..47).
struct PcxImage {
    PcxHeader header{};
    std::vector<PcxLineTable> lines;  // indexed by plane number
    PcxRunCarry carry{};              // reset by every read_pcx
};

enum class PcxResult {
    ok,
    read_failed,    // header shorter than 128 bytes, or the data ended before the last line
    no_memory,      // a line table or a line buffer could not be made
    not_one_plane,  // planes is not 1 (tested first)
    wrong_size,     // bytes_per_line or the height is not 48
};

// Rewinds the stream (open with "rb"), reads the header, tests it and
// decodes every line into image. After ok the stream stands right after the
// last byte the picture data used, that is after the value byte of the run
// that completed the last line, even when part of that run was left over.
// Nothing is allocated for a picture that fails the header tests.
PcxResult read_pcx(PcxImage& image, std::FILE* stream);

// The message for a failed read, as the converter prints it, without a
// program name and with its newline: "PCX file must be 8-bit\n",
// "PCX file must be 48x48 pixels\n" or "PCX read failed\n" (read_failed and
// no_memory). nullptr for ok.
const char* pcx_result_message(PcxResult result);

enum class FetchResult { run, end };

// Delivers the next run of decoded bytes: value (0..255) repeated count
// times, count 0..63 and never above limit. A byte with both top bits set
// is a run header holding the count in its low six bits, followed by the
// value byte; any other byte is itself the value, once. A run longer than
// limit delivers limit and keeps the rest in carry for the next call, so a
// run may go on past the end of a line. A run header of count 0 (0xC0)
// uses up its value byte and delivers count 0. Gives end when the stream
// ends where a byte is needed. Called with a null stream it only clears
// carry and gives end.
FetchResult pcx_fetch_run(PcxRunCarry& carry, std::uint16_t& value, std::uint16_t& count,
                          std::FILE* stream, std::uint16_t limit);
