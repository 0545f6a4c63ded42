// A Save that fails end to end: the message goes to standard error and into
// a box on the screen; every edit stays, the old file is untouched, and the
// editor goes on. A Quit then asks as usual, and while nothing has been
// saved since the failure the program ends with status 1.
//
// The failure comes from a file size limit (limited_run --file-size): the
// first test file saves to about 94 KB, more than the limit, while a screen
// dump and a file of 40 plain helmets (4,410 bytes) stay below it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "editor_run.h"

namespace {

using namespace editor_ui;

const std::vector<std::string> LIMIT = {"--file-size", "40000"};

class SaveFailure : public EditorRun {
protected:
    void SetUp() override
    {
        if (test_support::target_is_windows())
            GTEST_SKIP() << "Windows has no file size limits";
        EditorRun::SetUp();
        ASSERT_GT(saved_file(file_pictures(0)).size(), 40000u);
        // The second file: one frame of colour 9, saved as 40 plain helmets.
        FrameImage plain{};
        plain.fill(9);
        test_support::write_file(dir.file("small.dat"), literal_file({plain}));
    }
};

TEST_F(SaveFailure, ShowsItsMessageKeepsTheEditsAndEndsWithStatusOne)
{
    const std::string script = "click left " + at_view(4, 4) + "\nkey s\nwait 6\ndump box\n" +
                               "key Escape\nwait 6\ndump after\nkey q\ndump asked\nkey y\n";
    const RunResult result = run(script, {first}, LIMIT);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "helmed: error writing HELM1.DAT\n");
    // Quit printed its title as always.
    EXPECT_EQ(result.out.substr(0, 13), TITLE_OUTPUT);

    FrameImage painted = picture(0);
    cell(painted, 4, 4) = START_COLOUR;
    ExpectedScreen screen = first_screen(painted);
    screen.pressed = 2;  // Save shows pressed while the box stands
    const ScreenDump box = dump("box");
    EXPECT_EQ(differences(box, expected_pixels(screen), Rect{136, 8, 311, 199}), "");
    const std::vector<std::string> lines = {
        "┌────────────────────┐ ", "│ Save failed:       │ ", "│ error writing      │ ",
        "│ HELM1.DAT          │ ", "│                    │ ", "│ press a key        │ ",
        "└────────────────────┘ ",
    };
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(box.text[9 + i], std::string(17, ' ') + lines[i]) << i;

    // The box goes with the key, which does nothing else; the edit stays.
    screen.pressed = -1;
    const ScreenDump after = dump("after");
    EXPECT_EQ(differences(after, expected_pixels(screen)), "");
    for (int row = 1; row < 25; ++row)
        EXPECT_EQ(after.text[row], std::string(40, ' ')) << row;
    EXPECT_EQ(title("after"), "*helm1.dat - helmet 1 - helmed");
    EXPECT_EQ(dump("asked").text[12], std::string(17, ' ') + "│ Unsaved changes -  │ ");

    // The old file is as it was, and no temporary file is left beside it.
    EXPECT_EQ(file(first), literal_file(file_pictures(0)));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// A message of two lines shows each on lines of its own. Another program
// holds the lock of the hard-linked file all along, so that its rewrite in
// place gives up (after 100 ms here, through the test build's hook) with
// the two lines of that failure.
TEST_F(SaveFailure, AMessageOfTwoLinesShowsEachOnLinesOfItsOwn)
{
    if (test_support::target_is_node())
        GTEST_SKIP() << "node gives a program no file locks";
    std::filesystem::create_hard_link(dir.file(first), dir.file("other.dat"));
    const int other_program = open(dir.file(first).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other_program, 0);
    ASSERT_EQ(flock(other_program, LOCK_EX), 0);
    test_support::set_environment("HELMET_TEST_LOCK_WAIT_MS", "100");
    const RunResult result =
        run("key Up\nkey s\nwait 6\ndump box\nkey Escape\nkey q\nkey y\n", {first});
    test_support::set_environment("HELMET_TEST_LOCK_WAIT_MS", "");
    close(other_program);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "helmed: error writing HELM1.DAT\n"
              "helmed: another program is writing the file; it was left as it was\n");
    const std::vector<std::string> lines = {
        "│ Save failed:       │ ", "│ error writing      │ ", "│ HELM1.DAT          │ ",
        "│ another program is │ ", "│ writing the file;  │ ", "│ it was left as it  │ ",
        "│ was                │ ", "│                    │ ", "│ press a key        │ ",
    };
    const ScreenDump box = dump("box");
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(box.text[8 + i], std::string(17, ' ') + lines[i]) << i;
    EXPECT_EQ(file(first), literal_file(file_pictures(0)));
}

TEST_F(SaveFailure, EditsAndUndoGoOnAfterIt)
{
    // After the failure the helmet can still be edited and the steps
    // before the failure undone; the file stays as it was.
    const std::string script = "click left " + at_view(4, 4) + "\nkey s\nwait 6\nkey Escape\n" +
                               "key Up\nkey 26\nkey 26\nwait 6\ndump undone\nkey q\nkey y\n";
    const RunResult result = run(script, {first}, LIMIT);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(differences(dump("undone"), expected_pixels(first_screen(picture(0)))), "");
    EXPECT_EQ(file(first), literal_file(file_pictures(0)));
}

TEST_F(SaveFailure, ASaveThatWorksAfterItEndsWithStatusZero)
{
    // Altfile (asks, yes) to the small file, which saves: the program ends
    // as always, with status 0.
    const RunResult result =
        run("key Up\nkey s\nwait 6\nkey Escape\nkey a\nkey y\nwait 6\nkey p\nkey s\nkey q\n",
            {first, "small.dat"}, LIMIT);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "helmed: error writing HELM1.DAT\n");
    FrameImage plain{};
    plain.fill(9);
    Helmets saved(HELMET_COUNT, plain);
    saved[0].fill(START_COLOUR);  // the clipboard, pasted
    EXPECT_EQ(file("small.dat"), saved_file(saved));
    EXPECT_EQ(file(first), literal_file(file_pictures(0)));
}

TEST_F(SaveFailure, ACloseRequestAfterItAsksAndEndsWithStatusOne)
{
    const RunResult result =
        run("key Up\nkey s\nwait 6\nclose\ndump asked\nkey y\n", {first}, LIMIT);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(dump("asked").text[12], std::string(17, ' ') + "│ Unsaved changes -  │ ");
}

// A close request while the failure's box stands is Quit: Save, whose
// press the box kept shown, shows released before Quit shows pressed, and
// after a "no" every button is raised again.
TEST_F(SaveFailure, ACloseRequestOnItsBoxReleasesSaveBeforeQuitShowsPressed)
{
    const RunResult result = run(
        "key Up\nkey s\nwait 6\nclose\ndump asked\nkey n\nwait 6\ndump declined\nkey q\nkey y\n",
        {first}, LIMIT);
    EXPECT_EQ(result.status, 1);
    ExpectedScreen screen = first_screen(rotated(picture(0), 1));
    screen.pressed = 3;  // Quit only, while it asks
    EXPECT_EQ(differences(dump("asked"), expected_pixels(screen), Rect{128, 8, 319, 199}), "");
    screen.pressed = -1;
    EXPECT_EQ(differences(dump("declined"), expected_pixels(screen)), "");
}

}  // namespace
