// The window title end to end, as each screen dump's NAME.title shows it:
// the file's name as given, the helmet, "*" while there are unsaved
// changes, "saved" after a save until the next change or step, and the
// tools in use. The 320 x 200 screen does not change for it.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor_run.h"

namespace {

using namespace editor_ui;

TEST_F(EditorRun, TitleTellsTheHelmetTheChangesAndTheSave)
{
    const std::string script = "dump start\nkey +\nwait 6\ndump stepped\nclick left " +
                               at_view(0, 0) + "\ndump changed\nkey s\nwait 6\ndump saved\n" +
                               "click left " + at_view(0, 0) + "\ndump same_paint\n" +
                               "click left " + at_grid(2, 2) + "\nkey c\nwait 6\ndump picked\n" +
                               "key +\nwait 6\ndump next\nkey s\nkey -\nwait 6\ndump back\n" +
                               "key s\nkey Up\ndump rotated\nkey 26\ndump undone\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);
    EXPECT_EQ(title("start"), "helm1.dat - helmet 1 - helmed");
    EXPECT_EQ(title("stepped"), "helm1.dat - helmet 2 - helmed");
    EXPECT_EQ(title("changed"), "*helm1.dat - helmet 2 - helmed");
    EXPECT_EQ(title("saved"), "helm1.dat - saved - helmed");
    // a pick, a copy and a paint that changes nothing are no change
    EXPECT_EQ(title("picked"), "helm1.dat - saved - helmed");
    EXPECT_EQ(title("same_paint"), "helm1.dat - saved - helmed");
    EXPECT_EQ(title("next"), "helm1.dat - helmet 3 - helmed");
    EXPECT_EQ(title("back"), "helm1.dat - helmet 2 - helmed");
    EXPECT_EQ(title("rotated"), "*helm1.dat - helmet 2 - helmed");
    // undone back to the helmets just saved: nothing to save, and Quit
    // asks nothing
    EXPECT_EQ(title("undone"), "helm1.dat - helmet 2 - helmed");

    // The screen is what it always was.
    FrameImage painted = picture(1);
    cell(painted, 0, 0) = START_COLOUR;
    ExpectedScreen screen = first_screen(painted);
    EXPECT_EQ(differences(dump("saved"), expected_pixels(screen)), "");
    EXPECT_EQ(dump("saved").text[0], row0(2, "HELM1.DAT"));
}

struct NameCase {
    const char* what;
    std::string argument;
    std::string title_name;               // the name in the title
    std::string windows_title_name = {};  // that of a Windows program, when it differs
};
// Test names show the case, not its bytes.
void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.what;
}

class TitleName : public EditorRun, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TitleName, IsTheNameAsGivenInItsOwnCaseAndWhole)
{
    const NameCase& p = GetParam();
    // Where the file is: a backslash parts folders for a Windows program.
    std::string path = p.argument;
    if (test_support::target_is_windows())
        std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        ASSERT_EQ(std::system(("mkdir -p '" + dir.file(path.substr(0, slash)) + "'").c_str()), 0);
    }
    test_support::write_file(dir.file(path), literal_file(file_pictures(0)));
    const RunResult result = run("dump name\nkey q\n", {p.argument});
    expect_quit_cleanly(result);
    const bool windows = test_support::target_is_windows() && !p.windows_title_name.empty();
    EXPECT_EQ(title("name"),
              (windows ? p.windows_title_name : p.title_name) + " - helmet 1 - helmed");
}

INSTANTIATE_TEST_SUITE_P(
    Names, TitleName,
    ::testing::Values(
        NameCase{"lower_case", "helmets.dat", "helmets.dat"},
        NameCase{"mixed_case_in_a_folder", "Sub Dir/Team Helmets.Dat", "Team Helmets.Dat"},
        NameCase{"longer_than_the_screen_shows", "sub/a_very_long_helmet_file_name_of_1997.dat",
                 "a_very_long_helmet_file_name_of_1997.dat"},
        // A backslash parts folders on Windows only.
        NameCase{"with_a_backslash", "dos\\HELMETS.DAT", "dos\\HELMETS.DAT", "HELMETS.DAT"},
        NameCase{"utf8", "h\xC3\xA9lmets \xE2\x82\xAC.dat", "h\xC3\xA9lmets \xE2\x82\xAC.dat"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(EditorRun, TitleNamesTheFileThatAltfileMakesCurrent)
{
    const RunResult result =
        run("key +\nkey a\nwait 6\ndump second\nkey a\nwait 6\ndump first\nkey q\n",
            {first, "./" + second});
    expect_quit_cleanly(result);
    EXPECT_EQ(title("second"), "helm2.dat - helmet 2 - helmed");
    EXPECT_EQ(title("first"), "helm1.dat - helmet 2 - helmed");
}

TEST_F(EditorRun, TitleShowsTheToolsInUse)
{
    // Helmet 1 gets a red at (4, 4): shade ramp 10 as helmtool ramps numbers
    // them; 220 is in ramp 22.
    Helmets helmets = file_pictures(0);
    cell(helmets[0], 4, 4) = 16;
    test_support::write_file(dir.file(first), literal_file(helmets));
    const std::string script =
        "key m\ndump mirror\nkey f\ndump fill\nkey Escape\ndump cancelled\n" +
        std::string("key M\nkey r\ndump replace\nkey t\nmove ") + at_view(4, 4) +
        "\ndump recolour\nmove " + at_grid(0, 0) +
        "\ndump recolour_off_the_helmet\nkey T\ndump none\nkey h\ndump shade\nkey m\n" +
        "dump mirror_and_shade\nkey H\ndump mirror_again\nkey m\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);
    EXPECT_EQ(title("mirror"), "helm1.dat - helmet 1 - mirror - helmed");
    EXPECT_EQ(title("fill"), "helm1.dat - helmet 1 - mirror - fill - helmed");
    EXPECT_EQ(title("cancelled"), "helm1.dat - helmet 1 - mirror - helmed");
    EXPECT_EQ(title("replace"), "helm1.dat - helmet 1 - replace - helmed");
    EXPECT_EQ(title("recolour"), "helm1.dat - helmet 1 - recolour: ramp 10 -> ramp 22 - helmed");
    EXPECT_EQ(title("recolour_off_the_helmet"),
              "helm1.dat - helmet 1 - recolour: ramp ? -> ramp 22 - helmed");
    EXPECT_EQ(title("none"), "helm1.dat - helmet 1 - helmed");
    EXPECT_EQ(title("shade"), "helm1.dat - helmet 1 - shade - helmed");
    EXPECT_EQ(title("mirror_and_shade"), "helm1.dat - helmet 1 - mirror - shade - helmed");
    EXPECT_EQ(title("mirror_again"), "helm1.dat - helmet 1 - mirror - helmed");
    // none of it draws on the screen
    EXPECT_EQ(differences(dump("recolour"), expected_pixels(first_screen(helmets[0]))), "");
}

}  // namespace
