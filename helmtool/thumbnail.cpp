#include "helmtool/thumbnail.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "common/palette.h"
#include "helmtool/sheet.h"

namespace {

// The helmets shown, at one picture pixel a helmet pixel.
struct Layout {
    int shown = 0;    // helmets 1..shown
    int columns = 0;  // and as many rows
    int side = 0;     // pixels: 48, or 97 for two by two
};

Layout layout_for(int frame_count)
{
    Layout layout;
    layout.shown = std::clamp(frame_count, 1, THUMBNAIL_HELMETS);
    layout.columns = layout.shown == 1 ? 1 : 2;
    layout.side = layout.columns * FRAME_SIDE + (layout.columns - 1) * SHEET_GAP;
    return layout;
}

// The colour at (x, y) of the layout, or -1 where it is clear.
int layout_pixel(const HelmetSet& helmets, const Layout& layout, int x, int y)
{
    const int column = x / SHEET_PITCH;
    const int row = y / SHEET_PITCH;
    const int cell_x = x % SHEET_PITCH;
    const int cell_y = y % SHEET_PITCH;
    const int k = layout.columns * row + column;
    if (cell_x >= FRAME_SIDE || cell_y >= FRAME_SIDE || k >= layout.shown)
        return -1;
    return helmets[k][static_cast<std::size_t>(FRAME_SIDE * cell_y + cell_x)];
}

}  // namespace

Thumbnail draw_thumbnail(const HelmetSet& helmets, int frame_count, int side)
{
    assert(side >= 1 && side <= THUMBNAIL_MAX_SIDE);
    const Layout layout = layout_for(frame_count);

    std::array<bool, PALETTE_COLOURS> used{};
    for (int k = 0; k < layout.shown; ++k)
        for (const std::uint8_t colour : helmets[k])
            used[colour] = true;
    Thumbnail thumbnail;
    thumbnail.side = side;
    const auto unused = std::find(used.begin(), used.end(), false);
    if (unused != used.end())
        thumbnail.clear = static_cast<std::uint8_t>(unused - used.begin());
    const std::uint8_t clear = thumbnail.clear.value_or(0);

    // Each layout pixel a block of scale x scale; or, below one pixel each,
    // the picture's pixels sample the layout.
    const int scale = side / layout.side;
    const int drawn = scale > 0 ? scale * layout.side : side;
    const int margin = (side - drawn) / 2;
    thumbnail.pixels.assign(static_cast<std::size_t>(side) * side, clear);
    for (int y = 0; y < drawn; ++y)
        for (int x = 0; x < drawn; ++x) {
            const int from_x = scale > 0 ? x / scale : x * layout.side / side;
            const int from_y = scale > 0 ? y / scale : y * layout.side / side;
            const int colour = layout_pixel(helmets, layout, from_x, from_y);
            if (colour >= 0)
                thumbnail.pixels[static_cast<std::size_t>(side) * (margin + y) + margin + x] =
                    static_cast<std::uint8_t>(colour);
        }
    return thumbnail;
}
