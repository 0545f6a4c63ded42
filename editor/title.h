// The editor's window title: what file, which helmet, whether there are
// unsaved changes, and which tool is in use.
#pragma once

#include <string>

#include "editor_state.h"

// Puts the title for the state into `title` (UTF-8, as the file name was
// given): "HELMETS.DAT - helmet 6 - helmed", with "*" in front while there
// are unsaved changes, "saved" in place of the helmet after a save until
// the next change or step, and the tools in use before the program's name:
// "mirror", then "fill", "replace" or "recolour: row 6 -> row 4" while one
// waits for its click (rows 1..16; "?" for the row under a pointer that is
// not over the helmet).
void build_window_title(const EditorState& state, std::string& title);
