// helmview: shows every frame of one helmet animation file in mode 0x13, in
// the game's colours, as sheets of 6 x 4 cells of 48 x 48 pixels on colour 4.
// Frames 0..23 go on the first sheet; a key press clears the screen for
// frames 24 and on; one more key ends the program. Nothing on disk changes.
//
// Messages go to standard error and end the program with status 1; once the
// screen is in mode 0x13, every way out switches back to the saved mode
// before anything is printed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "common/failure_reason.h"
#include "common/file_handle.h"
#include "common/file_system.h"
#include "common/frame_reader.h"
#include "common/palette.h"
#include "common/platform.h"
#include "common/program_info.h"
#include "common/replace_file.h"
#include "display/display.h"

namespace {

// The sheet: cells of one frame each at natural size, 5 pixels apart across
// and 2 down, leaving 3 pixels free on the left, 4 on the right and 1 at the
// top and bottom of the 320 x 200 screen.
constexpr std::uint8_t BACKGROUND_COLOUR = 4;
constexpr int SHEET_COLUMNS = 6;
constexpr int SHEET_ROWS = 4;
constexpr int FRAMES_PER_SHEET = SHEET_COLUMNS * SHEET_ROWS;
constexpr int CELL_LEFT = 3;     // x of column 0
constexpr int CELL_STEP_X = 53;  // from one column's left edge to the next
constexpr int CELL_TOP = 1;      // y of row 0
constexpr int CELL_STEP_Y = 50;  // from one row's top edge to the next

static_assert(CELL_LEFT + CELL_STEP_X * (SHEET_COLUMNS - 1) + FRAME_SIDE <= SCREEN_WIDTH);
static_assert(CELL_TOP + CELL_STEP_Y * (SHEET_ROWS - 1) + FRAME_SIDE <= SCREEN_HEIGHT);

constexpr const char* HELP_TEXT =
    "usage: helmview dat-file\n"
    "Shows every frame of a helmet animation file, 24 to a sheet, in the\n"
    "game's colours. A key shows the next sheet; the key after the last\n"
    "sheet ends the program.\n";

void clear_sheet()
{
    const auto screen = frame_buffer();
    std::fill(screen.begin(), screen.end(), BACKGROUND_COLOUR);
}

// Copies the picture into the cell of frame index, row by row. Frames from
// 24 on take the cells of the second sheet in the same order.
void draw_frame(int index, const FrameImage& image)
{
    const int column = index % SHEET_COLUMNS;
    const int row = (index / SHEET_COLUMNS) % SHEET_ROWS;
    const int left = CELL_LEFT + CELL_STEP_X * column;
    const int top = CELL_TOP + CELL_STEP_Y * row;
    const auto screen = frame_buffer();
    for (int y = 0; y < FRAME_SIDE; ++y) {
        const auto source = image.begin() + y * FRAME_SIDE;
        std::copy(source, source + FRAME_SIDE, screen.begin() + (top + y) * SCREEN_WIDTH + left);
    }
}

// The window's title for the sheet that begins with frame index `first`:
// "HELMETS.DAT - frames 1-24 of 40 - helmview", the file's name as given
// without its folders, the frames counted from 1; "frame 25 of 25" for a
// sheet of one frame.
void show_sheet_title(const std::string& file_name, int first, int frame_count)
{
    std::string title(name_of(file_name));
    const int last = std::min(first + FRAMES_PER_SHEET, frame_count);
    if (last == first + 1)
        title += " - frame " + std::to_string(last);
    else
        title += " - frames " + std::to_string(first + 1) + "-" + std::to_string(last);
    title += " of " + std::to_string(frame_count) + " - helmview";
    set_window_title(title.c_str());
}

// Ends the viewer after a failure, in text mode: the message (its lines,
// each ending in a newline) on standard error and, where nobody sees that,
// in a failure box; status 1.
int fail(const std::string& message)
{
    std::fputs(message.c_str(), stderr);
    show_failure_box(message);
    return 1;
}

enum class Wait { key, close };

// Waits for one key, which is otherwise ignored; a request to close the
// window counts as the end of the program.
Wait wait_for_key()
{
    read_key();
    return take_close_request() ? Wait::close : Wait::key;
}

}  // namespace

int main(int argc, char** argv)
{
    start_program(argc, argv, ProgramKind::window);
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "helmview";
    display_start(program);

    if (answer_info_option(argc, argv, HELP_TEXT))
        return 0;

    if (argc != 2) {
        // Started from a desktop or Explorer without a file: how to give it one.
        const std::string name(name_of(program));
        return fail(message_text("usage: %s dat-file\n", program, "") +
                    (failures_shown_in_box()
                         ? std::string(program) + ": to see a helmet file's frames, drop it on " +
                               name + " or open it with " + name + " (\"Open with\")\n"
                         : ""));
    }
    const char* file_name = argv[1];

    // Every buffer the program uses, allocated before anything else happens.
    const std::unique_ptr<FrameImage> decoded(new (std::nothrow) FrameImage{});
    const std::unique_ptr<FileBytes> bytes(decoded ? new (std::nothrow) FileBytes : nullptr);
    const std::unique_ptr<FrameTable> records(bytes ? new (std::nothrow) FrameTable{} : nullptr);
    if (!records)
        return fail(message_text("%s: not enough near memory\n", program, ""));

    // A named pipe is refused rather than waited on.
    OpenFailure failure = OpenFailure::none;
    const FileHandle file(open_existing(file_name, "rb", failure));
    if (!file)
        return fail(message_text("%s: cannot open %s for reading\n", program, file_name) +
                    open_failure_reason(program, file_name, file_name, FileUse::read));
    // Under the shared lock, no copy of a rewrite still under way is named.
    wait_for_lock(file.get(), LockKind::shared);
    std::fputs(kept_copies_notice(program, file_name, file_name).c_str(), stderr);
    unlock_file(file.get());

    const std::uint8_t saved_mode = get_video_mode();
    if (set_video_mode(VGA_MODE) != VGA_MODE) {
        if (!screen_failure_told())
            std::fprintf(stderr, "%s: can't set VGA mode 0x13\n", program);
        return 1;
    }
    load_palette(GamePalette);
    clear_sheet();

    // The frames follow the table one behind the other; the records' offsets
    // and sizes are not needed to find them.
    AnimHeader header;
    FrameReader reader;
    LoadResult result = start_frames(reader, file.get(), *bytes, header, *records);
    while (result == LoadResult::ok && frames_left(reader)) {
        const int index = reader.frames_read;
        result = read_next_frame(reader, *decoded);
        if (result != LoadResult::ok)
            break;
        if (index == FRAMES_PER_SHEET) {
            if (wait_for_key() == Wait::close) {
                set_video_mode(saved_mode);
                return 0;
            }
            clear_sheet();
        }
        if (index % FRAMES_PER_SHEET == 0)
            show_sheet_title(file_name, index, header.frame_count);
        draw_frame(index, *decoded);
    }
    if (result != LoadResult::ok) {
        set_video_mode(saved_mode);
        return fail(message_text(load_message(result), program, file_name) +
                    helmet_file_reason(program, file_name, file_name, file.get(), result));
    }

    wait_for_key();
    set_video_mode(saved_mode);
    return 0;
}
