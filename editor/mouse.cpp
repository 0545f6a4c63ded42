// The mouse while the editor is editing: painting, restoring and picking
// in the magnified view, picking in the palette grid, the tools' clicks,
// and the buttons (see mouse.h).
#include "mouse.h"

#include <algorithm>
#include <utility>

#include "common/palette.h"
#include "common/shade_ramps.h"
#include "display/display.h"
#include "screen.h"
#include "screen_layout.h"
#include "tools.h"

namespace {

// The waiting tool's click on cell (row, column): fill, replace or
// recolour with the current colour, as one undo step. The button stays
// down after the click; it paints nothing until it is let go.
Redraw use_tool(EditorState& state, int row, int column)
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
        return {};
    record_step(state.history, state.current_helmet, before);
    state.modified = true;
    return {.view = true};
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

// The stroke comes to cell (row, column): that cell and every cell on the
// line from where it was seen last take the stroke's work, so that a quick
// hand leaves no gaps however seldom the pointer is seen. A stroke that
// left the view, or changed what it does, starts again at this cell.
void stroke_to(EditorState& state, int row, int column, Stroke stroke)
{
    StrokeTrail& trail = state.trail;
    if (trail.seen && trail.stroke == stroke) {
        const CellLine line = cells_after({trail.row, trail.column}, {row, column});
        for (std::size_t i = 0; i < line.count; ++i)
            stroke_cell(state, line.cells[i].row, line.cells[i].column, stroke);
    } else {
        stroke_cell(state, row, column, stroke);
    }
    trail = {.seen = true, .stroke = stroke, .row = row, .column = column};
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

// The buttons held down over cell (row, column) of the magnified view:
// right picks its colour (or darkens with the shading ink), a waiting tool
// takes a left click, middle (or any button with Shift) restores the cell
// from the clipboard, left paints (or lightens with the shading ink).
Redraw mouse_in_view(EditorState& state, std::uint16_t buttons, int row, int column)
{
    const bool right = (buttons & MOUSE_RIGHT) != 0 && (buttons & MOUSE_MIDDLE) == 0;
    if (right && state.shading) {
        stroke_to(state, row, column, Stroke::darken);
        return {};
    }
    if (right) {
        state.trail.seen = false;  // a pick is no stroke
        pick_colour(state,
                    current_helmet(state)[static_cast<std::size_t>(FRAME_SIDE * row + column)]);
        return {};
    }
    if (!(buttons & MOUSE_MIDDLE) && state.tool != Tool::none)
        return use_tool(state, row, column);
    Stroke stroke = state.shading ? Stroke::lighten : Stroke::paint;
    if (buttons & MOUSE_MIDDLE)
        stroke = Stroke::restore;
    stroke_to(state, row, column, stroke);
    return {};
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

}  // namespace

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

Redraw handle_mouse(EditorState& state, std::optional<Command>& command)
{
    const MouseStatus status = mouse_status();
    // The driver promises 0..639 and 0..199; anything beyond is taken as the
    // edge, so no position addresses a cell past row or column 47.
    const int h = std::min<int>(status.horizontal, MOUSE_H_MAX);
    const int v = std::min<int>(status.vertical, MOUSE_V_MAX);
    const bool in_view = h > MOUSE_VIEW_H && v >= VIEW_TOP;
    const int column = (h - MOUSE_VIEW_H) / MOUSE_VIEW_CELL_H;
    const int row = (v - VIEW_TOP) / VIEW_SCALE;
    state.pointed_colour =
        in_view ? current_helmet(state)[static_cast<std::size_t>(FRAME_SIDE * row + column)] : -1;

    std::uint16_t buttons = status.buttons & (MOUSE_LEFT | MOUSE_RIGHT | MOUSE_MIDDLE);
    if (buttons == 0) {
        // Every button is up: the stroke is over.
        end_stroke(state);
        state.hold_until_release = false;
        return {};
    }
    if (state.hold_until_release)
        return {};
    if (shift_state() & (SHIFT_RIGHT | SHIFT_LEFT))
        buttons = MOUSE_MIDDLE;
    if (in_view)
        return mouse_in_view(state, buttons, row, column);
    state.trail.seen = false;  // out of the view: coming back starts the line again
    if (h < MOUSE_VIEW_H && v >= MOUSE_GRID_V_FIRST && v <= MOUSE_GRID_V_LAST) {
        const int cell = GRID_SIDE * ((v - GRID_TOP) / GRID_PITCH) + h / MOUSE_GRID_CELL_H;
        pick_colour(state, PaletteOrder[static_cast<std::size_t>(cell)]);
        return {};
    }

    // Elsewhere only a new press of the left button counts, at the place of
    // that press, so a button held down acts once.
    const MousePress press = mouse_press_info(0);
    if (press.count > 0)
        command = button_at(state, press.horizontal, press.vertical);
    return {};
}
