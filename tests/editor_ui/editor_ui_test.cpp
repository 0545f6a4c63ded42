// helmed end to end under the script driver: every screen is compared with
// one laid out from the screen's own rules (editor_run.h), and every saved
// file with bytes put together there.
#include <gtest/gtest.h>

#include <ostream>
#include <set>

#include "editor_run.h"

namespace {

using namespace editor_ui;

// An icon row as the program stores it: 7 bytes, bit k of byte m the pixel
// x = 60 + 8m + k.
std::array<int, 7> icon_bytes(const char* row)
{
    std::array<int, 7> bytes{};
    for (int x = 0; x < 56; ++x)
        if (row[x] == 'X')
            bytes[static_cast<std::size_t>(x / 8)] |= 1 << (x % 8);
    return bytes;
}

TEST(ButtonIconsTranscription, SpotRowsMatchTheirPictures)
{
    // A few rows against their bytes worked out by hand from the lettering
    // read off the buttons (pixel numbers from x = 60):
    //   the "C" of Copy, pixels 15..19: byte 1 bit 7, byte 2 bits 0..3.
    EXPECT_EQ(icon_bytes(ICONS[0][0]), (std::array<int, 7>{0x00, 0x80, 0x0F, 0, 0, 0, 0}));
    //   Paste's foot, pixels 12 13, 19 20 21, 23 24, 26..30, 35 36, 40..43.
    EXPECT_EQ(icon_bytes(ICONS[1][6]), (std::array<int, 7>{0x00, 0x30, 0xB8, 0x7D, 0x18, 0x0F, 0}));
    //   the bars of "-" and "+", pixels 12..17 and 40..45.
    EXPECT_EQ(icon_bytes(ICONS[4][3]), (std::array<int, 7>{0x00, 0xF0, 0x03, 0, 0, 0x3F, 0}));
    //   Altfile's foot, pixels 8 9, 12 13, 15..18, 22 23, 26..29, 33..36,
    //   38..41, 44..47.
    EXPECT_EQ(icon_bytes(ICONS[5][6]), (std::array<int, 7>{0x00, 0xB3, 0xC7, 0x3C, 0xDE, 0xF3, 0}));
    for (const auto& icon : ICONS)
        for (const char* row : icon) {
            ASSERT_EQ(std::string(row).size(), 56u);
            EXPECT_EQ(row[0], '.');  // no lettering on the edge columns
            EXPECT_EQ(row[55], '.');
        }
}

TEST_F(EditorRun, FirstScreenIsGridButtonsClipboardAndHelmetOne)
{
    const RunResult result = run("dump first\nkey q\n");
    expect_quit_cleanly(result);
    const ScreenDump screen = dump("first");
    EXPECT_EQ(differences(screen, expected_pixels(first_screen(picture(0)))), "");
    // colour 220's ring: grid row 3, column 9
    for (int y = 31; y <= 39; ++y)
        for (int x = 71; x <= 79; ++x) {
            const bool ring = y == 31 || y == 39 || x == 71 || x == 79;
            EXPECT_EQ(screen.at(x, y), ring ? 15 : 220) << x << "," << y;
        }
    // no Altfile row with one file
    for (int y = 188; y <= 196; ++y)
        for (int x = 60; x <= 115; ++x)
            ASSERT_EQ(screen.at(x, y), 0);
    ASSERT_EQ(screen.text.size(), 25u);
    EXPECT_EQ(screen.text[0], row0(1, "HELM1.DAT"));
    for (int row = 1; row < 25; ++row)
        EXPECT_EQ(screen.text[row], std::string(40, ' ')) << row;
}

TEST_F(EditorRun, TitleShowsDriverNamesUpToZeroOrTwentyFourBytes)
{
    // Names file of 40 entries: helmet 1 a short name, helmet 2 all 24
    // bytes with no zero (and a telling byte right behind in entry 3).
    Bytes names(960, 0);
    const std::string short_name = "Ola Brenner";
    const std::string full_name = "Maximiliana Q. Rautavaar";  // 24 characters
    ASSERT_EQ(full_name.size(), 24u);
    std::copy(short_name.begin(), short_name.end(), names.begin());
    std::copy(full_name.begin(), full_name.end(), names.begin() + 24);
    names[48] = 'Z';
    test_support::write_file(dir.file("names.bin"), names);
    Bytes prefs(1200, 0);
    const std::string path = "names.bin";
    std::copy(path.begin(), path.end(), prefs.begin() + 1034);
    prefs[1130] = 1;
    test_support::write_file(dir.file("RIDEZIR.DAT"), prefs);

    const RunResult result = run("dump one\nkey +\ndump two\nkey q\n");
    expect_quit_cleanly(result);
    std::string line = " 1 " + short_name;
    line.resize(28, ' ');
    EXPECT_EQ(dump("one").text[0], line + "HELM1.DAT   ");
    EXPECT_EQ(dump("two").text[0], " 2 " + full_name + " HELM1.DAT   ");
}

struct FileNameCase {
    std::string argument;
    std::string shown;  // the 12 cells of row 0 from column 28
};
// Test names show the case, not its bytes.
void PrintTo(const FileNameCase& c, std::ostream* out)
{
    *out << c.argument;
}

class FileNameShown : public EditorRun, public ::testing::WithParamInterface<FileNameCase> {};

TEST_P(FileNameShown, InTwelveCellsOfRowZero)
{
    const FileNameCase& c = GetParam();
    const std::string path = dir.file(c.argument);
    const std::size_t slash = c.argument.rfind('/');
    if (slash != std::string::npos) {
        ASSERT_EQ(std::system(("mkdir -p '" + dir.file(c.argument.substr(0, slash)) + "'").c_str()),
                  0);
    }
    test_support::write_file(path, literal_file(file_pictures(0)));
    const RunResult result = run("dump name\nkey q\n", {c.argument});
    expect_quit_cleanly(result);
    const ScreenDump screen = dump("name");
    EXPECT_EQ(screen.text[0].substr(28), c.shown);
    EXPECT_EQ(screen.text[1], std::string(40, ' '));  // nothing ran on into row 1
    // and the grid below is whole
    EXPECT_EQ(differences(screen, expected_pixels(first_screen(picture(0)))), "");
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNameShown,
    ::testing::Values(FileNameCase{"a.dat", "A.DAT       "},
                      FileNameCase{"sub/dir/twelve_c.dat", "TWELVE_C.DAT"},
                      FileNameCase{"thirteen_c.dat", "THIRTEEN_C.~"},
                      FileNameCase{"a_very_long_helmet_file_name.dat", "A_VERY_LONG~"},
                      // UTF-8: one cell a character, only a..z upper-cased
                      FileNameCase{"h\xC3\xA9lmets.dat", "H\xC3\xA9LMETS.DAT "},
                      FileNameCase{"\xC3\xA9mile_12.dat", "\xC3\xA9MILE_12.DAT"},
                      FileNameCase{"\xC3\xB1\x61nd\xC3\xBA_\xC3\xBC\x62\x65r.dat",
                                   "\xC3\xB1\x41ND\xC3\xBA_\xC3\xBC\x42\x45R.~"},
                      // characters that code page 437 lacks show as its fallback,
                      // 0x1A, which the text dump gives as U+2192
                      FileNameCase{"\xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC.dat",
                                   "\xE2\x86\x92\xE2\x86\x92 \xE2\x86\x92.DAT    "}));

struct RingCase {
    int r, c;    // grid cell clicked
    int colour;  // the colour there
};
// Test names show the case, not its bytes.
void PrintTo(const RingCase& c, std::ostream* out)
{
    *out << "cell_" << c.r << "_" << c.c;
}

class PaletteRing : public EditorRun, public ::testing::WithParamInterface<RingCase> {};

TEST_P(PaletteRing, PickMovesTheRing)
{
    const RingCase& p = GetParam();
    ASSERT_EQ(PaletteOrder[16 * p.r + p.c], p.colour);
    const RunResult result = run("click left " + at_grid(p.r, p.c) + "\ndump picked\nkey q\n");
    expect_quit_cleanly(result);
    const ScreenDump screen = dump("picked");
    ExpectedScreen expected = first_screen(picture(0));
    expected.colour = p.colour;
    EXPECT_EQ(differences(screen, expected_pixels(expected)), "");
    // ring pixels on y = 7 (above the grid) are checked here, as the
    // comparison leaves text row 0 out
    for (auto [x, y] : ring_pixels(p.colour))
        EXPECT_EQ(screen.at(x, y), 15) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Cells, PaletteRing,
    ::testing::Values(RingCase{0, 0, 0},      // open on the left
                      RingCase{15, 15, 104},  // beside the view, last grid row
                      RingCase{3, 10, PaletteOrder[16 * 3 + 10]}),  // shares a column with 220's
    [](const auto& info) { return "colour_" + std::to_string(info.param.colour); });

TEST_F(EditorRun, ColourZeroRingIsOpenOnTheLeftAndWrapsNowhere)
{
    const RunResult result = run("click left " + at_grid(0, 0) + "\ndump picked\nkey q\n");
    expect_quit_cleanly(result);
    const ScreenDump screen = dump("picked");
    for (int x = 0; x <= 7; ++x) {
        EXPECT_EQ(screen.at(x, 7), 15);
        EXPECT_EQ(screen.at(x, 15), 15);
    }
    for (int y = 8; y <= 14; ++y)
        EXPECT_EQ(screen.at(7, y), 15);
    // a left edge at x = -1 would land on x = 319 of the row above
    const FrameImage helmet = picture(0);
    for (int y = 8; y <= 15; ++y)
        EXPECT_EQ(screen.at(319, y), helmet[48 * ((y - 8) / 4) + 47]) << y;
}

TEST_F(EditorRun, ColourOneHundredFourRing)
{
    const RunResult result = run("click right " + at_grid(15, 15) + "\ndump picked\nkey q\n");
    expect_quit_cleanly(result);
    const ScreenDump screen = dump("picked");
    std::set<std::pair<int, int>> ring;
    for (int y = 127; y <= 135; ++y)
        for (int x = 119; x <= 127; ++x)
            if (y == 127 || y == 135 || x == 119 || x == 127)
                ring.emplace(x, y);
    EXPECT_EQ(ring.size(), 32u);
    for (auto [x, y] : ring)
        EXPECT_EQ(screen.at(x, y), 15) << x << "," << y;
    EXPECT_EQ(screen.at(128, 130), picture(0)[48 * 30 + 0]);  // the view next to it untouched
}

TEST_F(EditorRun, PaintPickAndRestoreCells)
{
    // Paint (2, 3) with 220; pick the colour of (10, 20) with the right
    // button and paint (4, 5) with it; restore (6, 7) from the clipboard
    // (all 220) with the middle button and (8, 9) with Shift and the left.
    FrameImage helmet = picture(0);
    ASSERT_NE(cell(helmet, 2, 3), START_COLOUR);
    const std::uint8_t picked = cell(helmet, 10, 20);
    ASSERT_NE(picked, START_COLOUR);
    ASSERT_NE(cell(helmet, 4, 5), picked);
    const std::string script = "click left " + at_view(2, 3) + "\n" + "click right " +
                               at_view(10, 20) + "\n" + "click left " + at_view(4, 5) + "\n" +
                               "click middle " + at_view(6, 7) + "\n" + "shift on\nclick left " +
                               at_view(8, 9) + "\nshift off\n" + "dump painted\nkey s\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);
    cell(helmet, 2, 3) = START_COLOUR;
    cell(helmet, 4, 5) = picked;
    cell(helmet, 6, 7) = START_COLOUR;
    cell(helmet, 8, 9) = START_COLOUR;
    ExpectedScreen expected = first_screen(helmet);
    expected.colour = picked;
    EXPECT_EQ(differences(dump("painted"), expected_pixels(expected)), "");
    Helmets saved = file_pictures(0);
    saved[0] = helmet;
    EXPECT_EQ(file(first), saved_file(saved));
}

struct AreaEdge {
    const char* what;
    int h, v;                   // driver units
    int row = -1, column = -1;  // view cell painted, or -1
    int colour = -1;            // colour picked, or -1
};
// Test names show the case, not its bytes.
void PrintTo(const AreaEdge& c, std::ostream* out)
{
    *out << c.what;
}

class MouseAreaEdges : public EditorRun, public ::testing::WithParamInterface<AreaEdge> {};

TEST_P(MouseAreaEdges, LeftClickMapsToItsCellOrNothing)
{
    const AreaEdge& p = GetParam();
    const RunResult result = run("click left " + std::to_string(p.h) + " " + std::to_string(p.v) +
                                 "\ndump after\nkey q\nkey y\n");
    expect_quit_cleanly(result);
    ExpectedScreen expected = first_screen(picture(0));
    if (p.row >= 0) {
        ASSERT_NE(cell(expected.view, p.row, p.column), START_COLOUR);
        cell(expected.view, p.row, p.column) = START_COLOUR;
    }
    if (p.colour >= 0)
        expected.colour = p.colour;
    EXPECT_EQ(differences(dump("after"), expected_pixels(expected)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Positions, MouseAreaEdges,
    ::testing::Values(AreaEdge{"view_first_cell", 257, 8, 0, 0},
                      AreaEdge{"view_first_cell_far_corner", 263, 11, 0, 0},
                      AreaEdge{"view_second_cell", 264, 12, 1, 1},
                      AreaEdge{"view_last_cell", 639, 199, 47, 47},
                      AreaEdge{"view_top_is_row_0_of_text", 400, 7},
                      AreaEdge{"between_grid_and_view", 256, 100},
                      AreaEdge{"grid_first_cell", 0, 8, -1, -1, PaletteOrder[0]},
                      AreaEdge{"grid_last_cell", 255, 135, -1, -1, PaletteOrder[255]},
                      AreaEdge{"grid_row_2_column_5", 86, 27, -1, -1, PaletteOrder[16 * 2 + 5]},
                      AreaEdge{"below_the_grid", 100, 136}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(EditorRun, DraggingPaintsEveryCellPassedOver)
{
    // Pick in the grid with the left button held, then drag into the view:
    // the colour picked paints along the way.
    const int colour = PaletteOrder[16 * 5 + 2];
    const std::string script = "move " + at_grid(5, 2) + "\npress left\n" + "move " +
                               at_view(20, 0) + "\n" + "move " + at_view(20, 1) + "\nmove " +
                               at_view(20, 2) + "\nrelease left\n" + "dump dragged\nkey s\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);
    Helmets saved = file_pictures(0);
    for (int j = 0; j < 3; ++j)
        cell(saved[0], 20, j) = static_cast<std::uint8_t>(colour);
    ExpectedScreen expected = first_screen(saved[0]);
    expected.colour = colour;
    EXPECT_EQ(differences(dump("dragged"), expected_pixels(expected)), "");
    EXPECT_EQ(file(first), saved_file(saved));
}

TEST_F(EditorRun, ClicksThatChangeNothingLeaveTheHelmetsUnmodified)
{
    // Pick a cell's colour, then paint it onto the same cell, and right-click
    // it again: Quit then ends without the dialog.
    const RunResult result = run("click right " + at_view(5, 5) + "\nclick left " + at_view(5, 5) +
                                 "\nclick right " + at_view(5, 5) + "\nkey q\n");
    expect_quit_cleanly(result);
    EXPECT_EQ(file(first), literal_file(file_pictures(0)));
}

TEST_F(EditorRun, CopyShowsThePreviewAndPasteMarksModifiedEvenUnchanged)
{
    // Copy helmet 1, paste it back onto itself: nothing changes, but Quit
    // asks. After N the view is back; Y ends.
    const RunResult result =
        run("key c\nwait 6\ndump copied\nkey p\nkey q\ndump asked\nkey n\nwait 6\ndump "
            "declined\nkey q\nkey Y\n");
    expect_quit_cleanly(result);
    ExpectedScreen expected = first_screen(picture(0));
    expected.clipboard = picture(0);
    EXPECT_EQ(differences(dump("copied"), expected_pixels(expected)), "");
    const ScreenDump asked = dump("asked");
    EXPECT_EQ(asked.text[11], std::string(17, ' ') + "┌────────────────────┐ ");
    EXPECT_EQ(asked.text[12], std::string(17, ' ') + "│ Unsaved changes -  │ ");
    EXPECT_EQ(asked.text[13], std::string(17, ' ') + "│ Are you sure?(Y/N) │ ");
    EXPECT_EQ(asked.text[14], std::string(17, ' ') + "└────────────────────┘ ");
    // the dialog is only text: everything outside its cells is as before,
    // with Quit shown pressed while the question stands
    expected.pressed = 3;
    EXPECT_EQ(differences(asked, expected_pixels(expected), Rect{136, 88, 311, 119}), "");
    expected.pressed = -1;
    const ScreenDump declined = dump("declined");
    EXPECT_EQ(differences(declined, expected_pixels(expected)), "");
    for (int row = 11; row <= 14; ++row)
        EXPECT_EQ(declined.text[row], std::string(40, ' '));
    EXPECT_EQ(file(first), literal_file(file_pictures(0)));  // never saved
}

TEST_F(EditorRun, PasteCarriesAHelmetToAnother)
{
    const RunResult result = run("key +\nkey c\nkey -\nkey p\nwait 6\ndump pasted\nkey s\nkey q\n");
    expect_quit_cleanly(result);
    Helmets saved = file_pictures(0);
    saved[0] = saved[1];
    ExpectedScreen expected = first_screen(saved[0]);
    expected.clipboard = saved[1];
    const ScreenDump screen = dump("pasted");
    EXPECT_EQ(differences(screen, expected_pixels(expected)), "");
    EXPECT_EQ(screen.text[0], row0(1, "HELM1.DAT"));
    EXPECT_EQ(file(first), saved_file(saved));
}

struct RotationCase {
    std::string keys;  // one key step each
    int up;            // rows moved up in total
};
// Test names show the case, not its bytes.
void PrintTo(const RotationCase& c, std::ostream* out)
{
    *out << c.keys;
}

class Rotation : public EditorRun, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(Rotation, MovesRowsAndMarksModified)
{
    const RotationCase& p = GetParam();
    std::string script = "gap 20\n";
    std::istringstream keys(p.keys);
    for (std::string key; keys >> key;)
        script += "key " + key + "\n";
    script += "gap 200\ndump rotated\nkey q\ndump asked\nkey n\nkey s\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);
    Helmets saved = file_pictures(0);
    saved[0] = rotated(saved[0], p.up);
    EXPECT_EQ(differences(dump("rotated"), expected_pixels(first_screen(saved[0]))), "");
    EXPECT_EQ(dump("asked").text[12].substr(17, std::string("│ Unsaved changes -  │").size()),
              "│ Unsaved changes -  │");
    EXPECT_EQ(file(first), saved_file(saved));
}

std::string repeated(const std::string& key, int times)
{
    std::string keys;
    for (int n = 0; n < times; ++n)
        keys += key + " ";
    return keys;
}

INSTANTIATE_TEST_SUITE_P(Keys, Rotation,
                         ::testing::Values(RotationCase{"Up", 1}, RotationCase{"Down", -1},
                                           RotationCase{"Up Up Up Down", 2},
                                           RotationCase{"Up Down", 0},
                                           RotationCase{repeated("Up", 48), 0}),
                         [](const auto& info) {
                             const std::string& keys = info.param.keys;
                             if (keys.size() > 20)
                                 return std::string("Up_48_times");
                             std::string name;
                             for (char c : keys)
                                 if (c != ' ')
                                     name += c;
                             return name;
                         });

TEST_F(EditorRun, SteppingIsRefusedAtOneAndFortyWithFeedback)
{
    // "-" on helmet 1: the minus half shows pressed, nothing else changes;
    // 39 steps forward, and "+" on helmet 40 likewise.
    std::string script =
        "gap 50\nkey -\ndump pressed_minus\ngap 200\ndump released_minus\ngap 20\n";
    script += repeated("key Right\n", 39);
    script +=
        "gap 200\ndump at_forty\ngap 50\nkey +\ndump pressed_plus\ngap 200\ndump "
        "released_plus\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);

    const Pixels one = expected_pixels(first_screen(picture(0)));
    Pixels pressed_minus = one;
    for (auto [x, y] : button_frame(4))
        pressed_minus[320 * y + x] ^= 4;
    EXPECT_EQ(differences(dump("pressed_minus"), pressed_minus), "");
    EXPECT_EQ(dump("pressed_minus").text[0], row0(1, "HELM1.DAT"));
    EXPECT_EQ(differences(dump("released_minus"), one), "");

    const Pixels forty = expected_pixels(first_screen(picture(39)));
    EXPECT_EQ(differences(dump("at_forty"), forty), "");
    EXPECT_EQ(dump("at_forty").text[0], row0(40, "HELM1.DAT"));
    Pixels pressed_plus = forty;
    for (auto [x, y] : button_frame(5))
        pressed_plus[320 * y + x] ^= 4;
    EXPECT_EQ(differences(dump("pressed_plus"), pressed_plus), "");
    EXPECT_EQ(dump("released_plus").text[0], row0(40, "HELM1.DAT"));
    EXPECT_EQ(differences(dump("released_plus"), forty), "");
}

TEST_F(EditorRun, PressedLookFlipsExactlyTheFrameAndTheReleaseRestoresIt)
{
    // Each button pressed and dumped while shown pressed, then released.
    const std::array<std::string, 7> keys = {"c", "", "", "", "-", "+", "a"};
    std::string script = "gap 50\n";
    for (int button : {0, 4, 5, 6})
        script += "key " + keys[button] + "\ndump pressed" + std::to_string(button) +
                  "\nwait 6\ndump released" + std::to_string(button) + "\n";
    script += "key -\nwait 6\nkey q\n";
    const RunResult result = run(script, {first, second});
    expect_quit_cleanly(result);
    const Pixels base = [] {
        ExpectedScreen s = first_screen(picture(0), true);
        s.clipboard = picture(0);
        return expected_pixels(s);
    }();
    for (int button : {0, 4, 5, 6}) {
        SCOPED_TRACE(button);
        const ScreenDump pressed = dump("pressed" + std::to_string(button));
        const ScreenDump released = dump("released" + std::to_string(button));
        std::set<std::pair<int, int>> changed;
        for (int y = 8; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (pressed.at(x, y) != released.at(x, y)) {
                    changed.emplace(x, y);
                    EXPECT_EQ(pressed.at(x, y) ^ released.at(x, y), 4) << x << "," << y;
                }
        const auto frame = button_frame(button);
        const std::set<std::pair<int, int>> outline(frame.begin(), frame.end());
        EXPECT_EQ(changed, outline);
        EXPECT_EQ(frame.size(), button == 4 ? 70u : button == 5 ? 68u : 126u);
        if (button == 0) {
            EXPECT_EQ(differences(released, base), "");
        }
    }
}

TEST_F(EditorRun, KeyWaitingEndsThePressedLookAtOnce)
{
    // The release waits 3 ticks, unless a key is waiting: an ignored key
    // 20 ms after the press ends it, so 40 ms later the button is up.
    const RunResult result = run("gap 20\nkey c\nkey x\ndump after\ngap 200\nkey q\n");
    expect_quit_cleanly(result);
    ExpectedScreen expected = first_screen(picture(0));
    expected.clipboard = picture(0);
    EXPECT_EQ(differences(dump("after"), expected_pixels(expected)), "");
}

TEST_F(EditorRun, MidnightEndsThePressedLook)
{
    // The tick count going back to 0 during the wait ends it, with no key.
    const RunResult result = run("gap 30\nkey c\nticks 0\ndump after\ngap 200\nkey q\n");
    expect_quit_cleanly(result);
    ExpectedScreen expected = first_screen(picture(0));
    expected.clipboard = picture(0);
    EXPECT_EQ(differences(dump("after"), expected_pixels(expected)), "");
}

struct ButtonClick {
    const char* what;
    std::string button;  // left, right, middle
    int h, v;
    int helmet_after;  // starting on helmet 2
    bool copied;       // clipboard preview shows helmet 2
};
// Test names show the case, not its bytes.
void PrintTo(const ButtonClick& c, std::ostream* out)
{
    *out << c.what;
}

class ButtonByMouse : public EditorRun, public ::testing::WithParamInterface<ButtonClick> {};

TEST_P(ButtonByMouse, ActsAsItsKey)
{
    const ButtonClick& p = GetParam();
    const RunResult result = run("key +\nclick " + p.button + " " + std::to_string(p.h) + " " +
                                 std::to_string(p.v) + "\nwait 4\ndump after\nkey q\n");
    expect_quit_cleanly(result);
    const ScreenDump screen = dump("after");
    EXPECT_EQ(screen.text[0], row0(p.helmet_after, "HELM1.DAT"));
    ExpectedScreen expected = first_screen(picture(p.helmet_after - 1));
    if (p.copied)
        expected.clipboard = picture(1);
    EXPECT_EQ(differences(screen, expected_pixels(expected)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ButtonByMouse,
    ::testing::Values(ButtonClick{"copy", "left", 150, 142, 2, true},
                      ButtonClick{"copy top corner", "left", 120, 138, 2, true},
                      ButtonClick{"copy bottom line", "left", 231, 146, 2, true},
                      ButtonClick{"line below copy", "left", 150, 147, 2, false},
                      ButtonClick{"line below row 4", "left", 150, 187, 2, false},
                      ButtonClick{"minus half", "left", 174, 182, 1, false},
                      ButtonClick{"minus half left edge", "left", 120, 178, 1, false},
                      ButtonClick{"plus half from the gap column on", "left", 176, 182, 3, false},
                      ButtonClick{"plus half right edge", "left", 231, 186, 3, false},
                      ButtonClick{"left of the column", "left", 119, 182, 2, false},
                      ButtonClick{"right of the column", "left", 232, 182, 2, false},
                      ButtonClick{"altfile row without a second file", "left", 150, 192, 2, false},
                      ButtonClick{"right button on plus", "right", 200, 182, 2, false},
                      ButtonClick{"middle button on copy", "middle", 150, 142, 2, false}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(EditorRun, MouseSaveAndQuitButtons)
{
    const RunResult result = run("click left " + at_view(0, 0) + "\nclick left " +
                                 at_button_row(2) + "\nclick left " + at_button_row(3) + "\n");
    expect_quit_cleanly(result);
    Helmets saved = file_pictures(0);
    cell(saved[0], 0, 0) = START_COLOUR;
    EXPECT_EQ(file(first), saved_file(saved));
}

TEST_F(EditorRun, HeldButtonActsOnce)
{
    const RunResult result =
        run("move 200 182\npress left\nwait 30\nrelease left\ndump after\nkey q\n");
    expect_quit_cleanly(result);
    EXPECT_EQ(dump("after").text[0], row0(2, "HELM1.DAT"));
}

TEST_F(EditorRun, TypedAheadKeysAreDropped)
{
    const RunResult result = run("type ++++\ndump after\nkey q\n");
    expect_quit_cleanly(result);
    EXPECT_EQ(dump("after").text[0], row0(2, "HELM1.DAT"));
}

struct DialogAnswer {
    const char* what;
    std::string key;
    bool ends;
};
// Test names show the case, not its bytes.
void PrintTo(const DialogAnswer& c, std::ostream* out)
{
    *out << c.what;
}

class DialogAnswers : public EditorRun, public ::testing::WithParamInterface<DialogAnswer> {};

TEST_P(DialogAnswers, OnlyYesEnds)
{
    const DialogAnswer& p = GetParam();
    // After a modification Quit asks; a "no" brings back the view without
    // the box, and the next Quit asks again.
    const RunResult result = run("key Up\nkey q\nkey " + p.key + "\ndump after\nkey q\nkey y\n");
    expect_quit_cleanly(result);
    if (p.ends) {
        EXPECT_FALSE(test_support::file_exists(dir.file("after.png")));
        return;
    }
    const ScreenDump screen = dump("after");
    EXPECT_EQ(differences(screen, expected_pixels(first_screen(rotated(picture(0), 1)))), "");
    for (int row = 11; row <= 14; ++row)
        EXPECT_EQ(screen.text[row], std::string(40, ' '));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogAnswers,
    ::testing::Values(DialogAnswer{"N", "N", false}, DialogAnswer{"n", "n", false},
                      DialogAnswer{"Escape", "Escape", false},
                      DialogAnswer{"Enter", "Enter", false},
                      DialogAnswer{"cursor_key", "Down", false}, DialogAnswer{"F1", "F1", false},
                      DialogAnswer{"Y", "Y", true}, DialogAnswer{"y", "y", true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(EditorRun, CursorKeyDeclinesAndLeavesNothingBehind)
{
    // Down read whole by the dialog: had its scan code been left, the loop
    // would act on it. The helmet stays rotated up once.
    const RunResult result = run("key Up\nkey q\nkey Down\nkey s\nkey q\n");
    expect_quit_cleanly(result);
    Helmets saved = file_pictures(0);
    saved[0] = rotated(saved[0], 1);
    EXPECT_EQ(file(first), saved_file(saved));
}

TEST_F(EditorRun, SaveThenQuitAsksNothing)
{
    const RunResult result = run("click left " + at_view(47, 47) + "\nkey S\nkey Q\n");
    expect_quit_cleanly(result);
    Helmets saved = file_pictures(0);
    cell(saved[0], 47, 47) = START_COLOUR;
    EXPECT_EQ(file(first), saved_file(saved));
}

TEST_F(EditorRun, OneFrameFileSavesAsFortyHelmets)
{
    test_support::write_file(dir.file("one.dat"), literal_file(file_pictures(7, 1)));
    const RunResult result = run("key +\ndump two\nkey s\nkey q\n", {"one.dat"});
    expect_quit_cleanly(result);
    Helmets saved(HELMET_COUNT, FrameImage{});
    saved[0] = picture(7);
    for (int k = 1; k < HELMET_COUNT; ++k)
        saved[k].fill(picture(7)[0]);
    EXPECT_EQ(differences(dump("two"), expected_pixels(first_screen(saved[1]))), "");
    EXPECT_EQ(file("one.dat"), saved_file(saved));
}

TEST_F(EditorRun, AltfileKeepsHelmetNumberAndClipboardAndSavesTheSecondFile)
{
    // On helmet 3 of the first file: copy, paint, switch (asks, Y), paste
    // the copy into helmet 3 of the second file and save it.
    const std::string script = "key +\nkey +\nkey c\nclick left " + at_view(1, 1) + "\n" +
                               "wait 6\ndump before\nkey a\ndump asked\nkey Y\nwait 6\ndump "
                               "switched\nkey p\nkey s\nkey q\n";
    const RunResult result = run(script, {first, second});
    expect_quit_cleanly(result);

    ExpectedScreen before = first_screen(picture(2), true);
    before.clipboard = picture(2);
    cell(before.view, 1, 1) = START_COLOUR;
    EXPECT_EQ(differences(dump("before"), expected_pixels(before)), "");
    EXPECT_EQ(dump("asked").text[13].substr(17, std::string("│ Are you sure?(Y/N) │").size()),
              "│ Are you sure?(Y/N) │");

    const ScreenDump switched = dump("switched");
    ExpectedScreen after = first_screen(picture(102), true);
    after.clipboard = picture(2);
    EXPECT_EQ(differences(switched, expected_pixels(after)),
              "");  // buttons, Altfile row, ring unchanged
    EXPECT_EQ(switched.text[0], row0(3, "HELM2.DAT"));

    Helmets saved = file_pictures(100);
    saved[2] = picture(2);
    EXPECT_EQ(file(second), saved_file(saved));
    EXPECT_EQ(file(first), literal_file(file_pictures(0)));  // the paint was given up
}

TEST_F(EditorRun, AltfileDeclinedStaysAndUnmodifiedSwitchesAtOnce)
{
    const std::string script =
        "key Up\nkey A\nkey n\nwait 6\ndump stayed\nkey s\nkey a\nwait 6\ndump switched\nkey "
        "a\nwait 6\ndump back\nkey q\n";
    const RunResult result = run(script, {first, second});
    expect_quit_cleanly(result);
    const FrameImage up = rotated(picture(0), 1);
    EXPECT_EQ(differences(dump("stayed"), expected_pixels(first_screen(up, true))), "");
    EXPECT_EQ(dump("stayed").text[0], row0(1, "HELM1.DAT"));
    const ScreenDump switched = dump("switched");  // saved, so no dialog
    EXPECT_EQ(differences(switched, expected_pixels(first_screen(picture(100), true))), "");
    EXPECT_EQ(switched.text[0], row0(1, "HELM2.DAT"));
    const ScreenDump back = dump("back");
    EXPECT_EQ(differences(back, expected_pixels(first_screen(up, true))), "");
    EXPECT_EQ(back.text[0], row0(1, "HELM1.DAT"));
}

TEST_F(EditorRun, AltfileWithoutSecondFileDoesNothing)
{
    const RunResult result = run(
        "gap 50\nkey a\ndump after_key\ngap 200\nclick left 150 192\ndump after_click\nkey q\n");
    expect_quit_cleanly(result);
    const Pixels one = expected_pixels(first_screen(picture(0)));
    EXPECT_EQ(differences(dump("after_key"), one), "");  // not even feedback
    EXPECT_EQ(differences(dump("after_click"), one), "");
}

TEST_F(EditorRun, KeyboardAloneWithoutMouse)
{
    // no-mouse: clicks do nothing, every key works, and the pointer is
    // never shown or hidden.
    const std::string script = "no-mouse\nclick left " + at_view(0, 0) +
                               "\nkey +\nkey c\nkey -\nkey p\n" +
                               "key Down\ndump keys\nkey s\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);
    Helmets saved = file_pictures(0);
    saved[0] = rotated(saved[1], -1);
    ExpectedScreen expected = first_screen(saved[0]);
    expected.clipboard = saved[1];
    EXPECT_EQ(differences(dump("keys"), expected_pixels(expected)), "");
    EXPECT_EQ(file(first), saved_file(saved));
}

TEST_F(EditorRun, CloseRequestIsQuit)
{
    // Unmodified: ends at once.
    expect_quit_cleanly(run("close\n"));
}

TEST_F(EditorRun, CloseRequestAsksWhenModifiedAndCloseAgainKeepsTheWork)
{
    // A close while the dialog waits is a "no"; the view comes back, and
    // the work can still be saved.
    const RunResult result =
        run("key Up\nclose\ndump asked\nclose\nwait 6\ndump kept\nkey s\nclose\n");
    expect_quit_cleanly(result);
    EXPECT_EQ(dump("asked").text[11].substr(17, std::string("┌────────────────────┐").size()),
              "┌────────────────────┐");
    const FrameImage up = rotated(picture(0), 1);
    EXPECT_EQ(differences(dump("kept"), expected_pixels(first_screen(up))), "");
    Helmets saved = file_pictures(0);
    saved[0] = up;
    EXPECT_EQ(file(first), saved_file(saved));
}

TEST_F(EditorRun, ScreenFailureAndLoadFailureRestoreAndReport)
{
    RunResult result = run("no-vga\nkey q\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "helmed: can't set VGA mode 0x13\n");
    EXPECT_EQ(result.out, "");

    test_support::write_file(dir.file("bad.dat"),
                             Bytes{'n', 'o', 't', 'h', 'e', 'l', 'm', 's', 1, 0});
    result = run("key q\n", {"bad.dat"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "helmed: error reading BAD.DAT header\n"
              "helmed: BAD.DAT is no helmet file; helmet files begin with kvpcanim\n");
    EXPECT_EQ(result.out, "");
}

}  // namespace
