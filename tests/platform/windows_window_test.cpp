// What the Windows build's window programs do when Windows starts them,
// tried under Wine on Xvfb: one that Explorer starts shows its start-up
// failure in a message box, since no one sees its console; started from a
// command prompt, or any console program, it shows none. And a window
// opens without the X11 and Wayland variables, which Windows programs
// never see.
//
// Wine starts a program as Explorer does with "start" (a console of its
// own) and as a command prompt does with "start cmd /c" (a console that
// the two share): scripts/wine-run.sh --own-console and --shared-console.
// Its trace of message boxes (WINEDEBUG=trace+msgbox) gives the box's text.
// Wine gives the keyboard to one window of all its programs at a time, so
// these tests run alone.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "windows_leg.h"

namespace {

using test_support::Child;
using test_support::ChildLaunch;
using test_support::ChildStream;
using test_support::RunResult;
using test_support::ScratchDir;

std::string skip_reason()
{
    if (const std::string why = windows_leg::skip_reason(); !why.empty())
        return why;
    if (test_support::find_tool("Xvfb").empty() || test_support::find_tool("xdotool").empty())
        return "needs Xvfb and xdotool";
    return "";
}

enum class Start { own_console, shared_console };

struct StartCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    Start start;
    std::string box;       // the message box's text; empty: no box
    bool box_off = false;  // HELMET_MESSAGE_BOX=off
};

const StartCase START_CASES[] = {
    // As from Explorer: a double click, or a file dropped on the .exe.
    {"EditorFromExplorer",
     "helmed",
     {"Nowhere.dat"},
     Start::own_console,
     // Wine's trace writes the line break as \n, a quote as \".
     "helmed: cannot open Nowhere.dat for update\\nhelmed: Nowhere.dat does not exist"},
    // Without a file, how to give it one.
    {"ViewerFromExplorer",
     "helmview",
     {},
     Start::own_console,
     "usage: helmview dat-file\\nhelmview: to see a helmet file's frames, drop it on helmview or "
     "open it with helmview (\\\"Open with\\\")"},
    // The box turned off, for a wrapper that reads standard error.
    {"EditorFromExplorerBoxOff", "helmed", {"Nowhere.dat"}, Start::own_console, "", true},
    // As from a command prompt: the message goes to its console.
    {"EditorFromAPrompt", "helmed", {"Nowhere.dat"}, Start::shared_console, ""},
    // A console program is always run from a console: no box.
    {"ConverterFromExplorer", "pcxhelm", {"Nowhere.pcx", "out.dat"}, Start::own_console, ""},
};

// Runs the case on the X server; the box, when one comes, is closed with
// its OK button's key.
void start_and_answer(const StartCase& c, const test_support::XServer& x)
{
    ScratchDir folder;
    ChildLaunch launch;
    std::vector<std::string> words = test_support::runner_words();
    words.push_back(c.start == Start::own_console ? "--own-console" : "--shared-console");
    words.push_back(test_support::bin_dir() + "/" + c.program + ".exe");
    words.insert(words.end(), c.args.begin(), c.args.end());
    launch.program = words[0];
    launch.args = words;
    launch.cwd = folder.path();
    launch.env = {{"DISPLAY", x.display}, {"WINEDEBUG", "trace+msgbox"}};
    if (c.box_off)
        launch.env["HELMET_MESSAGE_BOX"] = "off";
    launch.unset_env = {"HELMET_SCRIPT", "HELMET_MESSAGE_BOX"};
    launch.error = {ChildStream::Kind::file, "wine.txt"};
    Child program;
    ASSERT_TRUE(program.start(launch)) << program.failure();

    if (!c.box.empty()) {
        const std::string found = x.xdotool({"search", "--sync", "--onlyvisible", "--name",
                                             std::string("^") + c.program + "$"},
                                            30)
                                      .out;
        ASSERT_FALSE(found.empty()) << "no message box";
        // The box holds the program until it is closed.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        RunResult still;
        EXPECT_FALSE(program.ended(still));
        x.xdotool({"key", "--window", found.substr(0, found.find('\n')), "Return"});
    }
    EXPECT_EQ(program.wait_exit(30000), 1);
    const std::string trace = test_support::read_text(folder.file("wine.txt"));
    if (c.box.empty())
        EXPECT_EQ(trace.find("MSGBOX_OnInit"), std::string::npos) << trace;
    else
        EXPECT_NE(trace.find("MSGBOX_OnInit L\"" + c.box + "\""), std::string::npos) << trace;
}

// One case after the other, each box answered before the next comes.
TEST(WindowsStart, ShowsAStartUpFailureInABoxOnlyWithoutAConsoleOfItsParent)
{
    if (const std::string why = skip_reason(); !why.empty())
        GTEST_SKIP() << why;
    test_support::XServer x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    for (const StartCase& c : START_CASES) {
        SCOPED_TRACE(c.name);
        start_and_answer(c, x);
    }
}

// Windows programs see no DISPLAY: the editor opens its window all the
// same (under Wine, which still draws on the X server it names).
TEST(WindowsWindow, OpensWithoutADisplayVariable)
{
    if (const std::string why = skip_reason(); !why.empty())
        GTEST_SKIP() << why;
    test_support::XServer x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    ScratchDir folder;
    test_support::write_file(folder.file("HELMETS.DAT"),
                             test_support::read_file(std::string(HELMET_SAMPLES) + "/HELMETS.DAT"));

    ChildLaunch launch;
    std::vector<std::string> words = test_support::runner_words();
    words.insert(words.end(),
                 {"--no-display-variable", test_support::bin_dir() + "/helmed.exe", "HELMETS.DAT"});
    launch.program = words[0];
    launch.args = words;
    launch.cwd = folder.path();
    launch.env = {{"DISPLAY", x.display}};
    launch.unset_env = {"HELMET_SCRIPT", "HELMET_ASPECT", "SDL_VIDEODRIVER"};
    launch.output = {ChildStream::Kind::file, "out.txt"};
    launch.error = {ChildStream::Kind::file, "err.txt"};
    Child editor;
    ASSERT_TRUE(editor.start(launch)) << editor.failure();
    const std::string found =
        x.xdotool({"search", "--sync", "--onlyvisible", "--name", "helmed$"}, 30).out;
    ASSERT_FALSE(found.empty()) << "no window; " << test_support::read_text(folder.file("err.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    x.xdotool({"key", "--window", found.substr(0, found.find('\n')), "q"});
    EXPECT_EQ(editor.wait_exit(10000), 0) << test_support::read_text(folder.file("err.txt"));
    EXPECT_EQ(test_support::read_text(folder.file("err.txt")), "");
}

}  // namespace
