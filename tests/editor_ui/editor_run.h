// What the end-to-end runs of helmed share: the test files' pictures and
// the bytes Save must write for them, the screen laid out from the screen's
// own rules (swatches on an 8-pixel pitch, 4 x 4 view blocks, the button
// rows from their icon pictures), mouse positions, and the run itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/anim_file.h"
#include "common/frame_codec.h"
#include "common/palette.h"
#include "helmet_builder.h"
#include "test_support.h"

namespace editor_ui {

using test_support::Bytes;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::ScreenDump;

inline constexpr const char* POINTER_WARNING = "screen changed while the pointer was shown";
inline constexpr const char* TITLE_OUTPUT = "Torvane V0.2\n";
inline constexpr std::uint8_t START_COLOUR = 220;

// The lettering of the six button rows, X a lettering pixel, leftmost pixel
// (x = 60) first.
inline const std::array<std::array<const char*, 7>, 6> ICONS = {{
    {{
        // Copy
        "...............XXXXX....................................",
        "..............XX...XX..XXXX..XX.XXX..XX..XX.............",
        "..............XX......XX..XX..XX..XX.XX..XX.............",
        "..............XX......XX..XX..XX..XX.XX..XX.............",
        "..............XX...XX.XX..XX..XXXXX...XXXXX.............",
        "...............XXXXX...XXXX...XX.........XX.............",
        ".............................XXXX....XXXXX..............",
    }},
    {{
        // Paste
        "............XXXXX..................X....................",
        "............XX..XX................XX....................",
        "............XX..XX.XXXX....XXXXX.XXXXX..XXXX............",
        "............XXXXX.....XX..XX......XX...XX..XX...........",
        "............XX.....XXXXX...XXXX...XX...XXXXXX...........",
        "............XX....XX..XX......XX..XX.X.XX...............",
        "............XX.....XXX.XX.XXXXX....XX...XXXX............",
    }},
    {{
        // Save
        "................XXXX....................................",
        "...............XX..XX...................................",
        "...............XXX.....XXXX..XX..XX..XXXX...............",
        "................XXX.......XX.XX..XX.XX..XX..............",
        "..................XXX..XXXXX.XX..XX.XXXXXX..............",
        "...............XX..XX.XX..XX..XXXX..XX..................",
        "................XXXX...XXX.XX..XX....XXXX...............",
    }},
    {{
        // Quit
        "................XXXX.............XX....X................",
        "...............XX..XX.................XX................",
        "...............XX..XX..XX..XX...XXX..XXXXX..............",
        "...............XX..XX..XX..XX....XX...XX................",
        "...............XX.XXX..XX..XX....XX...XX................",
        "................XXXX...XX..XX....XX...XX.X..............",
        "..................XXX...XXX.XX..XXXX...XX...............",
    }},
    {{
        // minus and plus
        "........................................................",
        "..........................................XX............",
        "..........................................XX............",
        "............XXXXXX......................XXXXXX..........",
        "..........................................XX............",
        "..........................................XX............",
        "........................................................",
    }},
    {{
        // Altfile
        "..........XX...XXX....X.....XXX...XX..XXX...............",
        ".........XXXX...XX...XX....XX.XX.......XX...............",
        "........XX..XX..XX..XXXXX..XX....XXX...XX...XXXX........",
        "........XX..XX..XX...XX...XXXX....XX...XX..XX..XX.......",
        "........XXXXXX..XX...XX....XX.....XX...XX..XXXXXX.......",
        "........XX..XX..XX...XX.X..XX.....XX...XX..XX...........",
        "........XX..XX.XXXX...XX..XXXX...XXXX.XXXX..XXXX........",
    }},
}};

// ---------------------------------------------------------------- pictures

// Helmet k of a test file: a diagonal ramp shifted by k, so a row moved up
// or down, or helmets swapped, show. Colour 220 occurs in few cells.
inline FrameImage picture(int k)
{
    FrameImage image{};
    for (int i = 0; i < FRAME_SIDE; ++i)
        for (int j = 0; j < FRAME_SIDE; ++j)
            image[static_cast<std::size_t>(FRAME_SIDE * i + j)] =
                static_cast<std::uint8_t>(5 * i + 11 * j + 17 * k);
    return image;
}

using Helmets = std::vector<FrameImage>;

inline Helmets file_pictures(int first, int count = HELMET_COUNT)
{
    Helmets helmets;
    for (int k = 0; k < count; ++k)
        helmets.push_back(picture(first + k));
    return helmets;
}

// A helmet file whose rows are coded as one literal run of 48 each
// (header 47, then the 48 pixels): 2,352 bytes a frame.
inline Bytes literal_file(const Helmets& helmets)
{
    std::vector<Bytes> frames;
    for (const FrameImage& helmet : helmets)
        frames.push_back(helmet_builder::literal_coded(helmet));
    return helmet_builder::file_of_coded(frames);
}

// What Save must write for these 40 helmets: count 40, records with exact
// coded lengths and running offsets from 570, then the coded frames.
inline Bytes saved_file(const Helmets& helmets)
{
    EXPECT_EQ(helmets.size(), static_cast<std::size_t>(HELMET_COUNT));
    return helmet_builder::helmet_file(helmets);
}

inline std::uint8_t& cell(FrameImage& image, int row, int column)
{
    return image[static_cast<std::size_t>(FRAME_SIDE * row + column)];
}

inline std::uint8_t cell(const FrameImage& image, int row, int column)
{
    return image[static_cast<std::size_t>(FRAME_SIDE * row + column)];
}

// ------------------------------------------------------------ the screen

using Pixels = std::array<std::uint8_t, 64000>;

struct ExpectedScreen {
    FrameImage view{};
    FrameImage clipboard{};
    int colour = START_COLOUR;
    bool altfile = false;
    int pressed = -1;  // button number shown pressed, or -1
};

inline void set(Pixels& pixels, int x, int y, std::uint8_t colour)
{
    pixels[static_cast<std::size_t>(320 * y + x)] = colour;
}

inline int grid_cell_of(int colour)
{
    return static_cast<int>(std::find(PaletteOrder.begin(), PaletteOrder.end(), colour) -
                            PaletteOrder.begin());
}

// The pixels of the selection ring: the border of x 8c-1..8c+7,
// y 8r+7..8r+15, without the column left of the screen.
inline std::vector<std::pair<int, int>> ring_pixels(int colour)
{
    const int g = grid_cell_of(colour);
    const int r = g / 16, c = g % 16;
    std::vector<std::pair<int, int>> ring;
    for (int y = 8 * r + 7; y <= 8 * r + 15; ++y)
        for (int x = 8 * c - 1; x <= 8 * c + 7; ++x) {
            const bool border =
                y == 8 * r + 7 || y == 8 * r + 15 || x == 8 * c - 1 || x == 8 * c + 7;
            if (border && x >= 0)
                ring.emplace_back(x, y);
        }
    return ring;
}

// The outline of button number 0..6 (Copy, Paste, Save, Quit, minus half,
// plus half, Altfile).
inline std::vector<std::pair<int, int>> button_frame(int button)
{
    const int row = button <= 3 ? button : button == 6 ? 5 : 4;
    const int left = button == 5 ? 89 : 60;
    const int right = button == 4 ? 87 : 115;
    const int top = 138 + 10 * row, bottom = top + 8;
    std::vector<std::pair<int, int>> frame;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (y == top || y == bottom || x == left || x == right)
                frame.emplace_back(x, y);
    return frame;
}

inline Pixels expected_pixels(const ExpectedScreen& screen)
{
    Pixels pixels{};
    for (int g = 0; g < 256; ++g)
        for (int dy = 0; dy < 7; ++dy)
            for (int dx = 0; dx < 7; ++dx)
                set(pixels, 8 * (g % 16) + dx, 8 + 8 * (g / 16) + dy,
                    static_cast<std::uint8_t>(PaletteOrder[g]));
    for (auto [x, y] : ring_pixels(screen.colour))
        set(pixels, x, y, 15);
    for (int row = 0; row < (screen.altfile ? 6 : 5); ++row) {
        const int top = 138 + 10 * row;
        for (int x = 60; x <= 115; ++x) {
            set(pixels, x, top, 6);
            set(pixels, x, top + 8, 3);
            for (int o = 0; o < 7; ++o) {
                const bool lettering = ICONS[row][o][x - 60] == 'X';
                set(pixels, x, top + 1 + o, lettering ? 11 : x == 60 ? 6 : x == 115 ? 3 : 4);
            }
        }
    }
    for (int y = 178; y <= 186; ++y) {
        if (y > 178)
            set(pixels, 87, y, 3);
        set(pixels, 88, y, 0);
        if (y < 186)
            set(pixels, 89, y, 6);
    }
    for (int i = 0; i < 48; ++i)
        for (int j = 0; j < 48; ++j) {
            set(pixels, 3 + j, 138 + i, screen.clipboard[48 * i + j]);
            for (int d = 0; d < 16; ++d)
                set(pixels, 128 + 4 * j + d % 4, 8 + 4 * i + d / 4, screen.view[48 * i + j]);
        }
    if (screen.pressed >= 0)
        for (auto [x, y] : button_frame(screen.pressed))
            pixels[static_cast<std::size_t>(320 * y + x)] ^= 4;
    return pixels;
}

// The pixels that differ, outside text row 0 (whose glyphs are the
// console's) and outside the rectangle `skip`; empty when they all match.
struct Rect {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

inline std::string differences(const ScreenDump& dump, const Pixels& expected, Rect skip = {})
{
    std::ostringstream out;
    int count = 0;
    for (int y = 8; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (skip.holds(x, y))
                continue;
            const int got = dump.at(x, y), want = expected[static_cast<std::size_t>(320 * y + x)];
            if (got == want)
                continue;
            if (count++ < 8)
                out << "(" << x << "," << y << ") is " << got << ", not " << want << "; ";
        }
    if (count > 0)
        out << count << " pixels differ";
    return out.str();
}

inline ExpectedScreen first_screen(const FrameImage& helmet, bool altfile = false)
{
    ExpectedScreen screen;
    screen.view = helmet;
    screen.clipboard.fill(START_COLOUR);
    screen.altfile = altfile;
    return screen;
}

// ------------------------------------------------------------ the runs

// Mouse positions in driver units: the middle of view cell (row, column),
// of palette grid cell (r, c), and of button row b.
inline std::string at_view(int row, int column)
{
    return std::to_string(256 + 8 * column + 4) + " " + std::to_string(8 + 4 * row + 1);
}
inline std::string at_grid(int r, int c)
{
    return std::to_string(16 * c + 8) + " " + std::to_string(8 + 8 * r + 3);
}
inline std::string at_button_row(int b)
{
    return "150 " + std::to_string(138 + 10 * b + 4);
}

inline std::string title_of(int helmet_number)
{
    char text[64];
    std::snprintf(text, sizeof text, "%2d %-24s ", helmet_number, "");
    return text;
}

// Text row 0 as the screen shows it: title, one blank cell, the file name.
inline std::string row0(int helmet_number, const std::string& name)
{
    std::string line = title_of(helmet_number) + name;
    line.resize(40, ' ');
    return line;
}

class EditorRun : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string first = "helm1.dat";
    std::string second = "helm2.dat";

    void SetUp() override
    {
        test_support::write_file(dir.file(first), literal_file(file_pictures(0)));
        test_support::write_file(dir.file(second), literal_file(file_pictures(100)));
    }

    // Runs helmed on the files (the first file when none are given) under
    // the script; with limits, under limited_run with those limits (such as
    // {"--file-size", "40000"}).
    RunResult run(const std::string& script, std::vector<std::string> files = {},
                  const std::vector<std::string>& limits = {})
    {
        if (files.empty())
            files = {first};
        test_support::write_text(dir.file("run.script"), script);
        std::vector<std::string> args = {"helmed"};
        args.insert(args.end(), files.begin(), files.end());
        test_support::RunOptions options;
        options.cwd = dir.path();
        options.env["HELMET_SCRIPT"] = dir.file("run.script");
        std::string program = "helmed";
        if (!limits.empty()) {
            program = "limited_run";
            std::vector<std::string> words = {"limited_run"};
            words.insert(words.end(), limits.begin(), limits.end());
            const std::vector<std::string> command = test_support::command_words("helmed", args);
            words.insert(words.end(), command.begin(), command.end());
            args = words;
        }
        const RunResult result = test_support::run_program(program, args, options);
        EXPECT_EQ(result.err.find(POINTER_WARNING), std::string::npos) << result.err;
        return result;
    }

    ScreenDump dump(const std::string& name)
    {
        ScreenDump screen;
        std::string why;
        EXPECT_TRUE(test_support::read_dump(dir.file(name), screen, &why)) << name << ": " << why;
        return screen;
    }

    // The window title at dump NAME, without its closing newline.
    std::string title(const std::string& name)
    {
        const Bytes bytes = test_support::read_file(dir.file(name + ".title"));
        std::string text(bytes.begin(), bytes.end());
        EXPECT_TRUE(!text.empty() && text.back() == '\n') << name << ".title: " << text;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    Bytes file(const std::string& name) { return test_support::read_file(dir.file(name)); }
};

inline void expect_quit_cleanly(const RunResult& result)
{
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    ASSERT_GE(result.out.size(), std::string(TITLE_OUTPUT).size());
    EXPECT_EQ(result.out.substr(0, 13), TITLE_OUTPUT);
    // then exactly one more line: the credits
    const std::string rest = result.out.substr(13);
    EXPECT_FALSE(rest.empty());
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1);
    EXPECT_EQ(rest.back(), '\n');
}

// The picture with every row moved up by `up` rows (down when negative).
inline FrameImage rotated(const FrameImage& image, int up)
{
    FrameImage out{};
    for (int i = 0; i < 48; ++i)
        for (int j = 0; j < 48; ++j)
            out[48 * i + j] = image[48 * (((i + up) % 48 + 48) % 48) + j];
    return out;
}

}  // namespace editor_ui
