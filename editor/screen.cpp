// The editor's screen: palette grid, selection box, button column with its
// press feedback, the magnified helmet with its title, the clipboard
// preview, the file name and the unsaved-changes dialog.
//
// Every pixel is written straight into the frame buffer as a palette index;
// text goes through the display's console after set_text_cursor. Nothing is
// drawn off screen first. These operations only draw: they neither wait nor
// read input, and they leave the mouse pointer alone, so the caller hides it
// first (or has not yet shown it).
#include "screen.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "common/palette.h"
#include "display/display.h"
#include "display/text_box.h"
#include "key_lists.h"
#include "screen_layout.h"

// Lettering of the six button rows, one line of 56 pixels per icon row.
// clang-format off
const std::array<std::uint8_t, BUTTON_ICON_BYTES> ButtonIcons = {
    // 0: Copy
    0x00, 0x80, 0x0F, 0x00, 0x00, 0x00, 0x00,  // ...............XXXXX....................................
    0x00, 0xC0, 0x98, 0x67, 0x67, 0x06, 0x00,  // ..............XX...XX..XXXX..XX.XXX..XX..XX.............
    0x00, 0xC0, 0xC0, 0xCC, 0x6C, 0x06, 0x00,  // ..............XX......XX..XX..XX..XX.XX..XX.............
    0x00, 0xC0, 0xC0, 0xCC, 0x6C, 0x06, 0x00,  // ..............XX......XX..XX..XX..XX.XX..XX.............
    0x00, 0xC0, 0xD8, 0xCC, 0xC7, 0x07, 0x00,  // ..............XX...XX.XX..XX..XXXXX...XXXXX.............
    0x00, 0x80, 0x8F, 0xC7, 0x00, 0x06, 0x00,  // ...............XXXXX...XXXX...XX.........XX.............
    0x00, 0x00, 0x00, 0xE0, 0xE1, 0x03, 0x00,  // .............................XXXX....XXXXX..............
    // 1: Paste
    0x00, 0xF0, 0x01, 0x00, 0x08, 0x00, 0x00,  // ............XXXXX..................X....................
    0x00, 0x30, 0x03, 0x00, 0x0C, 0x00, 0x00,  // ............XX..XX................XX....................
    0x00, 0x30, 0x7B, 0xF8, 0x3E, 0x0F, 0x00,  // ............XX..XX.XXXX....XXXXX.XXXXX..XXXX............
    0x00, 0xF0, 0xC1, 0x0C, 0x8C, 0x19, 0x00,  // ............XXXXX.....XX..XX......XX...XX..XX...........
    0x00, 0x30, 0xF8, 0x78, 0x8C, 0x1F, 0x00,  // ............XX.....XXXXX...XXXX...XX...XXXXXX...........
    0x00, 0x30, 0xCC, 0xC0, 0xAC, 0x01, 0x00,  // ............XX....XX..XX......XX..XX.X.XX...............
    0x00, 0x30, 0xB8, 0x7D, 0x18, 0x0F, 0x00,  // ............XX.....XXX.XX.XXXXX....XX...XXXX............
    // 2: Save
    0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00,  // ................XXXX....................................
    0x00, 0x80, 0x19, 0x00, 0x00, 0x00, 0x00,  // ...............XX..XX...................................
    0x00, 0x80, 0x83, 0x67, 0xE6, 0x01, 0x00,  // ...............XXX.....XXXX..XX..XX..XXXX...............
    0x00, 0x00, 0x07, 0x6C, 0x36, 0x03, 0x00,  // ................XXX.......XX.XX..XX.XX..XX..............
    0x00, 0x00, 0x9C, 0x6F, 0xF6, 0x03, 0x00,  // ..................XXX..XXXXX.XX..XX.XXXXXX..............
    0x00, 0x80, 0xD9, 0xCC, 0x33, 0x00, 0x00,  // ...............XX..XX.XX..XX..XXXX..XX..................
    0x00, 0x00, 0x8F, 0x9B, 0xE1, 0x01, 0x00,  // ................XXXX...XXX.XX..XX....XXXX...............
    // 3: Quit
    0x00, 0x00, 0x0F, 0x00, 0x86, 0x00, 0x00,  // ................XXXX.............XX....X................
    0x00, 0x80, 0x19, 0x00, 0xC0, 0x00, 0x00,  // ...............XX..XX.................XX................
    0x00, 0x80, 0x99, 0x19, 0xE7, 0x03, 0x00,  // ...............XX..XX..XX..XX...XXX..XXXXX..............
    0x00, 0x80, 0x99, 0x19, 0xC6, 0x00, 0x00,  // ...............XX..XX..XX..XX....XX...XX................
    0x00, 0x80, 0x9D, 0x19, 0xC6, 0x00, 0x00,  // ...............XX.XXX..XX..XX....XX...XX................
    0x00, 0x00, 0x8F, 0x19, 0xC6, 0x02, 0x00,  // ................XXXX...XX..XX....XX...XX.X..............
    0x00, 0x00, 0x1C, 0x37, 0x8F, 0x01, 0x00,  // ..................XXX...XXX.XX..XXXX...XX...............
    // 4: minus and plus
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ........................................................
    0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00,  // ..........................................XX............
    0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00,  // ..........................................XX............
    0x00, 0xF0, 0x03, 0x00, 0x00, 0x3F, 0x00,  // ............XXXXXX......................XXXXXX..........
    0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00,  // ..........................................XX............
    0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00,  // ..........................................XX............
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ........................................................
    // 5: Altfile
    0x00, 0x8C, 0x43, 0x70, 0xCC, 0x01, 0x00,  // ..........XX...XXX....X.....XXX...XX..XXX...............
    0x00, 0x1E, 0x63, 0xD8, 0x80, 0x01, 0x00,  // .........XXXX...XX...XX....XX.XX.......XX...............
    0x00, 0x33, 0xF3, 0x19, 0x8E, 0xF1, 0x00,  // ........XX..XX..XX..XXXXX..XX....XXX...XX...XXXX........
    0x00, 0x33, 0x63, 0x3C, 0x8C, 0x99, 0x01,  // ........XX..XX..XX...XX...XXXX....XX...XX..XX..XX.......
    0x00, 0x3F, 0x63, 0x18, 0x8C, 0xF9, 0x01,  // ........XXXXXX..XX...XX....XX.....XX...XX..XXXXXX.......
    0x00, 0x33, 0x63, 0x19, 0x8C, 0x19, 0x00,  // ........XX..XX..XX...XX.X..XX.....XX...XX..XX...........
    0x00, 0xB3, 0xC7, 0x3C, 0xDE, 0xF3, 0x00,  // ........XX..XX.XXXX...XX..XXXX...XXXX.XXXX..XXXX........
};
// clang-format on

namespace {

void put_pixel(int x, int y, std::uint8_t colour)
{
    assert(x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT);
    frame_buffer()[static_cast<std::size_t>(SCREEN_WIDTH * y + x)] = colour;
}

void flip_pixel(int x, int y)
{
    assert(x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT);
    frame_buffer()[static_cast<std::size_t>(SCREEN_WIDTH * y + x)] ^= PRESS_FLIP;
}

// Fills x_left..x_right, y_top..y_bottom, all inclusive.
void fill_rect(int x_left, int y_top, int x_right, int y_bottom, std::uint8_t colour)
{
    for (int y = y_top; y <= y_bottom; ++y)
        for (int x = x_left; x <= x_right; ++x)
            put_pixel(x, y, colour);
}

void draw_button_row(int row)
{
    const int top = button_row_top(row);
    fill_rect(BUTTON_LEFT, top, BUTTON_RIGHT, top, COLOUR_HIGHLIGHT);
    fill_rect(BUTTON_LEFT, top + BUTTON_HEIGHT - 1, BUTTON_RIGHT, top + BUTTON_HEIGHT - 1,
              COLOUR_SHADOW);
    for (int o = 0; o < ICON_ROWS; ++o) {
        for (int m = 0; m < ICON_ROW_BYTES; ++m) {
            const std::uint8_t bits =
                ButtonIcons[static_cast<std::size_t>(49 * row + ICON_ROW_BYTES * o + m)];
            for (int k = 0; k < 8; ++k) {
                const int x = BUTTON_LEFT + 8 * m + k;
                std::uint8_t colour = COLOUR_FACE;
                if ((bits >> k) & 1)
                    colour = COLOUR_LETTERING;
                else if (x == BUTTON_LEFT)
                    colour = COLOUR_HIGHLIGHT;
                else if (x == BUTTON_RIGHT)
                    colour = COLOUR_SHADOW;
                put_pixel(x, top + 1 + o, colour);
            }
        }
    }
}

// Where a row is split, each half gets edges of its own: a shadow column
// at the right end of the left half, a highlight column at the left end of
// the right half and a column of colour 0 between them. The corners at the
// top and bottom line keep those lines' colours.
void draw_split_edges(const Button& button)
{
    const int top = button_row_top(button.row);
    const int bottom = top + BUTTON_HEIGHT - 1;
    if (button.x_right != BUTTON_RIGHT)
        fill_rect(button.x_right, top + 1, button.x_right, bottom, COLOUR_SHADOW);
    if (button.x_left != BUTTON_LEFT) {
        fill_rect(button.x_left - 1, top, button.x_left - 1, bottom, COLOUR_BACKGROUND);
        fill_rect(button.x_left, top, button.x_left, bottom - 1, COLOUR_HIGHLIGHT);
    }
}

bool shown(const Button& button, bool with_altfile)
{
    return with_altfile || button.command != Command::altfile;
}

}  // namespace

void draw_editor_screen(bool with_altfile)
{
    for (int r = 0; r < GRID_SIDE; ++r) {
        for (int c = 0; c < GRID_SIDE; ++c) {
            const int x = GRID_PITCH * c;
            const int y = GRID_TOP + GRID_PITCH * r;
            const auto colour = static_cast<std::uint8_t>(PaletteOrder[16 * r + c]);
            fill_rect(x, y, x + GRID_SWATCH - 1, y + GRID_SWATCH - 1, colour);
        }
    }
    // Each row once, with its lettering; then the edges where halves meet.
    int drawn_row = -1;
    for (const Button& button : BUTTONS) {
        if (shown(button, with_altfile) && button.row != drawn_row) {
            draw_button_row(button.row);
            drawn_row = button.row;
        }
    }
    for (const Button& button : BUTTONS)
        if (shown(button, with_altfile))
            draw_split_edges(button);
}

void draw_altfile_button()
{
    const Button& altfile = BUTTONS[static_cast<std::size_t>(button_number(Command::altfile))];
    draw_button_row(altfile.row);
    for (const Button& button : BUTTONS)
        if (button.row == altfile.row)
            draw_split_edges(button);
}

void draw_palette_cursor(std::uint16_t colour, std::uint8_t pen)
{
    const auto cell = std::find(PaletteOrder.begin(), PaletteOrder.end(), colour);
    assert(cell != PaletteOrder.end());
    if (cell == PaletteOrder.end())
        return;
    const int g = static_cast<int>(cell - PaletteOrder.begin());
    const int r = g / GRID_SIDE;
    const int c = g % GRID_SIDE;
    const int left = GRID_PITCH * c - 1;
    const int top = GRID_PITCH * r + GRID_TOP - 1;
    const int right = GRID_PITCH * c + GRID_PITCH - 1;
    const int bottom = top + GRID_PITCH;
    // In grid column 0 the left edge would lie off screen: the ring stays
    // open on that side.
    if (c != 0)
        fill_rect(left, top, left, bottom, pen);
    fill_rect(left + 1, top, right, top, pen);
    fill_rect(left + 1, bottom, right, bottom, pen);
    fill_rect(right, top + 1, right, bottom - 1, pen);
}

void draw_helmet_view(const EditorState& state)
{
    const FrameImage& helmet = (*state.helmets)[static_cast<std::size_t>(state.current_helmet)];
    for (int i = 0; i < FRAME_SIDE; ++i)
        for (int j = 0; j < FRAME_SIDE; ++j)
            draw_helmet_cell(i, j, helmet[static_cast<std::size_t>(FRAME_SIDE * i + j)]);

    const std::string name(driver_name(*state.driver_names, state.current_helmet));
    set_text_cursor(0, 0);
    screen_print("%2d %-24.24s", state.current_helmet + 1, name.c_str());
}

void draw_helmet_cell(int row, int column, std::uint8_t colour)
{
    assert(row >= 0 && row < FRAME_SIDE && column >= 0 && column < FRAME_SIDE);
    const int x = VIEW_LEFT + VIEW_SCALE * column;
    const int y = VIEW_TOP + VIEW_SCALE * row;
    fill_rect(x, y, x + VIEW_SCALE - 1, y + VIEW_SCALE - 1, colour);
}

void draw_clipboard_preview(const EditorState& state)
{
    const FrameImage& clipboard = *state.clipboard;
    for (int i = 0; i < FRAME_SIDE; ++i)
        for (int j = 0; j < FRAME_SIDE; ++j)
            put_pixel(PREVIEW_LEFT + j, PREVIEW_TOP + i,
                      clipboard[static_cast<std::size_t>(FRAME_SIDE * i + j)]);
}

void draw_file_name(const EditorState& state)
{
    // One cell a character: a name in UTF-8 shows each character that code
    // page 437 has as its glyph.
    const std::string name = in_code_page_437(state.current_file.name);
    set_text_cursor(FILE_NAME_COLUMN, 0);
    // The name has the 12 cells to the end of row 0. A longer one would run
    // on into row 1 and over the palette grid, which is never drawn again,
    // so it is cut to its first 11 characters and a "~".
    if (name.size() > FILE_NAME_CELLS) {
        screen_print("%.11s~", name.c_str());
    } else {
        screen_print("%-12s", name.c_str());
    }
}

void flip_button(int number)
{
    assert(number >= 0 && number < BUTTON_COUNT);
    const Button& button = BUTTONS[static_cast<std::size_t>(number)];
    const int top = button_row_top(button.row);
    const int bottom = top + BUTTON_HEIGHT - 1;
    for (int x = button.x_left; x <= button.x_right; ++x)
        flip_pixel(x, top);
    for (int x = button.x_left; x <= button.x_right; ++x)
        flip_pixel(x, bottom);
    for (int y = top + 1; y < bottom; ++y) {
        flip_pixel(button.x_left, y);
        flip_pixel(button.x_right, y);
    }
}

void draw_discard_dialog()
{
    static constexpr std::array<std::string_view, DIALOG_LINES - 2> DIALOG_TEXT = {
        " Unsaved changes -  ",
        " Are you sure?(Y/N) ",
    };
    draw_text_box(DIALOG_COLUMN, DIALOG_ROW, DIALOG_WIDTH - 2, DIALOG_TEXT);
}

void draw_help_box()
{
    // Every key and mouse action, from the command table.
    const std::vector<std::string> lines = help_box_lines();
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    draw_text_box(HELP_COLUMN, HELP_ROW, HELP_WIDTH - 2, views);
}

void draw_message_box(std::string_view heading, std::string_view utf8_message)
{
    constexpr std::size_t most_lines = HELP_LINES - 2 - 3;  // box edges, heading, gap, prompt
    const std::vector<std::string> wrapped =
        wrap_message(utf8_message, MESSAGE_TEXT_WIDTH, most_lines);

    // Each line after one blank cell.
    std::vector<std::string> lines;
    lines.emplace_back(1, ' ').append(in_code_page_437(heading));
    for (const std::string& text : wrapped)
        lines.emplace_back(1, ' ').append(text);
    lines.emplace_back();
    lines.emplace_back(" press a key");
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    const int rows = static_cast<int>(lines.size()) + 2;
    const int top = std::max(VIEW_FIRST_ROW, MESSAGE_CENTRE_ROW - rows / 2);
    draw_text_box(MESSAGE_COLUMN, top, MESSAGE_TEXT_WIDTH + 2, views);
}
