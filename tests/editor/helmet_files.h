// Pictures for the editor's tests, and the helmet files made of them
// (support/helmet_builder.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/anim_file.h"
#include "helmet_builder.h"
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

// The file builder of all the tests.
using helmet_builder::coded;
using helmet_builder::helmet_file;
using helmet_builder::put_word;
using helmet_builder::Records;
using helmet_builder::word_at;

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
