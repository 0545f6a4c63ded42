// Every list of the editor's keys and mouse actions that a user reads, each
// made from the command table (commands.h): the F1 box, helmed --help, the
// manual page, the README, the Windows zip's README.txt, the web page's
// commands.js and the banner of make run. The lists in committed files sit
// between marks (GENERATED_LISTS); helmed_keys rewrites them there and a
// test fails while one differs from what these functions make.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

// The F1 box's text, one string a line without the frame: its lines of
// keys, a line after the tools that wait for a click, the mouse actions'
// box lines: HELP_TEXT_LINES of HELP_TEXT_WIDTH characters at most (more,
// or longer ones, tell of rows whose words do not fit). Rows next to each other with the same
// help share one line, their keys in turns; a row of one character key
// shares its line with the next such row when both fit.
inline constexpr std::size_t HELP_TEXT_WIDTH = 22;
inline constexpr std::size_t HELP_TEXT_LINES = 22;
std::vector<std::string> help_box_lines(std::span<const CommandRow> commands = COMMANDS,
                                        std::span<const PointerAction> pointer = POINTER_ACTIONS);

// "Keys:" and a line for each command (its keys, then its description),
// "Mouse:" and a line for each mouse action, wrapped at 79 columns: for
// helmed --help and README.txt.
std::string text_key_list(std::span<const CommandRow> commands = COMMANDS,
                          std::span<const PointerAction> pointer = POINTER_ACTIONS);

// The README's two tables, Markdown.
std::string markdown_key_table(std::span<const CommandRow> commands = COMMANDS);
std::string markdown_mouse_table(std::span<const PointerAction> pointer = POINTER_ACTIONS);

// The manual page's entries, roff: a .TP paragraph for each.
std::string man_key_entries(std::span<const CommandRow> commands = COMMANDS);
std::string man_mouse_entries(std::span<const PointerAction> pointer = POINTER_ACTIONS);

// commands.js, the ES module of the web page: COMMANDS and POINTER_ACTIONS.
std::string commands_module(std::span<const CommandRow> commands = COMMANDS,
                            std::span<const PointerAction> pointer = POINTER_ACTIONS);

// The keys in a few lines, for the banner of make run.
std::string banner_key_list(std::span<const CommandRow> commands = COMMANDS);

// The code that the web page sends the editor to give a row's command: its
// first key, a letter in lower case, as typed.
int key_to_send(const CommandRow& row);

// Every list by name, for helmed_keys and the committed files.
enum class ListFormat {
    help_box,
    text,
    markdown_keys,
    markdown_mouse,
    man_keys,
    man_mouse,
    commands_module,
    banner,
};
struct ListName {
    ListFormat format = ListFormat::text;
    const char* name = "";
};
extern const std::array<ListName, 8> LIST_NAMES;
std::string make_list(ListFormat format);

// ---------------------------------------------------------------- committed files

// A list in a committed file, between two lines of the file that stay as
// they are; with `spaced`, a blank line before and after it.
struct GeneratedList {
    const char* file = "";  // from the repository's top
    const char* first = "";
    const char* last = "";
    ListFormat format = ListFormat::text;
    bool spaced = false;
};
extern const std::array<GeneratedList, 5> GENERATED_LISTS;

// What stands between the list's two lines: the list, with its blank lines
// when spaced.
std::string list_contents(const GeneratedList& list);

// Where the list's contents stand in a file's text: false, with a reason,
// unless each of its two lines is there once, whole, and in order.
bool find_list(std::string_view text, const GeneratedList& list, std::size_t& begin,
               std::size_t& end, std::string& why);
