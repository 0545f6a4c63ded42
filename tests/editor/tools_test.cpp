// The painter's tools on one picture: fill keeps to cells joined side by
// side, mirrors its area when asked, and replace changes one colour only.
// The screen and undo of the tools are tested end to end (tests/editor_ui).
#include <gtest/gtest.h>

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
