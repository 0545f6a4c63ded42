// The painter's tools end to end: mirror painting (m), fill (f then a
// click), replace a colour (r then a click), recolour a shade ramp (t
// then a click) and the shading ink (h). Each is one undo step, undone and redone here, and the
// saved bytes are put together from pictures laid out by hand.
#include <gtest/gtest.h>

#include "editor_run.h"

namespace {

using namespace editor_ui;

constexpr const char* UNDO = "key 26\n";
constexpr const char* REDO = "key 25\n";

// ------------------------------------------------------------ mirror

struct MirrorCase {
    int column;  // clicked
    int mirror;  // the column across the centre line, worked out by hand
};
// Test names show the case, not its bytes.
void PrintTo(const MirrorCase& c, std::ostream* out)
{
    *out << "column_" << c.column;
}

class MirrorPainting : public EditorRun, public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(MirrorPainting, PaintsAndRestoresBothColumnsAsOneStep)
{
    // Helmet 2 copied to the clipboard; on helmet 1, with mirror on, a left
    // click paints row 10 and a middle click restores row 12 from the
    // clipboard, each in both columns. Undo takes the restore back whole,
    // redo brings it back; m again turns it off for a last paint in row 14.
    const MirrorCase& p = GetParam();
    const std::string script = "key +\nkey c\nkey -\nkey m\nclick left " + at_view(10, p.column) +
                               "\nclick middle " + at_view(12, p.column) + "\nwait 6\ndump both\n" +
                               UNDO + "dump undone\n" + REDO + "dump redone\nkey M\nclick left " +
                               at_view(14, p.column) + "\nkey s\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);

    const FrameImage clipboard = picture(1);
    FrameImage painted = picture(0);
    cell(painted, 10, p.column) = START_COLOUR;
    cell(painted, 10, p.mirror) = START_COLOUR;
    FrameImage both = painted;
    cell(both, 12, p.column) = cell(clipboard, 12, p.column);
    cell(both, 12, p.mirror) = cell(clipboard, 12, p.mirror);
    ASSERT_NE(both, painted);
    for (int row : {10, 12})
        for (int column : {p.column, p.mirror})
            ASSERT_NE(cell(both, row, column), cell(picture(0), row, column)) << row << column;

    ExpectedScreen screen = first_screen(both);
    screen.clipboard = clipboard;
    EXPECT_EQ(differences(dump("both"), expected_pixels(screen)), "");
    screen.view = painted;
    EXPECT_EQ(differences(dump("undone"), expected_pixels(screen)), "");
    screen.view = both;
    EXPECT_EQ(differences(dump("redone"), expected_pixels(screen)), "");

    Helmets saved = file_pictures(0);
    saved[0] = both;
    cell(saved[0], 14, p.column) = START_COLOUR;  // mirror off: one column only
    EXPECT_EQ(file(first), saved_file(saved));
}

INSTANTIATE_TEST_SUITE_P(Columns, MirrorPainting,
                         ::testing::Values(MirrorCase{0, 47}, MirrorCase{23, 24},
                                           MirrorCase{24, 23}, MirrorCase{47, 0}));

TEST_F(EditorRun, AMirroredStrokeIsOneUndoStep)
{
    // A drag over columns 2..5 of row 30 paints 2..5 and 42..45; one undo
    // takes all eight cells back.
    std::string script = "key m\nmove " + at_view(30, 2) + "\npress left\n";
    for (int column = 3; column <= 5; ++column)
        script += "move " + at_view(30, column) + "\n";
    script += "release left\ndump stroke\n" + std::string(UNDO) + "dump undone\nkey q\nkey y\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);
    FrameImage stroke = picture(0);
    for (int column : {2, 3, 4, 5, 42, 43, 44, 45})
        cell(stroke, 30, column) = START_COLOUR;
    EXPECT_EQ(differences(dump("stroke"), expected_pixels(first_screen(stroke))), "");
    EXPECT_EQ(differences(dump("undone"), expected_pixels(first_screen(picture(0)))), "");
}

// ------------------------------------------------------------ fill

// Helmet 1 of the fill tests: colour 40 with a diagonal line of colour 50
// over the cells row + column = 20 (rows 0..20). The 210 cells of the
// corner triangle touch the rest of the 40s only corner to corner.
constexpr std::uint8_t BACKGROUND = 40;
constexpr std::uint8_t LINE = 50;

FrameImage diagonal_helmet()
{
    FrameImage image{};
    image.fill(BACKGROUND);
    for (int row = 0; row <= 20; ++row)
        cell(image, row, 20 - row) = LINE;
    return image;
}

// The diagonal helmet with its corner triangle (row + column < 20) in
// colour, and with mirror, the triangle's mirror image in the top right
// corner too.
FrameImage corner_filled(int colour, bool mirror)
{
    FrameImage image = diagonal_helmet();
    for (int row = 0; row < 48; ++row)
        for (int column = 0; column < 48; ++column)
            if (row + column < 20) {
                cell(image, row, column) = static_cast<std::uint8_t>(colour);
                if (mirror)
                    cell(image, row, 47 - column) = static_cast<std::uint8_t>(colour);
            }
    return image;
}

class FillRun : public EditorRun {
protected:
    void SetUp() override
    {
        Helmets helmets = file_pictures(0);
        helmets[0] = diagonal_helmet();
        test_support::write_file(dir.file(first), literal_file(helmets));
    }
};

TEST_F(FillRun, StopsAtADiagonalAndIsOneStep)
{
    // f, then a pick on the palette while it waits (the fill takes the
    // colour picked), then a click in the corner triangle: the 210 cells
    // with row + column < 20 take colour 29 and nothing leaks past the line.
    const int colour = PaletteOrder[16 * 5 + 2];
    const std::string script = "key f\nclick left " + at_grid(5, 2) + "\nclick left " +
                               at_view(3, 4) + "\ndump filled\n" + UNDO + "dump undone\n" + REDO +
                               "dump redone\nclick left " + at_view(3, 4) +
                               "\ndump painted_after\nkey s\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);

    const FrameImage filled = corner_filled(colour, false);
    int cells = 0;
    for (std::size_t i = 0; i < FRAME_BYTES; ++i)
        cells += filled[i] != diagonal_helmet()[i];
    ASSERT_EQ(cells, 210);
    ExpectedScreen screen = first_screen(filled);
    screen.colour = colour;
    EXPECT_EQ(differences(dump("filled"), expected_pixels(screen)), "");
    screen.view = diagonal_helmet();
    EXPECT_EQ(differences(dump("undone"), expected_pixels(screen)), "");
    screen.view = filled;
    EXPECT_EQ(differences(dump("redone"), expected_pixels(screen)), "");
    // The fill was one click: the next click paints one cell as always,
    // and with its own colour already there, changes nothing.
    EXPECT_EQ(differences(dump("painted_after"), expected_pixels(screen)), "");

    Helmets saved = file_pictures(0);
    saved[0] = filled;
    EXPECT_EQ(file(first), saved_file(saved));
}

TEST_F(FillRun, WithMirrorFillsTheMirroredAreaToo)
{
    // The corner triangle and its mirror image in the top right corner.
    const RunResult result =
        run("key m\nkey F\nclick left " + at_view(0, 0) + "\ndump filled\nkey s\nkey q\n");
    expect_quit_cleanly(result);
    const FrameImage filled = corner_filled(START_COLOUR, true);
    EXPECT_EQ(differences(dump("filled"), expected_pixels(first_screen(filled))), "");
    Helmets saved = file_pictures(0);
    saved[0] = filled;
    EXPECT_EQ(file(first), saved_file(saved));
}

TEST_F(FillRun, BeyondTheLineFillsTheRestAndLeavesTheCorner)
{
    const RunResult result =
        run("key f\nclick left " + at_view(40, 40) + "\nwait 6\nkey s\nkey q\n");
    expect_quit_cleanly(result);
    FrameImage filled{};
    filled.fill(START_COLOUR);
    for (int row = 0; row < 48; ++row)
        for (int column = 0; column < 48; ++column) {
            if (row + column < 20)
                cell(filled, row, column) = BACKGROUND;
            else if (row + column == 20)
                cell(filled, row, column) = LINE;
        }
    Helmets saved = file_pictures(0);
    saved[0] = filled;
    EXPECT_EQ(file(first), saved_file(saved));
}

struct CancelCase {
    const char* what;
    std::string keys;  // after f
    int helmet_after;  // the helmet the click paints
};
// Test names show the case, not its bytes.
void PrintTo(const CancelCase& c, std::ostream* out)
{
    *out << c.what;
}

class ToolCancelled : public FillRun, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(ToolCancelled, ByAnyKeyAndTheClickThenPaintsOneCell)
{
    // Escape or any other key ends the wait; a key with a meaning then
    // does what it always does ("+" steps on), the tool's own key only
    // ends it.
    const CancelCase& p = GetParam();
    const RunResult result =
        run("key f\n" + p.keys + "click left " + at_view(3, 4) + "\nwait 6\nkey s\nkey q\n");
    expect_quit_cleanly(result);
    Helmets saved = file_pictures(0);
    saved[0] = diagonal_helmet();
    cell(saved[p.helmet_after - 1], 3, 4) = START_COLOUR;
    EXPECT_EQ(file(first), saved_file(saved));
}

INSTANTIATE_TEST_SUITE_P(Keys, ToolCancelled,
                         ::testing::Values(CancelCase{"Escape", "key Escape\n", 1},
                                           CancelCase{"ignored_key", "key x\n", 1},
                                           CancelCase{"the_tool_key_again", "key f\n", 1},
                                           CancelCase{"next_helmet", "key +\n", 2},
                                           CancelCase{"replace_key_then_its_own_key",
                                                      "key r\nkey R\n", 1}),
                         [](const auto& info) { return std::string(info.param.what); });

// ------------------------------------------------------------ replace

TEST_F(EditorRun, ReplaceChangesEveryCellOfTheClickedColourInTheHelmet)
{
    // Helmet 1: colour 60 in three cells apart from each other, the rest
    // the test picture; r then a click on one of them gives all three 220.
    Helmets helmets = file_pictures(0);
    FrameImage& helmet = helmets[0];
    for (std::uint8_t& pixel : helmet)
        if (pixel == 60)
            pixel = 61;
    cell(helmet, 0, 0) = 60;
    cell(helmet, 20, 33) = 60;
    cell(helmet, 47, 47) = 60;
    test_support::write_file(dir.file(first), literal_file(helmets));

    const RunResult result = run("key r\nclick left " + at_view(20, 33) + "\ndump replaced\n" +
                                 UNDO + "dump undone\n" + REDO + "key s\nkey q\n");
    expect_quit_cleanly(result);
    FrameImage replaced = helmet;
    for (auto [row, column] : {std::pair{0, 0}, {20, 33}, {47, 47}})
        cell(replaced, row, column) = START_COLOUR;
    EXPECT_EQ(differences(dump("replaced"), expected_pixels(first_screen(replaced))), "");
    EXPECT_EQ(differences(dump("undone"), expected_pixels(first_screen(helmet))), "");
    Helmets saved = helmets;
    saved[0] = replaced;
    EXPECT_EQ(file(first), saved_file(saved));
}

// ------------------------------------------------------------ recolour

// Two shade ramps as helmtool ramps shows them, dark to light: the reds
// (ramp 10) and the greens (ramp 16).
constexpr std::array<std::uint8_t, 25> REDS = {85, 86, 87,  88,  90,  16, 234, 227, 89,
                                               17, 62, 63,  107, 18,  64, 108, 65,  109,
                                               19, 66, 110, 20,  111, 21, 22};
constexpr std::array<std::uint8_t, 16> GREENS = {80,  79,  233, 100, 232, 231, 230, 236,
                                                 229, 235, 237, 228, 238, 239, 240, 241};

// Each red onto the blues of 214's ramp (213, 103, 98, 34, 99, 214 .. 221),
// the blue nearest in OKLab lightness, worked out from the lightnesses
// apart from the editor: 85 (L 0.245) becomes 214 (0.245), 17 (0.381) 219
// (0.359), the reds lighter than 221 (0.439) all 221.
constexpr std::array<std::uint8_t, 25> REDS_AS_BLUES = {214, 215, 216, 217, 218, 218, 218, 219, 219,
                                                        219, 219, 220, 220, 220, 221, 221, 221, 221,
                                                        221, 221, 221, 221, 221, 221, 221};

TEST_F(EditorRun, RecolourMapsOneRampOntoAnotherByLightness)
{
    // Rows 0..23 shaded in the reds, rows 24..47 in the greens. The current
    // colour is 214 of the blues; t, then a click on a red: every red takes
    // its blue, the greens stay.
    Helmets helmets = file_pictures(0);
    FrameImage two_ramps{};
    for (int row = 0; row < 48; ++row)
        for (int column = 0; column < 48; ++column)
            cell(two_ramps, row, column) = row < 24 ? REDS[(column + row) % REDS.size()]
                                                    : GREENS[(column + row) % GREENS.size()];
    helmets[0] = two_ramps;
    test_support::write_file(dir.file(first), literal_file(helmets));

    ASSERT_EQ(PaletteOrder[16 * 3 + 4], 214);
    const RunResult result =
        run("click left " + at_grid(3, 4) + "\nkey t\nclick left " + at_view(5, 5) +
            "\ndump recoloured\n" + UNDO + "dump undone\n" + REDO + "dump redone\nkey s\nkey q\n");
    expect_quit_cleanly(result);
    FrameImage recoloured = two_ramps;
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 48; ++column)
            cell(recoloured, row, column) = REDS_AS_BLUES[(column + row) % REDS.size()];
    ExpectedScreen screen = first_screen(recoloured);
    screen.colour = 214;
    EXPECT_EQ(differences(dump("recoloured"), expected_pixels(screen)), "");
    screen.view = two_ramps;
    EXPECT_EQ(differences(dump("undone"), expected_pixels(screen)), "");
    screen.view = recoloured;
    EXPECT_EQ(differences(dump("redone"), expected_pixels(screen)), "");
    helmets[0] = recoloured;
    EXPECT_EQ(file(first), saved_file(helmets));
}

TEST_F(EditorRun, RecolourOntoItsOwnRampChangesNothing)
{
    // 220 is current; a click on a cell whose colour lies in 220's own ramp
    // changes nothing, so Quit asks nothing.
    Helmets helmets = file_pictures(0);
    cell(helmets[0], 8, 8) = 215;  // a blue of 220's ramp
    test_support::write_file(dir.file(first), literal_file(helmets));
    const RunResult result = run("key t\nclick left " + at_view(8, 8) + "\nwait 6\nkey q\n");
    expect_quit_cleanly(result);
    EXPECT_EQ(file(first), literal_file(helmets));
}

// ------------------------------------------------------------ shading ink

// Row 10 of helmet 1 for the shading tests, columns 0..6: a red amid its
// ramp, the darkest red, the lightest, black, white, a repeated magenta
// (a ramp of one colour) and a grey amid the neutral greys.
constexpr std::array<std::uint8_t, 7> SHADED_ROW = {17, 85, 22, 0, 211, 252, 13};
// One step lighter and one darker along the ramps as helmtool ramps shows
// them (the reds above; the neutral greys 0, 58, 127, 45, 44, 40, 13, 39,
// 38, 14, 15, 187, 211); the ends stay as they are.
constexpr std::array<std::uint8_t, 7> LIGHTER = {62, 86, 22, 58, 211, 252, 39};
constexpr std::array<std::uint8_t, 7> DARKER = {89, 85, 21, 0, 187, 252, 40};

class ShadingRun : public EditorRun {
protected:
    Helmets helmets = file_pictures(0);
    void SetUp() override
    {
        for (int column = 0; column < 7; ++column)
            cell(helmets[0], 10, column) = SHADED_ROW[static_cast<std::size_t>(column)];
        test_support::write_file(dir.file(first), literal_file(helmets));
    }
    // A stroke of the button along row 10 from column 0 to 6 and back to 2,
    // passing columns 2 to 5 twice.
    static std::string stroke(const std::string& button)
    {
        std::string script = "move " + at_view(10, 0) + "\npress " + button + "\n";
        for (int column : {1, 2, 3, 4, 5, 6, 5, 4, 3, 2})
            script += "move " + at_view(10, column) + "\n";
        return script + "release " + button + "\n";
    }
};

TEST_F(ShadingRun, ALeftStrokeLightensEachCellOnceAsOneUndoStep)
{
    // h, a stroke; undo and redo it; then two clicks on what was black,
    // each a stroke of its own: two more steps, 58 -> 127 -> 45.
    const RunResult result =
        run("key h\n" + stroke("left") + "dump lightened\n" + UNDO + "dump undone\n" + REDO +
            "click left " + at_view(10, 3) + "\nclick left " + at_view(10, 3) + "\nkey s\nkey q\n");
    expect_quit_cleanly(result);
    FrameImage lightened = helmets[0];
    for (int column = 0; column < 7; ++column)
        cell(lightened, 10, column) = LIGHTER[static_cast<std::size_t>(column)];
    EXPECT_EQ(differences(dump("lightened"), expected_pixels(first_screen(lightened))), "");
    EXPECT_EQ(differences(dump("undone"), expected_pixels(first_screen(helmets[0]))), "");
    Helmets saved = helmets;
    saved[0] = lightened;
    cell(saved[0], 10, 3) = 45;
    EXPECT_EQ(file(first), saved_file(saved));
}

TEST_F(ShadingRun, ARightStrokeDarkensAndPicksNoColour)
{
    // The current colour stays 220 through the right stroke; once h turns
    // the ink off, the right button picks again.
    const RunResult result =
        run("key h\n" + stroke("right") + "dump darkened\nkey h\nclick right " + at_view(10, 0) +
            "\ndump picked\nkey s\nkey q\n");
    expect_quit_cleanly(result);
    FrameImage darkened = helmets[0];
    for (int column = 0; column < 7; ++column)
        cell(darkened, 10, column) = DARKER[static_cast<std::size_t>(column)];
    EXPECT_EQ(differences(dump("darkened"), expected_pixels(first_screen(darkened))), "");
    ExpectedScreen picked = first_screen(darkened);
    picked.colour = DARKER[0];
    EXPECT_EQ(differences(dump("picked"), expected_pixels(picked)), "");
    Helmets saved = helmets;
    saved[0] = darkened;
    EXPECT_EQ(file(first), saved_file(saved));
}

TEST_F(ShadingRun, WithMirrorPaintingTheMirrorStepsToo)
{
    // Row 20: reds 85, 86, 87 in columns 2..4, and 17, 18, 19 in their
    // mirror columns 45, 44, 43. A stroke over 2..4 with mirror painting
    // lightens all six, one undo step; a middle click still restores.
    for (const auto& [column, colour] :
         {std::pair{2, 85}, {3, 86}, {4, 87}, {45, 17}, {44, 18}, {43, 19}})
        cell(helmets[0], 20, column) = static_cast<std::uint8_t>(colour);
    test_support::write_file(dir.file(first), literal_file(helmets));
    std::string script = "key m\nkey h\nmove " + at_view(20, 2) + "\npress left\n";
    for (int column : {3, 4})
        script += "move " + at_view(20, column) + "\n";
    script += "release left\ndump stroke\n" + std::string(UNDO) + "dump undone\n" + REDO +
              "click middle " + at_view(30, 30) + "\nkey s\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);
    FrameImage stroke = helmets[0];
    for (const auto& [column, colour] :
         {std::pair{2, 86}, {3, 87}, {4, 88}, {45, 62}, {44, 64}, {43, 66}})
        cell(stroke, 20, column) = static_cast<std::uint8_t>(colour);
    EXPECT_EQ(differences(dump("stroke"), expected_pixels(first_screen(stroke))), "");
    EXPECT_EQ(differences(dump("undone"), expected_pixels(first_screen(helmets[0]))), "");
    // The clipboard holds its first fill of 220: the restore brings 220
    // into (30, 30) and, with mirror, (30, 17).
    Helmets saved = helmets;
    saved[0] = stroke;
    cell(saved[0], 30, 30) = START_COLOUR;
    cell(saved[0], 30, 17) = START_COLOUR;
    EXPECT_EQ(file(first), saved_file(saved));
}

}  // namespace
