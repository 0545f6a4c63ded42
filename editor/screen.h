// Everything the editor draws on its mode 0x13 screen, and where. These
// operations only draw; waiting and reading input belong to the interactive
// phase. None of them touches the mouse pointer: the caller hides it first.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "editor_state.h"

void draw_editor_screen(bool with_altfile);
void draw_palette_cursor(std::uint16_t colour, std::uint8_t pen);
void draw_helmet_view(const EditorState& state);
void draw_helmet_cell(int row, int column, std::uint8_t colour);
void draw_clipboard_preview(const EditorState& state);
void draw_file_name(const EditorState& state);

// Flips the outline of button `number` (0..6, BUTTONS) between its raised and
// its pressed look: every pixel of it exclusive-or 4. A second call with the
// same number gives the first look back.
void flip_button(int number);

// The unsaved-changes question, in a box inside the magnified view.
void draw_discard_dialog();

// Every key and mouse action, in a box over the whole magnified view.
void draw_help_box();

// A message in a box inside the magnified view: the heading, the message
// (UTF-8; a line break starts a new line) wrapped into lines, cut with "~"
// when it does not fit, and "press a key".
void draw_message_box(std::string_view heading, std::string_view utf8_message);

// The Altfile button row, for a second file that comes after start-up.
void draw_altfile_button();
