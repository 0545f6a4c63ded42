// The editor's window title (see title.h).
#include "title.h"

#include "common/file_system.h"
#include "common/palette_ramp.h"

namespace {

void append_row(std::string& title, int colour)
{
    if (colour < 0) {
        title += '?';
        return;
    }
    title += std::to_string(palette_grid_row(static_cast<std::uint8_t>(colour)) + 1);
}

// Whether the row's command is on: a painting mode switched on, or the
// tool waiting for its click.
bool command_on(const EditorState& state, const CommandRow& row)
{
    if (row.tool != Tool::none)
        return state.tool == row.tool;
    return row.command == Command::mirror && state.mirror;
}

}  // namespace

void build_window_title(const EditorState& state, std::string& title)
{
    title.clear();
    if (state.modified)
        title += '*';
    title += name_of(state.current_file.argument);  // its own case, never cut
    if (state.saved_shown) {
        title += " - saved";
    } else {
        title += " - helmet ";
        title += std::to_string(state.current_helmet + 1);
    }
    // The words of the commands that are on, in the table's order.
    for (const CommandRow& row : COMMANDS) {
        if (row.title[0] == '\0' || !command_on(state, row))
            continue;
        title += " - ";
        title += row.title;
        if (row.tool == Tool::recolour) {
            title += ": row ";
            append_row(title, state.pointed_colour);
            title += " -> row ";
            append_row(title, state.current_colour);
        }
    }
    title += " - helmed";
}
