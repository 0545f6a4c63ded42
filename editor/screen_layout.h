// Where everything of the editor's 320 x 200 screen lies, as tables: the
// drawing code (screen.cpp) and the mouse hit tests (interactive.cpp) both
// read them, so no position is written down twice.
//
// Pixels are (x, y) from the top left. Mouse positions are in the driver's
// units: horizontal 0..639 (twice the pixel column), vertical 0..199.
#pragma once

#include <array>
#include <cstdint>

#include "commands.h"
#include "display/display.h"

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
inline constexpr int BUTTON_ROWS = 6;         // the last only with a second file
inline constexpr int SPLIT_ROW = 4;           // minus and plus halves
inline constexpr int SPLIT_SHADOW_X = 87;     // right edge of the minus half
inline constexpr int SPLIT_HIGHLIGHT_X = 89;  // left edge of the plus half; 88 is neither's

// Button colours; a pressed edge is its raised colour exclusive-or 4.
inline constexpr std::uint8_t COLOUR_BACKGROUND = 0;
inline constexpr std::uint8_t COLOUR_SHADOW = 3;
inline constexpr std::uint8_t COLOUR_FACE = 4;
inline constexpr std::uint8_t COLOUR_HIGHLIGHT = 6;
inline constexpr std::uint8_t COLOUR_LETTERING = 11;
inline constexpr std::uint8_t COLOUR_SELECTION = 15;
inline constexpr std::uint8_t PRESS_FLIP = 4;

// The buttons, by their numbers 0..6 (the press feedback's numbers): the
// command each gives, its lettering (as ButtonIcons draws it, and the
// documents name the button), its button row, and the columns
// x_left..x_right of its outline. The drawing, the press feedback and the
// mouse hit test all read this table. A row holds one button or, split,
// two; a press on the column between two halves goes to the right one.
struct Button {
    Command command = Command::copy;
    const char* label = "";
    int row = 0;
    int x_left = 0;
    int x_right = 0;
};
inline constexpr int BUTTON_COUNT = 7;
inline constexpr std::array<Button, BUTTON_COUNT> BUTTONS = {{
    {Command::copy, "Copy", 0, BUTTON_LEFT, BUTTON_RIGHT},
    {Command::paste, "Paste", 1, BUTTON_LEFT, BUTTON_RIGHT},
    {Command::save, "Save", 2, BUTTON_LEFT, BUTTON_RIGHT},
    {Command::quit, "Quit", 3, BUTTON_LEFT, BUTTON_RIGHT},
    {Command::previous, "-", SPLIT_ROW, BUTTON_LEFT, SPLIT_SHADOW_X},
    {Command::next, "+", SPLIT_ROW, SPLIT_HIGHLIGHT_X, BUTTON_RIGHT},
    {Command::altfile, "Altfile", 5, BUTTON_LEFT, BUTTON_RIGHT},  // only with a second file
}};

// The number of the command's button, or -1 for a command without one.
constexpr int button_number(Command command)
{
    for (int b = 0; b < BUTTON_COUNT; ++b)
        if (BUTTONS[static_cast<std::size_t>(b)].command == command)
            return b;
    return -1;
}

constexpr int button_row_top(int row)
{
    return BUTTON_TOP + BUTTON_PITCH * row;
}

// Icons: 7 rows of 7 bytes for each button row; bit k of byte m of row o is
// the pixel x = 60 + 8m + k, y = 139 + 10b + o (least significant bit
// leftmost). Set bits are lettering, clear bits button face.
inline constexpr int ICON_ROWS = 7;
inline constexpr int ICON_ROW_BYTES = 7;
inline constexpr std::size_t BUTTON_ICON_BYTES = 294;
extern const std::array<std::uint8_t, BUTTON_ICON_BYTES> ButtonIcons;

// Mouse areas, in driver units, from the pixels above: the driver counts
// two units a pixel across and one down.
inline constexpr int MOUSE_H_PER_PIXEL = 2;
inline constexpr int MOUSE_H_MAX = MOUSE_H_PER_PIXEL * SCREEN_WIDTH - 1;  // 639
inline constexpr int MOUSE_V_MAX = SCREEN_HEIGHT - 1;                     // 199
// View: h > 256 and v > 7; one helmet column is 8 units wide.
inline constexpr int MOUSE_VIEW_H = MOUSE_H_PER_PIXEL * VIEW_LEFT;
inline constexpr int MOUSE_VIEW_CELL_H = MOUSE_H_PER_PIXEL * VIEW_SCALE;
// Grid: h < 256, v 8..135; one swatch is 16 units wide.
inline constexpr int MOUSE_GRID_V_FIRST = GRID_TOP;
inline constexpr int MOUSE_GRID_V_LAST = GRID_TOP + GRID_PITCH * GRID_SIDE - 1;
inline constexpr int MOUSE_GRID_CELL_H = MOUSE_H_PER_PIXEL * GRID_PITCH;
// Buttons: h 120..231 (the pixels 60..115), v 138..197 (six rows and the
// line below each).
inline constexpr int MOUSE_BUTTON_V_FIRST = BUTTON_TOP;
inline constexpr int MOUSE_BUTTON_V_LAST = BUTTON_TOP + BUTTON_PITCH * BUTTON_ROWS - 1;

// Boxes of text over the magnified view, framed in code page 437 lines.
// The view covers text columns 16..39 and rows 1..24, so a redraw of the view
// takes any of them away whole.
inline constexpr int VIEW_FIRST_COLUMN = VIEW_LEFT / 8;  // 16
inline constexpr int VIEW_FIRST_ROW = VIEW_TOP / 8;      // 1

// The unsaved-changes dialog: four lines of 22 characters at text column 17,
// rows 11..14.
inline constexpr int DIALOG_COLUMN = 17;
inline constexpr int DIALOG_ROW = 11;
inline constexpr int DIALOG_LINES = 4;
inline constexpr int DIALOG_WIDTH = 22;

// Message boxes (a failed save, a dropped file that cannot be opened): at
// the dialog's columns, 18 characters of text to the line between one blank
// on either side, as many lines as the message needs, around row 12.
inline constexpr int MESSAGE_COLUMN = DIALOG_COLUMN;
inline constexpr int MESSAGE_TEXT_WIDTH = DIALOG_WIDTH - 4;
inline constexpr int MESSAGE_CENTRE_ROW = 12;

// The help box: the whole view, 24 x 24 cells.
inline constexpr int HELP_COLUMN = VIEW_FIRST_COLUMN;
inline constexpr int HELP_ROW = VIEW_FIRST_ROW;
inline constexpr int HELP_WIDTH = TEXT_COLUMNS - VIEW_FIRST_COLUMN;  // 24
inline constexpr int HELP_LINES = TEXT_ROWS - VIEW_FIRST_ROW;        // 24

// Text row 0: the title line from column 0, the file name in the 12 cells
// from column 28.
inline constexpr int FILE_NAME_COLUMN = 28;
inline constexpr std::size_t FILE_NAME_CELLS = 12;
