// The editor's commands, one row of COMMANDS each: its keys, its help line,
// its sentence for the documents and its word in the window title. The key
// dispatch, the window title, the F1 box, helmed --help and every key list
// of the documents read this table (key_lists.h); the buttons that give
// commands, with their lettering, are in screen_layout.h. Adding a command
// is a row here, its button there if it has one, and its case in
// run_command.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "display/keys.h"

enum class Command {
    copy,
    paste,
    save,
    quit,
    altfile,
    previous,
    next,
    rotate_up,
    rotate_down,
    undo,
    redo,
    help,
    mirror,
    shade,
    fill,
    replace,
    recolour,
};

// A tool that waits for its left click in the magnified view.
enum class Tool { none, fill, replace, recolour };

// ---------------------------------------------------------------- keys

// Key codes as key_number gives them (display/keys.h): a character code
// 1..255, or EXTENDED_KEY + the scan code of a key that comes as 0 and then
// its scan code. Ctrl+A..Ctrl+Z come as 1..26, as in a DOS console.
inline constexpr int KEY_CTRL_Y = control_code('y');
inline constexpr int KEY_CTRL_Z = control_code('z');
inline constexpr int KEY_F1 = key_number(NamedKey::f1);
inline constexpr int KEY_UP = key_number(NamedKey::up);
inline constexpr int KEY_LEFT = key_number(NamedKey::left);
inline constexpr int KEY_RIGHT = key_number(NamedKey::right);
inline constexpr int KEY_DOWN = key_number(NamedKey::down);

// A key of a command. A letter stands for itself in either case and is
// written in upper case; with `shift`, the key counts only while Shift is
// held (the codes of Ctrl+Z and Ctrl+Shift+Z are the same).
struct Key {
    int code = 0;  // 0: no key
    bool shift = false;
};

// How the keys that are no printable character are written: `name` as the
// F1 box writes them, `spoken` as the documents do.
struct KeyName {
    Key key;
    const char* name = "";
    const char* spoken = "";
};
// clang-format off
inline constexpr std::array<KeyName, 8> KEY_NAMES = {{
    {{KEY_LEFT}, "Left", "Left arrow"},
    {{KEY_RIGHT}, "Right", "Right arrow"},
    {{KEY_UP}, "Up", "Up arrow"},
    {{KEY_DOWN}, "Down", "Down arrow"},
    {{KEY_F1}, "F1", "F1"},
    {{KEY_CTRL_Y}, "Ctrl+Y", "Ctrl+Y"},
    {{KEY_CTRL_Z}, "Ctrl+Z", "Ctrl+Z"},
    {{KEY_CTRL_Z, true}, "Ctrl+Shift+Z", "Ctrl+Shift+Z"},
}};
// clang-format on

// ---------------------------------------------------------------- the table

inline constexpr std::size_t MOST_KEYS = 2;  // keys of one command

struct CommandRow {
    Command command = Command::copy;
    const char* id = "";                // the enumerator's name, for generated files: "rotate_up"
    const char* name = "";              // for people, as a button's accessible name: "Rotate up"
    std::array<Key, MOST_KEYS> keys{};  // in the order the lists show them
    // The F1 box's words for it, 22 characters with its keys at most. Rows
    // next to each other with the same words share one line of the box.
    const char* help = "";
    // What it does, for the documents: lower case, no full stop; `code` in
    // backquotes.
    const char* description = "";
    const char* title = "";  // the window title's word while it is on, or ""
    Tool tool = Tool::none;  // the tool that it makes wait for a click
    // Its press shows at once instead of waiting for the last one to end,
    // so that stepping through the helmets keeps up with the key.
    bool quick_press = false;
};

// clang-format off
inline constexpr std::array<CommandRow, 17> COMMANDS = {{
    {Command::copy, "copy", "Copy", {{{'C'}}}, "copy",
     "copies the current helmet to the clipboard"},
    {Command::paste, "paste", "Paste", {{{'P'}}}, "paste",
     "pastes the clipboard over the current helmet"},
    {Command::save, "save", "Save", {{{'S'}}}, "save",
     "writes all 40 helmets into the current file; a save that fails shows its message in a box "
     "and keeps every edit"},
    {Command::quit, "quit", "Quit", {{{'Q'}}}, "quit",
     "ends; with unsaved changes it asks, and only `Y` or `y` quits"},
    {Command::altfile, "altfile", "Altfile", {{{'A'}}}, "the other file",
     "switches to the second file (asks first when there are unsaved changes); helmet number, "
     "colour and clipboard stay"},
    {Command::previous, "previous", "Previous helmet", {{{'-'}, {KEY_LEFT}}}, "step",
     "previous helmet (down to 1)", "", Tool::none, true},
    {Command::next, "next", "Next helmet", {{{'+'}, {KEY_RIGHT}}}, "step",
     "next helmet (up to 40)", "", Tool::none, true},
    {Command::rotate_up, "rotate_up", "Rotate up", {{{KEY_UP}}}, "rotate",
     "moves every row up by one, the top row to the bottom"},
    {Command::rotate_down, "rotate_down", "Rotate down", {{{KEY_DOWN}}}, "rotate",
     "moves every row down by one, the bottom row to the top"},
    {Command::undo, "undo", "Undo", {{{KEY_CTRL_Z}}}, "undo",
     "undoes the last change: a paint stroke, a Paste, a rotation or a tool's click; shows the "
     "helmet it changes"},
    {Command::redo, "redo", "Redo", {{{KEY_CTRL_Y}, {KEY_CTRL_Z, true}}}, "redo",
     "redoes what was undone"},
    {Command::help, "help", "Help", {{{KEY_F1}}}, "this help",
     "shows every key and mouse action; the next key or click takes it away"},
    {Command::mirror, "mirror", "Mirror painting", {{{'M'}}}, "mirror painting",
     "mirror painting on or off: every cell painted or restored also paints its mirror across "
     "the helmet's vertical centre line (column c and 47 - c)", "mirror"},
    {Command::shade, "shade", "Shading ink", {{{'H'}}}, "shade",
     "shading ink on or off: a left stroke makes each cell it passes one step lighter along its "
     "colour's shade ramp, a right stroke one step darker (the right button picks no colour "
     "while it is on); each cell steps once a stroke, the ends of a ramp stay, and with mirror "
     "painting its mirror goes with it", "shade"},
    {Command::fill, "fill", "Fill", {{{'F'}}}, "fill",
     "fill: the next left click in the helmet fills the area of the clicked colour (cells joined "
     "side by side) with the current colour; with mirror painting, its mirror image too",
     "fill", Tool::fill},
    {Command::replace, "replace", "Replace", {{{'R'}}}, "replace",
     "replace: the next left click in the helmet gives every cell of the clicked colour the "
     "current colour", "replace", Tool::replace},
    {Command::recolour, "recolour", "Recolour", {{{'T'}}}, "recolour",
     "recolour: the next left click in the helmet maps the shade ramp of the clicked colour onto "
     "the ramp of the current colour, each colour to the colour there nearest to it in "
     "lightness (`recolour: ramp 10 -> ramp 22` in the title, numbered as `helmtool ramps` "
     "draws them)",
     "recolour", Tool::recolour},
}};
// clang-format on

// The mouse actions, for the F1 box and the documents. The code that does
// them is the interactive phase's handling of the mouse.
struct PointerAction {
    const char* name = "";         // for people: "Paint"
    const char* mouse = "";        // the button or the action: "left button"
    const char* place = "";        // where: "in the magnified helmet", or ""
    const char* description = "";  // what it does, as a command's
    // Its lines in the F1 box's mouse part, 21 characters at most; none for
    // an action the box leaves out.
    std::array<const char*, 2> box{};
};
// clang-format off
inline constexpr std::array<PointerAction, 7> POINTER_ACTIONS = {{
    {"Paint", "left button", "in the magnified helmet",
     "paints the cell with the current colour; hold and move to paint a stroke, every cell on "
     "the way however quick the hand",
     {"left     paint"}},
    {"Pick a colour", "right button", "in the magnified helmet", "picks the cell's colour",
     {"right    pick colour"}},
    {"Restore", "middle button (or any with Shift)", "in the magnified helmet",
     "restores the cell from the clipboard",
     {"middle   restore from", "or Shift  clipboard"}},
    {"Shade", "left or right button (shading ink on)", "in the magnified helmet",
     "makes each cell of the stroke one step lighter (left) or darker (right) along its colour's "
     "shade ramp"},
    {"Pick from the palette", "any button", "in the palette grid",
     "makes that colour the current one",
     {"Palette: any button", "         picks colour"}},
    {"Press a button", "left click", "on a button", "does what its key does"},
    {"Drop a file", "a file dropped on the window", "",
     "becomes the second file, and the editor switches to it as Altfile does"},
}};
// clang-format on

// The row of a command.
const CommandRow& command_row(Command command);

// The keys of a row that it has, in order.
std::span<const Key> keys_of(const CommandRow& row);

// The command of a key code as read from the keyboard, with Shift held or
// not (a key without a binding of its own for Shift means with Shift what
// it means without); nullptr for a key that means nothing.
const CommandRow* command_of_key(int code, bool shift);

// Whether the key code has a binding that counts only with Shift held, so
// that the dispatch has to ask for the shift flags.
bool shift_matters(int code);
