// Helmet files for the tests, laid out byte by byte from the file format
// rather than through the code under test: the header, the records a
// writer puts there (or junk in records 1 and on), and the coded frames one
// behind the other. Frames are coded with encode_frame, whose output the
// codec's tests pin down byte for byte, or in the two plain forms below.
// Also the small edits the tests make to such files, and the file read
// back the way the toolset's readers read it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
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

// The picture as encode_frame codes it.
inline Bytes coded(const FrameImage& image)
{
    CodedBuffer buffer{};
    const std::uint16_t length = encode_frame(image, buffer);
    return Bytes(buffer.begin(), buffer.begin() + length);
}

// The picture with each row one literal run of 48 (header 47, then the 48
// pixels): 2,352 bytes, a coding that encode_frame never makes.
inline Bytes literal_coded(const FrameImage& image)
{
    Bytes bytes;
    for (int y = 0; y < FRAME_SIDE; ++y) {
        bytes.push_back(47);
        bytes.insert(bytes.end(), image.begin() + FRAME_SIDE * y,
                     image.begin() + FRAME_SIDE * (y + 1));
    }
    return bytes;
}

// A picture of one colour: 48 repeat runs of 48 (D1, the colour), 96 bytes.
inline Bytes plain_coded(std::uint8_t colour)
{
    Bytes bytes;
    for (int y = 0; y < FRAME_SIDE; ++y)
        bytes.insert(bytes.end(), {0xD1, colour});
    return bytes;
}

enum class Records {
    exact,      // what the editor writes: tag 1774, exact offsets and coded lengths
    converter,  // as the converter writes its one: data_size 2304 whatever the coding
    junk,       // records 1 and on hold values no writer puts there
};

// A file of the coded frames given, count and table for them. With exact
// records and 40 frames of encode_frame's coding it is what the editor's
// Save writes, byte for byte: offsets from 570 on, summed in 16 bits.
inline Bytes file_of_coded(const std::vector<Bytes>& frames, Records records = Records::exact)
{
    const auto count = static_cast<std::uint16_t>(frames.size());
    Bytes bytes(ANIM_MAGIC.begin(), ANIM_MAGIC.end());
    put_word(bytes, count);
    auto offset = static_cast<std::uint16_t>(ANIM_HEADER_BYTES + FRAME_RECORD_BYTES * count);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto size = records == Records::converter
                              ? static_cast<std::uint16_t>(FRAME_BYTES)
                              : static_cast<std::uint16_t>(frames[i].size());
        if (records == Records::junk && i > 0) {
            for (std::uint16_t junk : {0xBEEF, 7, 0xFFFF, 3, 0x1234, 1, 999})
                put_word(bytes, static_cast<std::uint16_t>(junk + i));
        } else {
            for (std::uint16_t word : {FRAME_TAG, offset, std::uint16_t{0}, size, std::uint16_t{0},
                                       std::uint16_t{48}, std::uint16_t{48}})
                put_word(bytes, word);
        }
        offset = static_cast<std::uint16_t>(offset + frames[i].size());
    }
    for (const Bytes& frame : frames)
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}

// A file of the pictures, each as encode_frame codes it.
inline Bytes helmet_file(const std::vector<FrameImage>& frames, Records records = Records::exact)
{
    std::vector<Bytes> coded_frames;
    for (const FrameImage& frame : frames)
        coded_frames.push_back(coded(frame));
    return file_of_coded(coded_frames, records);
}

using test_support::cut;
using test_support::followed_by;

inline Bytes with_byte(Bytes bytes, std::size_t at, std::uint8_t value)
{
    bytes.at(at) = value;
    return bytes;
}

// The 16-bit word at at set to value: the count at 8, the first tag at 10.
inline Bytes with_word(Bytes bytes, std::size_t at, std::uint16_t value)
{
    bytes.at(at) = static_cast<std::uint8_t>(value & 0xFF);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
    return bytes;
}

// The first bytes replaced by magic (eight letters, as many as the file has).
inline Bytes with_magic(Bytes bytes, std::string_view magic)
{
    for (std::size_t i = 0; i < magic.size() && i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(magic[i]);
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
