// The built-in tables: the palette's telling entries and the grid order.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/palette.h"

namespace {

std::array<int, 3> colour(int index)
{
    return {GamePalette[3 * index], GamePalette[3 * index + 1], GamePalette[3 * index + 2]};
}

TEST(GamePalette, TellingEntries)
{
    EXPECT_EQ(colour(0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(colour(1), (std::array<int, 3>{0, 0, 0}));
    for (int i = 251; i <= 255; ++i)
        EXPECT_EQ(colour(i), (std::array<int, 3>{63, 0, 63}));
    EXPECT_EQ(colour(220), (std::array<int, 3>{0, 0, 56}));
    EXPECT_EQ(colour(3), (std::array<int, 3>{5, 10, 15}));
    EXPECT_EQ(colour(4), (std::array<int, 3>{8, 16, 24}));
    EXPECT_EQ(colour(6), (std::array<int, 3>{16, 24, 32}));
    EXPECT_EQ(colour(11), (std::array<int, 3>{40, 44, 48}));
    EXPECT_EQ(colour(15), (std::array<int, 3>{60, 60, 60}));
    EXPECT_EQ(colour(211), (std::array<int, 3>{63, 63, 63}));
    EXPECT_EQ(colour(248), (std::array<int, 3>{20, 46, 55}));
}

TEST(GamePalette, OnlyBlackAndMagentaRepeatAndAllComponentsAreSixBit)
{
    std::set<std::array<int, 3>> seen;
    int repeats = 0;
    for (int i = 0; i < 256; ++i) {
        for (int c : colour(i))
            EXPECT_LE(c, 63);
        if (!seen.insert(colour(i)).second)
            ++repeats;
    }
    EXPECT_EQ(repeats, 1 + 4);  // the second black, four more magentas
}

TEST(PaletteOrder, IsAPermutationWithItsTellingCells)
{
    std::array<std::uint16_t, 256> sorted = PaletteOrder;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(sorted[i], i);

    auto cell_of = [](int colour) {
        return static_cast<int>(std::find(PaletteOrder.begin(), PaletteOrder.end(), colour) -
                                PaletteOrder.begin());
    };
    EXPECT_EQ(cell_of(0), 0);
    EXPECT_EQ(cell_of(220), 16 * 3 + 9);
    EXPECT_EQ(cell_of(1), 16 * 15 + 9);
    EXPECT_EQ(cell_of(104), 255);
    EXPECT_EQ(cell_of(211), 15);
}

// Worked by hand: c = 0bABCDEF gives 0bABCDEFAB.
TEST(WidenComponent, RepeatsTheTopBitsBelow)
{
    EXPECT_EQ(widen_component(0), 0);
    EXPECT_EQ(widen_component(1), 4);          // 000001 -> 00000100
    EXPECT_EQ(widen_component(15), 60);        // 001111 -> 00111100
    EXPECT_EQ(widen_component(16), 65);        // 010000 -> 01000001
    EXPECT_EQ(widen_component(33), 134);       // 100001 -> 10000110
    EXPECT_EQ(widen_component(48), 195);       // 110000 -> 11000011
    EXPECT_EQ(widen_component(63), 255);       // 111111 -> 11111111
    EXPECT_EQ(widen_component(64 + 33), 134);  // bits above the sixth are ignored
    for (int c = 0; c < 64; ++c) {
        EXPECT_EQ(widen_component(static_cast<std::uint8_t>(c)) >> 2, c);
        if (c > 0) {
            EXPECT_GT(widen_component(static_cast<std::uint8_t>(c)),
                      widen_component(static_cast<std::uint8_t>(c - 1)));
        }
    }
}

}  // namespace
