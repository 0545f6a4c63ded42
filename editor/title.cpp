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

}  // namespace

void build_window_title(const EditorState& state, std::string& title)
{
    title.clear();
    if (state.modified)
        title += '*';
    title += name_of(state.current_argument);  // its own case, never cut
    if (state.saved_shown) {
        title += " - saved";
    } else {
        title += " - helmet ";
        title += std::to_string(state.current_helmet + 1);
    }
    if (state.mirror)
        title += " - mirror";
    switch (state.tool) {
    case Tool::none:
        break;
    case Tool::fill:
        title += " - fill";
        break;
    case Tool::replace:
        title += " - replace";
        break;
    case Tool::recolour:
        title += " - recolour: row ";
        append_row(title, state.pointed_colour);
        title += " -> row ";
        append_row(title, state.current_colour);
        break;
    }
    title += " - helmed";
}
