// The interactive phase: the screen set-up and the one polling loop.
//
// Each pass of the loop first draws what the last one left to draw (the
// commands, actions.cpp, say what; the loop draws it, with one hide and one
// show of the pointer around it all), then looks at what its phase waits
// for (EditorState::loop):
//   editing   the window title; the release of the last button press, once
//             it is due; then a close request (Quit), a dropped file, a key
//             or the mouse
//   pressing  whether a command's button may show pressed; then it does, and
//             the command runs
//   asking    the key that answers the unsaved-changes question
//   help, message  a key or a click that takes the box away
// No command waits or loops inside itself. The press feedback looks at the
// tick count once a pass and the driver sleeps until the next tick between
// passes; only the question's answer waits in read_key, as the PC's did.
//
// Pointer rule: once the first view is drawn the pointer is shown, and from
// then on every change of the screen happens between mouse_hide and
// mouse_show, one of each, and only when a mouse driver is present.
#include "interactive.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "actions.h"
#include "commands.h"
#include "common/palette.h"
#include "display/display.h"
#include "mouse.h"
#include "screen.h"
#include "screen_layout.h"
#include "title.h"

namespace {

// A press shows for 3 ticks (about 0.16 s) after the last feedback.
constexpr std::int32_t FEEDBACK_TICKS = 3;

void add(EditorState& state, const Redraw& redraw)
{
    state.loop.redraw = state.loop.redraw | redraw;
}

// One look at the clock for the press feedback: true once 3 ticks have
// passed since the last feedback, a key is waiting, or the count went back
// to 0 at midnight; `ticks` is then the count read.
bool feedback_due(const EditorState& state, std::uint32_t& ticks)
{
    ticks = read_ticks();
    if (key_available())
        return true;
    if (static_cast<std::int32_t>(ticks - state.last_feedback_ticks) >= FEEDBACK_TICKS)
        return true;
    return ticks < state.last_feedback_ticks;
}

// Flips the button's outline between its raised and its pressed look.
// Calls come in pairs: press, then release.
void show_feedback(EditorState& state, int button, std::uint32_t ticks)
{
    state.last_feedback_ticks = ticks;
    hide_pointer(state);
    flip_button(button);
    show_pointer(state);
}

// One key: an extended key is read whole as 256 + its scan code, and keys
// typed ahead behind it are dropped, so a held key builds no backlog.
int read_command_key()
{
    int key = read_key();
    if (key == 0)
        key = EXTENDED_KEY + read_key();
    while (key_available())
        read_key();
    return key;
}

// A command from a key, a button or a close request. One with a button
// shows its press before it runs (the pressing phase); Altfile without a
// second file does nothing at all.
void give_command(EditorState& state, Command command)
{
    end_stroke(state);        // a command ends the paint stroke
    state.tool = Tool::none;  // and the wait of a tool for its click
    if (command == Command::altfile && !state.other_file.handle)
        return;
    const int button = button_number(command);
    if (button < 0) {
        add(state, run_command(state, command));
        return;
    }
    // A box stood between the last press and its release (a close request
    // ends a failed save's box with Quit): the release shows first, so that
    // every pressed look is taken back.
    if (state.pending_button != -1)
        show_feedback(state, state.pending_button, state.last_feedback_ticks);
    if (command_row(command).quick_press)
        state.last_feedback_ticks = 0;
    state.pending_button = static_cast<std::int16_t>(button);
    state.loop.pressed = command;
    state.loop.phase = Phase::pressing;
}

void dispatch_key(EditorState& state, int key)
{
    // Every key ends a tool's wait for its click; the tool's own key does
    // only that, the others then do what they always do.
    const Tool waiting = std::exchange(state.tool, Tool::none);
    // The shift flags only for a key that means something else with Shift.
    const bool shifted = shift_matters(key) && (shift_state() & (SHIFT_RIGHT | SHIFT_LEFT)) != 0;
    const CommandRow* row = command_of_key(key, shifted);
    if (row == nullptr)
        return;  // every other key does nothing at all
    if (waiting != Tool::none && row->tool == waiting)
        return;
    give_command(state, row->command);
}

// Sets the window's title when what it tells has changed. A save's "saved"
// lasts until the next change or step.
void update_window_title(EditorState& state)
{
    if (state.saved_shown && (state.modified || state.current_helmet != state.saved_helmet))
        state.saved_shown = false;
    std::string title;
    build_window_title(state, title);
    if (title != state.window_title) {
        set_window_title(title.c_str());
        state.window_title = std::move(title);
    }
}

// The box or the question that the phase shows.
void draw_box(const EditorState& state)
{
    switch (state.loop.phase) {
    case Phase::asking:
        draw_discard_dialog();
        return;
    case Phase::help:
        draw_help_box();
        return;
    case Phase::message:
        draw_message_box(state.loop.heading, state.loop.message);
        return;
    case Phase::editing:
    case Phase::pressing:
        return;
    }
}

// What the last pass left to draw. A box goes over the view; the view
// takes any box away.
void draw_changes(EditorState& state)
{
    const Redraw redraw = std::exchange(state.loop.redraw, Redraw{});
    if (!redraw.any())
        return;
    hide_pointer(state);
    if (redraw.altfile_button)
        draw_altfile_button();
    if (redraw.file_name)
        draw_file_name(state);
    if (redraw.clipboard)
        draw_clipboard_preview(state);
    if (redraw.view)
        draw_helmet_view(state);
    if (redraw.box)
        draw_box(state);
    show_pointer(state);
}

// The editing phase: once the last press shows released, one close
// request, dropped file, key or mouse action.
void edit(EditorState& state)
{
    update_window_title(state);
    if (state.pending_button != -1) {
        std::uint32_t ticks = 0;
        if (!feedback_due(state, ticks))
            return;
        show_feedback(state, state.pending_button, ticks);
        state.pending_button = -1;
    }
    std::string dropped;  // the path of a file dropped on the window
    if (take_close_request()) {
        give_command(state, Command::quit);  // asks first when modified
    } else if (take_dropped_file(dropped)) {
        add(state, drop_file(state, dropped));
    } else if (key_available()) {
        dispatch_key(state, read_command_key());
    } else if (state.mouse_present) {
        std::optional<Command> button;
        add(state, handle_mouse(state, button));
        if (button)
            give_command(state, *button);  // as its key, it ends a tool's wait
    }
}

// The pressing phase: the command's button shows pressed once it is due,
// and the command runs.
void press(EditorState& state)
{
    std::uint32_t ticks = 0;
    if (!feedback_due(state, ticks))
        return;
    show_feedback(state, state.pending_button, ticks);
    state.loop.phase = Phase::editing;
    add(state, run_command(state, state.loop.pressed));
}

// The asking phase: one key answers; only Y or y is a yes.
void answer(EditorState& state)
{
    const std::uint8_t key = read_key();
    // A close request while the question stands is a "no": the user's work
    // is kept, and a second request asks again.
    const bool closing = take_close_request();
    bool yes = false;
    if (key == 0 && (!closing || key_available()))
        read_key();  // the scan code of a two-code key, so none of it is left over
    else
        yes = !closing && (key == 'Y' || key == 'y');
    state.loop.phase = Phase::editing;
    if (yes) {
        add(state, answer_yes(state));
        return;
    }
    state.loop.dropped = DroppedFile{};  // a dropped file that waited for a yes is closed
    state.loop.redraw.view = true;       // which covers the question's box
}

// The help and message phases: a key or a click takes the box away and
// does nothing else; then the view comes back over it. A request to close
// the window while it shows is the Quit command, as everywhere else.
void close_box(EditorState& state)
{
    if (std::exchange(state.loop.box_new, false))
        mouse_pressed(state);  // presses made before the box do not close it
    if (take_close_request()) {
        state.loop.phase = Phase::editing;
        state.loop.redraw.view = true;
        give_command(state, Command::quit);
        return;
    }
    if (key_available()) {
        read_command_key();
    } else if (mouse_pressed(state)) {
        // The button that closed the box is still down, or was: it must
        // not paint or pick when the loop polls it.
        state.hold_until_release = true;
    } else {
        return;
    }
    state.loop.phase = Phase::editing;
    state.loop.redraw.view = true;
}

// One pass of the loop.
void run_pass(EditorState& state)
{
    draw_changes(state);
    switch (state.loop.phase) {
    case Phase::editing:
        edit(state);
        return;
    case Phase::pressing:
        press(state);
        return;
    case Phase::asking:
        answer(state);
        return;
    case Phase::help:
    case Phase::message:
        close_box(state);
        return;
    }
}

}  // namespace

void run_interactive_phase(EditorState& state)
{
    state.saved_video_mode = get_video_mode();
    if (set_video_mode(VGA_MODE) != VGA_MODE) {
        if (!screen_failure_told())
            std::fprintf(stderr, "%s: can't set VGA mode 0x13\n", state.program_name.c_str());
        std::exit(1);
    }
    load_palette(GamePalette);
    draw_editor_screen(state.other_file.handle != nullptr);
    state.mouse_present = mouse_reset();
    draw_palette_cursor(state.current_colour, COLOUR_SELECTION);
    draw_clipboard_preview(state);
    const LoadResult loaded = load_helmets(state);
    if (loaded != LoadResult::ok)
        fail_load(state, loaded);
    draw_file_name(state);
    update_window_title(state);
    // The pointer is hidden here, not yet shown after the reset: the first
    // view shows it.
    draw_helmet_view(state);
    show_pointer(state);
    add(state, tell_kept_copies(state, {}));
    for (;;)
        run_pass(state);
}
