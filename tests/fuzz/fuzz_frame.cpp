// The frame decoder on any bytes, handed over in a buffer of exactly their
// length, so that a read behind them is caught. The input is taken twice:
// as it is, coded frames one behind the other as a file holds them, and
// made into one well-formed frame (each run cut to what its row has left,
// the rows that the input does not fill given runs of their own), so that
// every input reaches the end of a frame and not only the few that happen
// to be well-formed already. Of each frame the decoder accepts:
//
// - it took at least 96 bytes (a row takes two at least) and at most 4,608;
// - decoded again from exactly those bytes it gives the same picture, and
//   from one byte fewer it fails, at their end;
// - the picture coded again and decoded gives the picture back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/frame_codec.h"

namespace {

void check_frames(const std::vector<std::uint8_t>& input)
{
    static FrameImage image;
    static FrameImage again;
    static CodedBuffer coded;
    std::size_t at = 0;
    for (;;) {
        const std::vector<std::uint8_t> rest(input.begin() + static_cast<std::ptrdiff_t>(at),
                                             input.end());
        const Decoded decoded = decode_frame(rest, image);
        if (decoded.result != DecodeResult::ok) {
            if (decoded.length > rest.size())
                __builtin_trap();
            return;
        }
        if (decoded.length < 96 || decoded.length > CODED_BUFFER_BYTES)
            __builtin_trap();
        const std::vector<std::uint8_t> exact(
            rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(decoded.length));
        const Decoded whole = decode_frame(exact, again);
        if (whole.result != DecodeResult::ok || whole.length != exact.size() || again != image)
            __builtin_trap();
        const std::vector<std::uint8_t> cut(exact.begin(), exact.end() - 1);
        const Decoded short_of_one = decode_frame(cut, again);
        if (short_of_one.result != DecodeResult::ends_inside || short_of_one.length != cut.size())
            __builtin_trap();
        const std::uint16_t length = encode_frame(image, coded);
        const std::vector<std::uint8_t> recoded(coded.begin(), coded.begin() + length);
        if (decode_frame(recoded, again).result != DecodeResult::ok || again != image)
            __builtin_trap();
        at += decoded.length;
    }
}

// The input as one well-formed coded frame: its bytes taken as runs, each
// run cut to the pixels left in its row, and once the input runs out, the
// rest of each row a repeat of 0 (or a literal of one pixel).
std::vector<std::uint8_t> well_formed(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> coded;
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    for (int y = 0; y < FRAME_SIDE; ++y) {
        int left = FRAME_SIDE;
        while (left > 0) {
            int header = at < size ? static_cast<std::int8_t>(data[at++]) : 1 - left;
            if (header >= 0 && header + 1 > left)
                header = left - 1;
            if (header < 0 && 1 - header > left)
                header = left >= 2 ? 1 - left : 0;
            coded.push_back(static_cast<std::uint8_t>(header));
            const int data_bytes = header >= 0 ? header + 1 : 1;
            for (int i = 0; i < data_bytes; ++i)
                coded.push_back(next());
            left -= header >= 0 ? header + 1 : 1 - header;
        }
    }
    return coded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check_frames(std::vector<std::uint8_t>(data, data + size));

    const std::vector<std::uint8_t> frame = well_formed(data, size);
    static FrameImage image;
    const Decoded decoded = decode_frame(frame, image);
    if (decoded.result != DecodeResult::ok || decoded.length != frame.size())
        __builtin_trap();
    check_frames(frame);
    return 0;
}
