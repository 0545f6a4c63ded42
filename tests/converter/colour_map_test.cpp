// Nearest-colour matching of a PCX palette onto the game palette.
#include <gtest/gtest.h>

#include <array>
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

    // What each entry must map to, worked out apart from the toolset (a
    // separate script over the game palette's 768 numbers). Some of them
    // by hand, with the components at 6 bits:
    //   0 (0, 63, 21): 241 (29, 63, 0) is 29 + 0 + 21 = 50 away, nothing nearer.
    //   4 (1, 62, 20): 239 (23, 56, 0) is 22 + 6 + 20 = 48 away, 240
    //     (26, 59, 0) 25 + 3 + 20 = 48 too; the lower wins.
    //   44 (11, 52, 30): 5 (12, 20, 28) 1 + 32 + 2 = 35, 6 (16, 24, 32)
    //     5 + 28 + 2 = 35.
    //   195 (48, 15, 37): its own 195 (48, 19, 21), 0 + 4 + 16 = 20, the
    //     only one that near.
    //   200 (50, 13, 39): 125 (50, 37, 41) 0 + 24 + 2 = 26, and 195 (48,
    //     19, 21) 2 + 6 + 18 = 26.
    //   224 (56, 7, 45): the five magentas 251..255 (63, 0, 63), 7 + 7 + 18
    //     = 32; the lowest wins.
    //   253 (63, 0, 42): the magentas 21 away; its own index is one of them.
    // clang-format off
    const std::array<int, 256> expected = {
        241, 241, 241, 241, 239, 239, 239, 239, 239, 239, 239, 239, 239, 239, 239, 239,
        239, 239, 239, 239, 239, 239, 239, 239, 239, 239, 239, 239, 239, 239, 239, 239,
          5,   5,   5,   5,   5,   5,   5,   5,   6,   6,   6,   6,   5,   5,   5,   5,
        228, 228, 228, 228, 228, 228, 228, 228, 228, 228, 228, 228, 228, 228, 228, 228,
        237, 237, 237, 237, 237, 237, 237, 237, 237, 237, 237, 237, 237, 237, 237, 237,
        237, 237, 237, 237, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235,
        156, 156, 156, 156, 156, 156, 156, 156, 156, 156, 156, 156, 156, 156, 156, 156,
        156, 156, 156, 156, 156, 156, 156, 156, 139, 139, 139, 139, 157, 157, 157, 157,
        223, 223, 223, 223, 223, 223, 223, 223, 223, 223, 223, 223, 223, 223, 223, 223,
        182, 182, 182, 182, 182, 182, 182, 182, 182, 182, 182, 182, 182, 182, 182, 182,
        223, 223, 223, 223, 223, 223, 223, 223, 223, 223, 223, 223, 224, 224, 224, 224,
         35,  35,  35,  35,  35,  35,  35,  35,  35,  35,  35,  35,  35,  35,  35,  35,
        195, 195, 195, 195, 195, 195, 195, 195, 125, 125, 125, 125, 124, 124, 124, 124,
        195, 195, 195, 195, 195, 195, 195, 195, 124, 124, 124, 124, 124, 124, 124, 124,
        251, 251, 251, 251, 251, 251, 251, 251, 251, 251, 251, 251, 251, 251, 251, 251,
        251, 251, 251, 251, 251, 251, 251, 251, 251, 251, 251, 251, 252, 253, 254, 255,
    };
    // clang-format on
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(map[i], expected[i]) << "index " << i;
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
