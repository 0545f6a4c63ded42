// helmed in a real window: an X server of its own (Xvfb), SDL's X11 video
// driver, and xdotool clicking and typing at window coordinates. Picks two
// colours and paints two cells, one at the window's first size and one
// after a resize to another shape, then saves and quits; the saved file
// must hold exactly those two changes. A stroke paints every cell it
// passes, and every cell between the places a quick hand is seen at. On the Windows leg helmed.exe
// runs under Wine and paints at the first size only.
//
// Skipped when Xvfb or xdotool is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "common/anim_file.h"
#include "common/frame_codec.h"
#include "common/palette.h"
#include "helmet_builder.h"
#include "test_support.h"

namespace {

using test_support::Bytes;
using test_support::Child;
using test_support::ChildLaunch;
using test_support::ChildStream;
using test_support::first_line;
using test_support::pause_ms;
using test_support::ScratchDir;
using test_support::XServer;

struct Geometry {
    int width = 0, height = 0;
};

class EditorWindow : public ::testing::Test {
protected:
    XServer x;
    ScratchDir dir;
    Child editor;
    std::string window;

    void SetUp() override
    {
        if (test_support::target_is_node())
            GTEST_SKIP() << "node has no window; the browser test paints in the page's canvas";
        if (test_support::find_tool("Xvfb").empty() || test_support::find_tool("xdotool").empty())
            GTEST_SKIP() << "needs Xvfb and xdotool";
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    }

    // What xdotool printed.
    std::string xdotool(const std::vector<std::string>& arguments)
    {
        return x.xdotool(arguments).out;
    }

    void start_editor(const std::string& file)
    {
        ChildLaunch launch;
        launch.program = "helmed";
        launch.args = {"helmed", file};
        launch.cwd = dir.path();
        launch.env = {{"DISPLAY", x.display}, {"SDL_AUDIODRIVER", "dummy"}};
        launch.unset_env = {"HELMET_SCRIPT", "HELMET_ASPECT"};
        // On the Windows leg helmed.exe runs under Wine, whose windows reach
        // the X server through Wine's own driver: SDL takes its default.
        if (test_support::target_is_windows())
            launch.unset_env.push_back("SDL_VIDEODRIVER");
        else
            launch.env["SDL_VIDEODRIVER"] = "x11";
        launch.output = {ChildStream::Kind::file, "out.txt"};
        launch.error = {ChildStream::Kind::file, "err.txt"};
        ASSERT_TRUE(editor.start(launch)) << editor.failure();
        window = first_line(
            x.xdotool({"search", "--sync", "--onlyvisible", "--name", "helmed$"}, 20).out);
    }

    Geometry geometry()
    {
        Geometry g;
        const std::string text = xdotool({"getwindowgeometry", "--shell", window});
        std::sscanf(text.substr(text.find("WIDTH=")).c_str(), "WIDTH=%d", &g.width);
        std::sscanf(text.substr(text.find("HEIGHT=")).c_str(), "HEIGHT=%d", &g.height);
        return g;
    }

    // Window coordinates of the centre of screen pixel (x, y): the picture
    // is the largest 4:3 rectangle centred in the window.
    static std::pair<int, int> to_window(const Geometry& g, double x, double y)
    {
        const double width = std::min<double>(g.width, g.height * 4.0 / 3.0);
        const double height = width * 3.0 / 4.0;
        const double left = (g.width - width) / 2, top = (g.height - height) / 2;
        return {static_cast<int>(left + (x + 0.5) * width / 320),
                static_cast<int>(top + (y + 0.5) * height / 200)};
    }

    // Holds the left button long enough for the polling loop to see it.
    void click(const Geometry& g, double x, double y)
    {
        const auto [wx, wy] = to_window(g, x, y);
        xdotool({"mousemove", "--window", window, std::to_string(wx), std::to_string(wy),
                 "mousedown", "1", "sleep", "0.15", "mouseup", "1", "sleep", "0.1"});
    }

    // Waits up to 10 s for the window's title to be want: the editor sets
    // it once a command has been carried out, so a test that waits for it
    // cannot get ahead of a slow editor (keys typed ahead of a pass are
    // dropped). Gives the title last seen.
    std::string wait_for_title(const std::string& want)
    {
        std::string title;
        for (int tries = 0; tries < 500; ++tries) {
            title = first_line(xdotool({"getwindowname", window}));
            if (title == want)
                break;
            pause_ms(20);
        }
        return title;
    }

    void click_grid(const Geometry& g, int r, int c) { click(g, 8 * c + 3, 8 + 8 * r + 3); }
    // The colour of the palette grid's row 5, column 2, which the strokes
    // paint with.
    static std::uint8_t stroke_colour()
    {
        return static_cast<std::uint8_t>(PaletteOrder[16 * 5 + 2]);
    }
    // Starts the editor on helmets, picks stroke_colour() and strokes
    // through the cells seen ({row, column}), one motion each with the
    // button held from the first; then saves, quits, and expects helmet 1
    // with the cells painted in that colour.
    void stroke_and_expect(std::vector<FrameImage> helmets,
                           std::span<const std::array<int, 2>> seen,
                           std::span<const std::array<int, 2>> painted)
    {
        start_editor("helmets.dat");
        ASSERT_FALSE(window.empty())
            << "no window; " << test_support::read_text(dir.file("err.txt"));
        pause_ms(300);  // first frame shown
        const Geometry g = geometry();
        ASSERT_EQ(wait_for_title("helmets.dat - helmet 1 - helmed"),
                  "helmets.dat - helmet 1 - helmed");
        click_grid(g, 5, 2);

        std::vector<std::string> stroke;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const auto [wx, wy] =
                to_window(g, 128 + 4 * seen[i][1] + 1.5, 8 + 4 * seen[i][0] + 1.5);
            stroke.insert(stroke.end(), {"mousemove", "--window", window, std::to_string(wx),
                                         std::to_string(wy), "sleep", "0.1"});
            if (i == 0)
                stroke.insert(stroke.end(), {"mousedown", "1", "sleep", "0.1"});
        }
        stroke.insert(stroke.end(), {"mouseup", "1"});
        xdotool(stroke);
        ASSERT_EQ(wait_for_title("*helmets.dat - helmet 1 - helmed"),
                  "*helmets.dat - helmet 1 - helmed");
        xdotool({"key", "--window", window, "s"});
        ASSERT_EQ(wait_for_title("helmets.dat - saved - helmed"), "helmets.dat - saved - helmed");
        xdotool({"key", "--window", window, "q"});
        ASSERT_EQ(editor.wait_exit(10000), 0) << test_support::read_text(dir.file("err.txt"));

        for (const auto& [row, column] : painted)
            helmets[0][static_cast<std::size_t>(FRAME_SIDE * row + column)] = stroke_colour();
        EXPECT_EQ(test_support::read_file(dir.file("helmets.dat")),
                  helmet_builder::helmet_file(helmets));
    }
    void click_view(const Geometry& g, int row, int column)
    {
        click(g, 128 + 4 * column + 1.5, 8 + 4 * row + 1.5);
    }
};

FrameImage picture(int k)
{
    FrameImage image{};
    for (std::size_t p = 0; p < FRAME_BYTES; ++p)
        image[p] = static_cast<std::uint8_t>(7 * (p / FRAME_SIDE) + 3 * (p % FRAME_SIDE) + 29 * k);
    return image;
}

// The test file's 40 helmets, written to helmets.dat in dir.
std::vector<FrameImage> write_helmets(const ScratchDir& dir)
{
    std::vector<FrameImage> helmets;
    for (int k = 0; k < HELMET_COUNT; ++k)
        helmets.push_back(picture(k));
    test_support::write_file(dir.file("helmets.dat"), helmet_builder::helmet_file(helmets));
    return helmets;
}

TEST_F(EditorWindow, PaintsAtTwoWindowSizesSavesAndQuits)
{
    std::vector<FrameImage> helmets = write_helmets(dir);

    const auto first_colour = static_cast<std::uint8_t>(PaletteOrder[16 * 5 + 2]);
    const auto second_colour = static_cast<std::uint8_t>(PaletteOrder[16 * 12 + 9]);
    ASSERT_NE(helmets[0][FRAME_SIDE * 10 + 11], first_colour);
    ASSERT_NE(helmets[0][FRAME_SIDE * 40 + 30], second_colour);

    start_editor("helmets.dat");
    ASSERT_FALSE(window.empty()) << "no window; " << test_support::read_text(dir.file("err.txt"));
    pause_ms(300);  // first frame shown

    // First size, as the driver chose it.
    const Geometry first = geometry();
    ASSERT_GT(first.width, 0);
    ASSERT_EQ(wait_for_title("helmets.dat - helmet 1 - helmed"), "helmets.dat - helmet 1 - helmed");
    click_grid(first, 5, 2);
    click_view(first, 10, 11);
    ASSERT_EQ(wait_for_title("*helmets.dat - helmet 1 - helmed"),
              "*helmets.dat - helmet 1 - helmed");

    // A tall window: bars above and below the picture. Wine follows only
    // the resizes that a window manager makes, and Xvfb runs none: on the
    // Windows leg the window keeps its first size.
    const bool resized = !test_support::target_is_windows();
    if (resized) {
        xdotool({"windowsize", window, "700", "800"});
        Geometry second;
        for (int tries = 0; tries < 100 && (second.width != 700 || second.height != 800); ++tries) {
            pause_ms(20);
            second = geometry();
        }
        ASSERT_EQ(second.width, 700);
        ASSERT_EQ(second.height, 800);
        pause_ms(200);  // the resize reaches the editor's next poll
        click_grid(second, 12, 9);
        click_view(second, 40, 30);
    }

    // Keys typed ahead of a pass are dropped: give Save a pass of its own.
    xdotool({"key", "--window", window, "s"});
    ASSERT_EQ(wait_for_title("helmets.dat - saved - helmed"), "helmets.dat - saved - helmed");
    xdotool({"key", "--window", window, "q"});
    ASSERT_EQ(editor.wait_exit(10000), 0) << test_support::read_text(dir.file("err.txt"));

    helmets[0][FRAME_SIDE * 10 + 11] = first_colour;
    if (resized)
        helmets[0][FRAME_SIDE * 40 + 30] = second_colour;
    EXPECT_EQ(test_support::read_file(dir.file("helmets.dat")),
              helmet_builder::helmet_file(helmets));
    const Bytes out = test_support::read_file(dir.file("out.txt"));
    EXPECT_EQ(std::string(out.begin(), out.end()).substr(0, 13), "Torvane V0.2\n");
    EXPECT_EQ(test_support::read_file(dir.file("err.txt")), Bytes{});
}

// A stroke: the button held while the pointer goes from cell to cell, one
// motion each, as a quick hand gives them. Every cell it passes is painted.
TEST_F(EditorWindow, AStrokePaintsEveryCellItPasses)
{
    std::vector<FrameImage> helmets = write_helmets(dir);
    const std::array<std::array<int, 2>, 5> cells{
        {{20, 10}, {20, 11}, {20, 12}, {21, 12}, {22, 12}}};
    for (const auto& [row, column] : cells)
        ASSERT_NE(helmets[0][static_cast<std::size_t>(FRAME_SIDE * row + column)], stroke_colour());
    stroke_and_expect(helmets, cells, cells);
}

// A quick hand: the button held while the pointer jumps from one cell to a
// far one and on, one motion each. The cells between are painted too:
// along row 20 from column 10 to 40, then down column 40 to row 35.
TEST_F(EditorWindow, AQuickStrokeJoinsThePositionsItIsSeenAt)
{
    std::vector<FrameImage> helmets = write_helmets(dir);
    std::vector<std::array<int, 2>> cells;
    for (int column = 10; column <= 40; ++column)
        cells.push_back({20, column});
    for (int row = 21; row <= 35; ++row)
        cells.push_back({row, 40});
    const std::array<std::array<int, 2>, 3> seen{{{20, 10}, {20, 40}, {35, 40}}};
    stroke_and_expect(helmets, seen, cells);
}

}  // namespace
