// The painter's tools on one helmet picture (see tools.h).
#include "tools.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdlib>

namespace {

std::size_t index_of(int row, int column)
{
    return static_cast<std::size_t>(FRAME_SIDE * row + column);
}

}  // namespace

bool fill_area(FrameImage& image, int row, int column, std::uint8_t colour, bool mirror)
{
    assert(row >= 0 && row < FRAME_SIDE && column >= 0 && column < FRAME_SIDE);
    const std::uint8_t target = image[index_of(row, column)];

    // Find the whole area on the picture as it is before anything changes:
    // a cell is put on the stack once, when first reached.
    std::array<bool, FRAME_BYTES> in_area{};
    std::array<std::uint16_t, FRAME_BYTES> stack{};
    std::size_t stacked = 0;
    in_area[index_of(row, column)] = true;
    stack[stacked++] = static_cast<std::uint16_t>(index_of(row, column));
    while (stacked > 0) {
        const int cell = stack[--stacked];
        const int r = cell / FRAME_SIDE;
        const int c = cell % FRAME_SIDE;
        constexpr std::array<std::array<int, 2>, 4> SIDES = {{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
        for (const auto& side : SIDES) {
            const int nr = r + side[0];
            const int nc = c + side[1];
            if (nr < 0 || nr >= FRAME_SIDE || nc < 0 || nc >= FRAME_SIDE)
                continue;
            const std::size_t next = index_of(nr, nc);
            if (in_area[next] || image[next] != target)
                continue;
            in_area[next] = true;
            stack[stacked++] = static_cast<std::uint16_t>(next);
        }
    }

    bool changed = false;
    auto paint = [&](std::size_t cell) {
        if (image[cell] != colour) {
            image[cell] = colour;
            changed = true;
        }
    };
    for (int r = 0; r < FRAME_SIDE; ++r) {
        for (int c = 0; c < FRAME_SIDE; ++c) {
            if (!in_area[index_of(r, c)])
                continue;
            paint(index_of(r, c));
            if (mirror)
                paint(index_of(r, mirrored_column(c)));
        }
    }
    return changed;
}

CellLine cells_after(Cell from, Cell to)
{
    // Bresenham's line: the error term says when the line has gone half a
    // cell off the shorter way, and the next cell steps that way too.
    CellLine line;
    const int across = std::abs(to.column - from.column);
    const int down = -std::abs(to.row - from.row);
    const int column_step = from.column < to.column ? 1 : -1;
    const int row_step = from.row < to.row ? 1 : -1;
    int error = across + down;
    Cell cell = from;
    while (!(cell == to)) {
        const int twice = 2 * error;
        if (twice >= down) {
            error += down;
            cell.column += column_step;
        }
        if (twice <= across) {
            error += across;
            cell.row += row_step;
        }
        line.cells[line.count++] = cell;
    }
    return line;
}

bool replace_colour(FrameImage& image, std::uint8_t from, std::uint8_t to)
{
    bool changed = false;
    for (std::uint8_t& pixel : image) {
        if (pixel == from && pixel != to) {
            pixel = to;
            changed = true;
        }
    }
    return changed;
}
