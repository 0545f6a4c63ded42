// The mouse in the interactive phase: the pointer around drawing, and what
// one poll of the mouse does while the editor is editing (mouse.cpp).
#pragma once

#include <optional>

#include "editor_state.h"

// The pointer is hidden and shown only when a mouse driver is present.
void hide_pointer(const EditorState& state);
void show_pointer(const EditorState& state);

// Whether any of the three buttons was pressed since the last call; each
// call clears the driver's press counts.
bool mouse_pressed(const EditorState& state);

// One poll of the mouse: paints a cell, picks a colour or uses the waiting
// tool, drawing cells and the selection box at once, and gives what the
// loop draws again; a new left press on a button gives its command in
// `command` for the loop to give.
Redraw handle_mouse(EditorState& state, std::optional<Command>& command);
