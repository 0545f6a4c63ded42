// The decoder that trusts read_coded_frame, fed only with frames that
// read_coded_frame has accepted into a CheckedFrame: it must give exactly
// what the careful decoder makes of the same bytes. The input is read twice:
// as it is, a stream of coded frames one behind the other, and made into one
// well-formed frame (each run cut to what its row has left, the rows that
// the input does not fill given runs of their own), so that every input
// reaches the trusting decoder and not only those few that happen to be
// well-formed already.
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/frame_codec.h"

namespace {

// Reads the bytes as frames into a CheckedFrame and into a plain buffer,
// frame after frame, and traps on any difference: in what the two reads
// accept and take from the stream, and in what the two decoders give.
void check_stream(const std::uint8_t* data, std::size_t size)
{
    std::FILE* checked_stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    std::FILE* plain_stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (checked_stream == nullptr || plain_stream == nullptr)
        __builtin_trap();
    static CheckedFrame frame;
    static CodedBuffer plain;
    static FrameImage fast;
    static FrameImage careful;
    for (;;) {
        const FrameReadResult checked_read = read_coded_frame(checked_stream, frame);
        if (checked_read != read_coded_frame(plain_stream, plain))
            __builtin_trap();
        if (checked_read != FrameReadResult::ok) {
            if (frame.length() != 0)
                __builtin_trap();
            break;
        }
        if (std::ftell(checked_stream) != std::ftell(plain_stream) || frame.length() == 0 ||
            std::memcmp(frame.bytes().data(), plain.data(), frame.length()) != 0)
            __builtin_trap();
        if (decode_frame(frame, fast) != decode_frame(plain, careful))
            __builtin_trap();
    }
    std::fclose(checked_stream);
    std::fclose(plain_stream);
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
    if (size == 0)
        return 0;
    check_stream(data, size);

    const std::vector<std::uint8_t> frame_bytes = well_formed(data, size);
    std::FILE* stream =
        fmemopen(const_cast<std::uint8_t*>(frame_bytes.data()), frame_bytes.size(), "rb");
    static CheckedFrame frame;
    if (stream == nullptr || read_coded_frame(stream, frame) != FrameReadResult::ok ||
        frame.length() != frame_bytes.size())
        __builtin_trap();
    std::fclose(stream);
    check_stream(frame_bytes.data(), frame_bytes.size());
    return 0;
}
