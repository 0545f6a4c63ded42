// helmview end to end: the real program under the script driver, its sheets
// compared with screens laid out here from the cell rule (frame i at
// x = 3 + 53 * (i mod 6), y = 1 + 50 * ((i div 6) mod 4) on colour 4).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/anim_file.h"
#include "common/frame_codec.h"
#include "common/palette.h"
#include "common/version.h"
#include "helmet_builder.h"
#include "test_support.h"
#include "test_system.h"

namespace {

using test_support::Bytes;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::ScreenDump;

constexpr std::uint8_t BACKGROUND = 4;
constexpr const char* PROGRAM = "helmview";
constexpr const char* FILE_NAME = "helmets.dat";

// Frame i's picture: a wedge of one colour on the left that widens down the
// frame (so a flipped or transposed picture shows) beside a diagonal
// gradient; both shift with i, so every frame differs from its neighbours.
// No pixel uses the background colour.
FrameImage picture(int frame)
{
    FrameImage image{};
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int x = 0; x < FRAME_SIDE; ++x) {
            const bool wedge = x < 4 + y / 2;
            const int value = wedge ? 16 + (frame * 37) % 200 : 16 + (x + 3 * y + 5 * frame) % 230;
            image[y * FRAME_SIDE + x] = static_cast<std::uint8_t>(value);
        }
    return image;
}

using helmet_builder::Records;

// A helmet file of count frames, picture(0) first, with the records the
// editor writes or those given.
Bytes helmet_file(int count, Records records = Records::exact)
{
    std::vector<FrameImage> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(picture(i));
    return helmet_builder::helmet_file(frames, records);
}

// Offset of frame index's first coded byte in helmet_file(count).
std::size_t frame_start(int count, int index)
{
    std::size_t at = 10 + 14 * static_cast<std::size_t>(count);
    for (int i = 0; i < index; ++i)
        at += helmet_builder::coded(picture(i)).size();
    return at;
}

using Screen = std::array<std::uint8_t, 64000>;

// The screen showing frames first..last - 1, each at its cell.
Screen expected_sheet(int first, int last)
{
    Screen screen{};
    screen.fill(BACKGROUND);
    for (int i = first; i < last; ++i) {
        const int left = 3 + 53 * (i % 6);
        const int top = 1 + 50 * ((i / 6) % 4);
        const FrameImage image = picture(i);
        for (int y = 0; y < FRAME_SIDE; ++y)
            for (int x = 0; x < FRAME_SIDE; ++x)
                screen[320 * (top + y) + left + x] = image[y * FRAME_SIDE + x];
    }
    return screen;
}

// Where a dump first differs from the expected screen, or "" when it does not.
std::string first_difference(const ScreenDump& dump, const Screen& expected)
{
    for (int i = 0; i < 64000; ++i)
        if (dump.pixels[i] != expected[i])
            return "pixel (" + std::to_string(i % 320) + ", " + std::to_string(i / 320) + ") is " +
                   std::to_string(dump.pixels[i]) + ", expected " + std::to_string(expected[i]);
    return "";
}

// The palette a dump carries when the game palette was loaded.
std::array<std::uint8_t, 768> game_palette_in_dump()
{
    std::array<std::uint8_t, 768> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>((GamePalette[i] << 2) | (GamePalette[i] >> 4));
    return palette;
}

// One run of the viewer in a scratch folder, on FILE_NAME holding bytes,
// under the given script. Dumps land in the scratch folder.
struct Viewer {
    ScratchDir dir;

    RunResult run(const Bytes& bytes, const std::string& script,
                  std::vector<std::string> args = {PROGRAM, FILE_NAME})
    {
        test_support::write_file(dir.file(FILE_NAME), bytes);
        test_support::write_text(dir.file("view.script"), script);
        test_support::RunOptions options;
        options.cwd = dir.path();
        options.env["HELMET_SCRIPT"] = dir.file("view.script");
        return test_support::run_program(PROGRAM, args, options);
    }
    bool dumped(const std::string& name) const
    {
        return test_support::file_exists(dir.file(name + ".png"));
    }
    ScreenDump dump(const std::string& name) const
    {
        ScreenDump dump;
        std::string why;
        EXPECT_TRUE(test_support::read_dump(dir.file(name), dump, &why)) << why;
        return dump;
    }
};

// A look at each sheet and a key after it; a third look that only a viewer
// waiting once too often would reach.
constexpr const char* TWO_SHEETS_SCRIPT =
    "dump sheet1\n"
    "key Space\n"
    "dump sheet2\n"
    "key Space\n"
    "dump after\n";

using helmet_builder::cut;
using helmet_builder::followed_by;
using helmet_builder::with_magic;
using helmet_builder::with_word;

// Behind the last frame: a well-formed frame of its own, then bytes that
// would be a run overrunning its row.
Bytes trailing_bytes()
{
    return followed_by(helmet_builder::coded(picture(77)), {0x7F, 0x80, 0x00});
}

// ---------------------------------------------------------------------------
// Sheets

struct SheetCase {
    const char* name;
    Bytes file;
    int frames;
    // Names the case in test output instead of its bytes.
    friend void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }
};

class ViewerSheets : public ::testing::TestWithParam<SheetCase> {};

// Frames 0..23 on the first sheet; with more, a key clears the screen for
// frames 24 and on. One key after the last sheet ends the program: the look
// after it is never reached.
TEST_P(ViewerSheets, ShowEveryFrameInItsCell)
{
    const SheetCase& c = GetParam();
    Viewer viewer;
    const RunResult result = viewer.run(c.file, TWO_SHEETS_SCRIPT);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");

    const ScreenDump first = viewer.dump("sheet1");
    EXPECT_EQ(first_difference(first, expected_sheet(0, std::min(c.frames, 24))), "");
    EXPECT_EQ(first.palette, game_palette_in_dump());
    if (c.frames > 24) {
        const ScreenDump second = viewer.dump("sheet2");
        EXPECT_EQ(first_difference(second, expected_sheet(24, c.frames)), "");
    } else {
        EXPECT_FALSE(viewer.dumped("sheet2")) << "a second wait on a single sheet";
    }
    EXPECT_FALSE(viewer.dumped("after")) << "a wait after the last key";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ViewerSheets,
    ::testing::Values(
        // data_size 2304 is not the coded length: it must play no part.
        SheetCase{"OneFrameAsTheConverterWritesIt", helmet_file(1, Records::converter), 1},
        SheetCase{"SevenFramesStartTheSecondRow", helmet_file(7), 7},
        SheetCase{"TwentyFourFramesFillOneSheet", helmet_file(24), 24},
        SheetCase{"TwentyFiveFramesPutFrame24AloneOnSheetTwo", helmet_file(25), 25},
        // Second sheet: rows 0 and 1 full, row 2 in columns 0..3, row 3 empty.
        SheetCase{"FortyFramesAsTheEditorSavesThem", helmet_file(40), 40},
        SheetCase{"JunkInLaterRecords", helmet_file(30, Records::junk), 30},
        // Frame 0 is still read from right behind the table.
        SheetCase{"FirstRecordPointsElsewhere", with_word(helmet_file(2), 12, 999), 2},
        SheetCase{"BytesBehindTheLastFrame", followed_by(helmet_file(40), trailing_bytes()), 40},
        SheetCase{"OneFrameWithBytesBehindIt",
                  followed_by(helmet_file(1, Records::converter), trailing_bytes()), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewerSheet, Frame17StartsAt268x101)
{
    Viewer viewer;
    const RunResult result = viewer.run(helmet_file(18), "dump sheet\nkey Space\n");
    ASSERT_EQ(result.status, 0) << result.err;
    const ScreenDump dump = viewer.dump("sheet");
    const FrameImage frame = picture(17);
    EXPECT_EQ(dump.at(268, 101), frame[0]);
    EXPECT_EQ(dump.at(268 + 47, 101), frame[47]);
    EXPECT_EQ(dump.at(268, 101 + 47), frame[47 * 48]);
    EXPECT_EQ(dump.at(268 + 47, 101 + 47), frame[47 * 48 + 47]);
    for (auto [x, y] : {std::pair{267, 101}, {268, 100}, {316, 101}, {268, 149}})
        EXPECT_EQ(dump.at(x, y), BACKGROUND) << x << ", " << y;
}

TEST(ViewerSheet, CloseAtTheLastWaitEndsTheProgram)
{
    Viewer viewer;
    const RunResult result = viewer.run(helmet_file(3), "close\ndump after\nkey Space\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(viewer.dumped("after"));
}

TEST(ViewerSheet, CloseAtThePageBreakEndsTheProgramAtOnce)
{
    Viewer viewer;
    const RunResult result =
        viewer.run(helmet_file(25), "dump sheet1\nclose\ndump sheet2\nkey Space\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(first_difference(viewer.dump("sheet1"), expected_sheet(0, 24)), "");
    EXPECT_FALSE(viewer.dumped("sheet2")) << "the second sheet was shown after the close";
}

// ---------------------------------------------------------------------------
// Failures: one message, status 1, and no key waited for.

struct FailureCase {
    const char* name;
    Bytes file;
    std::string message;   // what follows "helmview: "
    std::string why = "";  // the second line, after "helmview: helmets.dat "; none when empty
    // Names the case in test output instead of its bytes.
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class ViewerFailures : public ::testing::TestWithParam<FailureCase> {};

// The first bytes of a PNG picture: signature and image header, whose
// length word gives a frame count of 0.
Bytes png_start()
{
    const std::string start("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x30\0\0\0\x30\x08\x03", 26);
    return Bytes(start.begin(), start.end());
}

TEST_P(ViewerFailures, EndWithTheirMessage)
{
    const FailureCase& c = GetParam();
    Viewer viewer;
    const RunResult result = viewer.run(c.file, "dump shown\nkey Space\n");
    EXPECT_EQ(result.status, 1);
    const std::string prefix = std::string(PROGRAM) + ": ";
    EXPECT_EQ(result.err,
              prefix + c.message + (c.why.empty() ? "" : prefix + "helmets.dat " + c.why + "\n"));
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(viewer.dumped("shown")) << "waited for a key on the way out";
}

const std::string HEADER_SHORT = "error reading helmets.dat header\n";
const std::string BAD_FORMAT = "helmets.dat: bad format\n";
const std::string FRAME_SHORT = "error reading helmets.dat\n";
// What the second line says of a file of another kind, and of one cut short.
const std::string NO_HELMET_FILE = "is no helmet file; helmet files begin with kvpcanim";
const std::string CUT_SHORT = "is cut short inside its header";

INSTANTIATE_TEST_SUITE_P(
    Headers, ViewerFailures,
    ::testing::Values(
        FailureCase{"EmptyFile", {}, HEADER_SHORT, "is empty; helmet files begin with kvpcanim"},
        FailureCase{"CutInMagic", cut(helmet_file(1), 5), HEADER_SHORT, CUT_SHORT},
        FailureCase{"CutInCount", cut(helmet_file(1), 9), HEADER_SHORT, CUT_SHORT},
        FailureCase{"CutInTable", cut(helmet_file(3), 10 + 14 * 2 + 13), HEADER_SHORT, CUT_SHORT},
        // A table cut short wins over a wrong magic.
        FailureCase{"CutInTableWithWrongMagic", with_magic(cut(helmet_file(3), 30), "KVPCANIM"),
                    HEADER_SHORT, NO_HELMET_FILE},
        FailureCase{"UpperCaseMagic", with_magic(helmet_file(2), "KVPCANIM"), BAD_FORMAT,
                    NO_HELMET_FILE},
        FailureCase{"LastMagicByteWrong", with_magic(helmet_file(2), "kvpcanin"), BAD_FORMAT,
                    NO_HELMET_FILE},
        FailureCase{"PngPicture", png_start(), BAD_FORMAT,
                    "is a PNG picture, not a helmet file; helmtool import reads PNG"},
        FailureCase{"FirstTagWrong", with_word(helmet_file(2), 10, FRAME_TAG + 1), BAD_FORMAT},
        FailureCase{"CountZero", cut(with_word(helmet_file(1), 8, 0), 10), BAD_FORMAT},
        // More records than the table holds; 41 whole frames follow.
        FailureCase{"CountFortyOne", helmet_file(41), BAD_FORMAT}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Frames, ViewerFailures,
    ::testing::Values(
        FailureCase{"NoFrameBehindTheTable", cut(helmet_file(1), 24), FRAME_SHORT},
        FailureCase{"OnlyFrameCutShort", cut(helmet_file(1), frame_start(1, 1) - 1), FRAME_SHORT},
        FailureCase{"Frame24Missing", cut(helmet_file(25), frame_start(25, 24)), FRAME_SHORT},
        FailureCase{"Frame24CutInItsLastRun", cut(helmet_file(25), frame_start(25, 25) - 1),
                    FRAME_SHORT},
        // A literal run of 128 pixels at the start of a row of 48.
        FailureCase{"RunOverrunsItsRow",
                    [] {
                        Bytes bytes = helmet_file(5);
                        bytes[frame_start(5, 3)] = 0x7F;
                        return bytes;
                    }(),
                    FRAME_SHORT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewerStartup, NoVgaEndsBeforeTheFileIsRead)
{
    Viewer viewer;
    const RunResult result = viewer.run(helmet_file(1), "no-vga\ndump shown\nkey Space\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "helmview: can't set VGA mode 0x13\n");
    EXPECT_FALSE(viewer.dumped("shown"));
}

struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;
    // Names the case in test output instead of its bytes.
    friend void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }
};

class ViewerCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// These end before the screen is switched: nothing is shown, no key read.
TEST_P(ViewerCommandLine, IsRefused)
{
    const CommandLineCase& c = GetParam();
    Viewer viewer;
    const RunResult result = viewer.run(helmet_file(1), "dump shown\nkey Space\n", c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_FALSE(viewer.dumped("shown"));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ViewerCommandLine,
    ::testing::Values(CommandLineCase{"NoFile", {"helmview"}, "usage: helmview dat-file\n"},
                      CommandLineCase{"TwoFiles",
                                      {"helmview", FILE_NAME, FILE_NAME},
                                      "usage: helmview dat-file\n"},
                      // The name as typed goes into the message; on Windows and under
                      // node the program's base name.
                      CommandLineCase{"NameAsTyped",
                                      {"./tools/hv"},
                                      test_support::target_names_by_base_name()
                                          ? "usage: hv dat-file\n"
                                          : "usage: ./tools/hv dat-file\n"},
                      CommandLineCase{"MissingFile",
                                      {"helmview", "no-such.dat"},
                                      "helmview: cannot open no-such.dat for reading\n"
                                      "helmview: no-such.dat does not exist\n"},
                      CommandLineCase{"PercentInName",
                                      {"helmview", "%s%n.dat"},
                                      "helmview: cannot open %s%n.dat for reading\n"
                                      "helmview: %s%n.dat does not exist\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder named as the file: Windows opens none, a POSIX system opens it
// and refuses the read; the second line says what it is either way.
TEST(ViewerCommandLine, AFolderIsNamedAsOne)
{
    Viewer viewer;
    std::filesystem::create_directory(viewer.dir.file("helmets"));
    const RunResult result =
        viewer.run(helmet_file(1), "dump shown\nkey Space\n", {PROGRAM, "helmets"});
    EXPECT_EQ(result.status, 1);
    const std::string first = test_support::target_is_windows()
                                  ? "helmview: cannot open helmets for reading\n"
                                  : "helmview: error reading helmets header\n";
    EXPECT_EQ(result.err, first + "helmview: helmets is a folder\n");
    EXPECT_FALSE(viewer.dumped("shown"));
}

TEST(ViewerInfoOptions, AnswersHelpAndVersion)
{
    Viewer viewer;
    const RunResult help = viewer.run({}, "key Space\n", {"helmview", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: helmview dat-file\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const RunResult version = viewer.run({}, "key Space\n", {"./bin/helmview", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("helmview (helmet toolset) ") + TOOLSET_VERSION + "\n");
    EXPECT_EQ(version.err, "");
}

}  // namespace

// ---------------------------------------------------------------------------
// The window title: the file's name as given and the frames of the sheet.

struct TitleCase {
    const char* name;
    int frames;
    std::string first_sheet;
    std::string second_sheet;  // empty: one sheet only
    // Names the case in test output instead of its bytes.
    friend void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }
};

class ViewerTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ViewerTitle, NamesTheFramesOfEachSheet)
{
    const TitleCase& c = GetParam();
    Viewer viewer;
    const RunResult result = viewer.run(helmet_file(c.frames), TWO_SHEETS_SCRIPT);
    EXPECT_EQ(result.status, 0) << result.err;
    const Bytes first = test_support::read_file(viewer.dir.file("sheet1.title"));
    EXPECT_EQ(std::string(first.begin(), first.end()), FILE_NAME + (" - " + c.first_sheet) + "\n");
    if (!c.second_sheet.empty()) {
        const Bytes second = test_support::read_file(viewer.dir.file("sheet2.title"));
        EXPECT_EQ(std::string(second.begin(), second.end()),
                  FILE_NAME + (" - " + c.second_sheet) + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ViewerTitle,
    ::testing::Values(
        TitleCase{"One", 1, "frame 1 of 1 - helmview", ""},
        TitleCase{"Seven", 7, "frames 1-7 of 7 - helmview", ""},
        TitleCase{"TwentyFour", 24, "frames 1-24 of 24 - helmview", ""},
        TitleCase{"TwentyFive", 25, "frames 1-24 of 25 - helmview", "frame 25 of 25 - helmview"},
        TitleCase{"TwentySix", 26, "frames 1-24 of 26 - helmview", "frames 25-26 of 26 - helmview"},
        TitleCase{"Forty", 40, "frames 1-24 of 40 - helmview", "frames 25-40 of 40 - helmview"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewerTitle, IsTheNameAfterTheLastSlashInItsOwnCase)
{
    Viewer viewer;
    ASSERT_EQ(std::system(("mkdir -p '" + viewer.dir.file("Some Dir") + "'").c_str()), 0);
    test_support::write_file(viewer.dir.file("Some Dir/Team Helmets.Dat"), helmet_file(3));
    const RunResult result = viewer.run(helmet_file(1), "dump sheet\nkey Space\n",
                                        {PROGRAM, "Some Dir/Team Helmets.Dat"});
    EXPECT_EQ(result.status, 0) << result.err;
    const Bytes title = test_support::read_file(viewer.dir.file("sheet.title"));
    EXPECT_EQ(std::string(title.begin(), title.end()),
              "Team Helmets.Dat - frames 1-3 of 3 - helmview\n");
}

TEST(ViewerDrop, IsIgnored)
{
    // A file dropped on the window neither counts as the key nor changes
    // the sheet: the program still waits for its one key.
    Viewer viewer;
    test_support::write_file(viewer.dir.file("other.dat"), helmet_file(3));
    const RunResult result = viewer.run(
        helmet_file(2), "drop " + viewer.dir.file("other.dat") + "\ndump after_drop\nkey Space\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(first_difference(viewer.dump("after_drop"), expected_sheet(0, 2)), "");
    const Bytes title = test_support::read_file(viewer.dir.file("after_drop.title"));
    EXPECT_EQ(std::string(title.begin(), title.end()),
              "helmets.dat - frames 1-2 of 2 - helmview\n");
}
