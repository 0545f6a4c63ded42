// The shade ramps derived from the palette: what every ramp must be, the
// ramps that the palette plainly holds, and stepping and recolouring along
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "common/oklab.h"
#include "common/palette.h"
#include "common/shade_ramps.h"

namespace {

bool same_colour(int first, int second)
{
    return std::equal(&GamePalette[3 * first], &GamePalette[3 * first + 3],
                      &GamePalette[3 * second]);
}

// The lowest index of each colour, as the ramps count colours.
std::vector<int> distinct_colours()
{
    std::vector<int> colours;
    for (int i = 0; i < PALETTE_COLOURS; ++i)
        if (std::none_of(colours.begin(), colours.end(), [&](int c) { return same_colour(c, i); }))
            colours.push_back(i);
    return colours;
}

double chroma(std::uint8_t colour)
{
    const OkLab& lab = game_colour_oklab(colour);
    return std::hypot(lab.a, lab.b);
}

double hue_degrees(std::uint8_t colour)
{
    const OkLab& lab = game_colour_oklab(colour);
    return std::atan2(lab.b, lab.a) * 180 / std::numbers::pi;
}

std::vector<std::uint8_t> ramp_of_colour(std::uint8_t colour)
{
    const std::span<const std::uint8_t> ramp = ramp_colours(shade_ramps().ramp_of[colour]);
    return {ramp.begin(), ramp.end()};
}

TEST(ShadeRamps, HoldEveryDistinctColourOnce)
{
    const ShadeRamps& ramps = shade_ramps();
    const std::vector<int> distinct = distinct_colours();
    ASSERT_EQ(distinct.size(), 251u);  // 256 less the second black and four magentas
    std::multiset<int> held;
    for (int r = 0; r < ramps.count; ++r) {
        ASSERT_FALSE(ramp_colours(r).empty()) << "ramp " << r;
        for (const std::uint8_t colour : ramp_colours(r)) {
            held.insert(colour);
            EXPECT_EQ(ramps.ramp_of[colour], r);
        }
    }
    EXPECT_EQ(held, std::multiset<int>(distinct.begin(), distinct.end()));
    // A repeated entry stands where its colour's lowest index does.
    for (const int repeated : {1, 252, 253, 254, 255}) {
        const int first = repeated == 1 ? 0 : 251;
        EXPECT_EQ(ramps.ramp_of[repeated], ramps.ramp_of[first]) << repeated;
        EXPECT_EQ(ramps.place_of[repeated], ramps.place_of[first]) << repeated;
    }
}

TEST(ShadeRamps, RiseInLightnessAndKeepTheirHue)
{
    const ShadeRamps& ramps = shade_ramps();
    for (int r = 0; r < ramps.count; ++r) {
        const std::span<const std::uint8_t> ramp = ramp_colours(r);
        for (std::size_t i = 0; i < ramp.size(); ++i) {
            EXPECT_EQ(ramps.place_of[ramp[i]], i) << "ramp " << r;
            if (i > 0) {
                EXPECT_GT(game_colour_oklab(ramp[i]).l, game_colour_oklab(ramp[i - 1]).l)
                    << "ramp " << r << ": " << int{ramp[i - 1]} << " then " << int{ramp[i]};
            }
            // Greys and coloured colours never share a ramp.
            EXPECT_EQ(chroma(ramp[i]) < RAMP_GREY_CHROMA, ramps.grey[r]) << int{ramp[i]};
        }
        if (ramps.grey[r])
            continue;
        for (const std::uint8_t first : ramp)
            for (const std::uint8_t second : ramp) {
                double apart = std::abs(hue_degrees(first) - hue_degrees(second));
                apart = std::min(apart, 360 - apart);
                EXPECT_LE(apart, RAMP_HUE_SPREAD_DEGREES + 1e-9)
                    << "ramp " << r << ": " << int{first} << " and " << int{second};
            }
    }
    EXPECT_EQ(RAMP_HUE_SPREAD_DEGREES, 30);
}

TEST(ShadeRamps, TheGreysComeFirst)
{
    const ShadeRamps& ramps = shade_ramps();
    const int greys =
        static_cast<int>(std::count(ramps.grey.begin(), ramps.grey.begin() + ramps.count, true));
    ASSERT_GT(greys, 0);
    ASSERT_LT(greys, ramps.count);
    for (int r = 0; r < ramps.count; ++r)
        EXPECT_EQ(ramps.grey[r], r < greys) << "ramp " << r;
    // The most neutral greys first: black to white.
    EXPECT_EQ(ramps.ramp_of[0], 0);
    EXPECT_EQ(ramps.ramp_of[211], 0);
    EXPECT_EQ(ramp_colours(0).front(), 0);
    EXPECT_EQ(ramp_colours(0).back(), 211);
}

// Colours made from one another by scaling their components keep their hue
// and chroma relative to lightness: each such run lies in one ramp, in this
// order. (The ramp may hold more colours between them.)
TEST(ShadeRamps, KeepThePalettesOwnRampsTogether)
{
    const std::vector<std::vector<std::uint8_t>> runs = {
        {85, 86, 16, 17, 18, 19, 20, 21, 22},  // (17..60, 0, 0)
        {80, 79, 233, 100, 232, 231, 230, 236, 229, 235, 237, 228, 238, 239, 240, 241},  // greens
        {213, 103, 98, 34, 99, 214, 215, 216, 217, 218, 219, 220, 221},                  // blues
        {13, 14, 15, 211},                                                               // greys
    };
    for (const std::vector<std::uint8_t>& run : runs) {
        const std::vector<std::uint8_t> ramp = ramp_of_colour(run.front());
        auto at = ramp.begin();
        for (const std::uint8_t colour : run) {
            at = std::find(at, ramp.end(), colour);
            ASSERT_NE(at, ramp.end())
                << int{colour} << " after those before it, in the ramp of " << int{run.front()};
        }
    }
}

TEST(ShadeColour, StepsAlongTheRampAndStopsAtItsEnds)
{
    const std::vector<std::uint8_t> reds = ramp_of_colour(17);
    const auto place = static_cast<std::size_t>(shade_ramps().place_of[17]);
    ASSERT_GT(place, 0u);
    ASSERT_LT(place + 1, reds.size());
    EXPECT_EQ(shade_colour(17, 1), reds[place + 1]);
    EXPECT_EQ(shade_colour(17, -1), reds[place - 1]);
    EXPECT_EQ(shade_colour(17, 0), 17);
    EXPECT_EQ(shade_colour(reds.back(), 1), reds.back());
    EXPECT_EQ(shade_colour(reds.front(), -1), reds.front());
    // Black is the darkest of its ramp and white the lightest; the second
    // black stays itself at the end, and steps on like the first.
    EXPECT_EQ(shade_colour(0, -1), 0);
    EXPECT_EQ(shade_colour(1, -1), 1);
    EXPECT_EQ(shade_colour(1, 1), shade_colour(0, 1));
    EXPECT_NE(shade_colour(0, 1), 0);
    EXPECT_EQ(shade_colour(211, 1), 211);
    // Magenta is a ramp of its own: every entry stays.
    for (const std::uint8_t magenta : {251, 252, 255})
        EXPECT_EQ(shade_colour(magenta, 1), magenta);
}

TEST(RampRecolour, TakesTheColourNearestInLightness)
{
    const ShadeRamps& ramps = shade_ramps();
    // The blues reach up to 221 (7,7,57), L 0.439; magenta (63,0,63) has L
    // 0.702, so it becomes 221, every one of its five entries.
    const int magenta = ramps.ramp_of[251];
    const int blues = ramps.ramp_of[220];
    ASSERT_EQ(ramp_colours(blues).back(), 221);
    const std::array<std::uint8_t, PALETTE_COLOURS> to_blue = ramp_recolour_map(magenta, blues);
    for (int c = 0; c < PALETTE_COLOURS; ++c) {
        const bool is_magenta = c >= 251;
        EXPECT_EQ(to_blue[c], is_magenta ? 221 : c) << c;
    }
    // The other way every blue becomes the one magenta, 251.
    const std::array<std::uint8_t, PALETTE_COLOURS> to_magenta = ramp_recolour_map(blues, magenta);
    for (const std::uint8_t blue : ramp_colours(blues))
        EXPECT_EQ(to_magenta[blue], 251) << int{blue};
    EXPECT_EQ(to_magenta[0], 0);

    // Onto its own ramp nothing changes, not even a repeated entry.
    for (int r = 0; r < ramps.count; ++r) {
        const std::array<std::uint8_t, PALETTE_COLOURS> same = ramp_recolour_map(r, r);
        for (int c = 0; c < PALETTE_COLOURS; ++c)
            ASSERT_EQ(same[c], c) << "ramp " << r;
    }
}

TEST(RampRecolour, GivesEachGreenARedOfItsLightness)
{
    // Greens onto reds: each green becomes a red, and no red lies nearer to
    // it in lightness (nor as near with a lower index).
    const ShadeRamps& ramps = shade_ramps();
    const int greens = ramps.ramp_of[241];
    const int reds = ramps.ramp_of[17];
    const std::array<std::uint8_t, PALETTE_COLOURS> map = ramp_recolour_map(greens, reds);
    for (const std::uint8_t green : ramp_colours(greens)) {
        const double lightness = game_colour_oklab(green).l;
        const double got = std::abs(game_colour_oklab(map[green]).l - lightness);
        EXPECT_EQ(ramps.ramp_of[map[green]], reds) << int{green};
        for (const std::uint8_t red : ramp_colours(reds)) {
            const double gap = std::abs(game_colour_oklab(red).l - lightness);
            EXPECT_TRUE(gap > got || (gap == got && red >= map[green]))
                << int{green} << " became " << int{map[green]} << ", not " << int{red};
        }
    }
    FrameImage image{};
    image.fill(241);
    image[0] = 0;
    EXPECT_EQ(recolour_by_ramps(image, greens, reds), FRAME_BYTES - 1);
    EXPECT_EQ(image[0], 0);
    EXPECT_EQ(image[1], map[241]);
}

}  // namespace
