// The editor's window title for each state it tells about.
#include <gtest/gtest.h>

#include "editor/title.h"
#include "test_system.h"

namespace {

struct TitleCase {
    const char* what;
    const char* argument;
    int helmet;
    bool modified;
    bool saved;
    bool mirror;
    Tool tool;
    int pointed;  // colour under the pointer, or -1
    int colour;   // current colour
    const char* title;
};
// Test names show the case, not its bytes.
void PrintTo(const TitleCase& c, std::ostream* out)
{
    *out << c.what;
}

class WindowTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(WindowTitle, TellsTheState)
{
    const TitleCase& c = GetParam();
    EditorState state;
    state.current_file.argument = c.argument;
    state.current_helmet = static_cast<std::int16_t>(c.helmet - 1);
    state.modified = c.modified;
    state.saved_shown = c.saved;
    state.mirror = c.mirror;
    state.tool = c.tool;
    state.pointed_colour = c.pointed;
    state.current_colour = static_cast<std::uint16_t>(c.colour);
    std::string title = "left over";
    build_window_title(state, title);
    EXPECT_EQ(title, c.title);
}

INSTANTIATE_TEST_SUITE_P(
    States, WindowTitle,
    ::testing::Values(
        TitleCase{"plain", "HELMETS.DAT", 6, false, false, false, Tool::none, -1, 220,
                  "HELMETS.DAT - helmet 6 - helmed"},
        TitleCase{"unsaved", "HELMETS.DAT", 40, true, false, false, Tool::none, -1, 220,
                  "*HELMETS.DAT - helmet 40 - helmed"},
        TitleCase{"saved", "HELMETS.DAT", 6, false, true, false, Tool::none, -1, 220,
                  "HELMETS.DAT - saved - helmed"},
        TitleCase{"own_case_and_whole", "dir/Sub.Dir/my team's helmets, 1997.dat", 1, false, false,
                  false, Tool::none, -1, 220, "my team's helmets, 1997.dat - helmet 1 - helmed"},
        TitleCase{"mirror", "a.dat", 3, true, false, true, Tool::none, -1, 220,
                  "*a.dat - helmet 3 - mirror - helmed"},
        TitleCase{"fill", "a.dat", 3, false, false, false, Tool::fill, 7, 220,
                  "a.dat - helmet 3 - fill - helmed"},
        TitleCase{"mirror_and_fill", "a.dat", 3, false, false, true, Tool::fill, 7, 220,
                  "a.dat - helmet 3 - mirror - fill - helmed"},
        TitleCase{"replace", "a.dat", 3, false, false, false, Tool::replace, 7, 220,
                  "a.dat - helmet 3 - replace - helmed"},
        // 16 is in grid row 5 (counted from 1), 220 in row 4.
        TitleCase{"recolour", "a.dat", 3, false, false, false, Tool::recolour, 16, 220,
                  "a.dat - helmet 3 - recolour: row 5 -> row 4 - helmed"},
        TitleCase{"recolour_first_and_last_rows", "a.dat", 3, false, false, false, Tool::recolour,
                  0, 104, "a.dat - helmet 3 - recolour: row 1 -> row 16 - helmed"},
        TitleCase{"recolour_off_the_helmet", "a.dat", 3, false, false, false, Tool::recolour, -1,
                  220, "a.dat - helmet 3 - recolour: row ? -> row 4 - helmed"},
        TitleCase{"saved_with_mirror", "a.dat", 3, false, true, true, Tool::none, -1, 220,
                  "a.dat - saved - mirror - helmed"}),
    [](const auto& info) { return std::string(info.param.what); });

// The folders go as the system separates them: on Windows after a "\\" or
// a drive's colon too, elsewhere only after a "/", since "\\" and ":" are
// letters of a file name there.
TEST(WindowTitle, NamesTheFileWithoutTheFoldersTheSystemSees)
{
    EditorState state;
    state.current_file.argument = "C:\\GAME\\h\xC3\xA9lmets.dat";
    state.current_helmet = 1;
    std::string title;
    build_window_title(state, title);
    EXPECT_EQ(title, test_support::built_for_windows()
                         ? "h\xC3\xA9lmets.dat - helmet 2 - helmed"
                         : "C:\\GAME\\h\xC3\xA9lmets.dat - helmet 2 - helmed");
}

}  // namespace
