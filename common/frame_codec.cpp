#include "frame_codec.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "frame_scan.h"

namespace {

// Codes one row of 48 pixels at out, from its pairs of equal neighbours;
// gives the end of what it wrote. A repeat run is a whole stretch of equal
// pixels, a literal run the pixels between stretches (48 at most, which its
// header holds); run_starts finds where each begins.
//
// Every run is written the same way, whatever its kind, so that nothing
// waits on a guess of which kind comes next: the header, then 16 bytes of
// the row from the run's first pixel (a repeat run keeps only the first),
// and 32 more for a literal run longer than 16. So it reads up to 31 bytes
// behind the row's last pixel, and writes up to 31 bytes behind the run.
std::uint8_t* encode_row(const std::uint8_t* row, std::uint64_t pairs, std::uint8_t* out)
{
    const std::uint64_t in_stretch = stretch_pixels(pairs);
    const std::uint64_t starts = run_starts(pairs);

    // Bit 48 ends the last run; bit 0, the first run's start, is taken off.
    std::uint64_t ends = (starts | std::uint64_t{1} << FRAME_SIDE) & ~std::uint64_t{1};
    std::uint64_t x = 0;
    do {
        const std::uint64_t end = static_cast<std::uint64_t>(std::countr_zero(ends));
        const std::uint64_t length = end - x;
        const bool repeat = (in_stretch >> x & 1) != 0;
        out[0] = static_cast<std::uint8_t>(repeat ? 257 - length : length - 1);
        std::memcpy(out + 1, row + x, 16);
        if (!repeat && length > 16)
            std::memcpy(out + 17, row + x + 16, 32);
        out += repeat ? 2 : length + 1;
        x = end;
        ends &= ends - 1;
    } while (ends != 0);
    return out;
}

// Codes the picture from its rows' pairs of equal neighbours.
std::uint16_t encode_rows(const FrameImage& image, const RowPairs& pairs, CodedBuffer& coded)
{
    // Each row's copies read on into the next row; the last row has nothing
    // behind it in the picture, so it is coded from a copy with room behind.
    // The coded buffer has 4,608 - 3,072 bytes of room behind the longest
    // coding for the copies that write on behind a run.
    std::uint8_t* out = coded.data();
    for (int y = 0; y < FRAME_SIDE - 1; ++y)
        out = encode_row(image.data() + y * FRAME_SIDE, pairs[y], out);
    std::array<std::uint8_t, FRAME_SIDE + 32> last{};
    std::memcpy(last.data(), image.data() + FRAME_BYTES - FRAME_SIDE, FRAME_SIDE);
    out = encode_row(last.data(), pairs[FRAME_SIDE - 1], out);
    const auto length = static_cast<std::size_t>(out - coded.data());
    assert(length >= 96 && length <= MAX_ENCODED_BYTES);
    return static_cast<std::uint16_t>(length);
}

}  // namespace

std::uint16_t encode_frame(const FrameImage& image, CodedBuffer& coded)
{
    RowPairs pairs;
    find_equal_pairs(image, pairs);
    return encode_rows(image, pairs, coded);
}

std::uint16_t encode_frame_portable(const FrameImage& image, CodedBuffer& coded)
{
    RowPairs pairs;
    find_equal_pairs_portable(image, pairs);
    return encode_rows(image, pairs, coded);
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

namespace {

// Sixteen copies of each byte value: where a repeat run's pixels come from.
constexpr auto SPLAT = [] {
    std::array<std::array<std::uint8_t, 16>, 256> splat{};
    for (std::size_t value = 0; value < splat.size(); ++value)
        splat[value].fill(static_cast<std::uint8_t>(value));
    return splat;
}();

// Decodes one run of a checked frame, which gives 48 pixels at most. Writes
// 16 bytes at out, or 48 for a run longer than 16 pixels, whatever the run's
// length: the bytes behind the run are written again by the runs after it.
// Reads up to 31 bytes behind the run's last byte.
inline void decode_run_wide(const std::uint8_t*& in, std::uint8_t*& out)
{
    const int header = static_cast<std::int8_t>(in[0]);
    if (header >= 0) {
        std::memcpy(out, in + 1, 16);
        if (header >= 16)
            std::memcpy(out + 16, in + 17, 32);
        in += header + 2;
        out += header + 1;
    } else {
        const std::uint8_t* pixels = SPLAT[in[1]].data();
        std::memcpy(out, pixels, 16);
        if (header < -15) {
            std::memcpy(out + 16, pixels, 16);
            std::memcpy(out + 32, pixels, 16);
        }
        in += 2;
        out += 1 - header;
    }
}

// Decodes the runs of a checked frame from in until out reaches end, writing
// nothing at or behind end.
inline void decode_runs_exact(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* end)
{
    while (out < end) {
        const int header = static_cast<std::int8_t>(in[0]);
        if (header >= 0) {
            std::memcpy(out, in + 1, static_cast<std::size_t>(header) + 1);
            in += header + 2;
            out += header + 1;
        } else {
            std::memset(out, in[1], static_cast<std::size_t>(1 - header));
            in += 2;
            out += 1 - header;
        }
    }
}

}  // namespace

FrameImage& decode_frame(const CheckedFrame& frame, FrameImage& image)
{
    // A wide step reads up to 31 bytes behind its run; only a frame of 4,577
    // bytes or more, nearly all literal runs of one pixel, would reach past
    // the buffer. Such frames, and frames without a successful read, take
    // the careful decoder, which gives the same pixels.
    constexpr std::size_t OVER_READ = 31;
    if (frame.length_ == 0 || frame.length_ > CODED_BUFFER_BYTES - OVER_READ)
        return decode_frame(frame.coded_, image);

    // Every run lies within its row and the rows follow each other, so each
    // half of the picture is one stream of runs until its last pixel. The
    // two halves are decoded side by side: the processor works on both at
    // once instead of waiting for each run header in turn.
    constexpr std::size_t HALF = FRAME_BYTES / 2;
    constexpr std::size_t WIDE = 48;  // the most a wide step writes
    const std::uint8_t* in_upper = frame.coded_.data();
    const std::uint8_t* in_lower = frame.coded_.data() + frame.lower_half_;
    std::uint8_t* out_upper = image.data();
    std::uint8_t* out_lower = image.data() + HALF;
    std::uint8_t* const end_upper = image.data() + HALF;
    std::uint8_t* const end_lower = image.data() + FRAME_BYTES;
    while (out_upper <= end_upper - WIDE && out_lower <= end_lower - WIDE) {
        decode_run_wide(in_upper, out_upper);
        decode_run_wide(in_lower, out_lower);
    }
    while (out_upper <= end_upper - WIDE)
        decode_run_wide(in_upper, out_upper);
    while (out_lower <= end_lower - WIDE)
        decode_run_wide(in_lower, out_lower);
    decode_runs_exact(in_upper, out_upper, end_upper);
    decode_runs_exact(in_lower, out_lower, end_lower);
    return image;
}

namespace {

// Copies one coded frame from the stream into coded, run by run; gives its
// length, or 0 when the stream ends or a read fails inside the frame or a
// run gives more pixels than its row has left. lower_half gets the offset
// of row 24's first run header.
std::size_t read_frame_bytes(std::FILE* stream, CodedBuffer& coded, std::size_t& lower_half)
{
    // At most 96 bytes a well-formed row, so 48 rows always fit the buffer.
    std::size_t stored = 0;
    for (int y = 0; y < FRAME_SIDE; ++y) {
        if (y == FRAME_SIDE / 2)
            lower_half = stored;
        int filled = 0;
        while (filled < FRAME_SIDE) {
            const int header_byte = std::fgetc(stream);
            if (header_byte == EOF)
                return 0;
            const auto header = static_cast<std::int8_t>(header_byte);
            const int pixels = header >= 0 ? header + 1 : 1 - header;
            if (pixels > FRAME_SIDE - filled)
                return 0;
            coded[stored++] = static_cast<std::uint8_t>(header_byte);
            const int data_bytes = header >= 0 ? pixels : 1;
            for (int i = 0; i < data_bytes; ++i) {
                const int value = std::fgetc(stream);
                if (value == EOF)
                    return 0;
                coded[stored++] = static_cast<std::uint8_t>(value);
            }
            filled += pixels;
        }
    }
    return stored;
}

}  // namespace

FrameReadResult read_coded_frame(std::FILE* stream, CodedBuffer& coded)
{
    std::size_t lower_half = 0;
    return read_frame_bytes(stream, coded, lower_half) != 0 ? FrameReadResult::ok
                                                            : FrameReadResult::failed;
}

FrameReadResult read_coded_frame(std::FILE* stream, CheckedFrame& frame)
{
    // The frame counts as read only once the whole walk has succeeded.
    frame.length_ = 0;
    std::size_t lower_half = 0;
    const std::size_t length = read_frame_bytes(stream, frame.coded_, lower_half);
    if (length == 0)
        return FrameReadResult::failed;
    frame.length_ = static_cast<std::uint16_t>(length);
    frame.lower_half_ = static_cast<std::uint16_t>(lower_half);
    return FrameReadResult::ok;
}
