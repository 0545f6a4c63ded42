// Game colours for paint programs and back: the palette in 8-bit form, and
// pictures from any PNG turned into game palette indices by the converter's
// nearest-colour rule (converter/colour_map.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "helmtool/png_file.h"

// GamePalette with every component widened to 8 bits (widen_component).
PngPalette game_palette_8bit();

// The nearest game colour of each 8-bit colour met so far. The distance
// depends only on the components' top six bits, so one entry serves each
// of the 64 x 64 x 64 such colours; entries are worked out on first use.
struct NearestColours {
    std::vector<std::int16_t> index = std::vector<std::int16_t>(64 * 64 * 64, -1);
};

// The game index nearest to the 8-bit colour by the converter's distance;
// among equally near ones the lowest index.
std::uint8_t nearest_game_colour(NearestColours& nearest, std::uint8_t red, std::uint8_t green,
                                 std::uint8_t blue);

// Turns a decoded picture into game indices, out holding width * height
// bytes. A palette picture maps its palette entries by colour with
// build_colour_map, so a picture whose palette is the game palette keeps
// its indices, while one whose palette another program reordered or cut
// short still gets each colour's nearest game colour. A full-colour
// picture maps each pixel with nearest_game_colour.
void map_to_game_colours(const PngPicture& picture, NearestColours& nearest,
                         std::span<std::uint8_t> out);
