// The console font, the screen dumps and the pointer rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "display/font.h"
#include "probe_run.h"

namespace {

using probe::run;
using test_support::ScratchDir;
using test_support::ScreenDump;
using Lines = std::vector<std::string>;

std::string glyph_key(std::span<const std::uint8_t, 8> glyph)
{
    return std::string(glyph.begin(), glyph.end());
}

// ---- font ---------------------------------------------------------------------

TEST(Font, EveryCharacterWithAGlyphOfItsOwnIsDistinctAndNotTheFallback)
{
    std::vector<int> own;
    for (int c = 0x20; c <= 0x7E; ++c)
        own.push_back(c);
    for (int c : {0xB3, 0xBF, 0xC0, 0xC4, 0xD9, 0xDA})
        own.push_back(c);
    std::set<std::string> seen;
    const std::string fallback = glyph_key(font_fallback_glyph());
    for (int c : own) {
        const std::string glyph = glyph_key(font_glyph(static_cast<std::uint8_t>(c)));
        EXPECT_NE(glyph, fallback) << "character " << c;
        EXPECT_TRUE(seen.insert(glyph).second) << "character " << c << " looks like another";
        if (c != ' ') {
            EXPECT_NE(glyph, std::string(8, '\0')) << "character " << c << " is blank";
        }
    }
}

TEST(Font, OtherBytesShowTheVisibleFallback)
{
    const std::string fallback = glyph_key(font_fallback_glyph());
    EXPECT_NE(fallback, std::string(8, '\0'));
    for (int c : {0x00, 0x01, 0x09, 0x1F, 0x7F, 0x80, 0xB0, 0xB4, 0xC5, 0xDB, 0xE1, 0xFF})
        EXPECT_EQ(glyph_key(font_glyph(static_cast<std::uint8_t>(c))), fallback) << c;
}

TEST(Font, BoxCharactersReachTheEdgesTheyJoin)
{
    // Column 3 runs top to bottom, row 3 left to right.
    auto top = [](int c) { return (font_glyph(static_cast<std::uint8_t>(c))[0] & 0x10) != 0; };
    auto bottom = [](int c) { return (font_glyph(static_cast<std::uint8_t>(c))[7] & 0x10) != 0; };
    auto left = [](int c) { return (font_glyph(static_cast<std::uint8_t>(c))[3] & 0x80) != 0; };
    auto right = [](int c) { return (font_glyph(static_cast<std::uint8_t>(c))[3] & 0x01) != 0; };
    struct Joins {
        int c;
        bool top, bottom, left, right;
    };
    const Joins table[] = {
        {0xB3, true, true, false, false}, {0xC4, false, false, true, true},
        {0xDA, false, true, false, true}, {0xBF, false, true, true, false},
        {0xC0, true, false, false, true}, {0xD9, true, false, true, false},
    };
    for (const Joins& j : table) {
        EXPECT_EQ(top(j.c), j.top) << j.c;
        EXPECT_EQ(bottom(j.c), j.bottom) << j.c;
        EXPECT_EQ(left(j.c), j.left) << j.c;
        EXPECT_EQ(right(j.c), j.right) << j.c;
    }
}

TEST(Font, CodePage437MapsToUnicode)
{
    for (int c = 0x20; c <= 0x7E; ++c)
        EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(c)), static_cast<char32_t>(c));
    struct Mapping {
        int byte;
        char32_t code;
    };
    for (const Mapping& m : {Mapping{0xB3, 0x2502}, Mapping{0xBF, 0x2510}, Mapping{0xC0, 0x2514},
                             Mapping{0xC4, 0x2500}, Mapping{0xD9, 0x2518}, Mapping{0xDA, 0x250C},
                             Mapping{0x01, 0x263A}, Mapping{0x7F, 0x2302}, Mapping{0x80, 0x00C7},
                             Mapping{0x9F, 0x0192}, Mapping{0xB0, 0x2591}, Mapping{0xDB, 0x2588},
                             Mapping{0xE1, 0x00DF}, Mapping{0xFE, 0x25A0}, Mapping{0xFF, 0x00A0}})
        EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(m.byte)), m.code) << m.byte;
}

// ---- dumps --------------------------------------------------------------------

std::uint8_t widen(int c)
{
    return static_cast<std::uint8_t>((c << 2) | (c >> 4));
}

TEST(ScreenDump, PaletteIsTheLoadedOneWidenedAndPixelsAreTheFrameBuffer)
{
    ScratchDir dir;
    const auto r = run(dir, "dump shot\n",
                       {"vga", "palette", "picture", "pixel", "319", "199", "7", "poll", "200"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    ScreenDump dump;
    std::string why;
    ASSERT_TRUE(test_support::read_dump(dir.file("shot"), dump, &why)) << why;
    // The probe's palette: red i & 63, green (i >> 2) & 63, blue 63 - (i & 63),
    // so every 6-bit value appears in every channel.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(dump.palette[3 * i], widen(i & 63)) << i;
        EXPECT_EQ(dump.palette[3 * i + 1], widen((i >> 2) & 63)) << i;
        EXPECT_EQ(dump.palette[3 * i + 2], widen(63 - (i & 63))) << i;
    }
    EXPECT_EQ(dump.palette[3 * 63], 255);
    EXPECT_EQ(dump.palette[3 * 1], 4);
    EXPECT_EQ(dump.palette[3 * 32], 130);
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int expected = x == 319 && y == 199 ? 7 : (x + 3 * y) & 0xFF;
            if (dump.at(x, y) != expected)
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    for (const std::string& line : dump.text)
        EXPECT_EQ(line, std::string(40, ' '));
}

TEST(ScreenDump, SwitchToModeThirteenClearsTheScreenAndItsText)
{
    ScratchDir dir;
    const auto r = run(dir, "dump shot\n",
                       {"vga", "picture", "print", "0", "0", "x", "leave", "vga", "poll", "200"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    ScreenDump dump;
    std::string why;
    ASSERT_TRUE(test_support::read_dump(dir.file("shot"), dump, &why)) << why;
    EXPECT_TRUE(
        std::all_of(dump.pixels.begin(), dump.pixels.end(), [](std::uint8_t p) { return p == 0; }));
    EXPECT_EQ(dump.text[0], std::string(40, ' '));
}

TEST(ScreenDump, TextShowsWrittenCharactersAndBlanksWhereDrawnOver)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "the code page 437 bytes go in as arguments, and a Windows command line "
                        "holds only text";
    ScratchDir dir;
    const auto r = run(dir, "dump early\ndump late\n",
                       {"vga",
                        "palette",
                        "picture",
                        "print",
                        "0",
                        "0",
                        "Helmet 1: ABCD",
                        "print",
                        "2",
                        "2",
                        "\xDA\xC4\xBF\xB3\xC0\xD9\xE1\x01",
                        "print",
                        "37",
                        "4",
                        "wrap",  // past column 39 into the next row
                        "print",
                        "36",
                        "24",
                        "end of screen",  // nothing below row 24
                        "print",
                        "255",
                        "255",
                        "far off",  // off the screen: dropped
                        "print",
                        "45",
                        "6",
                        "on",  // column 45 counts on into row 7
                        "poll",
                        "200",
                        "pixel",
                        "81",
                        "5",
                        "3",  // into the cell of 'A'
                        "print",
                        "11",
                        "0",
                        "B",  // the same character again
                        "print",
                        "13",
                        "0",
                        "X",  // another over 'D'
                        "poll",
                        "200"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    ScreenDump early;
    ScreenDump late;
    std::string why;
    ASSERT_TRUE(test_support::read_dump(dir.file("early"), early, &why)) << why;
    ASSERT_TRUE(test_support::read_dump(dir.file("late"), late, &why)) << why;
    const std::string blank(40, ' ');
    EXPECT_EQ(early.text[0], "Helmet 1: ABCD" + std::string(26, ' '));
    EXPECT_EQ(early.text[1], blank);
    EXPECT_EQ(early.text[2], "  ┌─┐│└┘ß☺" + std::string(30, ' '));
    EXPECT_EQ(early.text[4], std::string(37, ' ') + "wra");
    EXPECT_EQ(early.text[5], "p" + std::string(39, ' '));
    EXPECT_EQ(early.text[24], std::string(36, ' ') + "end ");
    EXPECT_EQ(early.text[6], blank);
    EXPECT_EQ(early.text[7], "     on" + std::string(33, ' '));
    EXPECT_EQ(late.text[0], "Helmet 1:  BCX" + std::string(26, ' '));

    // Each character wrote all 64 pixels of its cell: its glyph in colour 15,
    // the rest 0, over the test picture that was there.
    auto cell_matches = [&](const ScreenDump& dump, int column, int row, std::uint8_t c) {
        const auto glyph = font_glyph(c);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool ink = (glyph[y] & (0x80 >> x)) != 0;
                if (dump.at(8 * column + x, 8 * row + y) != (ink ? 15 : 0))
                    return false;
            }
        return true;
    };
    EXPECT_TRUE(cell_matches(early, 0, 0, 'H'));
    EXPECT_TRUE(cell_matches(early, 6, 0, ' '));
    EXPECT_TRUE(cell_matches(early, 2, 2, 0xDA));
    EXPECT_TRUE(cell_matches(early, 9, 2, 0x01));
    EXPECT_TRUE(cell_matches(early, 0, 5, 'p'));
    EXPECT_TRUE(cell_matches(late, 13, 0, 'X'));
    EXPECT_EQ(early.at(8 * 14, 0),
              static_cast<std::uint8_t>(8 * 14));  // next to the text: untouched
    EXPECT_EQ(late.at(81, 5), 3);
}

TEST(ScreenDump, LongTextRunsOnRowByRowAndNeverReachesStandardOutput)
{
    ScratchDir dir;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>('a' + i % 26);
    const auto r = run(dir, "dump shot\n", {"vga", "print", "0", "10", text, "poll", "200"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.lines, (Lines{"mode 19"}));
    ScreenDump dump;
    std::string why;
    ASSERT_TRUE(test_support::read_dump(dir.file("shot"), dump, &why)) << why;
    std::string shown;
    for (int row = 10; row < 18; ++row)
        shown += dump.text[row];
    EXPECT_EQ(shown, text + std::string(20, ' '));
    EXPECT_EQ(dump.text[9], std::string(40, ' '));
    EXPECT_EQ(dump.text[18], std::string(40, ' '));
}

TEST(ScreenDump, UnwritableDumpEndsWithStatusTwo)
{
    ScratchDir dir;
    const auto r = run(dir, "dump missing/shot\n", {"vga", "poll", "300", "mode"});
    EXPECT_EQ(r.result.status, 2);
    EXPECT_EQ(r.lines, (Lines{"mode 19"}));
    EXPECT_EQ(r.result.err, "probe: cannot write missing/shot.png\n");
}

// ---- the pointer rule ------------------------------------------------------------

struct PointerCase {
    const char* name;
    const char* script;
    std::vector<std::string> commands;
    bool warned;
};
void PrintTo(const PointerCase& c, std::ostream* os)
{
    *os << c.name;
}

class PointerRule : public testing::TestWithParam<PointerCase> {};

TEST_P(PointerRule, ChangeWhileShownIsReportedOnce)
{
    ScratchDir dir;
    std::vector<std::string> commands{"vga", "reset"};
    commands.insert(commands.end(), GetParam().commands.begin(), GetParam().commands.end());
    const auto r = run(dir, GetParam().script, commands);
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    const char* warning = "probe: screen changed while the pointer was shown\n";
    EXPECT_EQ(r.result.err, GetParam().warned ? warning : "");
}

INSTANTIATE_TEST_SUITE_P(
    Script, PointerRule,
    testing::Values(
        PointerCase{"DrawWhileShownThenPoll",
                    "",
                    {"show", "pixel", "1", "1", "9", "avail", "pixel", "2", "2", "9", "avail"},
                    true},
        PointerCase{"DrawJustBeforeHiding", "", {"show", "print", "0", "0", "x", "hide"}, true},
        PointerCase{"TextWhileShown", "", {"show", "print", "0", "0", "x", "status"}, true},
        // A draw without its hide, followed by its show, is still seen.
        PointerCase{
            "DrawThenShowAgain", "", {"show", "pixel", "1", "1", "9", "show", "avail"}, true},
        PointerCase{"DrawWhileHidden",
                    "",
                    {"show", "hide", "pixel", "1", "1", "9", "show", "avail", "hide", "avail"},
                    false},
        PointerCase{"HiddenAfterReset", "", {"pixel", "1", "1", "9", "avail", "ticks"}, false},
        PointerCase{"WrittenSameValue", "", {"show", "pixel", "0", "0", "0", "avail"}, false},
        PointerCase{"HidesAreCounted",
                    "",
                    {"show", "hide", "hide", "show", "pixel", "1", "1", "9", "avail"},
                    false},
        PointerCase{"ShowsDoNotCountBelowZero",
                    "",
                    {"show", "show", "hide", "pixel", "1", "1", "9", "avail"},
                    false},
        PointerCase{
            "NoMouseNoPointer", "no-mouse\n", {"show", "pixel", "1", "1", "9", "avail"}, false}),
    [](const testing::TestParamInfo<PointerCase>& info) { return std::string(info.param.name); });

}  // namespace
