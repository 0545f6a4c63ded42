// Game colours for paint programs and back: the palette in 8-bit form, and
// pictures from any PNG turned into game palette indices, by the nearest
// colour as people see it (common/oklab.h) or by the converter's rule
// (converter/colour_map.h), dithered or not.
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
// of the 64 x 64 x 64 such colours; entries are worked out on first use,
// and the table (half a megabyte) is made when the first is.
struct NearestColours {
    std::vector<std::int16_t> index;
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

// How colours that are none of the game's find one. perceptual: the
// nearest in OKLab (nearest_game_colour_oklab), ties to the lowest index.
// dos: the converter's distance, as pcxhelm matches (nearest_game_colour;
// a palette entry keeps its own index when that is among the nearest).
enum class MatchRule { perceptual, dos };

// none: each pixel its own nearest colour. floyd: Floyd-Steinberg error
// diffusion in linear light, rows in turn left to right and right to left.
// ordered: a fixed pattern of game colours mixed in the shares that make a
// pixel's colour, laid out by the 8 x 8 Bayer matrix (helmtool/dither.h).
enum class Dither { none, floyd, ordered };

struct MatchOptions {
    MatchRule rule = MatchRule::perceptual;
    Dither dither = Dither::none;
    // Given: transparent pixels become this index. Otherwise they are mapped
    // by their colour, as opaque ones are, but without dithering.
    std::optional<std::uint8_t> transparent_index;
};

// Turns a decoded picture into game indices, out, notes and errors holding
// width * height entries. A pixel whose colour is a game colour at the
// game's six bits a component keeps it as the converter keeps it: a
// palette picture's entry its own index when that is one of the colour's,
// else the colour's lowest index. So a picture in the game palette keeps
// its indices, and one whose palette another program reordered or cut
// short gets back the game's. Such pixels, and transparent ones, neither
// take nor pass on a dithering's error. Every other pixel is noted
// PIXEL_NEAREST and mapped by options.rule and options.dither; errors
// receives the OKLab distance between its colour and the game colour it
// became (0 for the pixels not noted PIXEL_NEAREST).
void map_to_game_colours(const PngPicture& picture, const MatchOptions& options,
                         std::span<std::uint8_t> out, std::span<std::uint8_t> notes,
                         std::span<float> errors);

// How many pixels an import took in, and what became of them.
struct ImportCounts {
    std::size_t pixels = 0;
    std::size_t nearest = 0;      // noted PIXEL_NEAREST
    std::size_t transparent = 0;  // noted PIXEL_TRANSPARENT
    double error_sum = 0;         // of the pixels noted PIXEL_NEAREST
    double error_max = 0;
};

// Counts one more pixel with its notes and its error.
void count_pixel(ImportCounts& counts, std::uint8_t notes, float error);
