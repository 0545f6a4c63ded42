// The key lists made from a command table: the F1 box's layout rules on a
// small table of their own, and each document's form (escapes, wrapping,
// columns) on rows that need them. That the committed files hold what the
// real table gives is generated_lists_test.cpp's part.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "editor/key_lists.h"

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Rows that take every rule of the box: entries that pair and some that
// cannot, rows sharing their help, keys too long for one line, tools.
// clang-format off
constexpr std::array<CommandRow, 13> BOX_ROWS = {{
    {Command::copy, "copy", "Copy", {{{'C'}}}, "copy", "copies"},
    {Command::paste, "paste", "Paste", {{{'P'}}}, "paste", "pastes"},
    {Command::altfile, "altfile", "Altfile", {{{'A'}}}, "the other file", "switches"},
    {Command::save, "save", "Save", {{{'S'}}}, "save", "saves"},
    {Command::previous, "previous", "Previous", {{{'-'}, {KEY_LEFT}}}, "step", "back"},
    {Command::next, "next", "Next", {{{'+'}, {KEY_RIGHT}}}, "step", "on"},
    {Command::undo, "undo", "Undo", {{{KEY_CTRL_Z}}}, "undo", "undoes"},
    {Command::redo, "redo", "Redo", {{{KEY_CTRL_Y}, {KEY_CTRL_Z, true}}}, "redo", "redoes"},
    {Command::fill, "fill", "Fill", {{{'F'}}}, "fill", "fills", "fill", Tool::fill},
    {Command::mirror, "mirror", "Mirror", {{{'M'}}}, "mirror", "mirrors", "mirror"},
    {Command::replace, "replace", "Replace", {{{'R'}}}, "replace everything", "replaces",
     "replace", Tool::replace},
    {Command::quit, "quit", "Quit", {{{'Q'}}}, "quit", "quits"},
    {Command::recolour, "recolour", "Recolour", {{{'T'}}}, "recolour the shades", "recolours"},
}};
constexpr std::array<PointerAction, 3> BOX_POINTER = {{
    {"Paint", "left button", "in the view", "paints", {"left     paint"}},
    {"Drop", "a drop", "", "opens"},
    {"Restore", "middle", "in the view", "restores", {"middle   restore from", "or Shift  clipboard"}},
}};
// clang-format on

TEST(HelpBox, LaysTheRowsOutByItsRules)
{
    const std::vector<std::string> expected = {
        " Keys",
        " C copy     P paste",     // two one-key entries share a line
        " A the other file",       // too long to take a second one
        " S save",                 // its partner is no one-key entry
        " - + Left Right  step",   // rows with the same help, keys in turns
        " Ctrl+Z     undo",        // help at the second column
        " Ctrl+Y     redo",        // keys too long for one line: one each
        " Ctrl+Shift+Z  redo",     //   and two blanks after a long one
        " F fill     M mirror",    //
        " R replace everything",   // the last tool ends its line
        "   F R: then a click",    // and its note follows
        " Q quit",                 // a second entry would not fit
        " T recolour the shades",  //
        " Mouse in the view",      //
        " left     paint",         //
        " middle   restore from",  // an action without box lines has none
        " or Shift  clipboard",    //
        " A key or click closes",
    };
    EXPECT_EQ(help_box_lines(BOX_ROWS, BOX_POINTER), expected);
}

TEST(HelpBox, TheEditorsTableFitsTheBox)
{
    const std::vector<std::string> lines = help_box_lines();
    EXPECT_LE(lines.size(), HELP_TEXT_LINES);
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), HELP_TEXT_WIDTH) << '"' << line << '"';
}

// A row for the documents' forms: a key named with a blank, a character
// key, text that each form has to escape.
// clang-format off
constexpr std::array<CommandRow, 2> DOC_ROWS = {{
    {Command::previous, "previous", "Previous helmet", {{{'-'}, {KEY_LEFT}}}, "it's",
     "steps back | to `-1` or a\\b; then it goes on and on and on and on and on and on and on "
     "past the edge"},
    {Command::redo, "redo", "Redo", {{{KEY_CTRL_Y}, {KEY_CTRL_Z, true}}}, "redo",
     ".starts with a dot"},
}};
constexpr std::array<PointerAction, 2> DOC_POINTER = {{
    {"Paint", "left button", "in the view", "paints a cell, and goes on and on and on and on and "
     "on and on and on"},
    {"Drop", "a file dropped", "", "opens it"},
}};
// clang-format on

TEST(KeyLists, TextWrapsUnderItsColumns)
{
    EXPECT_EQ(text_key_list(DOC_ROWS, DOC_POINTER),
              "Keys:\n"
              "  -, Left arrow   steps back | to \"-1\" or a\\b; then it goes on and on and on\n"
              "                  and on and on and on and on past the edge\n"
              "  Ctrl+Y, Ctrl+Shift+Z\n"
              "                  .starts with a dot\n"
              "Mouse:\n"
              "  left button in the view: paints a cell, and goes on and on and on and on and\n"
              "      on and on and on\n"
              "  a file dropped: opens it\n");
}

TEST(KeyLists, MarkdownEscapesItsBarsAndNamesTheButtons)
{
    EXPECT_EQ(markdown_key_table(DOC_ROWS),
              "| Key | Button | What it does |\n"
              "|---|---|---|\n"
              "| `-`, Left arrow | `-` | steps back \\| to `-1` or a\\b; then it goes on and on "
              "and on and on and on and on and on past the edge |\n"
              "| Ctrl+Y, Ctrl+Shift+Z |  | .starts with a dot |\n");
    EXPECT_EQ(markdown_mouse_table(DOC_POINTER),
              "| Mouse | Where | What it does |\n"
              "|---|---|---|\n"
              "| left button | in the view | paints a cell, and goes on and on and on and on and "
              "on and on and on |\n"
              "| a file dropped |  | opens it |\n");
}

TEST(KeyLists, RoffEscapesMinusBackslashAndALeadingDot)
{
    EXPECT_EQ(man_key_entries(DOC_ROWS),
              ".TP\n"
              ".BR \\- \", \" \"Left arrow\"\n"
              "Steps back | to \\fB\\-1\\fR or a\\eb; then it goes on and on and on and on and on "
              "and on and on past the edge.\n"
              ".TP\n"
              ".BR Ctrl+Y \", \" Ctrl+Shift+Z\n"
              "\\&.starts with a dot.\n");
    EXPECT_EQ(man_mouse_entries(DOC_POINTER),
              ".TP\n.B left button in the view\n"
              "Paints a cell, and goes on and on and on and on and on and on and on.\n"
              ".TP\n.B a file dropped\nOpens it.\n");
}

TEST(KeyLists, CommandsModuleQuotesItsStrings)
{
    EXPECT_EQ(commands_module(DOC_ROWS, DOC_POINTER),
              "// The editor's commands and mouse actions, made from its command table\n"
              "// (editor/commands.h) by helmed_keys when the site is built.\n"
              "export const COMMANDS = [\n"
              "  { command: 'previous', name: 'Previous helmet', keys: ['-', 'Left'], key: 45, "
              "help: 'it\\'s' },\n"
              "  { command: 'redo', name: 'Redo', keys: ['Ctrl+Y', 'Ctrl+Shift+Z'], key: 25, "
              "help: 'redo' },\n"
              "];\n"
              "export const POINTER_ACTIONS = [\n"
              "  { name: 'Paint', help: 'left button in the view: paints a cell, and goes on and "
              "on and on and on and on and on and on' },\n"
              "  { name: 'Drop', help: 'a file dropped: opens it' },\n"
              "];\n");
}

TEST(KeyLists, BannerKeepsEachCommandOnOneLine)
{
    const std::vector<std::string> lines = lines_of(banner_key_list());
    ASSERT_GE(lines.size(), 2u);
    std::string all;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 79u) << line;
        all += line + "\n";
    }
    EXPECT_NE(all.find("- or Left previous helmet,"), std::string::npos) << all;
    EXPECT_NE(all.find("Ctrl+Y or Ctrl+Shift+Z redo,"), std::string::npos) << all;
    EXPECT_EQ(lines.back(), "F1 in the editor shows every key and mouse action.");
}

// A row added to the table shows in every list.
TEST(KeyLists, EveryListShowsARowAddedToTheTable)
{
    std::array<CommandRow, COMMANDS.size() + 1> rows{};
    std::copy(COMMANDS.begin(), COMMANDS.end(), rows.begin());
    rows.back() = {Command::mirror, "shade", "Shading ink", {{{'H'}}}, "shade", "shades the cells"};
    const std::string box = [&] {
        std::string text;
        for (const std::string& line : help_box_lines(rows))
            text += line + "\n";
        return text;
    }();
    EXPECT_NE(box.find("H shade"), std::string::npos) << box;
    EXPECT_NE(text_key_list(rows).find("  h, H            shades the cells\n"), std::string::npos);
    EXPECT_NE(markdown_key_table(rows).find("| `h`, `H` |  | shades the cells |\n"),
              std::string::npos);
    EXPECT_NE(man_key_entries(rows).find(".BR h \", \" H\nShades the cells.\n"), std::string::npos);
    EXPECT_NE(commands_module(rows).find("{ command: 'shade', name: 'Shading ink', keys: ['H'], "
                                         "key: 104, help: 'shade' }"),
              std::string::npos);
    EXPECT_NE(banner_key_list(rows).find("H shading ink."), std::string::npos);
}

// ---------------------------------------------------------------- marks

const GeneratedList LIST = {"F.TXT", "<!-- begin -->", "<!-- end -->", ListFormat::text, false};

struct MarksCase {
    const char* what;
    const char* text;
    bool found;
    const char* inside;
};
void PrintTo(const MarksCase& c, std::ostream* out)
{
    *out << c.what;
}

class ListMarks : public ::testing::TestWithParam<MarksCase> {};

TEST_P(ListMarks, AreFoundOnlyWholeOnceAndInOrder)
{
    const MarksCase& c = GetParam();
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string why;
    const std::string_view text = c.text;
    EXPECT_EQ(find_list(text, LIST, begin, end, why), c.found) << why;
    if (c.found) {
        EXPECT_EQ(text.substr(begin, end - begin), c.inside);
    } else {
        EXPECT_NE(why.find("F.TXT needs the line"), std::string::npos) << why;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ListMarks,
    ::testing::Values(
        MarksCase{"between", "a\n<!-- begin -->\nold\n<!-- end -->\nb\n", true, "old\n"},
        MarksCase{"empty_at_the_start", "<!-- begin -->\n<!-- end -->\n", true, ""},
        MarksCase{"no_begin", "a\nold\n<!-- end -->\n", false, ""},
        MarksCase{"no_end", "<!-- begin -->\nold\n", false, ""},
        MarksCase{"end_before_begin", "<!-- end -->\n<!-- begin -->\nold\n", false, ""},
        MarksCase{"begin_twice", "<!-- begin -->\n<!-- begin -->\n<!-- end -->\n", false, ""},
        MarksCase{"end_twice", "<!-- begin -->\n<!-- end -->\nx\n<!-- end -->\n", false, ""},
        MarksCase{"end_inside_a_longer_line", "<!-- begin -->\nsee <!-- end -->\n", false, ""},
        MarksCase{"end_without_its_newline", "<!-- begin -->\nold\n<!-- end -->", false, ""}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
