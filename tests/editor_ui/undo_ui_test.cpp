// Undo and redo end to end: Ctrl+Z (code 26) undoes, Ctrl+Y (25) and
// Ctrl+Shift+Z redo. A paint stroke from press to release, a Paste and each
// rotation are one step each; undo shows the helmet it changes; the
// helmets count as modified unless undo and redo brought them back to those
// last loaded or saved; loading a file starts a fresh history.
#include <gtest/gtest.h>

#include "editor_run.h"

namespace {

using namespace editor_ui;

constexpr const char* UNDO = "key 26\n";
constexpr const char* REDO = "key 25\n";
constexpr const char* SHIFT_REDO = "shift on\nkey 26\nshift off\n";

// A drag with the left button over the cells (row, first..last) of one row.
std::string stroke(int row, int first, int last)
{
    std::string script = "move " + at_view(row, first) + "\npress left\n";
    for (int column = first + 1; column <= last; ++column)
        script += "move " + at_view(row, column) + "\n";
    return script + "release left\n";
}

bool asks(const ScreenDump& dump)
{
    return dump.text[12].find("Unsaved changes") != std::string::npos;
}

TEST_F(EditorRun, AStrokeIsOneStepAndEachStepUndoesAndRedoes)
{
    // Two strokes: cells 0..3 of row 5, then cell 9 of row 7 alone.
    const std::string script = stroke(5, 0, 3) + "click left " + at_view(7, 9) + "\n" +
                               "dump both\n" + UNDO + "dump one_undone\n" + UNDO +
                               "dump both_undone\n" + UNDO + "dump nothing_left\n" + REDO +
                               "dump first_back\n" + SHIFT_REDO + "dump second_back\n" + REDO +
                               "dump nothing_to_redo\nkey s\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);

    const FrameImage original = picture(0);
    FrameImage first_stroke = original;
    for (int column = 0; column <= 3; ++column)
        cell(first_stroke, 5, column) = START_COLOUR;
    FrameImage both = first_stroke;
    cell(both, 7, 9) = START_COLOUR;
    for (int column = 0; column <= 3; ++column)
        ASSERT_NE(cell(original, 5, column), START_COLOUR);
    ASSERT_NE(cell(original, 7, 9), START_COLOUR);

    EXPECT_EQ(differences(dump("both"), expected_pixels(first_screen(both))), "");
    EXPECT_EQ(differences(dump("one_undone"), expected_pixels(first_screen(first_stroke))), "");
    EXPECT_EQ(differences(dump("both_undone"), expected_pixels(first_screen(original))), "");
    EXPECT_EQ(differences(dump("nothing_left"), expected_pixels(first_screen(original))), "");
    EXPECT_EQ(differences(dump("first_back"), expected_pixels(first_screen(first_stroke))), "");
    EXPECT_EQ(differences(dump("second_back"), expected_pixels(first_screen(both))), "");
    EXPECT_EQ(differences(dump("nothing_to_redo"), expected_pixels(first_screen(both))), "");
    EXPECT_EQ(dump("nothing_to_redo").text[0], row0(1, "HELM1.DAT"));

    Helmets saved = file_pictures(0);
    saved[0] = both;
    EXPECT_EQ(file(first), saved_file(saved));
}

TEST_F(EditorRun, UndoShowsTheHelmetItChanges)
{
    // Paint helmet 1, paste the clipboard (all 220) into helmet 3, step on
    // to helmet 5. Undo brings helmet 3 back and shows it; the next undo
    // shows helmet 1. Redo twice ends on helmet 3, pasted again.
    const std::string script = "click left " + at_view(0, 0) + "\nkey +\nkey +\nkey p\n" +
                               "key +\nkey +\nwait 6\n" + UNDO + "dump undo_paste\n" + UNDO +
                               "dump undo_paint\n" + REDO + REDO + "wait 6\ndump redone\n" +
                               "key s\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);

    FrameImage painted = picture(0);
    cell(painted, 0, 0) = START_COLOUR;
    const ScreenDump undo_paste = dump("undo_paste");
    EXPECT_EQ(undo_paste.text[0], row0(3, "HELM1.DAT"));
    EXPECT_EQ(differences(undo_paste, expected_pixels(first_screen(picture(2)))), "");
    const ScreenDump undo_paint = dump("undo_paint");
    EXPECT_EQ(undo_paint.text[0], row0(1, "HELM1.DAT"));
    EXPECT_EQ(differences(undo_paint, expected_pixels(first_screen(picture(0)))), "");
    FrameImage pasted{};
    pasted.fill(START_COLOUR);
    const ScreenDump redone = dump("redone");
    EXPECT_EQ(redone.text[0], row0(3, "HELM1.DAT"));
    EXPECT_EQ(differences(redone, expected_pixels(first_screen(pasted))), "");

    Helmets saved = file_pictures(0);
    saved[0] = painted;
    saved[2] = pasted;
    EXPECT_EQ(file(first), saved_file(saved));
}

TEST_F(EditorRun, EachRotationIsAStepAndANewChangeEndsRedo)
{
    // Up, Up, Down: three steps. Two undos leave it rotated up once; a
    // paint then gives up the two undone steps, so redo does nothing.
    const std::string script = std::string("gap 20\nkey Up\nkey Up\nkey Down\n") + UNDO + UNDO +
                               "gap 200\ndump undone\nclick left " + at_view(1, 1) + "\n" + REDO +
                               REDO + "dump after_redo\nkey s\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);
    FrameImage expected = rotated(picture(0), 1);
    EXPECT_EQ(differences(dump("undone"), expected_pixels(first_screen(expected))), "");
    cell(expected, 1, 1) = START_COLOUR;
    EXPECT_EQ(differences(dump("after_redo"), expected_pixels(first_screen(expected))), "");
    Helmets saved = file_pictures(0);
    saved[0] = expected;
    EXPECT_EQ(file(first), saved_file(saved));
}

// Undone back to the helmets as loaded, nothing is left to save: the
// title loses its "*" and Quit asks nothing.
TEST_F(EditorRun, UndoBackToTheLoadedHelmetsLeavesNothingToSave)
{
    const std::string script =
        "click left " + at_view(2, 2) + "\ndump painted\n" + UNDO + "dump undone\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);  // no question
    EXPECT_EQ(title("painted"), "*helm1.dat - helmet 1 - helmed");
    EXPECT_EQ(title("undone"), "helm1.dat - helmet 1 - helmed");
    EXPECT_EQ(file(first), literal_file(file_pictures(0)));
}

// The title's "*" and Quit's question follow the history: undo and redo
// back to the helmets as last saved clear them, a step away sets them
// again; a change made after undoing past the save gives up the way back.
TEST_F(EditorRun, UndoAndRedoAroundASaveFollowTheSavedHelmets)
{
    const std::string script =
        "click left " + at_view(2, 2) + "\nkey s\nwait 6\nclick left " + at_view(3, 3) +
        "\ndump two\n" + UNDO + "dump at_save\n" + UNDO + "dump before_save\nkey q\n" +
        "dump asked\nkey n\n" + REDO + "dump saved_again\n" + REDO + "dump after_save\n" + UNDO +
        UNDO + "click left " + at_view(4, 4) + "\n" + UNDO + "dump branch_undone\n" + REDO +
        "dump branch_redone\nkey q\ndump asked_at_last\nkey y\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);
    const std::string modified = "*helm1.dat - helmet 1 - helmed";
    const std::string saved = "helm1.dat - helmet 1 - helmed";
    EXPECT_EQ(title("two"), modified);
    EXPECT_EQ(title("at_save"), saved);
    EXPECT_EQ(title("before_save"), modified);
    EXPECT_TRUE(asks(dump("asked")));
    EXPECT_EQ(title("saved_again"), saved);
    EXPECT_EQ(title("after_save"), modified);
    // Undone past the save and painted anew: no step leads back to the
    // saved helmets, though the file holds them.
    EXPECT_EQ(title("branch_undone"), modified);
    EXPECT_EQ(title("branch_redone"), modified);
    EXPECT_TRUE(asks(dump("asked_at_last")));

    FrameImage branch = picture(0);
    cell(branch, 4, 4) = START_COLOUR;
    EXPECT_EQ(differences(dump("branch_redone"), expected_pixels(first_screen(branch))), "");
    Helmets on_disk = file_pictures(0);
    cell(on_disk[0], 2, 2) = START_COLOUR;
    EXPECT_EQ(file(first), saved_file(on_disk));  // the save, and nothing after it
}

TEST_F(EditorRun, UndoShowsNoButtonPressed)
{
    const RunResult result =
        run("gap 20\nkey Up\n" + std::string(UNDO) + "dump at_once\ngap 200\nkey q\nkey y\n");
    expect_quit_cleanly(result);
    // 20 ms after the undo: any press feedback would still show.
    EXPECT_EQ(differences(dump("at_once"), expected_pixels(first_screen(picture(0)))), "");
}

TEST_F(EditorRun, AltfileStartsAFreshHistoryAndNeverTouchesTheOtherFile)
{
    // Paint in the first file and save; switch to the second: undo there
    // changes nothing and leaves it unmodified (Quit asks nothing). Back
    // in the first file, its steps before the switch are gone too.
    const std::string script = "click left " + at_view(3, 3) + "\nkey s\nkey a\nwait 6\n" + UNDO +
                               "dump second\nkey a\nwait 6\n" + UNDO + REDO +
                               "dump first_again\nkey q\n";
    const RunResult result = run(script, {first, second});
    expect_quit_cleanly(result);  // no dialog: nothing was undone
    EXPECT_EQ(differences(dump("second"), expected_pixels(first_screen(picture(100), true))), "");
    FrameImage painted = picture(0);
    cell(painted, 3, 3) = START_COLOUR;
    EXPECT_EQ(differences(dump("first_again"), expected_pixels(first_screen(painted, true))), "");
    EXPECT_EQ(file(second), literal_file(file_pictures(100)));
}

TEST_F(EditorRun, AThousandStepsUndoBackToTheStart)
{
    // 1,000 single-cell strokes alternating two colours on one cell, and
    // 1,000 undos: the cell holds its first colour again, and the helmets
    // are those loaded, with nothing to save.
    ASSERT_EQ(PaletteOrder[16 * 5 + 2], 29);
    ASSERT_EQ(cell(picture(0), 10, 10), 160);
    std::string script = "gap 12\n";
    for (int n = 0; n < 1000; ++n) {
        if (n % 2 == 0)
            script += "click left " + at_grid(5, 2) + "\n";  // pick the other colour
        else
            script += "click left " + at_grid(3, 9) + "\n";  // back to 220
        script += "click left " + at_view(10, 10) + "\n";
    }
    script += "dump painted\n";
    for (int n = 0; n < 1000; ++n)
        script += UNDO;
    script += "gap 200\ndump undone\n" + std::string(UNDO) + "dump still\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);
    FrameImage painted = picture(0);
    cell(painted, 10, 10) = START_COLOUR;  // the 1,000th paint
    ExpectedScreen screen = first_screen(painted);
    EXPECT_EQ(differences(dump("painted"), expected_pixels(screen)), "");
    screen.view = picture(0);
    EXPECT_EQ(differences(dump("undone"), expected_pixels(screen)), "");
    EXPECT_EQ(differences(dump("still"), expected_pixels(screen)), "");
    EXPECT_EQ(title("still"), "helm1.dat - helmet 1 - helmed");
    EXPECT_EQ(file(first), literal_file(file_pictures(0)));  // Quit asked nothing
}

}  // namespace
