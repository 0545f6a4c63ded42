// Pictures of any size made into helmets: scaled so that the longer side
// is 48 pixels and the shape stays, centred, with a transparent margin
// along the shorter side.
#pragma once

#include <cstdint>

#include "helmtool/png_file.h"

// Where the scaled picture lies in the 48 x 48 helmet.
struct FitPlace {
    std::uint32_t width = 0;  // 1..48; one of width and height is 48
    std::uint32_t height = 0;
    std::uint32_t left = 0;  // the margin on the left and at the top
    std::uint32_t top = 0;
};

// The place of a width x height picture: the longer side becomes 48 and
// the other is rounded to the nearest whole pixel, at least 1.
FitPlace fit_place(std::uint32_t width, std::uint32_t height);

// The picture scaled into 48 x 48 as fit_place places it: each pixel of the
// result is the average in linear light of the part of the picture it
// covers, each pixel there weighted by how much of it lies inside and by its
// opacity; its opacity is their average opacity. The margin is black and
// fully transparent. The result is a full-colour picture with an opacity for
// every pixel; a palette picture is taken by its palette's colours.
PngPicture fit_picture(const PngPicture& picture);
