// The console font, the screen dumps and the pointer rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/code_page_437.h"
#include "display/display.h"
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

// The shades, box characters and blocks (0xB0..0xDF), which run to the
// cell's edges.
bool reaches_edges(int c)
{
    return c >= 0xB0 && c <= 0xDF;
}

TEST(Font, EveryCharacterWithAGlyphOfItsOwnIsDistinctAndNotTheFallback)
{
    std::vector<int> own;
    for (int c = 0x20; c <= 0x7E; ++c)
        own.push_back(c);
    for (int c = 0x80; c <= 0xFE; ++c)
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
    // The no-break space looks like a space.
    EXPECT_EQ(glyph_key(font_glyph(0xFF)), glyph_key(font_glyph(' ')));
}

TEST(Font, OtherBytesShowTheVisibleFallback)
{
    const std::string fallback = glyph_key(font_fallback_glyph());
    EXPECT_NE(fallback, std::string(8, '\0'));
    for (int c : {0x00, 0x01, 0x09, 0x1A, 0x1F, 0x7F})
        EXPECT_EQ(glyph_key(font_glyph(static_cast<std::uint8_t>(c))), fallback) << c;
    EXPECT_EQ(glyph_key(font_glyph(CP437_FALLBACK)), fallback);
}

TEST(Font, LettersAndSignsLeaveTheLastColumnBlankSoNeighboursNeverTouch)
{
    for (int c = 0x20; c <= 0xFF; ++c) {
        if (c == 0x7F || reaches_edges(c))
            continue;
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(font_glyph(static_cast<std::uint8_t>(c))[static_cast<std::size_t>(y)] & 1, 0)
                << "character " << c << " row " << y;
    }
}

// An accented lower-case letter is its letter, as printable ASCII draws it,
// in rows 2..7, with the accent above in rows 0..1.
TEST(Font, AccentedLowerCaseLettersAreTheirLetterWithAnAccentAbove)
{
    struct Accented {
        int code;
        char letter;
    };
    const Accented table[] = {
        {0x81, 'u'}, {0x82, 'e'}, {0x83, 'a'}, {0x84, 'a'}, {0x85, 'a'}, {0x88, 'e'},
        {0x89, 'e'}, {0x8A, 'e'}, {0x8B, 'i'}, {0x8C, 'i'}, {0x8D, 'i'}, {0x93, 'o'},
        {0x94, 'o'}, {0x95, 'o'}, {0x96, 'u'}, {0x97, 'u'}, {0x98, 'y'}, {0xA0, 'a'},
        {0xA1, 'i'}, {0xA2, 'o'}, {0xA3, 'u'}, {0xA4, 'n'},
    };
    for (const Accented& a : table) {
        const auto accented = font_glyph(static_cast<std::uint8_t>(a.code));
        const auto letter = font_glyph(static_cast<std::uint8_t>(a.letter));
        for (std::size_t y = 2; y < 8; ++y)
            EXPECT_EQ(accented[y], letter[y]) << "character " << a.code << " row " << y;
        EXPECT_NE(accented[0] | accented[1], 0) << "character " << a.code << " has no accent";
        // 'i' has its dot in row 0; the accent takes its place.
        if (a.letter != 'i') {
            EXPECT_EQ(letter[0] | letter[1], 0);
        }
    }
}

// Every box character reaches the edges its strokes go to, in column or row
// 3 for a single stroke and in 2 and 4 for a double one, and no others, so
// that any two join up. The strokes of each, from its Unicode name: up,
// down, left, right; 1 light (single), 2 double.
TEST(Font, BoxCharactersReachTheEdgesTheyJoin)
{
    struct Box {
        int c;
        int up, down, left, right;
    };
    const Box table[] = {
        {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
        {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
        {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
        {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
        {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
        {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
        {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
        {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
        {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
        {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
    };
    // The positions along an edge that a stroke of this weight reaches.
    auto stroke = [](int weight) {
        return weight == 0 ? std::set<int>{} : weight == 1 ? std::set<int>{3} : std::set<int>{2, 4};
    };
    for (const Box& b : table) {
        const auto glyph = font_glyph(static_cast<std::uint8_t>(b.c));
        std::set<int> top, bottom, left, right;
        for (int i = 0; i < 8; ++i) {
            if (glyph[0] & (0x80u >> i))
                top.insert(i);
            if (glyph[7] & (0x80u >> i))
                bottom.insert(i);
            if (glyph[static_cast<std::size_t>(i)] & 0x80u)
                left.insert(i);
            if (glyph[static_cast<std::size_t>(i)] & 0x01u)
                right.insert(i);
        }
        EXPECT_EQ(top, stroke(b.up)) << b.c;
        EXPECT_EQ(bottom, stroke(b.down)) << b.c;
        EXPECT_EQ(left, stroke(b.left)) << b.c;
        EXPECT_EQ(right, stroke(b.right)) << b.c;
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

// ---- UTF-8 to code page 437 ------------------------------------------------------

struct ConversionCase {
    const char* name;
    std::string utf8;
    std::string cp437;  // the bytes, worked out from the code page's table
};
void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name;
}

class Utf8ToCp437 : public testing::TestWithParam<ConversionCase> {};

TEST_P(Utf8ToCp437, GivesOneByteACharacter)
{
    std::array<char, 64> out{};
    const std::size_t written = utf8_to_cp437(GetParam().utf8, out);
    EXPECT_EQ(std::string(out.data(), written), GetParam().cp437);
}

INSTANTIATE_TEST_SUITE_P(
    Console, Utf8ToCp437,
    testing::Values(ConversionCase{"Ascii", "HELMETS.DAT", "HELMETS.DAT"},
                    // h, e acute (0x82), l, m, e, t, s, ., d, a, t
                    ConversionCase{"EAcute", "h\xC3\xA9lmets.dat", "h\x82lmets.dat"},
                    // G, r, o diaeresis (0x94), sharp s (0xE1), e
                    ConversionCase{"GermanLetters",
                                   "Gr\xC3\xB6\xC3\x9F"
                                   "e",
                                   "Gr\x94\xE1"
                                   "e"},
                    // N tilde 0xA5, a, n, d, u acute 0xA3; C cedilla 0x80, a ring 0x86, A ring 0x8F
                    ConversionCase{"SpanishAndNordic",
                                   "\xC3\x91"
                                   "and\xC3\xBA \xC3\x87\xC3\xA5\xC3\x85",
                                   "\xA5"
                                   "and\xA3 \x80\x86\x8F"},
                    // pound 0x9C, yen 0x9D, one half 0xAB, micro 0xE6, pi 0xE3, no-break space 0xFF
                    ConversionCase{"Signs", "\xC2\xA3\xC2\xA5\xC2\xBD\xC2\xB5\xCF\x80\xC2\xA0",
                                   "\x9C\x9D\xAB\xE6\xE3\xFF"},
                    // box drawings double down and right 0xC9, light horizontal 0xC4,
                    // full block 0xDB, white smiling face 0x01
                    ConversionCase{"Pictures", "\xE2\x95\x94\xE2\x94\x80\xE2\x96\x88\xE2\x98\xBA",
                                   "\xC9\xC4\xDB\x01"},
                    // euro sign, two CJK characters, a four-byte emoji: not in the code
                    // page, one fallback byte each
                    ConversionCase{"NotInTheCodePage",
                                   "\xE2\x82\xAC"
                                   "5 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8F\x81",
                                   "\x1A"
                                   "5 \x1A\x1A \x1A"},
                    // Latin-1 e acute alone, a cut-off two-byte form, an overlong '/',
                    // a surrogate: one fallback a byte
                    ConversionCase{"MalformedBytes", "\xE9t\xC3 \xC0\xAF\xED\xA0\x80",
                                   "\x1At\x1A \x1A\x1A\x1A\x1A\x1A"},
                    ConversionCase{"ControlCharacters", std::string("a\tb\nc\x7F", 6),
                                   "a\x1A"
                                   "b\x1A"
                                   "c\x1A"},
                    ConversionCase{"ZeroByte", std::string("a\0b", 3),
                                   "a\x1A"
                                   "b"},
                    ConversionCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<ConversionCase>& info) {
        return std::string(info.param.name);
    });

TEST(Utf8ToCp437, StopsWhereTheRoomEndsCountingCharacters)
{
    // Twelve cells of a name: twelve characters, not twelve bytes.
    std::array<char, 12> out{};
    const std::string name = "h\xC3\xA9lm\xC3\xA9ts-\xC3\xA9t\xC3\xA9.dat";  // 17 characters
    const std::size_t written = utf8_to_cp437(name, out);
    EXPECT_EQ(std::string(out.data(), written), "h\x82lm\x82ts-\x82t\x82.");
    EXPECT_EQ(utf8_to_cp437(name, std::span<char>()), 0u);
}

// What the conversion writes, printed, shows its glyphs, and a dump's text
// gives the characters back.
TEST(Utf8ToCp437, PrintedTheTextDumpShowsTheCharactersAgain)
{
    ScratchDir dir;
    const std::string name =
        "H\xC3\xA9LMETS \xC3\x91\xC3\xBC\xC3\x9F \xE2\x82\xAC";  // HéLMETS Ñüß €
    const auto r = run(dir, "dump shot\n", {"vga", "print-utf8", "1", "3", name, "poll", "200"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    ScreenDump dump;
    std::string why;
    ASSERT_TRUE(test_support::read_dump(dir.file("shot"), dump, &why)) << why;
    // The euro sign came out as the fallback byte, 0x1A, which code page 437
    // has as an arrow.
    EXPECT_EQ(dump.text[3],
              " H\xC3\xA9LMETS \xC3\x91\xC3\xBC\xC3\x9F \xE2\x86\x92" + std::string(26, ' '));
    const std::string cells = "H\x82LMETS \xA5\x81\xE1 \x1A";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto glyph = font_glyph(static_cast<std::uint8_t>(cells[i]));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool ink = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
                EXPECT_EQ(dump.at(8 * (1 + static_cast<int>(i)) + x, 24 + y), ink ? 15 : 0)
                    << "cell " << i << " pixel " << x << "," << y;
            }
    }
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
    if (test_support::target_is_node())
        GTEST_SKIP() << "the code page 437 bytes go in as arguments, which node reads as UTF-8 "
                        "text";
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
