// The failure box in a real window (Xvfb, xdotool): where nobody sees the
// program's standard error (it goes to a file here, as a desktop's
// launcher sends it to a log), a failure that ends helmed or helmview also
// shows in a window of its own, titled "PROGRAM - error", until a key;
// then the program ends with status 1. HELMET_MESSAGE_BOX=off leaves the
// box out. The Windows build shows standard error in Windows' own message
// box instead (tests/platform/windows_window_test.cpp).
//
// Skipped when Xvfb or xdotool is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "helmet_builder.h"
#include "test_support.h"

namespace {

using test_support::Child;
using test_support::ChildLaunch;
using test_support::ChildStream;
using test_support::first_line;
using test_support::pause_ms;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::XServer;

class FailureBox : public ::testing::Test {
protected:
    XServer x;
    ScratchDir dir;
    Child program;

    void SetUp() override
    {
        if (test_support::target_is_node())
            GTEST_SKIP() << "node has no window";
        if (test_support::target_is_windows())
            GTEST_SKIP() << "Windows shows standard error in its own message box; "
                            "WindowsStart tries that";
        if (test_support::find_tool("Xvfb").empty() || test_support::find_tool("xdotool").empty())
            GTEST_SKIP() << "needs Xvfb and xdotool";
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    }

    // Starts the program on the X server with its standard error in err.txt;
    // box_off sets HELMET_MESSAGE_BOX=off.
    void start(const std::string& name, const std::vector<std::string>& args, bool box_off = false)
    {
        ChildLaunch launch;
        launch.program = name;
        launch.args = {name};
        launch.args.insert(launch.args.end(), args.begin(), args.end());
        launch.cwd = dir.path();
        launch.env = {
            {"DISPLAY", x.display}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}};
        if (box_off)
            launch.env["HELMET_MESSAGE_BOX"] = "off";
        launch.unset_env = {"HELMET_SCRIPT", "HELMET_ASPECT", "HELMET_MESSAGE_BOX"};
        launch.output = {ChildStream::Kind::file, "out.txt"};
        launch.error = {ChildStream::Kind::file, "err.txt"};
        ASSERT_TRUE(program.start(launch)) << program.failure();
    }

    // The window of this title, waited for up to seconds; empty when none.
    std::string find_window(const std::string& title, int seconds)
    {
        return first_line(
            x.xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"}, seconds)
                .out);
    }

    std::string errors() { return test_support::read_text(dir.file("err.txt")); }
};

struct StartCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::string err;  // standard error, the box's words
};

void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.name;
}

class StartFailureBox : public FailureBox, public ::testing::WithParamInterface<StartCase> {};

// The box holds the program until a key; standard error has the same
// words all the same.
TEST_P(StartFailureBox, ShowsUntilAKeyAndTheProgramEnds)
{
    const StartCase& c = GetParam();
    start(c.program, c.args);
    const std::string box = find_window(std::string(c.program) + " - error", 30);
    ASSERT_FALSE(box.empty()) << "no failure box; " << errors();
    pause_ms(300);
    RunResult still;
    EXPECT_FALSE(program.ended(still)) << "ended with the box on the screen";
    x.xdotool({"key", "--window", box, "Return"});
    EXPECT_EQ(program.wait_exit(10000), 1);
    EXPECT_EQ(errors(), c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Window, StartFailureBox,
    ::testing::Values(StartCase{"EditorOnAMissingFile",
                                "helmed",
                                {"Missing.dat"},
                                "helmed: cannot open Missing.dat for update\n"
                                "helmed: Missing.dat does not exist\n"},
                      // Started from a desktop without a file: how to give it one.
                      StartCase{
                          "EditorWithoutAFile",
                          "helmed",
                          {},
                          "usage: helmed dat-file [ dat-file ]\n"
                          "helmed: to edit a helmet file, drop it on helmed or open it with helmed "
                          "(\"Open with\")\n"},
                      StartCase{"ViewerOnAMissingFile",
                                "helmview",
                                {"Missing.dat"},
                                "helmview: cannot open Missing.dat for reading\n"
                                "helmview: Missing.dat does not exist\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// HELMET_MESSAGE_BOX=off: the program ends at once, with standard error
// alone, as from a terminal.
TEST_F(FailureBox, IsLeftOutWhenTurnedOff)
{
    start("helmed", {"Missing.dat"}, true);
    EXPECT_EQ(program.wait_exit(10000), 1);
    EXPECT_EQ(errors(),
              "helmed: cannot open Missing.dat for update\n"
              "helmed: Missing.dat does not exist\n");
    EXPECT_EQ(find_window("helmed - error", 1), "");
}

// A save that failed, and Quit: the editor's own window goes, the failure
// shows once more in the box, and the editor ends with status 1.
TEST_F(FailureBox, ShowsAFailedSaveAtQuit)
{
    FrameImage helmet{};
    helmet.fill(7);
    test_support::write_file(dir.file("a.dat"), helmet_builder::helmet_file({helmet}));
    start("helmed", {"a.dat"});
    const std::string editor = find_window("a.dat - helmet 1 - helmed", 30);
    ASSERT_FALSE(editor.empty()) << "no editor window; " << errors();
    // A folder where the file was: the save cannot write it.
    std::filesystem::remove(dir.file("a.dat"));
    std::filesystem::create_directory(dir.file("a.dat"));
    pause_ms(300);
    x.xdotool({"key", "--window", editor, "s"});
    pause_ms(500);
    // The first q closes the editor's box of the failed save (unless the
    // editor was still busy with the save), a second one quits.
    std::string box;
    for (int tries = 0; tries < 5 && box.empty(); ++tries) {
        x.xdotool({"key", "--window", editor, "q"});
        box = find_window("helmed - error", 3);
    }
    ASSERT_FALSE(box.empty()) << "no failure box; " << errors();
    x.xdotool({"key", "--window", box, "Return"});
    EXPECT_EQ(program.wait_exit(10000), 1);
    const std::string failure = "helmed: can't write to A.DAT\nhelmed: A.DAT is a folder\n";
    EXPECT_EQ(errors(), failure);
}

}  // namespace
