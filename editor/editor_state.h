// The editor's whole working state, and the operations that the start-up,
// file and screen code of the editor share.
//
// Every buffer is allocated once at start-up and kept until the program
// ends. The two helmet files stay open for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "common/driver_names.h"
#include "common/file_handle.h"
#include "common/anim_file.h"
#include "common/frame_codec.h"
#include "common/helmet_set.h"
#include "commands.h"
#include "history.h"

inline constexpr std::uint16_t START_COLOUR = 220;  // painting colour and clipboard fill

// What a stroke does to each cell it passes.
enum class Stroke {
    paint,    // the current colour
    restore,  // the clipboard's colour of the cell
    lighten,  // the shading ink: one step along the cell's shade ramp
    darken,
};

// Where the pointer of the stroke under way was last seen in the magnified
// view: the next cell it is seen at is joined to this one by the cells on
// the line between them.
struct StrokeTrail {
    bool seen = false;  // false: the next cell starts the stroke's line afresh
    Stroke stroke = Stroke::paint;
    int row = 0;
    int column = 0;
};

// A helmet file the editor has open, and the names it goes by.
struct HelmetFile {
    FileHandle handle;     // empty: no such file (no second one given), or not open
    std::string argument;  // the name as typed, to open it by
    std::string path;      // the argument in upper case, for messages
    std::string name;      // the last part of path, shown on screen
};

// A helmet file dropped on the window, open, and its helmets as they were
// read when it was checked.
struct DroppedFile {
    HelmetFile file;
    std::unique_ptr<HelmetSet> helmets;
    AnimHeader header;
    std::string kept_copies;
};

// What a command or a mouse action leaves for the loop to draw again, in
// the order the loop draws it.
struct Redraw {
    bool altfile_button = false;  // the button row that a second file brings
    bool file_name = false;
    bool clipboard = false;  // the clipboard preview
    bool view = false;       // the magnified helmet and its title line
    bool box = false;        // the box or the question of the loop's phase

    bool any() const { return altfile_button || file_name || clipboard || view || box; }
    bool operator==(const Redraw&) const = default;
};

inline Redraw operator|(const Redraw& a, const Redraw& b)
{
    return {a.altfile_button || b.altfile_button, a.file_name || b.file_name,
            a.clipboard || b.clipboard, a.view || b.view, a.box || b.box};
}

// What the polling loop waits for (interactive.cpp).
enum class Phase {
    editing,   // a key or a mouse action, once the last press shows released
    pressing,  // the moment a command's button may show pressed; the command runs then
    asking,    // the key that answers the unsaved-changes question
    help,      // a key or a click that takes the help box away
    message,   // a key or a click that takes the message box away
};

// What a yes to the unsaved-changes question lets happen.
enum class Asking { quit, altfile, dropped_file };

struct LoopState {
    Phase phase = Phase::editing;
    Command pressed = Command::copy;  // pressing: the command whose press is to show
    Asking asking = Asking::quit;
    DroppedFile dropped;   // asking for a dropped file: what a yes switches to
    bool box_new = false;  // help, message: the presses made before the box still count
    std::string heading;   // message: the box's heading and its text, UTF-8
    std::string message;
    Redraw redraw;  // what the next pass draws first
};

struct EditorState {
    std::string program_name;  // argv[0], first word of every message

    // Helmet k is shown to the user as number k + 1; loading decodes the
    // file's frames straight into them.
    std::unique_ptr<HelmetSet> helmets;
    AnimHeader header;
    std::unique_ptr<FrameTable> frame_table;
    std::unique_ptr<FileBytes> file_bytes;       // what a load reads of a helmet file
    std::unique_ptr<CodedBuffer> encode_buffer;  // what encode_frame gives, for Save
    std::unique_ptr<FrameImage> clipboard;
    // Name k belongs to helmet k (driver_name).
    std::unique_ptr<DriverNames> driver_names;

    std::int16_t current_helmet = 0;  // 0..39
    std::uint16_t current_colour = START_COLOUR;
    bool modified = false;
    std::int16_t pending_button = -1;  // button whose press is still shown

    HelmetFile current_file;
    HelmetFile other_file;  // Altfile's; without a handle when only one file was given
    // The notice of copies that saves which did not finish left beside the
    // current file, found when it was loaded (kept_copies_notice).
    std::string kept_copies;

    std::uint8_t saved_video_mode = 3;
    bool mouse_present = false;
    std::uint32_t last_feedback_ticks = 0;

    // Undo steps of the current file's helmets; emptied by every load.
    History history;
    bool stroke_open = false;         // the paint stroke under way has recorded its step
    bool hold_until_release = false;  // the mouse does nothing until every button is up

    bool mirror = false;   // painting also paints the mirrored column
    bool shading = false;  // the shading ink: left strokes lighten, right ones darken
    // The cells that the shading stroke under way has stepped already, each
    // once a stroke.
    std::array<bool, FRAME_BYTES> shaded_in_stroke{};
    StrokeTrail trail;
    Tool tool = Tool::none;   // the tool waiting for its click
    int pointed_colour = -1;  // colour of the view cell under the pointer, or -1

    bool last_save_failed = false;  // and nothing saved since: the program ends with status 1
    std::string last_save_message;  // the failed save's message, as standard error got it

    // The window title says "saved" after a save that worked, until the
    // next change or step away from saved_helmet.
    bool saved_shown = false;
    std::int16_t saved_helmet = 0;
    std::string window_title;  // as last set

    LoopState loop;
};

inline FrameImage& helmet_at(EditorState& state, int k)
{
    return (*state.helmets)[static_cast<std::size_t>(k)];
}

inline FrameImage& current_helmet(EditorState& state)
{
    return helmet_at(state, state.current_helmet);
}

// Keeps the current helmet as it is now as the step that undoes the change
// about to be made to it.
inline void record_change(EditorState& state)
{
    record_step(state.history, state.current_helmet, current_helmet(state));
}

// Ends the paint stroke under way: the next change starts a new undo step,
// the shading ink may step every cell once more, and the next cell painted
// is joined to none before it.
inline void end_stroke(EditorState& state)
{
    state.stroke_open = false;
    state.shaded_in_stroke.fill(false);
    state.trail.seen = false;
}

// The text with every letter a..z in upper case, as the editor names files
// in its messages and on the screen; every other byte as it was.
std::string upper_case(const std::string& text);

// The one opener of a helmet file: opens the file named `argument` for
// update (a named pipe is refused rather than waited on) into `file`, with
// its names. False when it cannot be opened, with the message in
// `message`: its line and the line that says why when there is one, each
// beginning with the program's name, without the newline behind the last;
// `file` is then left as it was.
bool open_helmet_file(const EditorState& state, const std::string& argument, HelmetFile& file,
                      std::string& message);

// Start-up: checks the command line, allocates, opens the files, reads the
// driver names and sets the initial state. Ends the program with its
// message and status 1 on every failure; nothing touches the screen.
void start_up(EditorState& state, int argc, char** argv);

// Reads the current file into the 40 helmets, clears modified and starts a
// fresh undo history; notes in kept_copies the copies that saves which did
// not finish left beside it. Prints nothing and does not end the program.
LoadResult load_helmets(EditorState& state);

// Ends the editor after a failure: back to text mode, the message (its
// lines, each ending in a newline) on standard error and, where nobody sees
// that, in a failure box (display.h), then status 1.
[[noreturn]] void end_with_failure(const EditorState& state, const std::string& message);

// Restores the saved video mode, prints the failure's message naming the
// current file's path and ends the program with status 1.
[[noreturn]] void fail_load(const EditorState& state, LoadResult result);

// Save: writes the 40 helmets as the current file and gives true, with
// modified clear. A failure leaves every helmet, modified and the old file
// as they were: its message goes to standard error, as its lines (each
// beginning with the program's name and ending in a newline) into
// `message`, and false is given.
bool save_helmets(EditorState& state, std::string& message);

// A file dropped on the window: opens it for update and reads it whole as
// load_helmets would, into `dropped`, changing nothing of the state;
// otherwise `message` says why, as open_helmet_file's does.
bool open_dropped_file(EditorState& state, const std::string& path, DroppedFile& dropped,
                       std::string& message);

// Makes the dropped file the current one with the helmets read when it was
// checked, whatever became of it on the disk since; the current file
// becomes the other one, as Altfile would make it. The caller shows its
// name and its helmet.
void switch_to_dropped(EditorState& state, DroppedFile dropped);

// Altfile: exchanges the current and the other file, opens the new current
// file again by its name and loads it; the caller shows its name and its
// helmet. A failure to open or load it ends the program. Called only when
// there is another file.
void switch_file(EditorState& state);
