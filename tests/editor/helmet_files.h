// Helmet files for the editor's tests, laid out here byte by byte from the
// file format rather than through the code under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/anim_file.h"
#include "common/frame_codec.h"
#include "test_support.h"

namespace helmet_files {

using test_support::Bytes;

// An asymmetric picture that differs from frame to frame: a wedge that
// widens down the frame beside a gradient, so a flipped, shifted or swapped
// picture shows. Every pixel is 16 or more.
inline FrameImage picture(int frame)
{
    FrameImage image{};
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int x = 0; x < FRAME_SIDE; ++x) {
            const bool wedge = x < 3 + y / 3;
            const int value = wedge ? 16 + (frame * 41) % 200 : 16 + (2 * x + y + 7 * frame) % 230;
            image[static_cast<std::size_t>(y * FRAME_SIDE + x)] = static_cast<std::uint8_t>(value);
        }
    return image;
}

inline FrameImage plain(std::uint8_t colour)
{
    FrameImage image{};
    image.fill(colour);
    return image;
}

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

// A file of the frames given, with the records that the editor writes
// (the count 40 files are what a save must give back byte for byte).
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

inline std::vector<FrameImage> pictures(int count)
{
    std::vector<FrameImage> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(picture(i));
    return frames;
}

inline std::string upper_case(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace helmet_files
