// helmed end to end, in a scratch folder as its current folder: the
// failures of start-up (all in text mode, before the screen is touched),
// the driver names reaching the screen, and a load failure after the switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/key_lists.h"
#include "helmet_files.h"
#include "test_support.h"

namespace {

using helmet_files::Bytes;
using helmet_files::helmet_file;
using helmet_files::picture;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::write_file;
using test_support::write_text;

constexpr const char* PROGRAM = "./bin/helmed";  // the name messages must repeat

Bytes preferences(std::size_t length, const std::string& names_path, std::uint8_t names_flag)
{
    Bytes bytes(std::max<std::size_t>(length, 1131), 0);
    std::copy(names_path.begin(), names_path.end(), bytes.begin() + 1034);
    bytes[1130] = names_flag;
    bytes.resize(length);
    return bytes;
}

Bytes names_file(std::size_t length, const std::string& first_name = "")
{
    Bytes bytes(length, 0);
    std::copy(first_name.begin(), first_name.end(), bytes.begin());
    return bytes;
}

// Runs helmed in the folder. A script that quits at once stands ready in
// case start-up gets through.
RunResult run_helmed(const ScratchDir& folder, std::vector<std::string> files,
                     const std::string& script = "key q\n")
{
    write_text(folder.file("run.script"), script);
    RunOptions options;
    options.cwd = folder.path();
    options.env["HELMET_SCRIPT"] = folder.file("run.script");
    std::vector<std::string> args = {PROGRAM};
    args.insert(args.end(), files.begin(), files.end());
    return test_support::run_program(test_support::bin_dir() + "/helmed", args, options);
}

enum class Setup {
    helmet_file,       // a.dat only
    preferences_1100,  // RIDEZIR.DAT ends before the names flag
    preferences_1050,  // RIDEZIR.DAT ends inside the path field
    names_missing,     // the flag is set, the names file is not there
    names_959,         // the names file is one byte short
    other_files,       // also a folder Helmets, pictures pic.png and pic.pcx, a text notes.txt
};

struct StartFailure {
    const char* name;
    Setup setup;
    std::vector<std::string> files;
    std::string message;
};
void PrintTo(const StartFailure& c, std::ostream* out)
{
    *out << c.name;
}

class HelmedStartFailure : public ::testing::TestWithParam<StartFailure> {};

TEST_P(HelmedStartFailure, PrintsItsMessageInTextMode)
{
    const StartFailure& c = GetParam();
    ScratchDir folder;
    write_file(folder.file("a.dat"), helmet_file({picture(0)}));
    switch (c.setup) {
    case Setup::helmet_file:
        break;
    case Setup::preferences_1100:
        write_file(folder.file("RIDEZIR.DAT"), preferences(1100, "names.bin", 1));
        break;
    case Setup::preferences_1050:
        write_file(folder.file("RIDEZIR.DAT"), preferences(1050, "names.bin", 1));
        break;
    case Setup::names_missing:
        write_file(folder.file("RIDEZIR.DAT"), preferences(1131, "names.bin", 1));
        break;
    case Setup::names_959:
        write_file(folder.file("RIDEZIR.DAT"), preferences(1131, "names.bin", 1));
        write_file(folder.file("names.bin"), names_file(959));
        break;
    case Setup::other_files:
        std::filesystem::create_directory(folder.file("Helmets"));
        write_file(folder.file("pic.png"), test_support::read_file(test_support::fixtures_dir() +
                                                                   "/helmtool/exported-few.png"));
        write_file(folder.file("pic.pcx"), test_support::read_file(test_support::fixtures_dir() +
                                                                   "/pcx/a_gradient__pil.pcx"));
        write_text(folder.file("notes.txt"), "Helmet ideas: a red stripe.\n");
        break;
    }
    const Bytes before = test_support::read_file(folder.file("a.dat"));

    const RunResult result = run_helmed(folder, c.files);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(test_support::read_file(folder.file("a.dat")), before);
}

// The name as typed, or on Windows and under node the program's base name.
const std::string SHOWN = test_support::target_names_by_base_name() ? "helmed" : PROGRAM;
const std::string USAGE = "usage: " + SHOWN + " dat-file [ dat-file ]\n";
const std::string PREFIX = SHOWN + ": ";

INSTANTIATE_TEST_SUITE_P(
    Editor, HelmedStartFailure,
    ::testing::Values(
        StartFailure{"NoArgument", Setup::helmet_file, {}, USAGE},
        StartFailure{"ThreeArguments", Setup::helmet_file, {"a.dat", "a.dat", "a.dat"}, USAGE},
        StartFailure{"FirstFileMissing",
                     Setup::helmet_file,
                     {"Missing.dat"},
                     PREFIX + "cannot open Missing.dat for update\n" + PREFIX +
                         "Missing.dat does not exist\n"},
        StartFailure{"SecondFileMissing",
                     Setup::helmet_file,
                     {"a.dat", "sub/Nothing.dat"},
                     PREFIX + "cannot open sub/Nothing.dat for update\n" + PREFIX +
                         "sub/Nothing.dat does not exist\n"},
        StartFailure{"PreferencesTooShortForTheFlag",
                     Setup::preferences_1100,
                     {"a.dat"},
                     PREFIX + "error reading RIDEZIR.DAT\n"},
        StartFailure{"PreferencesTooShortForThePath",
                     Setup::preferences_1050,
                     {"a.dat"},
                     PREFIX + "error reading RIDEZIR.DAT\n"},
        StartFailure{
            "NamesFileMissing",
            Setup::names_missing,
            {"a.dat"},
            PREFIX + "cannot open names.bin for reading\n" + PREFIX + "names.bin does not exist\n"},
        StartFailure{
            "NamesFileShort", Setup::names_959, {"a.dat"}, PREFIX + "error reading names.bin\n"},
        // What the file is instead of a helmet file, on a second line.
        StartFailure{
            "AFolder",
            Setup::other_files,
            {"Helmets"},
            PREFIX + "cannot open Helmets for update\n" + PREFIX + "Helmets is a folder\n"},
        StartFailure{
            "APngPicture",
            Setup::other_files,
            {"pic.png"},
            PREFIX + "PIC.PNG: bad format\n" + PREFIX +
                "PIC.PNG is a PNG picture, not a helmet file; helmtool import reads PNG\n"},
        StartFailure{"APcxPicture",
                     Setup::other_files,
                     {"pic.pcx"},
                     PREFIX + "PIC.PCX: bad format\n" + PREFIX +
                         "PIC.PCX is a PCX picture, not a helmet file; pcxhelm converts it\n"},
        StartFailure{"ATextFile",
                     Setup::other_files,
                     {"notes.txt", "a.dat"},
                     PREFIX + "NOTES.TXT: bad format\n" + PREFIX +
                         "NOTES.TXT is no helmet file; helmet files begin with kvpcanim\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file the user may read but not write, as a package's samples are for
// everyone but their owner, is refused with what to do about it; one the
// user may not even read, with that.
TEST(Helmed, AFileTheUserMayNotWriteSaysWhatToDo)
{
    ScratchDir folder;
    write_file(folder.file("shared.dat"), helmet_file({picture(0)}));
    write_file(folder.file("private.dat"), helmet_file({picture(1)}));
    std::filesystem::permissions(folder.file("shared.dat"),
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    const bool windows = test_support::target_is_windows();
    if (!windows)
        std::filesystem::permissions(
            folder.file("private.dat"),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    write_text(folder.file("run.script"), "key q\n");
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);

    struct Case {
        const char* file;
        std::string why;
    };
    std::vector<Case> cases = {
        {"shared.dat",
         "shared.dat may not be written; copy it to a folder of your own to edit it"}};
    // Windows has no owner-only permission bits; the programs for node see
    // every file as their user's own, so they cannot tell why it was refused.
    if (!windows && !test_support::target_is_node())
        cases.push_back({"private.dat", "private.dat may be neither read nor written"});
    for (const Case& c : cases) {
        RunOptions options;
        options.cwd = folder.path();
        options.env["HELMET_SCRIPT"] = folder.file("run.script");
        const RunResult result = test_support::run_as_ordinary_user(
            test_support::bin_dir() + "/helmed", {PROGRAM, c.file}, options);
        if (result.status == 125)
            GTEST_SKIP() << "cannot run as an ordinary user here: " << result.err;
        EXPECT_EQ(result.status, 1) << c.file;
        EXPECT_EQ(result.err,
                  PREFIX + "cannot open " + c.file + " for update\n" + PREFIX + c.why + "\n");
    }
}

TEST(Helmed, NamesFlagZeroStartsWithoutTheNamesFile)
{
    ScratchDir folder;
    write_file(folder.file("a.dat"), helmet_file({picture(0)}));
    write_file(folder.file("RIDEZIR.DAT"), preferences(1131, "names.bin", 0));
    const RunResult result = run_helmed(folder, {"a.dat"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

TEST(Helmed, ShowsTheDriverNameFromTheNamesFile)
{
    ScratchDir folder;
    write_file(folder.file("a.dat"), helmet_file({picture(0)}));
    write_file(folder.file("RIDEZIR.DAT"), preferences(1131, "names.bin", 1));
    write_file(folder.file("names.bin"), names_file(960, "ALICE FAST"));
    const RunResult result = run_helmed(folder, {"a.dat"}, "dump screen\nkey q\n");
    ASSERT_EQ(result.status, 0) << result.err;
    test_support::ScreenDump dump;
    std::string why;
    ASSERT_TRUE(test_support::read_dump(folder.file("screen"), dump, &why)) << why;
    const bool shown = std::any_of(dump.text.begin(), dump.text.end(), [](const std::string& line) {
        return line.find("ALICE FAST") != std::string::npos;
    });
    EXPECT_TRUE(shown);
}

TEST(Helmed, ALoadFailureNamesTheWholeArgumentInUpperCase)
{
    ScratchDir folder;
    std::filesystem::create_directory(folder.file("sub"));
    Bytes bad = helmet_file({picture(0)});
    bad[0] = 'K';
    write_file(folder.file("sub/bad.dat"), bad);
    const RunResult result = run_helmed(folder, {"sub/bad.dat"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, PREFIX + "SUB/BAD.DAT: bad format\n" + PREFIX +
                              "SUB/BAD.DAT is no helmet file; helmet files begin with kvpcanim\n");
}

TEST(Helmed, SaveTurnsAOneFrameFileIntoForty)
{
    ScratchDir folder;
    write_file(folder.file("a.dat"), helmet_file({picture(4)}));
    const RunResult result = run_helmed(folder, {"a.dat"}, "key s\nkey q\n");
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<FrameImage> expected = {picture(4)};
    expected.resize(HELMET_COUNT, helmet_files::plain(picture(4)[0]));
    EXPECT_EQ(test_support::read_file(folder.file("a.dat")), helmet_file(expected));
}

// --help lists every key and mouse action of the command table, after the
// usage line, and starts nothing.
TEST(Helmed, HelpListsTheCommandTable)
{
    ScratchDir folder;
    const RunResult result = run_helmed(folder, {"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("usage: helmed dat-file [ dat-file ]\n", 0), 0u) << result.out;
    const std::string keys = text_key_list();
    ASSERT_GE(result.out.size(), keys.size());
    EXPECT_EQ(result.out.substr(result.out.size() - keys.size()), keys) << result.out;
}

}  // namespace
