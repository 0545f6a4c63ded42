// The thumbnail of a helmet file: which helmets, how large, where, and the
// clear index around them.
#include <gtest/gtest.h>

#include <ostream>

#include "helmtool/thumbnail.h"
#include "tool_helpers.h"

namespace {

using namespace tool_test;

// Helmets whose colours leave 0..9 unused: 10 + (x + y + k) % 200.
Helmets few_colours()
{
    Helmets set;
    for (int k = 0; k < HELMET_COUNT; ++k)
        for (int y = 0; y < FRAME_SIDE; ++y)
            for (int x = 0; x < FRAME_SIDE; ++x)
                set.images[k][FRAME_SIDE * y + x] =
                    static_cast<std::uint8_t>(10 + (x + 3 * y + 7 * k) % 200);
    return set;
}

struct ThumbnailCase {
    const char* name;
    int frames;
    int side;
    int scale;   // picture pixels a helmet pixel, along each side
    int margin;  // clear pixels before the first helmet
    int shown;   // helmets drawn
};
void PrintTo(const ThumbnailCase& c, std::ostream* out)
{
    *out << c.name;
}

class ThumbnailLayout : public ::testing::TestWithParam<ThumbnailCase> {};

// Every pixel of the picture: the helmet pixel it shows, or clear (index 0,
// the lowest that the helmets leave unused).
TEST_P(ThumbnailLayout, ShowsTheFirstHelmetsSharpAndCentred)
{
    const ThumbnailCase& c = GetParam();
    const Helmets set = few_colours();
    const Thumbnail thumbnail = draw_thumbnail(set.images, c.frames, c.side);
    ASSERT_EQ(thumbnail.side, c.side);
    ASSERT_EQ(thumbnail.pixels.size(), static_cast<std::size_t>(c.side * c.side));
    ASSERT_EQ(thumbnail.clear, std::optional<std::uint8_t>(0));
    for (int y = 0; y < c.side; ++y)
        for (int x = 0; x < c.side; ++x) {
            // The helmet pixel shown: helmets 1 and 2 in the first row,
            // 3 and 4 in the second, 49 pixels apart.
            const int hx = x < c.margin ? -1 : (x - c.margin) / c.scale;
            const int hy = y < c.margin ? -1 : (y - c.margin) / c.scale;
            const int limit = c.shown == 1 ? 48 : 97;
            const int k = 2 * (hy / 49) + hx / 49;
            int expected = 0;
            if (hx >= 0 && hy >= 0 && hx < limit && hy < limit && hx % 49 < 48 && hy % 49 < 48 &&
                k < c.shown)
                expected = set.images[k][48 * (hy % 49) + hx % 49];
            ASSERT_EQ(thumbnail.pixels[static_cast<std::size_t>(c.side * y + x)], expected)
                << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ThumbnailLayout,
                         ::testing::Values(
                             // Four helmets and their gap take 97 pixels: 128 holds them once, with
                             // 15 clear pixels before and 16 after.
                             ThumbnailCase{"Normal", 40, 128, 1, 15, 4},
                             ThumbnailCase{"Large", 40, 256, 2, 31, 4},
                             ThumbnailCase{"Exact", 40, 194, 2, 0, 4},
                             ThumbnailCase{"XxLarge", 40, 1024, 10, 27, 4},
                             // One frame: that helmet alone, 48 pixels at a time.
                             ThumbnailCase{"OneFrame", 1, 128, 2, 16, 1},
                             ThumbnailCase{"OneFrameLarge", 1, 256, 5, 8, 1},
                             // Two or three frames: the places of the missing ones are clear.
                             ThumbnailCase{"TwoFrames", 2, 128, 1, 15, 2},
                             ThumbnailCase{"ThreeFrames", 3, 256, 2, 31, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Below one pixel a helmet pixel, the picture samples the helmets: pixel x
// shows layout pixel x * 97 / side.
TEST(Thumbnail, SmallerThanTheHelmetsSamplesThem)
{
    const Helmets set = few_colours();
    const Thumbnail thumbnail = draw_thumbnail(set.images, 40, 64);
    ASSERT_EQ(thumbnail.pixels.size(), 64u * 64u);
    const auto at = [&](int x, int y) {
        return thumbnail.pixels[static_cast<std::size_t>(64 * y + x)];
    };
    EXPECT_EQ(at(0, 0), set.images[0][0]);
    // x 31 -> 46 (31 * 97 / 64 = 46.98), helmet 1's column 46; x 32 -> 48,
    // the gap; x 33 -> 50, helmet 2's column 1. Helmet 1's column 47 is not
    // shown.
    EXPECT_EQ(at(31, 0), set.images[0][46]);
    EXPECT_EQ(at(32, 0), 0);
    EXPECT_EQ(at(33, 0), set.images[1][1]);
    EXPECT_EQ(at(63, 63), set.images[3][48 * 46 + 46]);  // 63 * 97 / 64 = 95: 46 in helmet 4
    const Thumbnail one = draw_thumbnail(set.images, 1, 1);
    ASSERT_EQ(one.pixels.size(), 1u);
    EXPECT_EQ(one.pixels[0], set.images[0][0]);
}

// The clear pixels take the lowest index the helmets shown leave unused:
// helmets 5 and on do not count. When the four use all 256, there is no
// clear index, and the gaps and margin are colour 0.
TEST(Thumbnail, ClearIndexIsTheLowestTheHelmetsShownLeaveUnused)
{
    Helmets set;
    for (FrameImage& image : set.images)
        image.fill(0);
    set.images[0][100] = 1;
    set.images[3][7] = 2;
    set.images[4][0] = 3;  // helmet 5: not shown
    Thumbnail thumbnail = draw_thumbnail(set.images, 40, 128);
    EXPECT_EQ(thumbnail.clear, std::optional<std::uint8_t>(3));
    EXPECT_EQ(thumbnail.pixels[0], 3);

    const Helmets every = pattern_set();  // helmets 1 to 4 alone hold all 256 indices
    thumbnail = draw_thumbnail(every.images, 40, 128);
    EXPECT_EQ(thumbnail.clear, std::nullopt);
    EXPECT_EQ(thumbnail.pixels[0], 0);
    EXPECT_EQ(thumbnail.pixels[128 * 15 + 15], every.images[0][0]);
}

}  // namespace
