// Mapping a PCX picture's own 256-colour palette onto the game palette.
//
// The distance of a PCX colour (8-bit components) to a game colour (6-bit
// components) is the sum of the absolute component differences after the
// two low bits of each PCX component are dropped, 0..189. Each PCX index
// keeps its own game index when that is among the nearest; otherwise the
// lowest of the nearest game indices wins.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/anim_file.h"
#include "converter/pcx_reader.h"

inline constexpr std::size_t PCX_PALETTE_BYTES = 768;

// 256 entries of red, green, blue, 8 bits each, as stored behind the picture.
using PcxPalette = std::array<std::uint8_t, PCX_PALETTE_BYTES>;
// Entry i: the game palette index that replaces PCX palette index i.
using ColourMap = std::array<std::uint8_t, 256>;

enum class PaletteResult { ok, short_read };

// Reads the palette from where read_pcx left the stream: one byte is skipped
// unseen (the marker 12 in a file laid out by the standard), then 768 bytes
// are read. short_read when fewer than 768 follow the skipped byte.
PaletteResult read_pcx_palette(std::FILE* stream, PcxPalette& palette);

// Distance of an 8-bit colour to game palette entry game_index (0..255).
int rgb_colour_distance(std::uint8_t red, std::uint8_t green, std::uint8_t blue, int game_index);

// Distance of PCX palette entry pcx_index to game palette entry game_index,
// both 0..255: 0..189.
int colour_distance(const PcxPalette& palette, int pcx_index, int game_index);

// Fills map for every PCX index i: i itself while no game colour is strictly
// nearer, else the lowest index of the nearest. The search for i stops at
// the first exact match and does not start when game colour i is exact.
void build_colour_map(const PcxPalette& palette, ColourMap& map);

// The picture of a successful read_pcx in game colours, row by row:
// picture[48 * row + column] = map[image.lines[0][row][column]].
void map_pcx_picture(const PcxImage& image, const ColourMap& map, FrameImage& picture);
