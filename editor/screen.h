// Everything the editor draws on its mode 0x13 screen, and where.
#pragma once

#include <cstdint>

#include "editor_state.h"

void draw_editor_screen(bool with_altfile);
void draw_palette_cursor(std::uint16_t colour, std::uint8_t pen);
void draw_helmet_view(const EditorState& state);
void draw_helmet_cell(int row, int column, std::uint8_t colour);
void draw_clipboard_preview(const EditorState& state);
void draw_file_name(const EditorState& state);
void animate_button(EditorState& state, int button);
bool confirm_discard(EditorState& state);
