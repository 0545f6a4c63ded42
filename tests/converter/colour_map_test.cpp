// Nearest-colour matching of a PCX palette onto the game palette.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/palette.h"
#include "converter/colour_map.h"
#include "pcx_builder.h"

namespace {

// The game palette at 8 bits a component, each value times 4 plus low_bits.
PcxPalette game_palette_scaled(std::uint8_t low_bits = 0)
{
    PcxPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>(GamePalette[i] * 4 + low_bits);
    return palette;
}

TEST(BuildColourMap, GamePaletteTimesFourKeepsEveryIndexDuplicatesIncluded)
{
    for (std::uint8_t low_bits : {0, 3}) {
        ColourMap map{};
        build_colour_map(game_palette_scaled(low_bits), map);
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(map[i], i) << "index " << i << ", low bits " << int(low_bits);
    }
}

struct MatchCase {
    const char* name;
    int index;  // the PCX index that gets the colour
    std::uint8_t red, green, blue;
    int expected;
};

void PrintTo(const MatchCase& param, std::ostream* out)
{
    *out << param.name;
}

class BuildColourMapCase : public ::testing::TestWithParam<MatchCase> {};

// The other 255 entries hold the game palette times 4, so only the tested
// entry can move.
TEST_P(BuildColourMapCase, MapsToTheNearestWithItsTieRules)
{
    const MatchCase& match = GetParam();
    PcxPalette palette = game_palette_scaled();
    palette[3 * match.index] = match.red;
    palette[3 * match.index + 1] = match.green;
    palette[3 * match.index + 2] = match.blue;
    ColourMap map{};
    build_colour_map(palette, map);
    EXPECT_EQ(map[match.index], match.expected);
}

// (176, 200, 188) is (44, 50, 47) at 6 bits: 7 from both 12 (44,48,52) and
// 40 (49,50,49), farther from every other game colour.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildColourMapCase,
    ::testing::Values(MatchCase{"BlackAtOneKeepsOne", 1, 0, 0, 0, 1},
                      MatchCase{"BlackAtSevenTakesLowestExact", 7, 0, 0, 0, 0},
                      MatchCase{"LowBitsDroppedStillExact", 1, 3, 3, 3, 1},
                      MatchCase{"MagentaTakesLowestOfFive", 0, 255, 3, 255, 251},
                      MatchCase{"MagentaJustBelowTheFive", 250, 255, 3, 255, 251},
                      MatchCase{"MagentaAtOwnIndexInTheFive", 253, 255, 3, 255, 253},
                      MatchCase{"MagentaAtLastIndex", 255, 252, 0, 253, 255},
                      MatchCase{"TieTakesLowerIndex", 100, 176, 200, 188, 12},
                      MatchCase{"TieWithLowBitsSet", 100, 179, 203, 191, 12},
                      MatchCase{"OwnIndexWinsATie", 40, 176, 200, 188, 40},
                      MatchCase{"OwnIndexLowestOfTheTie", 12, 176, 200, 188, 12},
                      MatchCase{"OwnIndexFartherLoses", 41, 176, 200, 188, 12},
                      MatchCase{"WhiteFromAnywhere", 3, 255, 255, 255, 211},
                      // (0, 0, 14) at 6 bits: 1 from 103 (0,0,13), the only one that near.
                      MatchCase{"NearestNotExact", 200, 0, 0, 56, 103}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuildColourMap, AgreesWithTheNearestOverAllGameColours)
{
    // A palette unlike the game's: entry i is (i, 255 - i, i ^ 0x55).
    const pcx_test::Bytes tail = pcx_test::palette_tail();
    PcxPalette palette{};
    std::copy(tail.begin() + 1, tail.end(), palette.begin());
    ColourMap map{};
    build_colour_map(palette, map);
    for (int i = 0; i < 256; ++i) {
        const int red = palette[3 * i] / 4, green = palette[3 * i + 1] / 4,
                  blue = palette[3 * i + 2] / 4;
        auto distance = [&](int j) {
            return std::abs(red - GamePalette[3 * j]) + std::abs(green - GamePalette[3 * j + 1]) +
                   std::abs(blue - GamePalette[3 * j + 2]);
        };
        int nearest = 189;
        for (int j = 0; j < 256; ++j)
            nearest = std::min(nearest, distance(j));
        const int chosen = map[i];
        EXPECT_EQ(distance(chosen), nearest) << "index " << i;
        if (distance(i) == nearest)
            EXPECT_EQ(chosen, i);
        else
            for (int j = 0; j < chosen; ++j)
                EXPECT_GT(distance(j), nearest) << "index " << i << " game " << j;
    }
}

TEST(ColourDistance, DropsTheTwoLowBitsOfEveryComponentAndSumsTheDifferences)
{
    PcxPalette palette{};
    // Game 0 is black: every 8-bit value v of one component is v / 4 away.
    for (int value = 0; value < 256; ++value) {
        for (int component = 0; component < 3; ++component) {
            palette.fill(0);
            palette[3 * 9 + component] = static_cast<std::uint8_t>(value);
            EXPECT_EQ(colour_distance(palette, 9, 0), value >> 2) << value;
        }
    }
    palette[0] = palette[1] = palette[2] = 255;
    EXPECT_EQ(colour_distance(palette, 0, 0), 189);
    // (255, 3, 255) is (63, 0, 63): magenta is exact, game 211 (63,63,63) is 63 off.
    EXPECT_EQ(rgb_colour_distance(255, 3, 255, 251), 0);
    EXPECT_EQ(rgb_colour_distance(255, 3, 255, 211), 63);
    // Above and below the game value: (5,10,15) is entry 3.
    EXPECT_EQ(rgb_colour_distance(4 * 6, 4 * 9, 4 * 17, 3), 1 + 1 + 2);
}

TEST(ReadPcxPalette, SkipsOneByteUnseenAndNeeds768After)
{
    using pcx_test::Bytes;
    PcxPalette palette{};
    {
        const auto stream = pcx_test::stream_of(pcx_test::palette_tail(0x99));
        ASSERT_EQ(read_pcx_palette(stream.get(), palette), PaletteResult::ok);
        EXPECT_EQ(palette[0], 0);
        EXPECT_EQ(palette[1], 255);
        EXPECT_EQ(palette[767], 255 ^ 0x55);
    }
    Bytes only_768 = pcx_test::palette_tail();
    only_768.pop_back();
    for (const Bytes& bytes : {Bytes{}, Bytes{12}, only_768}) {
        const auto stream = pcx_test::stream_of(bytes);
        EXPECT_EQ(read_pcx_palette(stream.get(), palette), PaletteResult::short_read)
            << bytes.size();
    }
}

}  // namespace
