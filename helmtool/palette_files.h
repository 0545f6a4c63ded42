// The game palette in the forms paint programs load, components in 8-bit
// form (see widen_component in common/palette.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Largest --scale of the swatch picture: 16 * 256 = 4,096 pixels a side.
inline constexpr int SWATCH_MAX_SCALE = 256;

// GIMP palette: "GIMP Palette", "Name: Helmet palette", "Columns: 16", "#",
// then one line "R G B<tab>colour N" for each index N = 0..255, in index
// order, so that a picture made with it keeps the game's indices.
// False when a write failed.
bool write_gimp_palette(std::FILE* stream);

// JASC-PAL palette: "JASC-PAL", "0100", "256", then one line "R G B" for
// each index in index order. Lines end in CR LF, as the format was first
// written.
bool write_jasc_palette(std::FILE* stream);

// Photoshop colour table (.act): the 256 colours as red, green, blue bytes
// in index order, 768 bytes and nothing else. (The longer form of 772 bytes
// adds a colour count and a transparent index, for tables of fewer colours.)
bool write_act_palette(std::FILE* stream);

// The swatch picture: 16 x 16 cells in the editor's palette grid order
// (cell of row r, column c shows PaletteOrder[16 r + c]), each cell scale x
// scale pixels (1..SWATCH_MAX_SCALE), as palette indices row by row.
std::vector<std::uint8_t> swatch_pixels(int scale);
