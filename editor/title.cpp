// The editor's window title (see title.h).
#include "title.h"

#include "common/file_system.h"
#include "common/shade_ramps.h"

namespace {

// The shade ramp of the colour, numbered from 1 as helmtool ramps draws
// them; "?" for none.
void append_ramp(std::string& title, int colour)
{
    if (colour < 0) {
        title += '?';
        return;
    }
    title += std::to_string(shade_ramps().ramp_of[static_cast<std::size_t>(colour)] + 1);
}

// Whether the row's command is on: a painting mode switched on, or the
// tool waiting for its click.
bool command_on(const EditorState& state, const CommandRow& row)
{
    if (row.tool != Tool::none)
        return state.tool == row.tool;
    return (row.command == Command::mirror && state.mirror) ||
           (row.command == Command::shade && state.shading);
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
            title += ": ramp ";
            append_ramp(title, state.pointed_colour);
            title += " -> ramp ";
            append_ramp(title, state.current_colour);
        }
    }
    title += " - helmed";
}
