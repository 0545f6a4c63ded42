// Where everything of the editor's 320 x 200 screen lies, as tables: the
// drawing code (screen.cpp) and the mouse hit tests (interactive.cpp) both
// read them, so no position is written down twice.
//
// Pixels are (x, y) from the top left. Mouse positions are in the driver's
// units: horizontal 0..639 (twice the pixel column), vertical 0..199.
#pragma once

#include <array>
#include <cstdint>

// Palette grid: 16 x 16 swatches of 7 x 7 pixels on an 8-pixel pitch,
// swatch (row r, column c) at x 8c .. 8c + 6, y 8 + 8r .. 14 + 8r.
inline constexpr int GRID_SIDE = 16;
inline constexpr int GRID_PITCH = 8;
inline constexpr int GRID_SWATCH = 7;
inline constexpr int GRID_TOP = 8;

// Magnified view: helmet pixel (i, j) is the 4 x 4 block at
// x 128 + 4j, y 8 + 4i.
inline constexpr int VIEW_LEFT = 128;
inline constexpr int VIEW_TOP = 8;
inline constexpr int VIEW_SCALE = 4;

// Clipboard preview at natural size: clipboard pixel (i, j) is (3 + j, 138 + i).
inline constexpr int PREVIEW_LEFT = 3;
inline constexpr int PREVIEW_TOP = 138;

// Button column: rows of 56 x 9 pixels, row b at y 138 + 10b .. 146 + 10b,
// with a line of colour 0 below each.
inline constexpr int BUTTON_LEFT = 60;
inline constexpr int BUTTON_RIGHT = 115;
inline constexpr int BUTTON_TOP = 138;
inline constexpr int BUTTON_PITCH = 10;
inline constexpr int BUTTON_HEIGHT = 9;
inline constexpr int BUTTON_ROWS = 6;  // the last only with a second file
inline constexpr int ALTFILE_ROW = 5;
inline constexpr int SPLIT_ROW = 4;           // minus and plus halves
inline constexpr int SPLIT_SHADOW_X = 87;     // right edge of the minus half
inline constexpr int SPLIT_GAP_X = 88;        // belongs to neither half
inline constexpr int SPLIT_HIGHLIGHT_X = 89;  // left edge of the plus half

// Button colours; a pressed edge is its raised colour exclusive-or 4.
inline constexpr std::uint8_t COLOUR_BACKGROUND = 0;
inline constexpr std::uint8_t COLOUR_SHADOW = 3;
inline constexpr std::uint8_t COLOUR_FACE = 4;
inline constexpr std::uint8_t COLOUR_HIGHLIGHT = 6;
inline constexpr std::uint8_t COLOUR_LETTERING = 11;
inline constexpr std::uint8_t COLOUR_SELECTION = 15;
inline constexpr std::uint8_t PRESS_FLIP = 4;

// The outline that animate_button flips for each button number 0..6: the
// columns x_left..x_right of button row `row`.
struct ButtonFrame {
    int row = 0;
    int x_left = 0;
    int x_right = 0;
};
inline constexpr int BUTTON_COUNT = 7;
inline constexpr std::array<ButtonFrame, BUTTON_COUNT> BUTTON_FRAMES = {{
    {0, BUTTON_LEFT, BUTTON_RIGHT},                // 0 Copy
    {1, BUTTON_LEFT, BUTTON_RIGHT},                // 1 Paste
    {2, BUTTON_LEFT, BUTTON_RIGHT},                // 2 Save
    {3, BUTTON_LEFT, BUTTON_RIGHT},                // 3 Quit
    {SPLIT_ROW, BUTTON_LEFT, SPLIT_SHADOW_X},      // 4 previous helmet
    {SPLIT_ROW, SPLIT_HIGHLIGHT_X, BUTTON_RIGHT},  // 5 next helmet
    {ALTFILE_ROW, BUTTON_LEFT, BUTTON_RIGHT},      // 6 Altfile
}};

// Icons: 7 rows of 7 bytes for each button row; bit k of byte m of row o is
// the pixel x = 60 + 8m + k, y = 139 + 10b + o (least significant bit
// leftmost). Set bits are lettering, clear bits button face.
inline constexpr int ICON_ROWS = 7;
inline constexpr int ICON_ROW_BYTES = 7;
inline constexpr std::size_t BUTTON_ICON_BYTES = 294;
extern const std::array<std::uint8_t, BUTTON_ICON_BYTES> ButtonIcons;

// Mouse areas, in driver units.
inline constexpr int MOUSE_H_MAX = 639;
inline constexpr int MOUSE_V_MAX = 199;
inline constexpr int MOUSE_VIEW_H = 256;  // view: h > 256 and v > 7
inline constexpr int MOUSE_VIEW_V = 7;
inline constexpr int MOUSE_VIEW_CELL_H = 8;   // one helmet column in driver units
inline constexpr int MOUSE_GRID_V_FIRST = 8;  // grid: h < 256, v 8..135
inline constexpr int MOUSE_GRID_V_LAST = 135;
inline constexpr int MOUSE_GRID_CELL_H = 16;
inline constexpr int MOUSE_BUTTON_H_FIRST = 120;  // buttons: h 120..231, v 138..197
inline constexpr int MOUSE_BUTTON_H_LAST = 231;
inline constexpr int MOUSE_BUTTON_V_FIRST = 138;
inline constexpr int MOUSE_BUTTON_V_LAST = 197;
inline constexpr int MOUSE_SPLIT_H = 176;  // row 4: "-" left of it, "+" from it on

// The key that a click on each button row stands for; row 4 left of
// MOUSE_SPLIT_H gives '-' instead.
inline constexpr std::array<char, BUTTON_ROWS> BUTTON_ROW_KEYS = {'C', 'P', 'S', 'Q', '+', 'A'};

// The unsaved-changes dialog: four lines of code page 437 at text column 17,
// rows 11..14, inside the magnified view.
inline constexpr int DIALOG_COLUMN = 17;
inline constexpr int DIALOG_ROW = 11;
inline constexpr int DIALOG_LINES = 4;
inline constexpr int DIALOG_WIDTH = 22;

// Text row 0: the title line from column 0, the file name in the 12 cells
// from column 28.
inline constexpr int FILE_NAME_COLUMN = 28;
inline constexpr std::size_t FILE_NAME_CELLS = 12;
