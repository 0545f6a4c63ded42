// The painter's tools on one helmet picture: mirror painting's column, the
// cells of a stroke between two pointer positions, the fill of a connected
// area and the replacement of a colour. They change the picture only; the
// interactive phase records the undo step and redraws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/anim_file.h"

// The column mirrored across the helmet's vertical centre line: 0 and 47,
// 23 and 24. No column is its own mirror.
constexpr int mirrored_column(int column)
{
    return FRAME_SIDE - 1 - column;
}

// A cell of the helmet: row and column 0..47.
struct Cell {
    int row = 0;
    int column = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The cells of a line: at most one a column of the longer way across.
struct CellLine {
    std::array<Cell, FRAME_SIDE> cells{};
    std::size_t count = 0;
};

// The cells of the straight line from `from` to `to`, in order, without
// `from` itself: each next to the one before, side by side or corner to
// corner, and one in each column when the line is wider than it is tall
// (one in each row when it is taller), the cell nearest the line; so no
// gaps and no doubled corners. Empty when the two are the same cell.
CellLine cells_after(Cell from, Cell to);

// Fills the 4-connected area of the colour at (row, column), cells joined
// side by side and never corner to corner, with `colour`; with mirror, the
// mirror image of that area too. True when a pixel changed.
bool fill_area(FrameImage& image, int row, int column, std::uint8_t colour, bool mirror);

// Every pixel of colour `from` becomes `to`. True when a pixel changed.
bool replace_colour(FrameImage& image, std::uint8_t from, std::uint8_t to);
