// What helmtool's colour commands make of the shade ramps and of helmets:
// the ramps as a picture and as a GIMP palette, a helmet's team variants,
// and the pixels that a trip through another paint program would change.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "common/anim_file.h"
#include "common/helmet_set.h"

// The ramps picture: a row per ramp, in ramp order, each colour a square of
// scale x scale pixels framed by a line of RAMP_FRAME_COLOUR, so that black
// shows too, on a ground of colour 0.
inline constexpr int RAMP_PICTURE_DEFAULT_SCALE = 16;
inline constexpr int RAMP_PICTURE_MAX_SCALE = 64;
inline constexpr std::uint8_t RAMP_FRAME_COLOUR = 13;  // grey (52,52,52)

struct IndexedPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height palette indices, row by row
};

// scale: 1..RAMP_PICTURE_MAX_SCALE.
IndexedPicture ramps_picture(int scale);

// GIMP palette of the ramps: "GIMP Palette", "Name: Helmet shade ramps",
// "Columns: " the longest ramp's length, "#", then for each ramp a comment
// "# ramp N: C colours, dark to light" (greys says "greys") and a line "R G
// B<tab>colour I" for each colour. False when a write failed.
bool write_ramps_gimp_palette(std::FILE* stream);

// The ramp that holds most of the helmet's pixels that are not grey, the
// lowest-numbered of equal ones; none when every pixel is grey.
std::optional<int> main_ramp(const FrameImage& helmet);

// The helmet as it is, then recoloured from from_ramp onto every other
// ramp in ramp order: one helmet for each ramp.
std::vector<FrameImage> team_variants(const FrameImage& helmet, int from_ramp);

// Helmets side by side as export --sheet lays them out (8 a row, 1-pixel
// gaps of colour 0), in as many rows as they need.
IndexedPicture helmet_rows(const std::vector<FrameImage>& helmets);

// Lists for each helmet the pixels in the repeated colours 1 (= 0) and
// 252..255 (= 251), row by row, on the stream; says that nothing is at risk
// when there are none. Gives false when a write failed.
bool write_repeated_colour_report(std::FILE* stream, const HelmetSet& helmets);
