// The window driver for real: each test starts an X server of its own
// (Xvfb, display number chosen by -displayfd so that parallel runs do not
// collide), runs window_probe with SDL's X11 video driver, moves the
// pointer, clicks and types with xdotool (without --window: the XTest
// events go wherever the pointer and focus are, as a person's would), and
// reads what the display services gave the probe from its standard output.
// Screenshots come from xwd, read here as XWD (a big-endian header, a
// colour map, then the pixel rows). The probe runs with the sanitizers'
// leak check on: the display layer suppresses only the system libraries'
// own leaks, so a run that ends must end cleanly.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using test_support::Child;
using test_support::ChildLaunch;
using test_support::ChildStream;
using test_support::find_tool;
using test_support::pause_ms;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::XServer;

// Waits for things that happen in other processes end after this long
// with a failure; they normally take milliseconds.
constexpr int PATIENCE_MS = 10000;

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// One screenshot in 8-bit red, green, blue.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<std::array<int, 3>> pixels;
    std::array<int, 3> at(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y * width + x)];
    }
};

std::uint32_t big_endian(const std::string& data, std::size_t field)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + 4 * field;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// XWD of a ZPixmap at 32 bits a pixel with 8-bit masks, which Xvfb's
// 24-bit screen gives; false on anything else.
bool parse_xwd(const std::string& data, Shot& shot, std::string& why)
{
    if (data.size() < 100) {
        why = "short XWD file";
        return false;
    }
    const std::uint32_t header_size = big_endian(data, 0);
    const std::uint32_t format = big_endian(data, 2);  // 2: ZPixmap
    const std::uint32_t width = big_endian(data, 4);
    const std::uint32_t height = big_endian(data, 5);
    const std::uint32_t byte_order = big_endian(data, 7);  // 0: least significant first
    const std::uint32_t bits_per_pixel = big_endian(data, 11);
    const std::uint32_t bytes_per_line = big_endian(data, 12);
    const std::uint32_t red_mask = big_endian(data, 14);
    const std::uint32_t green_mask = big_endian(data, 15);
    const std::uint32_t blue_mask = big_endian(data, 16);
    const std::uint32_t colours = big_endian(data, 19);
    if (format != 2 || bits_per_pixel != 32 || red_mask != 0xFF0000 || green_mask != 0xFF00 ||
        blue_mask != 0xFF) {
        why = "XWD not 32-bit ZPixmap RGB";
        return false;
    }
    const std::size_t start = header_size + 12u * colours;
    if (data.size() < start + std::size_t{bytes_per_line} * height || bytes_per_line < 4 * width) {
        why = "XWD pixel data short";
        return false;
    }
    shot.width = static_cast<int>(width);
    shot.height = static_cast<int>(height);
    shot.pixels.assign(std::size_t{width} * height, {});
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + start +
                            std::size_t{y} * bytes_per_line + 4 * x;
            const std::uint32_t v =
                byte_order == 0 ? (p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16))
                                : ((std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3]);
            shot.pixels[std::size_t{y} * width + x] = {static_cast<int>((v >> 16) & 0xFF),
                                                       static_cast<int>((v >> 8) & 0xFF),
                                                       static_cast<int>(v & 0xFF)};
        }
    }
    return true;
}

// The probe's picture (see window_probe.cpp): colours 1..4 in the
// quadrants, colour 5 in the centre block, as the window must show them:
// each 6-bit component c as (c << 2) | (c >> 4).
constexpr std::array<int, 3> TOP_LEFT{255, 130, 4};      // 63, 32, 1
constexpr std::array<int, 3> TOP_RIGHT{40, 81, 121};     // 10, 20, 30
constexpr std::array<int, 3> BOTTOM_LEFT{182, 20, 243};  // 45, 5, 60
constexpr std::array<int, 3> BOTTOM_RIGHT{0, 255, 134};  // 0, 63, 33
constexpr std::array<int, 3> CENTRE{85, 170, 48};        // 21, 42, 12
constexpr std::array<int, 3> BLACK{0, 0, 0};

// The window probe reads its commands through POSIX calls and is built
// for Linux only; on the Windows leg helmed's real-window test shows the
// window instead.
constexpr const char* WINDOWS_SKIP =
    "the window probe is a POSIX program; the Windows leg's window test is helmed's";
// Under node a program has no window at all; in a browser it draws in the
// page's canvas, which the web leg's browser test drives.
constexpr const char* NODE_SKIP = "node has no window; the browser test drives the page's canvas";

// A running probe in its own X server.
class WindowDriver : public ::testing::Test {
protected:
    XServer x;
    Child probe;
    std::string window_id;
    std::string xdotool_path = find_tool("xdotool");

    void SetUp() override
    {
        if (test_support::target_is_windows())
            GTEST_SKIP() << WINDOWS_SKIP;
        if (test_support::target_is_node())
            GTEST_SKIP() << NODE_SKIP;
    }

    void start_probe(const std::string& aspect = "",
                     const std::map<std::string, std::string>& more_env = {})
    {
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start (is it installed?)";
        ASSERT_FALSE(xdotool_path.empty()) << "xdotool is not installed";
        ChildLaunch launch;
        launch.program = "window_probe";
        launch.env = {{"DISPLAY", x.display}, {"SDL_VIDEODRIVER", "x11"}};
        launch.unset_env = {"HELMET_SCRIPT", "WAYLAND_DISPLAY", "HELMET_ASPECT"};
        if (!aspect.empty())
            launch.env["HELMET_ASPECT"] = aspect;
        for (const auto& [name, value] : more_env)
            launch.env[name] = value;
        // Commands go in through a pipe, what the probe saw comes out through
        // another; its messages go to the test's own standard error.
        launch.input.kind = ChildStream::Kind::pipe;
        launch.output.kind = ChildStream::Kind::pipe;
        launch.error.kind = ChildStream::Kind::inherit;
        ASSERT_TRUE(probe.start(launch)) << probe.failure();
        std::string before;
        ASSERT_TRUE(probe.wait_for("ready", PATIENCE_MS, &before)) << before;
        window_id = xdotool({"search", "--name", "^window_probe$"}).out;
        while (!window_id.empty() && window_id.back() == '\n')
            window_id.pop_back();
        ASSERT_FALSE(window_id.empty()) << "no window titled window_probe";
        ASSERT_EQ(window_id.find('\n'), std::string::npos) << "more than one window";
    }

    RunResult xdotool(const std::vector<std::string>& args)
    {
        return x.xdotool(args, PATIENCE_MS / 1000);
    }

    Geometry geometry()
    {
        Geometry g;
        const std::string out = xdotool({"getwindowgeometry", "--shell", window_id}).out;
        std::stringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string name = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (name == "X")
                g.x = value;
            if (name == "Y")
                g.y = value;
            if (name == "WIDTH")
                g.width = value;
            if (name == "HEIGHT")
                g.height = value;
        }
        return g;
    }

    void resize(int width, int height)
    {
        ASSERT_EQ(xdotool({"windowsize", window_id, std::to_string(width), std::to_string(height)})
                      .status,
                  0);
        for (int waited = 0; waited < PATIENCE_MS; waited += 20) {
            const Geometry g = geometry();
            if (g.width == width && g.height == height)
                return;
            pause_ms(20);
        }
        FAIL() << "window not resized to " << width << "x" << height;
    }

    // Moves the pointer to (wx, wy) of the window.
    void move_to(int wx, int wy)
    {
        const Geometry g = geometry();
        ASSERT_EQ(xdotool({"mousemove", std::to_string(g.x + wx), std::to_string(g.y + wy)}).status,
                  0);
    }

    // One command line to the probe.
    void send(const std::string& line) { ASSERT_TRUE(probe.send(line + "\n")); }

    // The next line the probe wrote; false at its end or after PATIENCE_MS.
    bool next_line(std::string& line) { return probe.next_line(line, PATIENCE_MS); }

    void expect_line(const std::string& want)
    {
        std::string skipped;
        EXPECT_TRUE(probe.wait_for(want, PATIENCE_MS, &skipped))
            << "wanted \"" << want << "\", got:\n"
            << skipped;
    }

    bool screenshot(Shot& shot, std::string& why)
    {
        RunOptions options;
        options.env = {{"DISPLAY", x.display}};
        const std::string xwd = find_tool("xwd");
        if (xwd.empty()) {
            why = "xwd is not installed";
            return false;
        }
        const RunResult r =
            test_support::run_program(xwd, {"xwd", "-silent", "-id", window_id}, options);
        if (r.status != 0) {
            why = "xwd failed: " + r.err;
            return false;
        }
        return parse_xwd(r.out, shot, why);
    }
};

// ---------------------------------------------------------------------------
// Mouse positions in driver units: horizontal 2 x pixel column (0..638),
// vertical the pixel row (0..199), at two window sizes and both shapes,
// clamped over the black bars. Window points are worked out by hand from
// the picture rectangle named in each case.

struct MousePoint {
    int wx;
    int wy;
    int horizontal;
    int vertical;
};

struct MouseCase {
    const char* name;
    const char* aspect;  // "" for the default 4:3
    int width;           // 0: the first size, kept
    int height;
    std::vector<MousePoint> points;
};

void PrintTo(const MouseCase& c, std::ostream* os)
{
    *os << c.name;
}

class MouseUnits : public WindowDriver, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(MouseUnits, MapWindowPointsBackToDriverUnits)
{
    const MouseCase& c = GetParam();
    start_probe(c.aspect);
    if (c.width != 0)
        resize(c.width, c.height);
    for (const MousePoint& p : c.points) {
        SCOPED_TRACE("window point " + std::to_string(p.wx) + "," + std::to_string(p.wy));
        move_to(p.wx, p.wy);
        expect_line("mouse 0 " + std::to_string(p.horizontal) + " " + std::to_string(p.vertical));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Window, MouseUnits,
    ::testing::Values(
        // 960 x 720 (first size on 1280 x 1024): picture fills the window,
        // a pixel 3 wide and 3.6 tall.
        MouseCase{"FirstSize",
                  "",
                  0,
                  0,
                  {{0, 0, 0, 0},
                   {959, 719, 638, 199},
                   {301, 181, 200, 50},  // column 100 (x 300..302), row 50 (y 180..183.6)
                   {303, 184, 202, 51},  // the next column and row
                   {302, 183, 200, 50},  // column 100, row 50 again
                   {957, 3, 638, 0}}},
        // 1000 x 500: picture 666 x 500 at x 167, bars left and right.
        MouseCase{"WideWindow",
                  "",
                  1000,
                  500,
                  {{10, 250, 0, 100},     // left bar
                   {990, 10, 638, 4},     // right bar, row 10 * 200 / 500
                   {500, 300, 320, 120},  // (500 - 167) * 320 / 666 = 160
                   {167, 499, 0, 199}}},
        // 400 x 700: picture 400 x 300 at y 200, bars above and below.
        MouseCase{"TallWindow",
                  "",
                  400,
                  700,
                  {{200, 10, 320, 0},     // top bar
                   {399, 690, 638, 199},  // bottom bar
                   {100, 350, 160, 100},  // row (350 - 200) * 200 / 300
                   {0, 201, 0, 0}}},
        // Square pixels, 1000 x 500: 640 x 400 (scale 2) at 180, 50.
        MouseCase{"SquareWideWindow",
                  "square",
                  1000,
                  500,
                  {{10, 10, 0, 0},
                   {819, 449, 638, 199},
                   {260, 130, 80, 40},  // pixel 40, 40 covers 260..261, 130..131
                   {262, 132, 82, 41},
                   {261, 131, 80, 40}}}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

// The first size on the 1280 x 1024 screen: a whole multiple of the
// picture's shape (320 x 240 for 4:3, 320 x 200 for square pixels) that
// fits, at least twice the original.
struct FirstSizeCase {
    const char* aspect;
    int unit_width;
    int unit_height;
};
// Test names show the case, not its bytes.
void PrintTo(const FirstSizeCase& c, std::ostream* out)
{
    *out << c.aspect;
}

class FirstSize : public WindowDriver, public ::testing::WithParamInterface<FirstSizeCase> {};

TEST_P(FirstSize, IsAWholeMultipleOfTheShapeThatFitsTheScreen)
{
    const FirstSizeCase& c = GetParam();
    start_probe(c.aspect);
    const Geometry g = geometry();
    EXPECT_EQ(g.width % c.unit_width, 0) << g.width;
    EXPECT_EQ(g.width / c.unit_width * c.unit_height, g.height) << g.width << "x" << g.height;
    EXPECT_LE(g.width, 1280);
    EXPECT_LE(g.height, 1024);
    EXPECT_GE(g.width, 2 * c.unit_width);
}

INSTANTIATE_TEST_SUITE_P(Window, FirstSize,
                         ::testing::Values(FirstSizeCase{"", 320, 240},
                                           FirstSizeCase{"square", 320, 200}),
                         [](const ::testing::TestParamInfo<FirstSizeCase>& info) {
                             return std::string(info.param.aspect[0] != '\0' ? "Square"
                                                                             : "FourToThree");
                         });

// ---------------------------------------------------------------------------
// Keys: characters from the keyboard layout, control keys as one byte,
// cursor, editing and function keys as 0 and the PC scan code. Each case is
// followed by 'z', so that a key that gives nothing, or gives too much,
// shows. Keypad keys are named by keycode (Xvfb's evdev keymap): xdotool
// given a keypad keysym may remap a spare keycode to it.

struct KeyCase {
    const char* keys;  // xdotool key sequence
    std::vector<int> codes;
};

TEST_F(WindowDriver, KeysArriveWithTheirCodes)
{
    const std::vector<KeyCase> cases = {
        {"c", {'c'}},
        {"shift+c", {'C'}},
        {"shift+equal", {'+'}},  // '+' typed with Shift
        {"86", {'+'}},           // keypad +
        {"minus", {'-'}},
        {"82", {'-'}},  // keypad -
        {"space", {' '}},
        {"Return", {13}},
        {"104", {13}},  // keypad Enter
        {"Escape", {27}},
        {"BackSpace", {8}},
        {"Tab", {9}},
        {"Up", {0, 0x48}},
        {"Down", {0, 0x50}},
        {"Left", {0, 0x4B}},
        {"Right", {0, 0x4D}},
        {"Home", {0, 0x47}},
        {"End", {0, 0x4F}},
        {"Prior", {0, 0x49}},
        {"Next", {0, 0x51}},
        {"Insert", {0, 0x52}},
        {"Delete", {0, 0x53}},
        {"F1", {0, 0x3B}},
        {"F10", {0, 0x44}},
        {"80", {0, 0x48}},  // keypad 8 with Num Lock off: Up
        {"79", {0, 0x47}},  // keypad 7: Home
        {"91", {0, 0x53}},  // keypad .: Delete
        {"alt+q", {}},      // a command chord, not a character
        // Ctrl+A..Ctrl+Z give 1..26 once, with Shift too; with Alt, nothing.
        {"ctrl+a", {1}},
        {"ctrl+c", {3}},
        {"ctrl+y", {25}},
        {"ctrl+z", {26}},
        {"ctrl+shift+z", {26}},
        {"Control_R+q", {17}},
        {"ctrl+alt+z", {}},
        {"77 80 shift+80 77", {'8', 0, 0x48}},  // Num Lock on: 8; Shift: Up again
    };
    start_probe();
    move_to(300, 300);  // focus follows the pointer under a bare X server
    expect_line("mouse 0 200 83");
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string("xdotool key ") + c.keys);
        std::vector<std::string> args = {"key"};
        std::stringstream words(c.keys);
        std::string word;
        while (words >> word)
            args.push_back(word);
        args.push_back("z");
        ASSERT_EQ(xdotool(args).status, 0);
        std::string got;
        std::string line;
        while (next_line(line) && line != "key 122") {
            if (line.rfind("key ", 0) == 0)
                got += line.substr(4) + " ";
        }
        std::string want;
        for (int code : c.codes)
            want += std::to_string(code) + " ";
        EXPECT_EQ(got, want);
    }
}

// The programs read keys, not composed text, and the driver opens its
// window without X's compose table: keys that a compose table would join
// into one character still arrive one by one, whatever XCOMPOSEFILE names.
TEST_F(WindowDriver, KeysArriveOneByOneWhereAComposeTableWouldJoinThem)
{
    const ScratchDir dir;
    test_support::write_text(dir.file("Compose"), "<c> <p> : \"x\"\n");
    start_probe("", {{"XCOMPOSEFILE", dir.file("Compose")}, {"LC_ALL", "C.UTF-8"}});
    move_to(300, 300);
    expect_line("mouse 0 200 83");
    ASSERT_EQ(xdotool({"key", "c", "p", "z"}).status, 0);
    std::string got;
    std::string line;
    while (next_line(line) && line != "key 122") {
        if (line.rfind("key ", 0) == 0)
            got += line.substr(4) + " ";
    }
    EXPECT_EQ(got, "99 112 ");
}

TEST_F(WindowDriver, HeldKeyRepeats)
{
    start_probe();
    move_to(300, 300);
    expect_line("mouse 0 200 83");
    // The X server's auto-repeat (after 660 ms, 25 a second) while xdotool
    // holds the key down.
    ASSERT_EQ(xdotool({"keydown", "Up"}).status, 0);
    pause_ms(1000);
    ASSERT_EQ(xdotool({"keyup", "Up", "key", "z"}).status, 0);
    int ups = 0;
    std::string line;
    std::string previous;
    while (next_line(line) && line != "key 122") {
        if (previous == "key 0" && line == "key 72")
            ++ups;
        previous = line;
    }
    EXPECT_GT(ups, 1);
}

TEST_F(WindowDriver, CtrlShiftZGivesTwentySixWithTheShiftFlagShowingShift)
{
    start_probe();
    move_to(300, 300);
    expect_line("mouse 0 200 83");
    // Keycodes of Xvfb's keymap: 37 left Ctrl, 50 left Shift, 52 z.
    ASSERT_EQ(xdotool({"keydown", "37", "keydown", "50"}).status, 0);
    expect_line("shift 2");
    ASSERT_EQ(xdotool({"key", "52"}).status, 0);
    std::string line;
    ASSERT_TRUE(next_line(line));
    EXPECT_EQ(line, "key 26");
    ASSERT_EQ(xdotool({"keyup", "50", "keyup", "37", "key", "z"}).status, 0);
    expect_line("shift 0");
    ASSERT_TRUE(next_line(line));
    EXPECT_EQ(line, "key 122");  // and no second 26 before it
}

// Keys typed while the program does not read wait in order, up to 32
// bytes; the rest are dropped, as a full BIOS buffer drops them, so that a
// held key does not run on long after it is let go.
TEST_F(WindowDriver, TypedAheadKeysWaitInOrderUpToTheBufferSize)
{
    start_probe();
    move_to(300, 300);
    expect_line("mouse 0 200 83");
    send("stop");
    expect_line("stopped");
    const std::string typed = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";  // 40
    ASSERT_EQ(xdotool({"type", "--delay", "1", typed}).status, 0);
    // Events arrive in order: once the pointer move is seen, so are the keys.
    move_to(10, 10);
    expect_line("mouse 0 6 2");
    send("go");
    std::string got;
    std::string line;
    while (got.size() < 32 && next_line(line)) {
        if (line.rfind("key ", 0) == 0)
            got += static_cast<char>(std::atoi(line.c_str() + 4));
    }
    EXPECT_EQ(got, typed.substr(0, 32));
    ASSERT_EQ(xdotool({"key", "z"}).status, 0);
    while (next_line(line) && line.rfind("key ", 0) != 0) {
    }
    EXPECT_EQ(line, "key 122");  // the keys past the 32nd were dropped
}

TEST_F(WindowDriver, ShiftFlagsFollowTheKeyboard)
{
    start_probe();
    move_to(300, 300);
    expect_line("mouse 0 200 83");
    // Keycodes of Xvfb's keymap: 50 left Shift, 62 right Shift.
    xdotool({"keydown", "50"});
    expect_line("shift 2");
    xdotool({"keydown", "62"});
    expect_line("shift 3");
    xdotool({"keyup", "50"});
    expect_line("shift 1");
    xdotool({"keyup", "62"});
    expect_line("shift 0");
}

// ---------------------------------------------------------------------------
// The title, and files dropped on the window by the X drag-and-drop
// protocol, as a file manager drops them (xdnd_source).

TEST_F(WindowDriver, TitleIsTheProgramsNameUntilTheProgramSetsOne)
{
    start_probe();  // found by its title, window_probe
    const std::string title = "* h\xC3\xA9lmets.dat - helmet 6 - window_probe";
    send("title " + title);
    expect_line("titled");
    std::string shown;
    for (int waited = 0; waited < PATIENCE_MS; waited += 20) {
        shown = xdotool({"getwindowname", window_id}).out;
        if (shown == title + "\n")
            break;
        pause_ms(20);
    }
    EXPECT_EQ(shown, title + "\n");
}

class WindowDrop : public WindowDriver {
protected:
    RunResult drop(const std::vector<std::string>& paths)
    {
        RunOptions options;
        options.env = {{"DISPLAY", x.display}};
        options.timeout_seconds = PATIENCE_MS / 1000 + 5;
        std::vector<std::string> argv = {"xdnd_source", window_id};
        argv.insert(argv.end(), paths.begin(), paths.end());
        return test_support::run_program("xdnd_source", argv, options);
    }
};

TEST_F(WindowDrop, DroppedFilesReachTheProgramInOrderWithTheirPaths)
{
    start_probe();
    // Blanks, ';', '%' and a two-byte character travel %-coded in the URI.
    const std::string first = "/tmp/two words/h\xC3\xA9lmets;1%.dat";
    const std::string second = "/tmp/second.dat";
    const RunResult r = drop({first, second});
    ASSERT_EQ(r.status, 0) << r.err;
    expect_line("drop " + first);
    std::string line;
    ASSERT_TRUE(next_line(line));
    EXPECT_EQ(line, "drop " + second);
}

TEST_F(WindowDrop, ReadKeyDoesNotReturnForADrop)
{
    start_probe();
    move_to(300, 300);
    expect_line("mouse 0 200 83");
    send("fill-and-wait 4");
    expect_line("waiting");
    const RunResult r = drop({"/tmp/dropped.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(xdotool({"key", "z"}).status, 0);
    std::string line;
    ASSERT_TRUE(next_line(line));
    EXPECT_EQ(line, "key 122");
    expect_line("drop /tmp/dropped.dat");
}

// ---------------------------------------------------------------------------
// Buttons: the mask follows the buttons; presses are counted from the
// button-down events, so that two quick clicks between two queries count 2
// and keep the second one's position.

TEST_F(WindowDriver, ButtonMaskAndPressCounts)
{
    start_probe();
    move_to(301, 181);  // column 100, row 50
    expect_line("mouse 0 200 50");
    const std::vector<std::pair<std::string, int>> buttons = {{"1", 1}, {"3", 2}, {"2", 4}};
    for (const auto& [button, mask] : buttons) {
        SCOPED_TRACE("button " + button);
        xdotool({"mousedown", button});
        expect_line("mouse " + std::to_string(mask) + " 200 50");
        xdotool({"mouseup", button});
        expect_line("mouse 0 200 50");
    }
    send("presses");  // clears the counts of the presses above
    expect_line("press 2 1 200 50");

    xdotool({"click", "--repeat", "2", "--delay", "20", "1"});
    move_to(903, 363);  // column 301, row 100
    xdotool({"click", "1", "click", "3"});
    move_to(10, 10);
    // Events arrive in order: once the probe has this key, it has the clicks.
    xdotool({"key", "z"});
    expect_line("key 122");
    send("presses");
    expect_line("press 0 3 602 100");
    expect_line("press 1 1 602 100");
    expect_line("press 2 0 200 50");
    send("presses");
    expect_line("press 0 0 602 100");
}

// A click whose press and release reach the program together is still seen
// held once: the release waits for the next poll. Without that, a quick
// click in the editor's view would paint nothing.
TEST_F(WindowDriver, QuickClickIsSeenHeldOnce)
{
    start_probe();
    move_to(301, 181);
    expect_line("mouse 0 200 50");
    for (int click = 0; click < 5; ++click) {
        SCOPED_TRACE("click " + std::to_string(click));
        xdotool({"click", "1"});
        expect_line("mouse 1 200 50");
        expect_line("mouse 0 200 50");
    }
}

// A click made while the program asks for no button (the editor, while a
// press shows) is seen held once it asks again.
TEST_F(WindowDriver, ClickWhileTheProgramLooksAwayIsSeenHeldAfter)
{
    start_probe();
    move_to(301, 181);
    expect_line("mouse 0 200 50");
    send("busy 400");
    expect_line("busy");
    xdotool({"click", "1"});
    expect_line("mouse 1 200 50");
    expect_line("mouse 0 200 50");
}

// ---------------------------------------------------------------------------
// Close requests: Ctrl-C in the terminal (SIGINT) and SIGTERM reach the
// program as a close request; the probe then restores the mode and ends.

class CloseRequest : public WindowDriver, public ::testing::WithParamInterface<int> {};

TEST_P(CloseRequest, SignalReachesTheProgramAsACloseRequest)
{
    start_probe();
    ASSERT_TRUE(probe.send_signal(GetParam()));
    expect_line("close");
    EXPECT_EQ(probe.wait_exit(PATIENCE_MS), 0);
}

// read_key blocks until input comes; a signal is input too.
TEST_P(CloseRequest, SignalReachesAProgramBlockedInReadKey)
{
    start_probe();
    send("fill-and-wait 4");
    expect_line("waiting");
    pause_ms(200);  // asleep in read_key by now
    ASSERT_TRUE(probe.send_signal(GetParam()));
    expect_line("key 0");
    expect_line("close");
    EXPECT_EQ(probe.wait_exit(PATIENCE_MS), 0);
}

INSTANTIATE_TEST_SUITE_P(Window, CloseRequest, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "Interrupt" : "Terminate");
                         });

// Never a hidden run: where no window can be had, the switch to mode 0x13
// fails at once, and one line says why; the program adds nothing of its own.
struct NoDisplayCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string reason;  // between the parentheses; SDL's own words after "SDL: "
};

void PrintTo(const NoDisplayCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowDriverNoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(WindowDriverNoDisplay, SwitchToMode13FailsAndTheLayerSaysWhy)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no display variables: a window program finds its desktop";
    const NoDisplayCase& c = GetParam();
    // Under node no display variable helps: a program says that node has no
    // screen, unless SDL_VIDEODRIVER asks for a hidden run.
    const bool node = test_support::target_is_node();
    if (node && std::string(c.program) == "window_probe")
        GTEST_SKIP() << "the window probe is built for Linux only";
    const std::string reason =
        node && !c.reason.starts_with("SDL_VIDEODRIVER=")
            ? "node has no screen; the web page runs the programs in a browser"
            : c.reason;
    const ScratchDir dir;
    // The programs open their file before the switch and read it after.
    test_support::write_text(dir.file("HELMETS.DAT"), "");
    RunOptions options;
    options.cwd = dir.path();
    options.env = c.env;
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "HELMET_SCRIPT", "SDL_VIDEODRIVER"};
    options.timeout_seconds = PATIENCE_MS / 1000;
    std::vector<std::string> args = {c.program};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = test_support::run_program(c.program, args, options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    const std::string program = c.program;
    const std::string first = program + ": no display to open a window on (" + reason;
    const std::string last = "); HELMET_SCRIPT runs without one\n";
    if (reason.ends_with("SDL: ")) {  // SDL's words differ between its versions
        EXPECT_EQ(r.err.rfind(first, 0), 0u) << r.err;
        EXPECT_TRUE(r.err.ends_with(last)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
        EXPECT_EQ(r.err, first + last);
    }
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowDriverNoDisplay,
    ::testing::Values(
        NoDisplayCase{
            "Probe", "window_probe", {}, {}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        NoDisplayCase{
            "Editor", "helmed", {"HELMETS.DAT"}, {}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        NoDisplayCase{"Viewer",
                      "helmview",
                      {"HELMETS.DAT"},
                      {},
                      "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        // Empty variables count as unset; a driver name of SDL's own does not
        // help either.
        NoDisplayCase{"EmptyVariables",
                      "helmview",
                      {"HELMETS.DAT"},
                      {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
                      "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        // SDL's dummy and offscreen drivers would run without a visible window.
        NoDisplayCase{"DummyDriver",
                      "helmed",
                      {"HELMETS.DAT"},
                      {{"DISPLAY", ":0"}, {"SDL_VIDEODRIVER", "dummy"}},
                      "SDL_VIDEODRIVER=dummy opens no window"},
        NoDisplayCase{"OffscreenDriver",
                      "helmview",
                      {"HELMETS.DAT"},
                      {{"SDL_VIDEODRIVER", "offscreen"}},
                      "SDL_VIDEODRIVER=offscreen opens no window"},
        // An X display that is not there: SDL's own reason.
        NoDisplayCase{"NoSuchXServer",
                      "helmview",
                      {"HELMETS.DAT"},
                      {{"DISPLAY", ":4711"}},
                      "DISPLAY=:4711 cannot be opened, SDL: "}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) {
        return std::string(info.param.name);
    });

// ---------------------------------------------------------------------------
// What the window shows: the frame buffer through the palette, black bars
// where the window's shape differs, and later drawing too.

struct ShotCase {
    const char* name;
    const char* aspect;
    int width;  // 0: first size
    int height;
    // Window points and the colour each must show.
    std::vector<std::pair<std::array<int, 2>, std::array<int, 3>>> samples;
};

void PrintTo(const ShotCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowPicture : public WindowDriver, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(WindowPicture, ShowsTheFrameBufferThroughThePalette)
{
    const ShotCase& c = GetParam();
    start_probe(c.aspect);
    if (c.width != 0)
        resize(c.width, c.height);
    // The window is drawn again after a resize, a moment later: take
    // screenshots until one shows every sample or patience runs out.
    Shot shot;
    std::string why;
    for (int waited = 0; waited < PATIENCE_MS; waited += 50) {
        ASSERT_TRUE(screenshot(shot, why)) << why;
        ASSERT_EQ(shot.width, c.width != 0 ? c.width : 960);
        const bool all = std::all_of(c.samples.begin(), c.samples.end(), [&](const auto& sample) {
            return shot.at(sample.first[0], sample.first[1]) == sample.second;
        });
        if (all)
            break;
        pause_ms(50);
    }
    for (const auto& [point, colour] : c.samples) {
        SCOPED_TRACE("window point " + std::to_string(point[0]) + "," + std::to_string(point[1]));
        EXPECT_EQ(shot.at(point[0], point[1]), colour);
    }
}

INSTANTIATE_TEST_SUITE_P(Window, WindowPicture,
                         ::testing::Values(
                             // 960 x 720: quadrant centres, the centre block (pixels 140..179,
                             // rows 80..119 = window 420..539, 288..431) and its edges.
                             ShotCase{"FirstSize",
                                      "",
                                      0,
                                      0,
                                      {{{240, 180}, TOP_LEFT},
                                       {{720, 180}, TOP_RIGHT},
                                       {{240, 540}, BOTTOM_LEFT},
                                       {{720, 540}, BOTTOM_RIGHT},
                                       {{480, 360}, CENTRE},
                                       {{422, 291}, CENTRE},
                                       {{417, 291}, TOP_LEFT},
                                       {{0, 0}, TOP_LEFT},
                                       {{959, 719}, BOTTOM_RIGHT}}},
                             // 1000 x 500: picture 666 x 500 at x 167, black bars on both sides.
                             ShotCase{"WideWindow",
                                      "",
                                      1000,
                                      500,
                                      {{{250, 125}, TOP_LEFT},
                                       {{750, 375}, BOTTOM_RIGHT},
                                       {{500, 250}, CENTRE},
                                       {{80, 250}, BLACK},
                                       {{165, 10}, BLACK},
                                       {{920, 250}, BLACK}}},
                             // Square pixels, 1000 x 500: 640 x 400 at 180, 50.
                             ShotCase{"SquareWideWindow",
                                      "square",
                                      1000,
                                      500,
                                      {{{340, 150}, TOP_LEFT},
                                       {{660, 350}, BOTTOM_RIGHT},
                                       {{500, 250}, CENTRE},
                                       {{180, 50}, TOP_LEFT},
                                       {{179, 250}, BLACK},
                                       {{500, 49}, BLACK},
                                       {{500, 450}, BLACK}}}),
                         [](const ::testing::TestParamInfo<ShotCase>& info) {
                             return std::string(info.param.name);
                         });

// Drawing after the first picture reaches the window: while the program
// goes on polling, when it then waits in read_key, and when a second change
// follows the first too soon for a present of its own.
struct RedrawCase {
    const char* name;
    const char* commands;  // lines for the probe
    const char* last_reply;
    std::array<int, 3> centre;  // what the centre block shows at the end
};

void PrintTo(const RedrawCase& c, std::ostream* os)
{
    *os << c.name;
}

class LaterDrawing : public WindowDriver, public ::testing::WithParamInterface<RedrawCase> {};

TEST_P(LaterDrawing, ReachesTheWindow)
{
    const RedrawCase& c = GetParam();
    start_probe();
    send(c.commands);
    expect_line(c.last_reply);
    Shot shot;
    std::string why;
    for (int waited = 0; waited < PATIENCE_MS; waited += 50) {
        ASSERT_TRUE(screenshot(shot, why)) << why;
        if (shot.at(480, 360) == c.centre)
            break;
        pause_ms(50);
    }
    EXPECT_EQ(shot.at(480, 360), c.centre);
    EXPECT_EQ(shot.at(240, 180), TOP_LEFT);
    // The probe is still responsive afterwards.
    move_to(300, 300);
    ASSERT_EQ(xdotool({"key", "z"}).status, 0);
    expect_line("key 122");
}

INSTANTIATE_TEST_SUITE_P(
    Window, LaterDrawing,
    ::testing::Values(RedrawCase{"Polling", "fill 4", "filled", BOTTOM_RIGHT},
                      // The second change comes too soon after the first's
                      // present: the wait in read_key must show it.
                      RedrawCase{"SecondChangeThenWaiting", "fill-and-wait 4 2", "waiting",
                                 TOP_RIGHT},
                      RedrawCase{"ThenWaitingForAKey", "fill-and-wait 3", "waiting", BOTTOM_LEFT}),
    [](const ::testing::TestParamInfo<RedrawCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

// Ticks since local midnight at 1,193,180 / 65,536 a second.
long long wall_ticks()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const long long us = (local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec) * 1000000LL +
                         now.tv_nsec / 1000;
    return us * 1193180LL / 65536000000LL;
}

TEST_F(WindowDriver, TicksFollowTheWallClockSinceMidnight)
{
    start_probe();
    const long long before = wall_ticks();
    send("ticks");
    std::string line;
    ASSERT_TRUE(next_line(line));
    const long long after = wall_ticks();
    ASSERT_EQ(line.rfind("ticks ", 0), 0u) << line;
    const long long ticks = std::atoll(line.c_str() + 6);
    if (after < before)
        GTEST_SKIP() << "midnight passed during the test";
    EXPECT_GE(ticks, before);
    EXPECT_LE(ticks, after);
}

}  // namespace
