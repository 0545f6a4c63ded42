// The rows of the editor's palette grid as shade ramps, for recolouring a
// helmet from one team's colours to another's row by row: helmtool
// recolour's form with two grid rows maps pictures through here, as the
// editor's recolour tool did before the shade ramps (shade_ramps.h).
#pragma once

#include <cstdint>

#include "anim_file.h"

inline constexpr int PALETTE_GRID_ROWS = 16;

// The palette grid row (0..15, top first) that shows the colour.
int palette_grid_row(std::uint8_t colour);

// Every pixel whose colour lies in grid row from_row (0..15) takes the
// colour in the same grid column of to_row; the other pixels stay. Gives
// the number of pixels that changed.
int recolour_ramp(FrameImage& image, int from_row, int to_row);
