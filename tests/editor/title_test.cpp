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
    bool shading = false;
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
    state.shading = c.shading;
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
        // The shade ramps as helmtool ramps numbers them: the reds with 16
        // are ramp 10, the blues with 220 ramp 22; the neutral greys with
        // black ramp 1, and the last, ramp 27, the mauve grey 121 alone.
        TitleCase{"recolour", "a.dat", 3, false, false, false, Tool::recolour, 16, 220,
                  "a.dat - helmet 3 - recolour: ramp 10 -> ramp 22 - helmed"},
        TitleCase{"recolour_first_and_last_ramps", "a.dat", 3, false, false, false, Tool::recolour,
                  0, 121, "a.dat - helmet 3 - recolour: ramp 1 -> ramp 27 - helmed"},
        TitleCase{"recolour_the_second_black", "a.dat", 3, false, false, false, Tool::recolour, 1,
                  252, "a.dat - helmet 3 - recolour: ramp 1 -> ramp 26 - helmed"},
        TitleCase{"recolour_off_the_helmet", "a.dat", 3, false, false, false, Tool::recolour, -1,
                  220, "a.dat - helmet 3 - recolour: ramp ? -> ramp 22 - helmed"},
        TitleCase{"shade", "a.dat", 3, false, false, false, Tool::none, -1, 220,
                  "a.dat - helmet 3 - shade - helmed", true},
        TitleCase{"mirror_shade_and_fill", "a.dat", 3, true, false, true, Tool::fill, 7, 220,
                  "*a.dat - helmet 3 - mirror - shade - fill - helmed", true},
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
