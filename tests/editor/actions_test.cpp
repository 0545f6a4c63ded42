// What the commands do to the state and what they leave the loop to draw:
// a command that has to ask, or shows a box, returns with the loop's phase
// set instead of waiting for the answer. Their screens and the timing of
// the loop are tested end to end (tests/editor_ui).
#include <gtest/gtest.h>

#include <functional>

#include "editor/actions.h"
#include "editor_fixture.h"

namespace {

using helmet_files::helmet_file;
using helmet_files::picture;
using helmet_files::plain;
using test_support::write_file;

// Each test starts with helmet 0 of first.dat showing picture(0) and that of second.dat showing
// picture(50), so reading helmet 0 is enough to tell which file is loaded.
class Commands : public EditorFixture {
protected:
    // The editor on two files, the first loaded: helmets picture(0..39)
    // and one frame of picture(50).
    void SetUp() override
    {
        // This override hides the base version, so the base set-up runs only because it is called
        // here.
        EditorFixture::SetUp();
        std::vector<FrameImage> helmets;
        // Helmet k gets picture(k), so a check can tell from a picture alone which helmet it came
        // from.
        for (int k = 0; k < HELMET_COUNT; ++k)
            helmets.push_back(picture(k));
        write_file("first.dat", helmet_file(helmets));
        write_file("second.dat", helmet_file({picture(50)}));
        start({"first.dat", "second.dat"});
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use
        // helmets that did not load.
        ASSERT_EQ(load_helmets(state), LoadResult::ok);
    }
};

// One row of the table: before prepares the state, command runs on it, then the returned redraw,
// the phase and finally check are compared. The text in what also becomes part of the test's name,
// so it must be unique and use only letters, digits and underscores.
struct CommandCase {
    const char* what;
    Command command;
    std::function<void(EditorState&)> before;  // the state the command finds
    // Rows name just the flags they expect to be set; {} stands for a command that asks for no
    // drawing.
    Redraw redraw;
    Phase phase;
    std::function<void(const EditorState&)> check;  // what the command did
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* out)
{
    *out << c.what;
}

// gtest builds a new fixture and runs SetUp for every row, so rows can be reordered or added
// without depending on each other.
class EachCommand : public Commands, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(EachCommand, ChangesTheStateAndSaysWhatToDraw)
{
    const CommandCase& c = GetParam();
    // This runs after SetUp, so a row can override what loading left, such as current_helmet or
    // modified.
    c.before(state);
    EXPECT_EQ(run_command(state, c.command), c.redraw);
    EXPECT_EQ(state.loop.phase, c.phase);
    c.check(state);
}

const auto NOTHING = [](EditorState&) {};
// Sets the flag without touching a picture: the flag alone has to be enough to make quit and
// altfile ask.
const auto MODIFIED = [](EditorState& state) { state.modified = true; };

// The last argument builds each test's name from the row, so the first ends in /copy. Helmet
// indexes count from 0: the fortieth is 39, where next must stay put and draw nothing, while
// previous goes from 5 to 4 and redraws the view. Mirror and recolour change the state yet return
// an empty redraw.
INSTANTIATE_TEST_SUITE_P(
    Cases, EachCommand,
    ::testing::Values(CommandCase{"copy",
                                  Command::copy,
                                  [](EditorState& s) { s.current_helmet = 3; },
                                  {.clipboard = true},
                                  Phase::editing,
                                  [](const EditorState& s) {
                                      // Index 3 was filled with picture(3), so this proves that
                                      // the current helmet was copied and not the first.
                                      EXPECT_EQ(*s.clipboard, picture(3));
                                      EXPECT_FALSE(s.modified);
                                  }},
                      CommandCase{"paste",
                                  Command::paste,
                                  NOTHING,
                                  {.view = true},
                                  Phase::editing,
                                  [](const EditorState& s) {
                                      // Nothing was copied before, so paste uses the clipboard's
                                      // starting content, and helmet 0 turns from picture(0) into
                                      // the plain colour.
                                      EXPECT_EQ((*s.helmets)[0], plain(START_COLOUR));
                                      EXPECT_TRUE(s.modified);
                                  }},
                      CommandCase{"next_at_forty_stays",
                                  Command::next,
                                  [](EditorState& s) { s.current_helmet = 39; },
                                  {},
                                  Phase::editing,
                                  [](const EditorState& s) { EXPECT_EQ(s.current_helmet, 39); }},
                      CommandCase{"previous",
                                  Command::previous,
                                  [](EditorState& s) { s.current_helmet = 5; },
                                  {.view = true},
                                  Phase::editing,
                                  [](const EditorState& s) { EXPECT_EQ(s.current_helmet, 4); }},
                      CommandCase{
                          "quit_with_changes_asks",
                          Command::quit,
                          MODIFIED,
                          {.box = true},
                          Phase::asking,
                          [](const EditorState& s) { EXPECT_EQ(s.loop.asking, Asking::quit); }},
                      CommandCase{"altfile_with_changes_asks",
                                  Command::altfile,
                                  MODIFIED,
                                  {.box = true},
                                  Phase::asking,
                                  [](const EditorState& s) {
                                      EXPECT_EQ(s.loop.asking, Asking::altfile);
                                      // While the question is open the first file must remain
                                      // current.
                                      EXPECT_EQ(s.current_file.argument, "first.dat");
                                  }},
                      CommandCase{"altfile_switches",
                                  Command::altfile,
                                  NOTHING,
                                  {.file_name = true, .view = true},
                                  Phase::editing,
                                  [](const EditorState& s) {
                                      EXPECT_EQ(s.current_file.argument, "second.dat");
                                      // The name could change without the data, so the picture is
                                      // checked too: it goes from picture(0) to picture(50).
                                      EXPECT_EQ((*s.helmets)[0], picture(50));
                                  }},
                      CommandCase{"undo_without_a_step",
                                  Command::undo,
                                  NOTHING,
                                  {},
                                  Phase::editing,
                                  [](const EditorState& s) { EXPECT_FALSE(s.modified); }},
                      CommandCase{"help_opens_its_box",
                                  Command::help,
                                  NOTHING,
                                  {.box = true},
                                  Phase::help,
                                  [](const EditorState& s) { EXPECT_TRUE(s.loop.box_new); }},
                      CommandCase{"mirror",
                                  Command::mirror,
                                  NOTHING,
                                  {},
                                  Phase::editing,
                                  [](const EditorState& s) { EXPECT_TRUE(s.mirror); }},
                      CommandCase{"recolour_waits_for_its_click",
                                  Command::recolour,
                                  NOTHING,
                                  {},
                                  Phase::editing,
                                  [](const EditorState& s) { EXPECT_EQ(s.tool, Tool::recolour); }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Commands, AMessageBoxShowsTheLinesWithoutTheProgramsName)
{
    // The prefix is taken off both lines and the final line break is dropped, but the break
    // between them stays.
    const Redraw redraw = open_message_box(
        state, "Save failed:", "helmed: error writing A.DAT\nhelmed: the old file is kept in x\n");
    EXPECT_EQ(redraw, Redraw{.box = true});
    EXPECT_EQ(state.loop.phase, Phase::message);
    EXPECT_TRUE(state.loop.box_new);
    EXPECT_EQ(state.loop.heading, "Save failed:");
    EXPECT_EQ(state.loop.message, "error writing A.DAT\nthe old file is kept in x");
}

TEST_F(Commands, ADroppedFileWaitsForTheAnswerAndAYesSwitchesToIt)
{
    write_file("dropped.dat", helmet_file({picture(60)}));
    // Unsaved changes are what makes the drop ask; without them it switches at once, as the
    // OneFile test shows.
    state.modified = true;
    EXPECT_EQ(drop_file(state, "dropped.dat"), Redraw{.box = true});
    EXPECT_EQ(state.loop.phase, Phase::asking);
    EXPECT_EQ(state.loop.asking, Asking::dropped_file);
    // Until the answer comes, the dropped file is kept in the loop's state, apart from the current
    // and the other file.
    EXPECT_EQ(state.loop.dropped.file.argument, "dropped.dat");
    EXPECT_EQ(state.other_file.argument, "second.dat");  // nothing changed yet

    state.loop.phase = Phase::editing;  // as the loop does before the yes
    EXPECT_EQ(answer_yes(state), (Redraw{.file_name = true, .view = true}));
    EXPECT_EQ(state.current_file.argument, "dropped.dat");
    // The file that was current becomes the other one, and second.dat loses its place.
    EXPECT_EQ(state.other_file.argument, "first.dat");
    // After the switch the waiting slot must no longer hold a handle.
    EXPECT_FALSE(state.loop.dropped.file.handle);
    EXPECT_EQ((*state.helmets)[0], picture(60));
}

// Has no SetUp of its own, so the test chooses the files and starts the editor itself.
class OneFile : public EditorFixture {};

TEST_F(OneFile, AFileDroppedWithoutASecondOneBringsTheAltfileButton)
{
    write_file("only.dat", helmet_file({picture(1)}));
    write_file("dropped.dat", helmet_file({picture(60)}));
    start({"only.dat"});
    ASSERT_EQ(load_helmets(state), LoadResult::ok);
    // The state is unmodified, so the switch happens within this call. The button flag is expected
    // here because the second place was empty until now.
    EXPECT_EQ(drop_file(state, "dropped.dat"),
              (Redraw{.altfile_button = true, .file_name = true, .view = true}));
    EXPECT_EQ(state.current_file.argument, "dropped.dat");
    EXPECT_EQ(state.other_file.argument, "only.dat");
}

TEST_F(Commands, ADroppedFileThatIsNoHelmetFileShowsItsMessageAndChangesNothing)
{
    write_file("notes.txt", helmet_files::Bytes{'h', 'i'});
    // Capturing has to begin before the drop, or the messages would go to the real stderr and the
    // comparison would find nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(drop_file(state, "notes.txt"), Redraw{.box = true});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "helmed: error reading NOTES.TXT header\n"
              "helmed: NOTES.TXT is no helmet file; helmet files begin with kvpcanim\n");
    EXPECT_EQ(state.loop.phase, Phase::message);
    EXPECT_EQ(state.loop.heading, "Dropped file:");
    // The box shows the same two lines as stderr, without the prefix and the last line break.
    EXPECT_EQ(state.loop.message,
              "error reading NOTES.TXT header\n"
              "NOTES.TXT is no helmet file; helmet files begin with kvpcanim");
    EXPECT_EQ(state.other_file.argument, "second.dat");
}

}  // namespace
