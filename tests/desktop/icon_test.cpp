// make_icon, the build's icon maker, on helmets made here: the helmet's
// background, and only that, is clear; the helmet is magnified by whole
// pixels and centred; the clear index is one the helmet leaves unused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/palette.h"
#include "helmet_builder.h"
#include "rgba_picture.h"
#include "test_support.h"

namespace {

using desktop_test::read_rgba;
using desktop_test::RgbaPicture;
using test_support::RunResult;
using test_support::ScratchDir;

// Background 7 all round; a square ring of 9 from (10, 10) to (30, 30) with
// 7 inside it; a cross of 9 round (35, 35), which is 7 and joins the
// background only corner to corner; pixels 0, 1, 2, 3 at (40..43, 40).
// Kept colours: 0, 1, 2, 3, 7 and 9, so the clear index is 4.
FrameImage ringed_helmet()
{
    FrameImage image{};
    image.fill(7);
    for (int i = 10; i <= 30; ++i) {
        image[48 * 10 + i] = 9;
        image[48 * 30 + i] = 9;
        image[48 * i + 10] = 9;
        image[48 * i + 30] = 9;
    }
    for (const auto& [x, y] : {std::pair{34, 35}, {36, 35}, {35, 34}, {35, 36}})
        image[static_cast<std::size_t>(48 * y + x)] = 9;
    for (int i = 0; i < 4; ++i)
        image[48 * 40 + 40 + i] = static_cast<std::uint8_t>(i);
    return image;
}

// Whether pixel (x, y) of ringed_helmet is background: 7 outside the ring,
// (35, 35) not.
bool ringed_background(int x, int y)
{
    const bool inside_ring = x > 10 && x < 30 && y > 10 && y < 30;
    const bool on_ring = !inside_ring && x >= 10 && x <= 30 && y >= 10 && y <= 30;
    const bool cross = (x == 35 && y >= 34 && y <= 36) || (y == 35 && x >= 34 && x <= 36);
    const bool numbers = y == 40 && x >= 40 && x <= 43;
    return !inside_ring && !on_ring && !cross && !numbers;
}

RunResult make_icon(const ScratchDir& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> words{"make_icon"};
    words.insert(words.end(), args.begin(), args.end());
    test_support::RunOptions options;
    options.cwd = dir.path();
    return test_support::run_program("make_icon", words, options);
}

// The colour of game index i as the icon must show it, opaque.
void expect_game_colour(const std::uint8_t* pixel, int index, int x, int y)
{
    for (int c = 0; c < 3; ++c)
        ASSERT_EQ(pixel[c] >> 2, GamePalette[3 * static_cast<std::size_t>(index) + c])
            << x << "," << y;
    ASSERT_EQ(pixel[3], 255) << x << "," << y;
}

TEST(MakeIcon, ClearsTheBackgroundAndKeepsTheHelmet)
{
    ScratchDir dir;
    std::vector<FrameImage> frames(3, FrameImage{});
    frames[1] = ringed_helmet();
    test_support::write_file(dir.file("h.dat"), helmet_builder::helmet_file(frames));
    // 100 pixels: blocks of 2, so 96, and a clear margin of 2.
    const RunResult run = make_icon(dir, {"h.dat", "2", "100", "icon.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const RgbaPicture icon = read_rgba(dir.file("icon.png"));
    ASSERT_TRUE(icon.ok);
    ASSERT_EQ(icon.width, 100u);
    ASSERT_EQ(icon.height, 100u);
    const FrameImage helmet = ringed_helmet();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const std::uint8_t* pixel = icon.at(x, y);
            const bool margin = x < 2 || y < 2 || x >= 98 || y >= 98;
            const int hx = (x - 2) / 2;
            const int hy = (y - 2) / 2;
            if (margin || ringed_background(hx, hy))
                ASSERT_EQ(pixel[3], 0) << x << "," << y;
            else
                expect_game_colour(pixel, helmet[static_cast<std::size_t>(48 * hy + hx)], x, y);
        }

    // The file itself: a palette picture whose one clear entry is 4, the
    // lowest the helmet leaves unused (tRNS: 255 255 255 255 0).
    const test_support::Bytes bytes = test_support::read_file(dir.file("icon.png"));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(bytes[25], 3);  // IHDR colour type: palette
    const std::size_t trns = text.find("tRNS");
    ASSERT_NE(trns, std::string::npos);
    EXPECT_EQ(text.substr(trns - 4, 13), std::string("\0\0\0\5tRNS\xFF\xFF\xFF\xFF\0", 13));
}

TEST(MakeIcon, FortyEightPixelsIsTheHelmetItself)
{
    ScratchDir dir;
    test_support::write_file(dir.file("h.dat"), helmet_builder::helmet_file({ringed_helmet()}));
    ASSERT_EQ(make_icon(dir, {"h.dat", "1", "48", "icon.png"}).status, 0);
    const RgbaPicture icon = read_rgba(dir.file("icon.png"));
    ASSERT_TRUE(icon.ok);
    ASSERT_EQ(icon.width, 48u);
    const FrameImage helmet = ringed_helmet();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            if (ringed_background(x, y))
                ASSERT_EQ(icon.at(x, y)[3], 0) << x << "," << y;
            else
                expect_game_colour(icon.at(x, y), helmet[static_cast<std::size_t>(48 * y + x)], x,
                                   y);
        }
}

TEST(MakeIcon, RefusesWhatItCannotDraw)
{
    ScratchDir dir;
    // Every index once in the helmet's body: no index is left to be clear.
    FrameImage all{};
    for (std::size_t p = 0; p < FRAME_BYTES; ++p)
        all[p] = static_cast<std::uint8_t>(p % 256);
    test_support::write_file(dir.file("all.dat"), helmet_builder::helmet_file({all}));
    test_support::write_text(dir.file("text.dat"), "not a helmet file\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"all.dat", "1", "48", "icon.png"},
         "make_icon: helmet 1 uses all 256 colours: none is left to be clear\n"},
        {{"missing.dat", "1", "48", "icon.png"},
         "make_icon: cannot open missing.dat for reading\n"},
        {{"text.dat", "1", "48", "icon.png"}, "make_icon: text.dat: bad format\n"},
        {{"all.dat", "41", "48", "icon.png"},
         "usage: make_icon dat-file n side out.png (n 1..40, side 48..4096)\n"},
        {{"all.dat", "1", "47", "icon.png"},
         "usage: make_icon dat-file n side out.png (n 1..40, side 48..4096)\n"},
    };
    for (const Case& c : cases) {
        const RunResult run = make_icon(dir, c.args);
        EXPECT_EQ(run.status, 1) << c.args[0];
        EXPECT_EQ(run.err, c.message);
        EXPECT_FALSE(test_support::file_exists(dir.file("icon.png"))) << c.message;
    }
}

}  // namespace
