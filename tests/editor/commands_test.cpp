// The command table: one row for every command, no key bound twice, and
// the key lookup the dispatch uses, letters in both cases and Ctrl+Z told
// from Ctrl+Shift+Z.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "editor/commands.h"
#include "editor/key_lists.h"
#include "editor/screen_layout.h"

namespace {

TEST(CommandTable, HasOneRowForEveryCommandAndEveryButton)
{
    // An insert whose second is false met a value already in the set, so a command or an id used
    // by two rows fails at the later row and names it.
    std::set<Command> commands;
    std::set<std::string> ids;
    for (const CommandRow& row : COMMANDS) {
        EXPECT_TRUE(commands.insert(row.command).second) << row.id;
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        EXPECT_FALSE(keys_of(row).empty()) << row.id;
        EXPECT_NE(std::string(row.name), "") << row.id;
        EXPECT_NE(std::string(row.help), "") << row.id;
        EXPECT_NE(std::string(row.description), "") << row.id;
        // A tool tells in the title that it waits.
        if (row.tool != Tool::none) {
            EXPECT_NE(std::string(row.title), "") << row.id;
        }
        // Compares addresses, not contents: command_row must hand back this very element of
        // COMMANDS, so a copy or a similar row fails.
        EXPECT_EQ(&command_row(row.command), &row);
    }
    // Takes recolour as the highest command, with values counted from 0. Since a repeated command
    // adds nothing to the set, a command without a row leaves the size one short. A command placed
    // after recolour means changing this line.
    EXPECT_EQ(commands.size(), static_cast<std::size_t>(Command::recolour) + 1);
    for (const Button& button : BUTTONS)
        EXPECT_EQ(commands.count(button.command), 1u) << button.label;
}

TEST(CommandTable, BindsEveryKeyOnceAndNamesEveryKeyThatIsNoCharacter)
{
    std::map<std::pair<int, bool>, std::string> bound;
    for (const CommandRow& row : COMMANDS)
        for (const Key& key : keys_of(row)) {
            // The lookup finds copy for both 'c' and 'C', so the table holds just the upper-case
            // form.
            EXPECT_FALSE(key.code >= 'a' && key.code <= 'z') << row.id << ": letters in upper case";
            // The shift state is part of the map's key, so Ctrl+Z and Ctrl+Shift+Z count as two
            // keys. On a clash emplace keeps the old entry, and at->second names the row that
            // bound the key first.
            const auto [at, fresh] = bound.emplace(std::pair(key.code, key.shift), row.id);
            EXPECT_TRUE(fresh) << key.code << " bound to " << at->second << " and " << row.id;
            // Space, control codes, codes from 0x7F up and shifted keys need an entry in
            // KEY_NAMES. A plain '+' (43) does not, as it can be shown as itself.
            if (key.code <= ' ' || key.code >= 0x7F || key.shift) {
                bool named = false;
                for (const KeyName& name : KEY_NAMES)
                    named = named || (name.key.code == key.code && name.key.shift == key.shift);
                EXPECT_TRUE(named) << row.id << " key " << key.code;
            }
        }
}

struct KeyCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* what;
    int code;
    bool shift;
    const char* command;  // the row's id, or "" for none
};
void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.what;
}

class CommandOfKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CommandOfKey, FindsTheRow)
{
    const KeyCase& c = GetParam();
    const CommandRow* row = command_of_key(c.code, c.shift);
    // A null row turns into "", the value that the unbound cases expect.
    EXPECT_EQ(row == nullptr ? "" : std::string(row->id), c.command);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CommandOfKey,
    ::testing::Values(KeyCase{"lower_case", 'c', false, "copy"},
                      KeyCase{"upper_case", 'C', false, "copy"},
                      KeyCase{"upper_case_with_shift", 'Q', true, "quit"},
                      KeyCase{"last_letter_bound", 't', false, "recolour"},
                      KeyCase{"plus", '+', false, "next"}, KeyCase{"minus", '-', false, "previous"},
                      KeyCase{"extended_key", KEY_LEFT, false, "previous"},
                      KeyCase{"arrow_down", KEY_DOWN, false, "rotate_down"},
                      KeyCase{"ctrl_z", KEY_CTRL_Z, false, "undo"},
                      KeyCase{"ctrl_shift_z", KEY_CTRL_Z, true, "redo"},
                      KeyCase{"ctrl_y", KEY_CTRL_Y, false, "redo"},
                      KeyCase{"ctrl_y_with_shift", KEY_CTRL_Y, true, "redo"},
                      KeyCase{"unbound_letter", 'x', false, ""},
                      KeyCase{"letter_as_scan_code", EXTENDED_KEY + 'C', false, ""},
                      KeyCase{"byte_past_the_letters", 'c' + 32, false, ""},
                      KeyCase{"zero", 0, false, ""}, KeyCase{"escape", 27, false, ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(CommandTable, ShiftMattersOnlyForCtrlZ)
{
    for (int code = 0; code < 2 * EXTENDED_KEY; ++code)
        EXPECT_EQ(shift_matters(code), code == KEY_CTRL_Z) << code;
}

// The key that the web page sends for a command gives that command.
TEST(CommandTable, TheKeyToSendGivesTheCommand)
{
    for (const CommandRow& row : COMMANDS) {
        const int key = key_to_send(row);
        // Zero is ruled out because the lookup finds no row for it.
        EXPECT_TRUE(key >= 1 && key < 2 * EXTENDED_KEY) << row.id;
        // Looked up without shift, so redo must send a key such as Ctrl+Y: KEY_CTRL_Z without
        // shift would give undo.
        EXPECT_EQ(command_of_key(key, false), &row) << row.id;
    }
}

}  // namespace
