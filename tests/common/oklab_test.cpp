// Colours in linear light and OKLab, and the nearest game colour as people
// see it. The expected colours were worked out apart from this code, with
// the colour space's definition in double precision and the C library's
// pow and cbrt.
#include <gtest/gtest.h>

#include <ostream>

#include "common/oklab.h"

namespace {

TEST(Srgb, EveryComponentComesBackFromLinearLight)
{
    for (int c = 0; c < 256; ++c) {
        const double linear = linear_of_component(static_cast<std::uint8_t>(c));
        ASSERT_EQ(component_of_linear(linear), c) << c;
        if (c > 0) {
            ASSERT_GT(linear, linear_of_component(static_cast<std::uint8_t>(c - 1))) << c;
        }
    }
}

TEST(Srgb, TellingValues)
{
    EXPECT_EQ(linear_of_component(0), 0.0);
    EXPECT_NEAR(linear_of_component(255), 1.0, 1e-15);
    // 10 / 255 lies on the straight part: 0.0392157 / 12.92.
    EXPECT_NEAR(linear_of_component(10), 0.00303527, 1e-8);
    // 128 / 255: ((0.501961 + 0.055) / 1.055)^2.4.
    EXPECT_NEAR(linear_of_component(128), 0.21586050, 1e-8);
    EXPECT_NEAR(linear_of_component(200), 0.57758044, 1e-8);
    // Beyond the ends, and either side of 0.214041, halfway between 127
    // and 128 as sRGB shows them.
    EXPECT_EQ(component_of_linear(-0.5), 0);
    EXPECT_EQ(component_of_linear(1.5), 255);
    EXPECT_EQ(component_of_linear(0.2140), 127);
    EXPECT_EQ(component_of_linear(0.2141), 128);
}

// The primaries and white in OKLab, as the colour space's author lists them.
TEST(Oklab, OfThePrimaries)
{
    struct Case {
        std::uint8_t red, green, blue;
        double l, a, b;
    };
    constexpr Case cases[] = {
        {255, 255, 255, 1.000000, 0.000000, 0.000000},
        {255, 0, 0, 0.627955, 0.224863, 0.125846},
        {0, 255, 0, 0.866440, -0.233888, 0.179498},
        {0, 0, 255, 0.452014, -0.032457, -0.311528},
        {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const OkLab colour = oklab_of_rgb(c.red, c.green, c.blue);
        EXPECT_NEAR(colour.l, c.l, 1e-6) << int{c.red} << "," << int{c.green} << "," << int{c.blue};
        EXPECT_NEAR(colour.a, c.a, 1e-6) << int{c.red} << "," << int{c.green} << "," << int{c.blue};
        EXPECT_NEAR(colour.b, c.b, 1e-6) << int{c.red} << "," << int{c.green} << "," << int{c.blue};
    }
}

TEST(Oklab, GameColoursAreTheirWidenedComponents)
{
    // 220 (0, 0, 56) widens to (0, 0, 227); 2 (3, 5, 8) to (12, 20, 32).
    const OkLab blue = game_colour_oklab(220);
    const OkLab expected = oklab_of_rgb(0, 0, 227);
    EXPECT_EQ(blue.l, expected.l);
    EXPECT_EQ(blue.a, expected.a);
    EXPECT_EQ(blue.b, expected.b);
    EXPECT_EQ(game_colour_linear(2).green, linear_of_component(20));
    EXPECT_EQ(oklab_distance(game_colour_oklab(0), game_colour_oklab(1)), 0.0);
    EXPECT_NEAR(oklab_distance(game_colour_oklab(0), game_colour_oklab(211)), 1.0, 1e-6);
}

struct MatchCase {
    std::uint8_t red, green, blue;
    std::uint8_t nearest;  // in OKLab
    double error;          // the distance to it
};

void PrintTo(const MatchCase& c, std::ostream* out)
{
    *out << int{c.red} << "," << int{c.green} << "," << int{c.blue};
}

class NearestInOklab : public ::testing::TestWithParam<MatchCase> {};

TEST_P(NearestInOklab, IsTheWorkedOutColour)
{
    const MatchCase& c = GetParam();
    const OkLab colour = oklab_of_rgb(c.red, c.green, c.blue);
    const std::uint8_t nearest = nearest_game_colour_oklab(colour);
    EXPECT_EQ(nearest, c.nearest);
    EXPECT_NEAR(oklab_distance(colour, game_colour_oklab(nearest)), c.error, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NearestInOklab,
    ::testing::Values(
        // A bright green: the converter's distance takes 26 (0,10,28), a dark
        // navy 0.65 away; nearest is the brightest green 241 (29,63,0).
        MatchCase{0, 255, 112, 241, 0.0588},
        // Ties: black is 0 and 1, magenta 251..255; the lowest index wins.
        MatchCase{0, 0, 0, 0, 0.0}, MatchCase{255, 0, 255, 251, 0.0},
        MatchCase{255, 255, 255, 211, 0.0},
        // An orange: 70 (52,22,0); the converter's distance takes 101 (51,29,12), 0.044 away.
        MatchCase{200, 100, 50, 70, 0.0303},
        // A deep violet: 149 (6,9,20); the converter takes the grey 55 (15,16,21), 0.125 away.
        MatchCase{60, 20, 90, 149, 0.0752},
        // Near black, where OKLab tells more apart than six bits do: 33 (1,1,2).
        MatchCase{3, 3, 3, 33, 0.0182},
        // Exactly game colour 26 (0,10,28), and one near 220 (0,0,56).
        MatchCase{0, 40, 113, 26, 0.0}, MatchCase{0, 0, 224, 220, 0.0050},
        MatchCase{128, 128, 128, 128, 0.0175}, MatchCase{230, 190, 160, 203, 0.0409}));

TEST(NearestInOklab, NeverARepeatedEntry)
{
    // Over a grid of 33 levels a component, 0, 8, ..., 248, 255.
    for (int r = 0; r <= 256; r += 8)
        for (int g = 0; g <= 256; g += 8)
            for (int b = 0; b <= 256; b += 8) {
                const auto level = [](int v) {
                    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
                };
                const std::uint8_t nearest =
                    nearest_game_colour_oklab(oklab_of_rgb(level(r), level(g), level(b)));
                ASSERT_TRUE(nearest != 1 && nearest < 252) << r << "," << g << "," << b;
            }
}

}  // namespace
