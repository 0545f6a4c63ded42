// Two helmet files compared helmet by helmet, and the picture that shows
// where they differ: each differing helmet of the first file beside that of
// the second, magnified, with a line round every area of differing cells.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/helmet_set.h"

// For each helmet, the cells (pixels) whose colour differs.
using CellCounts = std::array<int, HELMET_COUNT>;
CellCounts count_differing_cells(const HelmetSet& a, const HelmetSet& b);

// The difference sheet. Each helmet pixel is a block of DIFF_SCALE x
// DIFF_SCALE pixels, so a helmet is a 288 x 288 panel. A row per helmet
// shown, top to bottom in the order given: the first file's panel at the
// left, the second's at the right, with DIFF_GAP pixels of DIFF_GROUND
// colour around and between the panels. The areas of cells that differ
// (cells joined side by side) are outlined: a side of a differing cell that
// borders a cell that is the same, or the helmet's edge, has the outermost
// pixels of its block in the game's white on a dark cell, its black on a
// light one, so a single differing cell is ringed and a larger area keeps
// its inside in its own colours.
inline constexpr int DIFF_SCALE = 6;
inline constexpr int DIFF_PANEL = FRAME_SIDE * DIFF_SCALE;  // 288
inline constexpr int DIFF_GAP = 8;
inline constexpr int DIFF_SHEET_WIDTH = 2 * DIFF_PANEL + 3 * DIFF_GAP;  // 600
inline constexpr int DIFF_ROW_PITCH = DIFF_PANEL + DIFF_GAP;

struct DiffSheet {
    int width = DIFF_SHEET_WIDTH;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // game palette indices, row by row
};

// The colours of the sheet, game palette indices.
struct DiffColours {
    std::uint8_t ground = 0;  // around the panels: the colour nearest to a middle grey
    std::uint8_t white = 0;   // rings on dark cells
    std::uint8_t black = 0;   // rings on light cells
};
DiffColours diff_colours();

// Whether a game colour counts as light, for the colour of its ring.
bool is_light_colour(std::uint8_t index);

// Draws the sheet for the helmets given (0..39, at least one).
DiffSheet draw_diff_sheet(const HelmetSet& a, const HelmetSet& b, std::span<const int> helmets);
