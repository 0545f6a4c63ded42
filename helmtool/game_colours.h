// Game colours for paint programs and back: the palette in 8-bit form, and
// pictures from any PNG turned into game palette indices by the converter's
// nearest-colour rule (converter/colour_map.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// What the mapping did with each pixel, flags in one byte per pixel.
// PIXEL_NEAREST: the pixel's colour, at the game's six bits a component, is
// none of the game colours, so the nearest one was taken. PIXEL_TRANSPARENT:
// its alpha is below TRANSPARENT_ALPHA_BELOW.
inline constexpr std::uint8_t PIXEL_NEAREST = 1;
inline constexpr std::uint8_t PIXEL_TRANSPARENT = 2;
inline constexpr int TRANSPARENT_ALPHA_BELOW = 128;

// Pixels of palette indices into game indices: each index is mapped as
// build_colour_map maps its palette entry. out and notes hold as many bytes
// as indices; notes receives PIXEL_NEAREST or 0.
void map_palette_pixels(const PngPalette& palette, std::span<const std::uint8_t> indices,
                        std::span<std::uint8_t> out, std::span<std::uint8_t> notes);

// Turns a decoded picture into game indices, out and notes holding width *
// height bytes. A palette picture maps its palette entries by colour with
// map_palette_pixels, so a picture whose palette is the game palette keeps
// its indices, while one whose palette another program reordered or cut
// short still gets each colour's nearest game colour. A full-colour
// picture maps each pixel with nearest_game_colour. Transparent pixels are
// mapped by their colour as well, unless transparent_index is given: then
// they become that index, and are not noted as PIXEL_NEAREST.
void map_to_game_colours(const PngPicture& picture, NearestColours& nearest,
                         std::optional<std::uint8_t> transparent_index, std::span<std::uint8_t> out,
                         std::span<std::uint8_t> notes);

// How many pixels an import took in, and what became of them.
struct ImportCounts {
    std::size_t pixels = 0;
    std::size_t nearest = 0;      // noted PIXEL_NEAREST
    std::size_t transparent = 0;  // noted PIXEL_TRANSPARENT
};

// Counts one more pixel with its notes.
void count_pixel(ImportCounts& counts, std::uint8_t notes);
