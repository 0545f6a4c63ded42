// The interactive phase: the screen set-up, the polling loop, the mouse
// areas and every command.
//
// Pointer rule: once the first view is drawn the pointer is shown, and from
// then on every change of the screen happens between mouse_hide and
// mouse_show, one of each, and only when a mouse driver is present. A
// command that ends with a redraw hides the pointer and leaves it hidden;
// the loop's redraw step draws the view and shows it again.
#include "interactive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "commands.h"
#include "common/palette.h"
#include "common/shade_ramps.h"
#include "display/display.h"
#include "screen.h"
#include "screen_layout.h"
#include "title.h"
#include "tools.h"

namespace {

constexpr const char* PROGRAM_TITLE = "Torvane V0.2\n";
constexpr const char* CREDITS_LINE =
    "Helmet editor for 48 x 48 pictures in 256 colours, brought to today's systems.\n";

// What the loop does after a command or a mouse action.
enum class Next { pass, redraw };

FrameImage& helmet_at(EditorState& state, int k)
{
    return (*state.helmets)[static_cast<std::size_t>(k)];
}

FrameImage& current_helmet(EditorState& state)
{
    return helmet_at(state, state.current_helmet);
}

void hide_pointer(const EditorState& state)
{
    if (state.mouse_present)
        mouse_hide();
}

void show_pointer(const EditorState& state)
{
    if (state.mouse_present)
        mouse_show();
}

// The command's redraw: the pointer goes hidden into the loop's redraw step.
Next redraw(const EditorState& state)
{
    hide_pointer(state);
    return Next::redraw;
}

// Holds the button's previous look for 3 ticks (about 0.16 s) after the last
// feedback, unless a key is waiting or the count went back to 0 at midnight,
// then flips its outline. Calls come in pairs: press, then release.
void animate_button(EditorState& state, int button)
{
    std::uint32_t t = 0;
    for (;;) {
        t = read_ticks();
        if (key_available())
            break;
        if (static_cast<std::int32_t>(t - state.last_feedback_ticks) >= 3)
            break;
        if (t < state.last_feedback_ticks)
            break;
    }
    state.last_feedback_ticks = t;

    hide_pointer(state);
    flip_button(button);
    show_pointer(state);
}

// Shows the command's button pressed; the loop shows it released at its
// next pass.
void press_feedback(EditorState& state, Command command)
{
    const int button = button_number(command);
    state.pending_button = static_cast<std::int16_t>(button);
    animate_button(state, button);
}

// Asks whether the unsaved changes may go: true only for Y or y.
bool confirm_discard(EditorState& state)
{
    hide_pointer(state);
    draw_discard_dialog();
    show_pointer(state);

    const std::uint8_t key = read_key();
    // A close request while the question stands is a "no": the user's work
    // is kept, and a second request asks again.
    const bool closing = take_close_request();
    if (key == 0 && (!closing || key_available())) {
        read_key();  // the scan code of a two-code key, so none of it is left over
        return false;
    }
    if (closing)
        return false;
    return key == 'Y' || key == 'y';
}

// Ends the program with status 0, or 1 when the last save failed and
// nothing was saved since, so that a script still sees the failure.
[[noreturn]] void quit_program(const EditorState& state)
{
    set_video_mode(state.saved_video_mode);
    std::fputs(PROGRAM_TITLE, stdout);
    std::fputs(CREDITS_LINE, stdout);
    std::fflush(stdout);
    std::exit(state.last_save_failed ? 1 : 0);
}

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

// Ends the paint stroke under way: the next change starts a new undo step,
// and the shading ink may step every cell once more.
void end_stroke(EditorState& state)
{
    state.stroke_open = false;
    state.shaded_in_stroke.fill(false);
}

// Keeps the helmet as it is now as the step that undoes the change about to
// be made to it.
void record_change(EditorState& state)
{
    record_step(state.history, state.current_helmet, current_helmet(state));
}

// Undo (or redo): the step's helmet gets its other version and becomes the
// current helmet. Nothing happens when there is no step to take.
Next take_step(EditorState& state, HistoryStep* step)
{
    if (step == nullptr)
        return Next::pass;
    std::swap(step->picture, helmet_at(state, step->helmet));
    state.current_helmet = step->helmet;
    // Back at the place of the last load or save, the helmets are the
    // file's again; anywhere else they may differ from it.
    state.modified = !at_saved_place(state.history);
    return redraw(state);
}

// Whether any of the three buttons was pressed since the last call; each
// call clears the driver's press counts.
bool mouse_pressed(const EditorState& state)
{
    if (!state.mouse_present)
        return false;
    bool pressed = false;
    for (std::uint16_t button = 0; button < 3; ++button)
        if (mouse_press_info(button).count > 0)
            pressed = true;
    return pressed;
}

Next run_command(EditorState& state, Command command);

// A box over the view stays until a key or a click, which does nothing
// else; then the view comes back over it. A request to close the window
// while it shows is the Quit command, as everywhere else.
Next close_box_on_input(EditorState& state)
{
    mouse_pressed(state);  // presses made before the box do not close it
    for (;;) {
        if (take_close_request()) {
            hide_pointer(state);
            draw_helmet_view(state);
            show_pointer(state);
            return run_command(state, Command::quit);
        }
        if (key_available()) {
            read_command_key();
            break;
        }
        if (mouse_pressed(state)) {
            // The button that closed the box is still down, or was: it must
            // not paint or pick when the loop polls it.
            state.hold_until_release = true;
            break;
        }
    }
    return redraw(state);
}

Next show_help(EditorState& state)
{
    hide_pointer(state);
    draw_help_box();
    show_pointer(state);
    return close_box_on_input(state);
}

// A failure that the editor lives through, in a box on the screen until a
// key or a click: the heading, then the message's lines (as standard error
// got them) without the program's name in front.
Next show_failure(EditorState& state, std::string_view heading, std::string_view message)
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
    hide_pointer(state);
    draw_message_box(heading, text);
    show_pointer(state);
    return close_box_on_input(state);
}

// After a file is loaded: a copy of it that a save which did not finish
// left beside it, named on standard error and in a box over the helmet
// view until a key or a click. The pointer is hidden, as after a switch.
Next tell_kept_copies(EditorState& state)
{
    if (state.kept_copies.empty())
        return Next::redraw;
    std::fputs(state.kept_copies.c_str(), stderr);
    draw_helmet_view(state);
    show_pointer(state);
    return show_failure(state, "Unfinished save:", state.kept_copies);
}

// A file dropped on the window becomes the other file, and the editor
// switches to it as Altfile does: asking first when there are unsaved
// changes, keeping the helmet number, the colour and the clipboard. A file
// that cannot be opened or is no helmet file changes nothing.
Next drop_file(EditorState& state, const std::string& path)
{
    end_stroke(state);
    state.tool = Tool::none;
    DroppedFile dropped;
    std::string message;
    if (!open_dropped_file(state, path, dropped, message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return show_failure(state, "Dropped file:", message);
    }
    if (state.modified && !confirm_discard(state))
        return redraw(state);
    if (!state.other_file.handle) {
        hide_pointer(state);
        draw_altfile_button();
        show_pointer(state);
    }
    // The helmets read above, not the file read again: it may have changed
    // while the question stood.
    switch_to_dropped(state, std::move(dropped));  // hides the pointer, shows the new name
    state.saved_shown = false;
    return tell_kept_copies(state);
}

Next run_command(EditorState& state, Command command)
{
    end_stroke(state);        // a command ends the paint stroke
    state.tool = Tool::none;  // and the wait of a tool for its click
    switch (command) {
    case Command::copy:
        press_feedback(state, command);
        *state.clipboard = current_helmet(state);
        hide_pointer(state);
        draw_clipboard_preview(state);
        show_pointer(state);
        return Next::pass;
    case Command::paste:
        press_feedback(state, command);
        record_change(state);
        current_helmet(state) = *state.clipboard;
        state.modified = true;  // even when the helmet held the same picture
        return redraw(state);
    case Command::save: {
        press_feedback(state, command);
        // A failed save keeps every edit, and the editor goes on: the user
        // can make room and save again, or save to the other file.
        std::string message;
        if (!save_helmets(state, message))
            return show_failure(state, "Save failed:", message);
        state.saved_shown = true;
        state.saved_helmet = state.current_helmet;
        return Next::pass;
    }
    case Command::quit:
        press_feedback(state, command);
        if (state.modified && !confirm_discard(state))
            return redraw(state);
        quit_program(state);
    case Command::previous:
        state.last_feedback_ticks = 0;  // stepping shows its press at once
        press_feedback(state, command);
        if (state.current_helmet == 0)
            return Next::pass;
        --state.current_helmet;
        return redraw(state);
    case Command::next:
        state.last_feedback_ticks = 0;
        press_feedback(state, command);
        if (state.current_helmet == HELMET_COUNT - 1)
            return Next::pass;
        ++state.current_helmet;
        return redraw(state);
    case Command::altfile:
        if (!state.other_file.handle)
            return Next::pass;
        press_feedback(state, command);
        if (state.modified && !confirm_discard(state))
            return redraw(state);
        switch_file(state);  // hides the pointer, loads, shows the new name
        state.saved_shown = false;
        return tell_kept_copies(state);
    case Command::rotate_up:
    case Command::rotate_down:
        record_change(state);
        rotate_helmet(current_helmet(state), command == Command::rotate_up);
        state.modified = true;
        return redraw(state);
    case Command::undo:
        return take_step(state, undo_step(state.history));
    case Command::redo:
        return take_step(state, redo_step(state.history));
    case Command::help:
        return show_help(state);
    case Command::mirror:
        state.mirror = !state.mirror;
        return Next::pass;
    case Command::shade:
        state.shading = !state.shading;
        return Next::pass;
    case Command::fill:
    case Command::replace:
    case Command::recolour:
        state.tool = command_row(command).tool;
        return Next::pass;
    }
    return Next::pass;
}

Next dispatch_key(EditorState& state, int key)
{
    // Every key ends a tool's wait for its click; the tool's own key does
    // only that, the others then do what they always do.
    const Tool waiting = std::exchange(state.tool, Tool::none);
    // The shift flags only for a key that means something else with Shift.
    const bool shifted = shift_matters(key) && (shift_state() & (SHIFT_RIGHT | SHIFT_LEFT)) != 0;
    const CommandRow* row = command_of_key(key, shifted);
    if (row == nullptr)
        return Next::pass;  // every other key does nothing at all
    if (waiting != Tool::none && row->tool == waiting)
        return Next::pass;
    return run_command(state, row->command);
}

// The waiting tool's click on cell (row, column): fill, replace or
// recolour with the current colour, as one undo step. The button stays
// down after the click; it paints nothing until it is let go.
Next use_tool(EditorState& state, int row, int column)
{
    const Tool tool = std::exchange(state.tool, Tool::none);
    state.hold_until_release = true;
    FrameImage& helmet = current_helmet(state);
    const FrameImage before = helmet;
    const std::uint8_t clicked = helmet[static_cast<std::size_t>(FRAME_SIDE * row + column)];
    const auto colour = static_cast<std::uint8_t>(state.current_colour);
    bool changed = false;
    switch (tool) {
    case Tool::none:
        break;
    case Tool::fill:
        changed = fill_area(helmet, row, column, colour, state.mirror);
        break;
    case Tool::replace:
        changed = replace_colour(helmet, clicked, colour);
        break;
    case Tool::recolour:
        changed = recolour_by_ramps(helmet, shade_ramps().ramp_of[clicked],
                                    shade_ramps().ramp_of[colour]) > 0;
        break;
    }
    if (!changed)
        return Next::pass;
    record_step(state.history, state.current_helmet, before);
    state.modified = true;
    return redraw(state);
}

// Paints one cell of the magnified view; a cell that holds the colour
// already is left alone, so a held button redraws nothing it passes twice.
// The first cell that a stroke changes records the stroke's undo step.
void paint_cell(EditorState& state, int row, int column, std::uint8_t colour)
{
    std::uint8_t& pixel =
        current_helmet(state)[static_cast<std::size_t>(FRAME_SIDE * row + column)];
    if (pixel == colour)
        return;
    if (!state.stroke_open) {
        record_change(state);
        state.stroke_open = true;
    }
    hide_pointer(state);
    draw_helmet_cell(row, column, colour);
    show_pointer(state);
    pixel = colour;
    state.modified = true;
}

// What a stroke does to each cell it passes.
enum class Stroke {
    paint,    // the current colour
    restore,  // the clipboard's colour of the cell
    lighten,  // the shading ink: one step along the cell's shade ramp
    darken,
};

// A stroke's work on the cell (row, column), and with mirror painting on the
// cell across the centre line: the one path of painting, restoring and
// shading. The shading ink steps each cell once a stroke, however often the
// stroke passes it; at the end of its ramp a cell stays as it is.
void stroke_cell(EditorState& state, int row, int column, Stroke stroke)
{
    const auto work = [&](int c) {
        const auto index = static_cast<std::size_t>(FRAME_SIDE * row + c);
        std::uint8_t colour = static_cast<std::uint8_t>(state.current_colour);
        switch (stroke) {
        case Stroke::paint:
            break;
        case Stroke::restore:
            colour = (*state.clipboard)[index];
            break;
        case Stroke::lighten:
        case Stroke::darken:
            if (std::exchange(state.shaded_in_stroke[index], true))
                return;
            colour = shade_colour(current_helmet(state)[index], stroke == Stroke::lighten ? 1 : -1);
            break;
        }
        paint_cell(state, row, c, colour);
    };
    work(column);
    if (state.mirror)
        work(mirrored_column(column));
}

void pick_colour(EditorState& state, std::uint16_t colour)
{
    if (colour == state.current_colour)
        return;
    hide_pointer(state);
    draw_palette_cursor(state.current_colour, COLOUR_BACKGROUND);
    draw_palette_cursor(colour, COLOUR_SELECTION);
    show_pointer(state);
    state.current_colour = colour;
}

// The command of the button under a left press at (h, v), or none: outside
// the button column, on the line between two rows, or on the Altfile row
// without a second file.
std::optional<Command> button_at(const EditorState& state, int h, int v)
{
    if (v < MOUSE_BUTTON_V_FIRST || v > MOUSE_BUTTON_V_LAST)
        return std::nullopt;
    const int d = v - MOUSE_BUTTON_V_FIRST;
    if (d % BUTTON_PITCH == BUTTON_HEIGHT)
        return std::nullopt;
    const int row = d / BUTTON_PITCH;
    const int x = h / MOUSE_H_PER_PIXEL;
    if (x < BUTTON_LEFT || x > BUTTON_RIGHT)
        return std::nullopt;
    // The first button of the row that reaches x: a column between two
    // halves goes to the right one.
    for (const Button& button : BUTTONS) {
        if (button.row != row || x > button.x_right)
            continue;
        if (button.command == Command::altfile && !state.other_file.handle)
            return std::nullopt;
        return button.command;
    }
    return std::nullopt;
}

Next handle_mouse(EditorState& state)
{
    const MouseStatus status = mouse_status();
    // The driver promises 0..639 and 0..199; anything beyond is taken as the
    // edge, so no position addresses a cell past row or column 47.
    const int h = std::min<int>(status.horizontal, MOUSE_H_MAX);
    const int v = std::min<int>(status.vertical, MOUSE_V_MAX);
    const bool in_view = h > MOUSE_VIEW_H && v >= VIEW_TOP;
    const int column = (h - MOUSE_VIEW_H) / MOUSE_VIEW_CELL_H;
    const int row = (v - VIEW_TOP) / VIEW_SCALE;
    const auto index = static_cast<std::size_t>(FRAME_SIDE * row + column);
    state.pointed_colour = in_view ? current_helmet(state)[index] : -1;

    std::uint16_t buttons = status.buttons & (MOUSE_LEFT | MOUSE_RIGHT | MOUSE_MIDDLE);
    if (buttons == 0) {
        // Every button is up: the stroke is over.
        end_stroke(state);
        state.hold_until_release = false;
        return Next::pass;
    }
    if (state.hold_until_release)
        return Next::pass;
    if (shift_state() & (SHIFT_RIGHT | SHIFT_LEFT))
        buttons = MOUSE_MIDDLE;

    if (in_view) {
        const bool right = (buttons & MOUSE_RIGHT) != 0 && (buttons & MOUSE_MIDDLE) == 0;
        // The right button darkens with the shading ink, and picks the
        // cell's colour without it.
        if (right && state.shading) {
            stroke_cell(state, row, column, Stroke::darken);
            return Next::pass;
        }
        if (right) {
            pick_colour(state, current_helmet(state)[index]);
            return Next::pass;
        }
        if (!(buttons & MOUSE_MIDDLE) && state.tool != Tool::none)
            return use_tool(state, row, column);
        // Middle restores from the clipboard, left paints, or lightens with
        // the shading ink.
        Stroke stroke = state.shading ? Stroke::lighten : Stroke::paint;
        if (buttons & MOUSE_MIDDLE)
            stroke = Stroke::restore;
        stroke_cell(state, row, column, stroke);
        return Next::pass;
    }
    if (h < MOUSE_VIEW_H && v >= MOUSE_GRID_V_FIRST && v <= MOUSE_GRID_V_LAST) {
        const int cell = GRID_SIDE * ((v - GRID_TOP) / GRID_PITCH) + h / MOUSE_GRID_CELL_H;
        pick_colour(state, PaletteOrder[static_cast<std::size_t>(cell)]);
        return Next::pass;
    }

    // Elsewhere only a new press of the left button counts, at the place of
    // that press, so a button held down acts once.
    const MousePress press = mouse_press_info(0);
    if (press.count == 0)
        return Next::pass;
    const std::optional<Command> command = button_at(state, press.horizontal, press.vertical);
    if (!command)
        return Next::pass;
    return run_command(state, *command);  // as its key, it ends a tool's wait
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

    // The pointer is hidden here: not yet shown after the reset.
    update_window_title(state);
    Next next = tell_kept_copies(state);
    std::string dropped;  // the path of a file dropped on the window
    for (;;) {
        if (next == Next::redraw) {
            draw_helmet_view(state);
            show_pointer(state);
        }
        update_window_title(state);
        if (state.pending_button != -1) {
            animate_button(state, state.pending_button);
            state.pending_button = -1;
        }
        if (take_close_request())
            next = run_command(state, Command::quit);  // asks first when modified
        else if (take_dropped_file(dropped))
            next = drop_file(state, dropped);
        else if (key_available())
            next = dispatch_key(state, read_command_key());
        else if (state.mouse_present)
            next = handle_mouse(state);
        else
            next = Next::pass;
    }
}
