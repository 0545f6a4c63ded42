// Helmet files for the tests, laid out byte by byte from the file format
// rather than through the code under test: the header, the records the
// editor writes (or junk in records 1 and on), and the coded frames one
// behind the other. Frames are coded with encode_frame, whose output the
// codec's tests pin down byte for byte.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/anim_file.h"
#include "common/frame_codec.h"
#include "common/frame_reader.h"
#include "test_support.h"

namespace helmet_builder {

using test_support::Bytes;

inline void put_word(Bytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline std::uint16_t word_at(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

inline Bytes coded(const FrameImage& image)
{
    CodedBuffer buffer{};
    const std::uint16_t length = encode_frame(image, buffer);
    return Bytes(buffer.begin(), buffer.begin() + length);
}

enum class Records {
    exact,  // what the editor writes: tag 1774, exact offsets and coded lengths
    junk,   // records 1 and on hold values no writer puts there
};

// A file of the frames given. With exact records and 40 frames it is what
// the editor's Save writes for those helmets, byte for byte: offsets from
// 570 on, summed in 16 bits.
inline Bytes helmet_file(const std::vector<FrameImage>& frames, Records records = Records::exact)
{
    const auto count = static_cast<std::uint16_t>(frames.size());
    Bytes bytes(ANIM_MAGIC.begin(), ANIM_MAGIC.end());
    put_word(bytes, count);
    Bytes data;
    auto offset = static_cast<std::uint16_t>(10 + 14 * count);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Bytes frame = coded(frames[i]);
        const auto size = static_cast<std::uint16_t>(frame.size());
        if (records == Records::junk && i > 0) {
            for (std::uint16_t junk : {0xBEEF, 7, 0xFFFF, 3, 0x1234, 1, 999})
                put_word(bytes, static_cast<std::uint16_t>(junk + i));
        } else {
            for (std::uint16_t word : {FRAME_TAG, offset, std::uint16_t{0}, size, std::uint16_t{0},
                                       std::uint16_t{48}, std::uint16_t{48}})
                put_word(bytes, word);
        }
        offset = static_cast<std::uint16_t>(offset + size);
        data.insert(data.end(), frame.begin(), frame.end());
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// A helmet file as the toolset's frame reader reads it: its header and
// table, each frame's picture and where its coded bytes begin, and where
// the last one ends.
struct ReadBack {
    LoadResult result = LoadResult::ok;
    AnimHeader header;
    FrameTable table{};
    std::vector<FrameImage> frames;
    std::vector<std::size_t> starts;  // of each frame's coded bytes
    std::size_t end = 0;              // behind the last frame read
};

inline ReadBack read_back(const Bytes& file)
{
    ReadBack back;
    const FileHandle stream = test_support::stream_of(file);
    const auto bytes = std::make_unique<FileBytes>();
    FrameReader reader;
    back.result = start_frames(reader, stream.get(), *bytes, back.header, back.table);
    while (back.result == LoadResult::ok && frames_left(reader)) {
        back.starts.push_back(reader.next_frame);
        FrameImage image{};
        back.result = read_next_frame(reader, image);
        if (back.result == LoadResult::ok)
            back.frames.push_back(image);
    }
    back.end = reader.next_frame;
    return back;
}

}  // namespace helmet_builder
