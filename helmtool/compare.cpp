/*
 * Counts the differing cells of two helmet sets and draws the chosen helmets side by side with
 * outlines round the differences. draw_diff_sheet sizes the sheet, fills it with the ground colour
 * and calls draw_panel twice per row, once for each file. Both panels get the same outline, since
 * differs_at gives the same answer whichever helmet comes first. Pixels are palette indices
 * throughout, and the outline colours are looked up in the game palette.
 */
#include "helmtool/compare.h"

#include <cassert>
#include <cstdlib>

#include "common/palette.h"

namespace {

// 6-bit components, weighted as the eye weighs them (per mille).
int brightness(std::uint8_t index)
{
    const std::size_t at = 3 * static_cast<std::size_t>(index);
    // The weights add up to 1000, so a grey of component v gives 1000 * v, and the range is 0 to
    // 63000.
    return 299 * GamePalette[at] + 587 * GamePalette[at + 1] + 114 * GamePalette[at + 2];
}

// The lowest index of the game colour nearest to the 6-bit colour given,
// by the sum of the components' differences.
std::uint8_t nearest_index(int red, int green, int blue)
{
    int best = 0;
    // Far above the largest possible distance, 3 * 63 = 189, so the first colour is always taken.
    int best_distance = 1 << 30;
    for (int i = 0; i < PALETTE_COLOURS; ++i) {
        const std::size_t at = 3 * static_cast<std::size_t>(i);
        const int distance = std::abs(GamePalette[at] - red) +
                             std::abs(GamePalette[at + 1] - green) +
                             std::abs(GamePalette[at + 2] - blue);
        // Strictly less, so a later colour at the same distance does not displace an earlier one.
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

// Whether cell (row, column) differs between the two helmets; false off
// the helmet.
bool differs_at(const FrameImage& helmet, const FrameImage& other, int row, int column)
{
    // Being off the helmet counts as "same", which is what closes the outline along the helmet's
    // edge and spares draw_panel any bounds checks.
    if (row < 0 || column < 0 || row >= FRAME_SIDE || column >= FRAME_SIDE)
        return false;
    const std::size_t cell = static_cast<std::size_t>(FRAME_SIDE * row + column);
    return helmet[cell] != other[cell];
}

// left and top are the sheet position of the panel's first pixel; the whole panel must fit, as
// writes are not checked. With left and top 8, cell (row 1, column 2) covers x 20 to 25 and y 14
// to 19.
void draw_panel(const FrameImage& helmet, const FrameImage& other, const DiffColours& colours,
                int left, int top, DiffSheet& sheet)
{
    for (int row = 0; row < FRAME_SIDE; ++row)
        for (int column = 0; column < FRAME_SIDE; ++column) {
            const std::uint8_t colour = helmet[static_cast<std::size_t>(FRAME_SIDE * row + column)];
            const bool differs = differs_at(helmet, other, row, column);
            // The sides of the cell that border a cell that is the same, or
            // the helmet's edge.
            const bool up = differs && !differs_at(helmet, other, row - 1, column);
            const bool down = differs && !differs_at(helmet, other, row + 1, column);
            const bool leftward = differs && !differs_at(helmet, other, row, column - 1);
            const bool rightward = differs && !differs_at(helmet, other, row, column + 1);
            // Chosen from this helmet's own colour, so the same cell may be ringed in black in one
            // panel and in white in the other.
            const std::uint8_t line = is_light_colour(colour) ? colours.black : colours.white;
            for (int y = 0; y < DIFF_SCALE; ++y)
                for (int x = 0; x < DIFF_SCALE; ++x) {
                    const bool edge = (up && y == 0) || (down && y == DIFF_SCALE - 1) ||
                                      (leftward && x == 0) || (rightward && x == DIFF_SCALE - 1);
                    const std::size_t at =
                        static_cast<std::size_t>(sheet.width) * (top + DIFF_SCALE * row + y) +
                        static_cast<std::size_t>(left + DIFF_SCALE * column + x);
                    sheet.pixels[at] = edge ? line : colour;
                }
        }
}

}  // namespace

CellCounts count_differing_cells(const HelmetSet& a, const HelmetSet& b)
{
    CellCounts counts{};
    for (int k = 0; k < HELMET_COUNT; ++k)
        for (std::size_t p = 0; p < FRAME_BYTES; ++p)
            if (a[k][p] != b[k][p])
                ++counts[k];
    return counts;
}

bool is_light_colour(std::uint8_t index)
{
    // The middle of the 6-bit range: a grey of 32 gives 32000 and is light, one of 31 gives 31000
    // and is dark.
    return brightness(index) >= 1000 * 32;
}

DiffColours diff_colours()
{
    DiffColours colours;
    colours.ground = nearest_index(32, 32, 32);
    colours.white = nearest_index(63, 63, 63);
    colours.black = nearest_index(0, 0, 0);
    return colours;
}

DiffSheet draw_diff_sheet(const HelmetSet& a, const HelmetSet& b, std::span<const int> helmets)
{
    // draw_diff_sheet leaves the empty case to its caller; compare_files skips the sheet when
    // nothing differs.
    assert(!helmets.empty());
    const DiffColours colours = diff_colours();
    DiffSheet sheet;
    // Each row brings the gap below it, and the first DIFF_GAP is the one on top: two helmets give
    // 8 + 2 * 296 = 600.
    sheet.height = DIFF_GAP + DIFF_ROW_PITCH * static_cast<int>(helmets.size());
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * sheet.height, colours.ground);
    for (std::size_t row = 0; row < helmets.size(); ++row) {
        const int k = helmets[row];
        const int top = DIFF_GAP + DIFF_ROW_PITCH * static_cast<int>(row);
        draw_panel(a[k], b[k], colours, DIFF_GAP, top, sheet);
        // The arguments are swapped so that the panel shows b's colours. It starts at 2 * 8 + 288
        // = 304 and ends before 592, leaving the last gap of 8 in a width of 600.
        draw_panel(b[k], a[k], colours, 2 * DIFF_GAP + DIFF_PANEL, top, sheet);
    }
    return sheet;
}
