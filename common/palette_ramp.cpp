// Recolouring through the palette grid (see palette_ramp.h).
#include "palette_ramp.h"

#include <array>
#include <cassert>

#include "palette.h"

namespace {

// Where each colour stands in the grid: entry c is the index of c in
// PaletteOrder, 16 * row + column.
std::array<std::uint8_t, PALETTE_COLOURS> grid_positions()
{
    std::array<std::uint8_t, PALETTE_COLOURS> position{};
    for (int g = 0; g < PALETTE_COLOURS; ++g)
        position[PaletteOrder[static_cast<std::size_t>(g)]] = static_cast<std::uint8_t>(g);
    return position;
}

const std::array<std::uint8_t, PALETTE_COLOURS>& grid_position()
{
    static const std::array<std::uint8_t, PALETTE_COLOURS> position = grid_positions();
    return position;
}

}  // namespace

int palette_grid_row(std::uint8_t colour)
{
    return grid_position()[colour] / PALETTE_GRID_ROWS;
}

int recolour_ramp(FrameImage& image, int from_row, int to_row)
{
    assert(from_row >= 0 && from_row < PALETTE_GRID_ROWS);
    assert(to_row >= 0 && to_row < PALETTE_GRID_ROWS);
    int changed = 0;
    for (std::uint8_t& pixel : image) {
        const int g = grid_position()[pixel];
        if (g / PALETTE_GRID_ROWS != from_row)
            continue;
        const auto colour = static_cast<std::uint8_t>(PaletteOrder[static_cast<std::size_t>(
            PALETTE_GRID_ROWS * to_row + g % PALETTE_GRID_ROWS)]);
        if (colour != pixel) {
            pixel = colour;
            ++changed;
        }
    }
    return changed;
}
