// Recolouring through the palette grid's rows, worked by hand from the
// grid: grid row 4 (the fifth) holds the reds 85, 88, 16..22, then the
// magentas and two greys; grid row 3 the blues 213 .. 220, then yellows.
#include <gtest/gtest.h>

#include "common/palette_ramp.h"

namespace {

TEST(PaletteGridRow, OfTellingColours)
{
    EXPECT_EQ(palette_grid_row(0), 0);     // top left
    EXPECT_EQ(palette_grid_row(211), 0);   // top right
    EXPECT_EQ(palette_grid_row(241), 1);   // end of the greens
    EXPECT_EQ(palette_grid_row(220), 3);   // the start colour
    EXPECT_EQ(palette_grid_row(43), 4);    // the last of the red row
    EXPECT_EQ(palette_grid_row(1), 15);    // the second black
    EXPECT_EQ(palette_grid_row(104), 15);  // bottom right
}

TEST(RecolourRamp, TakesTheColourOfTheSameColumnInTheOtherRow)
{
    FrameImage image{};
    image.fill(0);   // grid row 0: not recoloured
    image[0] = 85;   // row 4, column 0 -> 213
    image[1] = 16;   // column 2 -> 34
    image[2] = 22;   // column 8 -> 219
    image[3] = 252;  // column 9, a magenta -> 220
    image[4] = 43;   // column 15 -> 207
    image[5] = 220;  // row 3 already: stays
    image[47] = 16;  // another pixel of column 2
    EXPECT_EQ(recolour_ramp(image, 4, 3), 6);
    EXPECT_EQ(image[0], 213);
    EXPECT_EQ(image[1], 34);
    EXPECT_EQ(image[2], 219);
    EXPECT_EQ(image[3], 220);
    EXPECT_EQ(image[4], 207);
    EXPECT_EQ(image[5], 220);
    EXPECT_EQ(image[47], 34);
    EXPECT_EQ(image[6], 0);
    EXPECT_EQ(image[2303], 0);
}

TEST(RecolourRamp, OntoItsOwnRowChangesNothing)
{
    FrameImage image{};
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i);
    const FrameImage before = image;
    for (int row = 0; row < PALETTE_GRID_ROWS; ++row)
        EXPECT_EQ(recolour_ramp(image, row, row), 0);
    EXPECT_EQ(image, before);
}

TEST(RecolourRamp, ThereAndBackGivesThePictureBack)
{
    // Every colour but those of grid row 2, so that nothing mapped onto
    // row 2 meets a colour that was there before: greens to oranges and
    // back is the picture again, and the oranges were all greens.
    FrameImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        const auto colour = static_cast<std::uint8_t>(i * 7);
        image[i] = palette_grid_row(colour) == 2 ? 0 : colour;
    }
    const FrameImage start = image;
    const int greens = recolour_ramp(image, 1, 2);
    EXPECT_GT(greens, 0);
    EXPECT_NE(image, start);
    EXPECT_EQ(recolour_ramp(image, 2, 1), greens);
    EXPECT_EQ(image, start);
}

}  // namespace
