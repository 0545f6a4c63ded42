// The failure box: a failure that ends a window program, shown in a window
// of its own where nobody sees the program's standard error (display.h).
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "common/palette.h"
#include "common/platform.h"
#include "common/program_info.h"
#include "display/display.h"
#include "display/machine.h"
#include "display/text_box.h"
#include "display/window_system.h"

namespace {

using display_detail::machine;

// The box: the width of the screen but a column at each side; the message
// after one blank cell, a gap and the prompt.
constexpr int BOX_COLUMN = 1;
constexpr int BOX_INNER_WIDTH = TEXT_COLUMNS - 2 * BOX_COLUMN - 2;  // 36
constexpr std::size_t MESSAGE_WIDTH = BOX_INNER_WIDTH - 2;
constexpr std::size_t MESSAGE_LINES = TEXT_ROWS - 2 - 2;  // box edges, gap, prompt

}  // namespace

bool failures_shown_in_box()
{
    return machine().driver == display_detail::Driver::window && !standard_error_is_seen() &&
           !message_boxes_off() && display_detail::find_window_system().reachable;
}

void show_failure_box(std::string_view message)
{
    // Windows shows standard error in a box of its own when the program
    // ends, the web page under its canvas.
    if (!failures_shown_in_box() || !display_detail::find_window_system().failure_boxes)
        return;
    display_detail::Machine& m = machine();
    const std::string title = std::string(name_of(m.program_name)) + " - error";
    set_window_title(title.c_str());
    // Where no window can be had, the message on standard error stands alone.
    const std::uint8_t saved_mode = get_video_mode();
    m.open_quietly = true;
    const bool opened = set_video_mode(VGA_MODE) == VGA_MODE;
    m.open_quietly = false;
    if (!opened)
        return;
    load_palette(GamePalette);

    std::vector<std::string> lines;
    for (const std::string& text : wrap_message(message, MESSAGE_WIDTH, MESSAGE_LINES))
        lines.push_back(" " + text);
    lines.emplace_back();
    lines.emplace_back(" press a key");
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    const int top = (TEXT_ROWS - static_cast<int>(lines.size()) - 2) / 2;
    draw_text_box(BOX_COLUMN, top, BOX_INNER_WIDTH, views);
    read_key();  // a key, or a request to close the window
    set_video_mode(saved_mode);
}
