// The editor's interactive phase: switches to mode 0x13, draws the screen,
// loads the current file and runs the command loop until Quit.
#pragma once

#include "editor_state.h"

// Runs after start_up. Never returns: Quit ends the program with status 0,
// a failure to switch the screen or to load or save a file with status 1.
[[noreturn]] void run_interactive_phase(EditorState& state);
