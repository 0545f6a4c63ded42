// What the editor's commands do (actions.cpp). Each changes the state and
// says what the loop draws again; a question or a box that it opens is a
// phase of the loop (EditorState::loop), which takes the answer in a later
// pass. None of them draws, waits or reads input.
#pragma once

#include <string>
#include <string_view>

#include "editor_state.h"

// The command, once its press has shown. Quit without unsaved changes ends
// the program; a failure to switch files ends it with status 1.
Redraw run_command(EditorState& state, Command command);

// A yes to the unsaved-changes question: what it was asked for.
Redraw answer_yes(EditorState& state);

// A file dropped on the window becomes the other file, and the editor
// switches to it as Altfile does: asking first when there are unsaved
// changes, keeping the helmet number, the colour and the clipboard. A file
// that cannot be opened or is no helmet file changes nothing: its message
// goes to standard error and into a box.
Redraw drop_file(EditorState& state, const std::string& path);

// A failure that the editor lives through, in a box on the screen until a
// key or a click: the heading, then the message's lines (as standard error
// got them) without the program's name in front.
Redraw open_message_box(EditorState& state, std::string_view heading, std::string_view message);

// After a file is loaded: a copy of it that a save which did not finish
// left beside it, named on standard error and in a box over the helmet
// view until a key or a click; with what the load leaves to draw.
Redraw tell_kept_copies(EditorState& state, const Redraw& redraw);

// Ends the program with status 0, or 1 when the last save failed and
// nothing was saved since, so that a script still sees the failure.
[[noreturn]] void quit_program(const EditorState& state);
