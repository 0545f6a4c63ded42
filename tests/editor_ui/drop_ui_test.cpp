// A file dropped on the window end to end (the script's drop step): a
// helmet file becomes the second file and the editor switches to it as
// Altfile does; anything else shows its message in a box and changes
// nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "editor_run.h"

namespace {

using namespace editor_ui;

class DropRun : public EditorRun {
protected:
    void SetUp() override
    {
        EditorRun::SetUp();
        test_support::write_file(dir.file("third.dat"), literal_file(file_pictures(200)));
    }
    std::string third() { return dir.file("third.dat"); }
};

TEST_F(DropRun, AHelmetFileBecomesTheSecondFileAndIsShown)
{
    // One file given: no Altfile row. On helmet 3, with a colour picked and
    // helmet 3 copied, a drop shows helmet 3 of the dropped file, and the
    // Altfile row is there; Altfile then goes back to the first file.
    const int colour = PaletteOrder[16 * 2 + 5];
    const std::string script = "key +\nkey +\nkey c\nclick left " + at_grid(2, 5) + "\ndrop " +
                               third() + "\nwait 6\ndump dropped\nkey p\nkey s\nkey a\nwait 6\n" +
                               "dump back\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);

    ExpectedScreen screen = first_screen(picture(202), true);
    screen.clipboard = picture(2);
    screen.colour = colour;
    const ScreenDump dropped = dump("dropped");
    EXPECT_EQ(differences(dropped, expected_pixels(screen)), "");
    EXPECT_EQ(dropped.text[0], row0(3, "THIRD.DAT"));
    EXPECT_EQ(title("dropped"), "third.dat - helmet 3 - helmed");

    screen.view = picture(2);
    const ScreenDump back = dump("back");
    EXPECT_EQ(differences(back, expected_pixels(screen)), "");
    EXPECT_EQ(back.text[0], row0(3, "HELM1.DAT"));

    // Paste and Save went to the dropped file.
    Helmets saved = file_pictures(200);
    saved[2] = picture(2);
    EXPECT_EQ(file("third.dat"), saved_file(saved));
    EXPECT_EQ(file(first), literal_file(file_pictures(0)));
}

TEST_F(DropRun, TheOldSecondFileIsLetGo)
{
    // Two files given; after the drop, Altfile switches between the first
    // file and the dropped one, and the old second file is not reached.
    const RunResult result = run("drop " + third() + "\nwait 6\ndump dropped\nkey a\nwait 6\n" +
                                     "dump altfile\nkey a\nwait 6\ndump again\nkey q\n",
                                 {first, second});
    expect_quit_cleanly(result);
    EXPECT_EQ(dump("dropped").text[0], row0(1, "THIRD.DAT"));
    EXPECT_EQ(dump("altfile").text[0], row0(1, "HELM1.DAT"));
    EXPECT_EQ(dump("again").text[0], row0(1, "THIRD.DAT"));
    EXPECT_EQ(differences(dump("again"), expected_pixels(first_screen(picture(200), true))), "");
}

TEST_F(DropRun, AsksFirstWhenThereAreUnsavedChanges)
{
    // A "no" keeps everything: the helmet, its edit, one file and no
    // Altfile row. The next drop, answered "yes", switches.
    const std::string script = "key Up\ndrop " + third() + "\ndump asked\nkey n\nwait 6\n" +
                               "dump declined\ndrop " + third() + "\nkey y\nwait 6\n" +
                               "dump switched\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);
    EXPECT_EQ(dump("asked").text[12], std::string(17, ' ') + "│ Unsaved changes -  │ ");
    const ScreenDump declined = dump("declined");
    EXPECT_EQ(differences(declined, expected_pixels(first_screen(rotated(picture(0), 1)))), "");
    EXPECT_EQ(declined.text[0], row0(1, "HELM1.DAT"));
    EXPECT_EQ(title("declined"), "*helm1.dat - helmet 1 - helmed");
    EXPECT_EQ(differences(dump("switched"), expected_pixels(first_screen(picture(200), true))), "");
    EXPECT_EQ(file(first), literal_file(file_pictures(0)));  // the edit was given up
}

TEST_F(DropRun, StartsAFreshHistory)
{
    const RunResult result =
        run("key Up\nkey s\ndrop " + third() + "\nwait 6\nkey 26\ndump undone\nkey q\n");
    expect_quit_cleanly(result);
    EXPECT_EQ(differences(dump("undone"), expected_pixels(first_screen(picture(200), true))), "");
}

enum class Made { nothing, file, folder, pipe };

struct BadDrop {
    const char* what;
    std::string name;     // in the scratch folder
    Made made;            // what stands under that name
    Bytes bytes;          // what the file holds
    std::string message;  // after "helmed: ", with the full path in place of @
    std::string why;      // the second line after "helmed: ", likewise; none when empty
};
// Test names show the case, not its bytes.
void PrintTo(const BadDrop& c, std::ostream* out)
{
    *out << c.what;
}

std::string upper_case(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

using test_support::cut;

class BadDropRun : public DropRun, public ::testing::WithParamInterface<BadDrop> {};

TEST_P(BadDropRun, ShowsItsMessageInABoxAndChangesNothing)
{
    // Before the drop helmet 1 is rotated (unsaved); after the box is gone
    // everything is as it was: the screen, no Altfile row, Quit still asks.
    const BadDrop& p = GetParam();
    const std::string path = dir.file(p.name);
    if (p.made == Made::folder)
        std::filesystem::create_directory(path);
    else if (p.made == Made::pipe)
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    else if (p.made == Made::file)
        test_support::write_file(path, p.bytes);
    const RunResult result =
        run("key Up\nwait 6\ndrop " + path + "\ndump box\nkey Escape\nwait 6\n" +
            "dump after\nkey q\ndump asked\nkey y\n");
    EXPECT_EQ(result.status, 0);
    // Both lines name the file as typed, or in upper case after a load.
    const std::string shown_path = p.message.find("cannot open") == 0 ? path : upper_case(path);
    const auto with_path = [&](std::string line) {
        if (!line.empty())
            line.replace(line.find('@'), 1, shown_path);
        return line;
    };
    const std::string message = with_path(p.message);
    const std::string why = with_path(p.why);
    EXPECT_EQ(result.err,
              "helmed: " + message + "\n" + (why.empty() ? "" : "helmed: " + why + "\n"));

    const Pixels before = expected_pixels(first_screen(rotated(picture(0), 1)));
    const ScreenDump box = dump("box");
    EXPECT_EQ(differences(box, before, Rect{136, 8, 311, 199}), "");
    EXPECT_EQ(box.text[0], row0(1, "HELM1.DAT"));
    // The box: a heading, the message in lines of 18, a gap, the prompt.
    int first_row = -1, last_row = -1;
    for (int row = 1; row < 25; ++row) {
        if (box.text[row].substr(17, std::string("┌─").size()) == "┌─")
            first_row = row;
        if (box.text[row].substr(17, std::string("└─").size()) == "└─")
            last_row = row;
    }
    ASSERT_GT(first_row, 0);
    ASSERT_GT(last_row, first_row + 4);
    EXPECT_EQ(box.text[first_row + 1], std::string(17, ' ') + "│ Dropped file:      │ ");
    EXPECT_EQ(box.text[last_row - 1], std::string(17, ' ') + "│ press a key        │ ");
    EXPECT_EQ(box.text[last_row - 2], std::string(17, ' ') + "│                    │ ");
    // The lines break at blanks or, inside a path longer than a line, at
    // the line's end: read without blanks they give the message.
    std::string shown;
    for (int row = first_row + 2; row < last_row - 2; ++row) {
        const std::string& line = box.text[row];
        // "│", a blank, 18 cells of text, a blank, "│"
        ASSERT_EQ(line.substr(17, 4), "│ ") << line;
        ASSERT_EQ(line.substr(39, 5), " │ ") << line;
        shown += line.substr(21, 18);
    }
    std::erase(shown, ' ');
    std::string want = message + why;
    std::erase(want, ' ');
    EXPECT_EQ(shown, want);

    const ScreenDump after = dump("after");
    EXPECT_EQ(differences(after, before), "");
    for (int y = 188; y <= 196; ++y)
        for (int x = 60; x <= 115; ++x)
            ASSERT_EQ(after.at(x, y), 0) << "an Altfile row";
    EXPECT_EQ(dump("asked").text[12], std::string(17, ' ') + "│ Unsaved changes -  │ ");
    EXPECT_EQ(file(first), literal_file(file_pictures(0)));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadDropRun,
    ::testing::Values(BadDrop{"missing",
                              "missing.dat",
                              Made::nothing,
                              {},
                              "cannot open @ for update",
                              "@ does not exist"},
                      BadDrop{"a_folder",
                              "folder.dat",
                              Made::folder,
                              {},
                              "cannot open @ for update",
                              "@ is a folder"},
                      // refused rather than waited on
                      BadDrop{"a_named_pipe",
                              "pipe.dat",
                              Made::pipe,
                              {},
                              "cannot open @ for update",
                              "@ is not a regular file"},
                      BadDrop{"not_a_helmet_file", "picture.png", Made::file, Bytes(300, 0x89),
                              "@: bad format",
                              "@ is no helmet file; helmet files begin with kvpcanim"},
                      BadDrop{"cut_in_its_table", "cut.dat", Made::file,
                              cut(literal_file(file_pictures(0, 3)), 30), "error reading @ header",
                              "@ is cut short inside its header"},
                      BadDrop{"cut_in_a_frame", "short.dat", Made::file,
                              cut(literal_file(file_pictures(0, 3)), 2000), "error reading @", ""}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
