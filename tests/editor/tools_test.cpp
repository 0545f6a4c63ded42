// The painter's tools on one picture: fill keeps to cells joined side by
// side, mirrors its area when asked, and replace changes one colour only.
// The screen and undo of the tools are tested end to end (tests/editor_ui).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

#include "editor/tools.h"

namespace {

std::uint8_t& at(FrameImage& image, int row, int column)
{
    return image[static_cast<std::size_t>(FRAME_SIDE * row + column)];
}

// Colour 1 with a line of colour 2 on the diagonal row + column = 5: the
// corner triangle (15 cells) touches the rest only corner to corner.
FrameImage diagonal()
{
    FrameImage image{};
    image.fill(1);
    for (int row = 0; row <= 5; ++row)
        at(image, row, 5 - row) = 2;
    return image;
}

TEST(MirroredColumn, PairsTheEdgesAndTheMiddle)
{
    EXPECT_EQ(mirrored_column(0), 47);
    EXPECT_EQ(mirrored_column(47), 0);
    EXPECT_EQ(mirrored_column(23), 24);
    EXPECT_EQ(mirrored_column(24), 23);
}

// The cells of a stroke between two pointer positions, at several angles.
struct LineCase {
    const char* name;
    Cell from, to;
};

void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.name;
}

class CellsAfter : public ::testing::TestWithParam<LineCase> {};

// One cell for each column the line crosses (each row, when it is taller
// than wide), each next to the one before, ending at `to`. Where the longer
// way is an odd number of cells, no cell lies half way, and each is the
// cell nearest the line, worked out here by rounding.
TEST_P(CellsAfter, JoinTheTwoCellsWithoutGapsOrDoubledCorners)
{
    const auto [name, from, to] = GetParam();
    const CellLine line = cells_after(from, to);
    const int across = to.column - from.column;
    const int down = to.row - from.row;
    const bool wide = std::abs(across) >= std::abs(down);
    const int steps = std::max(std::abs(across), std::abs(down));
    ASSERT_EQ(line.count, static_cast<std::size_t>(steps));
    Cell before = from;
    for (std::size_t i = 0; i < line.count; ++i) {
        const Cell cell = line.cells[i];
        const int step = static_cast<int>(i) + 1;
        EXPECT_LE(std::abs(cell.row - before.row), 1) << i;
        EXPECT_LE(std::abs(cell.column - before.column), 1) << i;
        // The longer way moves by one at every cell: no doubled corner.
        if (wide) {
            EXPECT_EQ(cell.column, from.column + (across > 0 ? step : -step)) << i;
        } else {
            EXPECT_EQ(cell.row, from.row + (down > 0 ? step : -step)) << i;
        }
        if (steps % 2 == 1) {
            // The nearest cell the shorter way: round(shorter * step / steps).
            const int shorter = wide ? down : across;
            const int twice = 2 * shorter * step;
            const int nearest = (twice + (twice >= 0 ? steps : -steps)) / (2 * steps);
            EXPECT_EQ(wide ? cell.row - from.row : cell.column - from.column, nearest) << i;
        }
        before = cell;
    }
    if (line.count > 0) {
        EXPECT_EQ(line.cells[line.count - 1], to);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, CellsAfter,
    ::testing::Values(
        LineCase{"OneCell", {5, 5}, {5, 5}}, LineCase{"Neighbour", {5, 5}, {5, 6}},
        LineCase{"CornerNeighbour", {5, 5}, {4, 4}}, LineCase{"Across", {10, 2}, {10, 45}},
        LineCase{"Down", {0, 7}, {47, 7}}, LineCase{"Diagonal", {0, 0}, {47, 47}},
        LineCase{"AntiDiagonal", {47, 0}, {0, 47}}, LineCase{"Shallow", {10, 2}, {12, 45}},
        LineCase{"ShallowBack", {12, 45}, {10, 2}}, LineCase{"Steep", {5, 40}, {30, 20}},
        LineCase{"SteepUp", {47, 3}, {0, 10}}, LineCase{"EvenShallow", {3, 3}, {6, 13}},
        LineCase{"EvenSteep", {0, 0}, {46, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FillArea, StopsAtADiagonal)
{
    FrameImage image = diagonal();
    EXPECT_TRUE(fill_area(image, 2, 1, 9, false));
    int nines = 0;
    for (int row = 0; row < FRAME_SIDE; ++row)
        for (int column = 0; column < FRAME_SIDE; ++column) {
            const std::uint8_t want = row + column < 5 ? 9 : row + column == 5 && row <= 5 ? 2 : 1;
            ASSERT_EQ(at(image, row, column), want) << row << "," << column;
            nines += want == 9;
        }
    EXPECT_EQ(nines, 15);
}

TEST(FillArea, FromTheOtherSideFillsEverythingButTheCornerAndTheLine)
{
    FrameImage image = diagonal();
    EXPECT_TRUE(fill_area(image, 47, 47, 9, false));
    EXPECT_EQ(at(image, 0, 0), 1);
    EXPECT_EQ(at(image, 4, 0), 1);
    EXPECT_EQ(at(image, 0, 5), 2);
    EXPECT_EQ(at(image, 0, 6), 9);
    EXPECT_EQ(at(image, 5, 1), 9);
    EXPECT_EQ(at(image, 47, 0), 9);
}

TEST(FillArea, WithMirrorFillsTheMirrorImageOfTheArea)
{
    // The mirror image of the corner triangle is filled whatever it held.
    FrameImage image = diagonal();
    at(image, 0, 47) = 7;
    EXPECT_TRUE(fill_area(image, 0, 0, 9, true));
    EXPECT_EQ(at(image, 0, 47), 9);
    EXPECT_EQ(at(image, 4, 47), 9);  // mirror of (4, 0)
    EXPECT_EQ(at(image, 0, 43), 9);  // mirror of (0, 4)
    EXPECT_EQ(at(image, 1, 43), 1);  // mirror of (1, 4), on the line
    EXPECT_EQ(at(image, 0, 42), 1);  // mirror of the line cell (0, 5)
    EXPECT_EQ(at(image, 0, 5), 2);
    EXPECT_EQ(at(image, 5, 47), 1);  // mirror of (5, 0), on the line
    int nines = 0;
    for (std::uint8_t pixel : image)
        nines += pixel == 9;
    EXPECT_EQ(nines, 30);
}

TEST(FillArea, WithItsOwnColourChangesNothing)
{
    FrameImage image = diagonal();
    const FrameImage before = image;
    EXPECT_FALSE(fill_area(image, 0, 0, 1, false));
    EXPECT_EQ(image, before);
}

TEST(FillArea, AOneCellAreaIsThatCell)
{
    FrameImage image = diagonal();
    at(image, 30, 30) = 5;
    EXPECT_TRUE(fill_area(image, 30, 30, 6, false));
    EXPECT_EQ(at(image, 30, 30), 6);
    EXPECT_EQ(at(image, 30, 31), 1);
    EXPECT_EQ(at(image, 31, 30), 1);
}

TEST(ReplaceColour, EveryPixelOfTheColourAndNoOther)
{
    FrameImage image = diagonal();
    EXPECT_TRUE(replace_colour(image, 2, 8));
    for (int row = 0; row <= 5; ++row)
        EXPECT_EQ(at(image, row, 5 - row), 8);
    EXPECT_EQ(at(image, 0, 0), 1);
    EXPECT_FALSE(replace_colour(image, 2, 3));  // none left
    EXPECT_FALSE(replace_colour(image, 8, 8));
}

}  // namespace
