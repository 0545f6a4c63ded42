// The painter's tools on one helmet picture: mirror painting's column, the
// fill of a connected area and the replacement of a colour. They change the
// picture only; the interactive phase records the undo step and redraws.
#pragma once

#include <cstdint>

#include "common/anim_file.h"

// The column mirrored across the helmet's vertical centre line: 0 and 47,
// 23 and 24. No column is its own mirror.
constexpr int mirrored_column(int column)
{
    return FRAME_SIDE - 1 - column;
}

// Fills the 4-connected area of the colour at (row, column), cells joined
// side by side and never corner to corner, with `colour`; with mirror, the
// mirror image of that area too. True when a pixel changed.
bool fill_area(FrameImage& image, int row, int column, std::uint8_t colour, bool mirror);

// Every pixel of colour `from` becomes `to`. True when a pixel changed.
bool replace_colour(FrameImage& image, std::uint8_t from, std::uint8_t to);
