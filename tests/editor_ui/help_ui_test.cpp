// The help box on F1 end to end: it covers the magnified view, lists every
// key and mouse action in the console's font, and goes with the next key or
// click, which does nothing else; every pixel it covered comes back.
#include <gtest/gtest.h>

#include "editor_run.h"

namespace {

using namespace editor_ui;

// The box as the text dump shows it: text columns 16..39, rows 1..24.
const std::vector<std::string> HELP_BOX = {
    "┌──────────────────────┐", "│ Keys                 │", "│ C copy     P paste   │",
    "│ S save     Q quit    │", "│ A the other file     │", "│ - + Left Right  step │",
    "│ Up Down    rotate    │", "│ Ctrl+Z     undo      │", "│ Ctrl+Y     redo      │",
    "│ Ctrl+Shift+Z  redo   │", "│ F1         this help │", "│ M mirror painting    │",
    "│ H shade    F fill    │", "│ R replace  T recolour│", "│   F R T: then a click│",
    "│ Mouse in the view    │", "│ left     paint       │", "│ right    pick colour │",
    "│ middle   restore from│", "│ or Shift  clipboard  │", "│ Palette: any button  │",
    "│          picks colour│", "│ A key or click closes│", "└──────────────────────┘",
};

// The magnified view: x 128..319, y 8..199.
constexpr Rect VIEW{128, 8, 319, 199};

void expect_help_shown(const ScreenDump& screen, const Pixels& under)
{
    ASSERT_EQ(screen.text.size(), 25u);
    EXPECT_EQ(screen.text[0], row0(1, "HELM1.DAT"));
    for (int row = 1; row < 25; ++row)
        EXPECT_EQ(screen.text[row], std::string(16, ' ') + HELP_BOX[row - 1]) << row;
    // the box is only text over the view: everything beside it as it was
    EXPECT_EQ(differences(screen, under, VIEW), "");
}

void expect_help_gone(const ScreenDump& screen, const Pixels& before)
{
    EXPECT_EQ(differences(screen, before), "");
    EXPECT_EQ(screen.text[0], row0(1, "HELM1.DAT"));
    for (int row = 1; row < 25; ++row)
        EXPECT_EQ(screen.text[row], std::string(40, ' ')) << row;
}

struct Closing {
    const char* what;
    std::string script;  // what closes the box
};
// Test names show the case, not its bytes.
void PrintTo(const Closing& c, std::ostream* out)
{
    *out << c.what;
}

class HelpBox : public EditorRun, public ::testing::WithParamInterface<Closing> {};

TEST_P(HelpBox, GoesWithAKeyOrClickThatDoesNothingElse)
{
    // After the box is gone, Quit ends at once: nothing was changed.
    const RunResult result =
        run("key F1\ndump help\n" + GetParam().script + "wait 6\ndump closed\nkey q\n");
    expect_quit_cleanly(result);
    const Pixels before = expected_pixels(first_screen(picture(0)));
    expect_help_shown(dump("help"), before);
    expect_help_gone(dump("closed"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HelpBox,
    ::testing::Values(Closing{"Escape", "key Escape\n"}, Closing{"next_key", "key +\n"},
                      Closing{"quit_key", "key q\n"}, Closing{"help_key_again", "key F1\n"},
                      Closing{"rotate_key_read_whole", "key Down\n"},
                      Closing{"undo_key", "key 26\n"},
                      Closing{"left_click_in_the_view", "click left " + at_view(5, 5) + "\n"},
                      Closing{"held_and_dragged_in_the_view",
                              "move " + at_view(5, 5) + "\npress left\nmove " + at_view(5, 9) +
                                  "\nwait 10\n" + "release left\n"},
                      Closing{"right_click_on_the_palette", "click right " + at_grid(2, 2) + "\n"},
                      Closing{"middle_click_in_the_view", "click middle " + at_view(1, 1) + "\n"},
                      Closing{"click_on_copy", "click left " + at_button_row(0) + "\n"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(EditorRun, HelpOverAChangedHelmetBringsItBack)
{
    // The view that comes back is the helmet as edited, and the edits stay.
    const RunResult result = run("key Up\nkey +\nkey F1\nkey Space\nwait 6\ndump closed\n" +
                                 std::string("key -\nwait 6\ndump first\nkey s\nkey q\n"));
    expect_quit_cleanly(result);
    const ScreenDump closed = dump("closed");
    EXPECT_EQ(differences(closed, expected_pixels(first_screen(picture(1)))), "");
    EXPECT_EQ(closed.text[0], row0(2, "HELM1.DAT"));
    Helmets saved = file_pictures(0);
    saved[0] = rotated(saved[0], 1);
    EXPECT_EQ(differences(dump("first"), expected_pixels(first_screen(saved[0]))), "");
    EXPECT_EQ(file(first), saved_file(saved));
}

TEST_F(EditorRun, HelpWithoutAMouseGoesWithAKey)
{
    const RunResult result =
        run("no-mouse\nkey F1\ndump help\nkey x\nwait 6\ndump closed\nkey q\n");
    expect_quit_cleanly(result);
    const Pixels before = expected_pixels(first_screen(picture(0)));
    expect_help_shown(dump("help"), before);
    expect_help_gone(dump("closed"), before);
}

TEST_F(EditorRun, CloseRequestWhileHelpShowsIsQuit)
{
    // Unmodified: the program ends; modified: the question comes, over the
    // view without the box.
    expect_quit_cleanly(run("key F1\nclose\n"));
    const RunResult result = run("key Up\nkey F1\nclose\ndump asked\nkey y\n");
    expect_quit_cleanly(result);
    const ScreenDump asked = dump("asked");
    EXPECT_EQ(asked.text[12], std::string(17, ' ') + "│ Unsaved changes -  │ ");
    EXPECT_EQ(asked.text[2], std::string(40, ' '));
}

TEST_F(EditorRun, HelpKeyIsOnlyAnAnswerWhileTheQuestionStands)
{
    // F1 while Quit asks is a "no": the view comes back, with no box.
    const RunResult result = run("key Up\nkey q\nkey F1\nwait 6\ndump after\nkey q\nkey y\n");
    expect_quit_cleanly(result);
    const ScreenDump after = dump("after");
    EXPECT_EQ(differences(after, expected_pixels(first_screen(rotated(picture(0), 1)))), "");
    for (int row = 1; row < 25; ++row)
        EXPECT_EQ(after.text[row], std::string(40, ' ')) << row;
}

}  // namespace
