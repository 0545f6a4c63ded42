// What the editor's commands do (see actions.h).
#include "actions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "display/display.h"

namespace {

constexpr const char* PROGRAM_TITLE = "Torvane V0.2\n";
constexpr const char* CREDITS_LINE =
    "Helmet editor for 48 x 48 pictures in 256 colours, brought to today's systems.\n";

// Moves every column of the helmet one row up (up = true) or down, the row
// that falls off one edge coming back at the other.
void rotate_helmet(FrameImage& helmet, bool up)
{
    const auto row_bytes = static_cast<std::ptrdiff_t>(FRAME_SIDE);
    if (up)
        std::rotate(helmet.begin(), helmet.begin() + row_bytes, helmet.end());
    else
        std::rotate(helmet.begin(), helmet.end() - row_bytes, helmet.end());
}

// Stepping to the helmet before or after; refused silently at 1 and 40.
Redraw step_helmet(EditorState& state, int by)
{
    const int helmet = state.current_helmet + by;
    if (helmet < 0 || helmet >= HELMET_COUNT)
        return {};
    state.current_helmet = static_cast<std::int16_t>(helmet);
    return {.view = true};
}

// Undo (or redo): the step's helmet gets its other version and becomes the
// current helmet. Nothing happens when there is no step to take.
Redraw take_step(EditorState& state, HistoryStep* step)
{
    if (step == nullptr)
        return {};
    std::swap(step->picture, helmet_at(state, step->helmet));
    state.current_helmet = step->helmet;
    // Back at the place of the last load or save, the helmets are the
    // file's again; anywhere else they may differ from it.
    state.modified = !at_saved_place(state.history);
    return {.view = true};
}

// The unsaved-changes question, for the loop to answer.
Redraw ask(EditorState& state, Asking asking)
{
    state.loop.phase = Phase::asking;
    state.loop.asking = asking;
    return {.box = true};
}

// Altfile: the other file becomes the current one and is loaded.
Redraw switch_to_other_file(EditorState& state)
{
    switch_file(state);
    state.saved_shown = false;
    return tell_kept_copies(state, {.file_name = true, .view = true});
}

// The helmets read when the file was checked, not the file read again: it
// may have changed while the question stood.
Redraw take_dropped_file(EditorState& state, DroppedFile dropped)
{
    const bool first_other = !state.other_file.handle;
    switch_to_dropped(state, std::move(dropped));
    state.saved_shown = false;
    return tell_kept_copies(state,
                            {.altfile_button = first_other, .file_name = true, .view = true});
}

// A failed save keeps every edit, and the editor goes on: the user can make
// room and save again, or save to the other file.
Redraw save(EditorState& state)
{
    std::string message;
    if (!save_helmets(state, message))
        return open_message_box(state, "Save failed:", message);
    state.saved_shown = true;
    state.saved_helmet = state.current_helmet;
    return {};
}

}  // namespace

Redraw run_command(EditorState& state, Command command)
{
    switch (command) {
    case Command::copy:
        *state.clipboard = current_helmet(state);
        return {.clipboard = true};
    case Command::paste:
        record_change(state);
        current_helmet(state) = *state.clipboard;
        state.modified = true;  // even when the helmet held the same picture
        return {.view = true};
    case Command::save:
        return save(state);
    case Command::quit:
        if (state.modified)
            return ask(state, Asking::quit);
        quit_program(state);
    case Command::altfile:
        if (state.modified)
            return ask(state, Asking::altfile);
        return switch_to_other_file(state);
    case Command::previous:
        return step_helmet(state, -1);
    case Command::next:
        return step_helmet(state, 1);
    case Command::rotate_up:
    case Command::rotate_down:
        record_change(state);
        rotate_helmet(current_helmet(state), command == Command::rotate_up);
        state.modified = true;
        return {.view = true};
    case Command::undo:
        return take_step(state, undo_step(state.history));
    case Command::redo:
        return take_step(state, redo_step(state.history));
    case Command::help:
        state.loop.phase = Phase::help;
        state.loop.box_new = true;
        return {.box = true};
    case Command::mirror:
        state.mirror = !state.mirror;
        return {};
    case Command::shade:
        state.shading = !state.shading;
        return {};
    case Command::fill:
    case Command::replace:
    case Command::recolour:
        state.tool = command_row(command).tool;
        return {};
    }
    return {};
}

Redraw answer_yes(EditorState& state)
{
    switch (state.loop.asking) {
    case Asking::quit:
        quit_program(state);
    case Asking::altfile:
        return switch_to_other_file(state);
    case Asking::dropped_file:
        return take_dropped_file(state, std::move(state.loop.dropped));
    }
    return {};
}

Redraw drop_file(EditorState& state, const std::string& path)
{
    end_stroke(state);
    state.tool = Tool::none;
    DroppedFile dropped;
    std::string message;
    if (!open_dropped_file(state, path, dropped, message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return open_message_box(state, "Dropped file:", message);
    }
    if (!state.modified)
        return take_dropped_file(state, std::move(dropped));
    state.loop.dropped = std::move(dropped);
    return ask(state, Asking::dropped_file);
}

Redraw open_message_box(EditorState& state, std::string_view heading, std::string_view message)
{
    const std::string prefix = state.program_name + ": ";
    std::string text;
    while (!message.empty()) {
        const std::size_t end = message.find('\n');
        std::string_view line = message.substr(0, end);
        message.remove_prefix(end == std::string_view::npos ? message.size() : end + 1);
        if (line.starts_with(prefix))
            line.remove_prefix(prefix.size());
        if (!text.empty())
            text += '\n';
        text += line;
    }
    state.loop.phase = Phase::message;
    state.loop.box_new = true;
    state.loop.heading = heading;
    state.loop.message = std::move(text);
    return {.box = true};
}

Redraw tell_kept_copies(EditorState& state, const Redraw& redraw)
{
    if (state.kept_copies.empty())
        return redraw;
    std::fputs(state.kept_copies.c_str(), stderr);
    return redraw | open_message_box(state, "Unfinished save:", state.kept_copies);
}

void quit_program(const EditorState& state)
{
    set_video_mode(state.saved_video_mode);
    std::fputs(PROGRAM_TITLE, stdout);
    std::fputs(CREDITS_LINE, stdout);
    std::fflush(stdout);
    // Standard error had the failure when it came; where nobody sees that,
    // it shows once more as the editor ends.
    if (state.last_save_failed)
        show_failure_box(state.last_save_message);
    std::exit(state.last_save_failed ? 1 : 0);
}
