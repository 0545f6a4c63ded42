// The writers under faults, end to end: the editor's Save, pcxhelm and
// helmtool import with a file size limit that stops the write at each
// stage, killed with SIGKILL at many points, and the editor in a folder it
// may not create files in. After every fault the file is the complete old
// one or the complete new one; a temporary file ".NAME.XXXXXX" may stay
// behind a kill, and it is always a part of the new file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "batch_run.h"
#include "hostile_files.h"
#include "test_support.h"

namespace {

// Rotate helmet 1, save and quit. A failed save shows its message in a box
// that Escape takes away; Quit then asks, the rotation being unsaved, and
// y ends the program, with status 1 as the last save failed.
constexpr const char* SAVE_AND_QUIT = "key Up\nkey s\nkey Escape\nkey q\nkey y\n";

using batch_run::Job;
using hostile::Bytes;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::ScratchDir;

std::set<std::string> entries_of(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The temporary files a replacement of target makes beside it.
bool is_temporary_of(const std::string& name, const std::string& target)
{
    const std::string start = "." + target + ".";
    return name.size() == start.size() + 6 && name.compare(0, start.size(), start) == 0;
}

bool is_prefix_of_any(const Bytes& bytes, const std::vector<Bytes>& candidates)
{
    return std::any_of(candidates.begin(), candidates.end(), [&](const Bytes& candidate) {
        return bytes.size() <= candidate.size() &&
               std::equal(bytes.begin(), bytes.end(), candidate.begin());
    });
}

// Runs program under limited_run with the options given before it.
RunResult run_limited(std::vector<std::string> limits, const char* program,
                      const std::vector<std::string>& args, const RunOptions& options)
{
    std::vector<std::string> words = {"limited_run"};
    words.insert(words.end(), limits.begin(), limits.end());
    std::vector<std::string> started = {program};
    started.insert(started.end(), args.begin(), args.end());
    const std::vector<std::string> command = test_support::command_words(program, started);
    words.insert(words.end(), command.begin(), command.end());
    return test_support::run_program(batch_run::limited_run_path(), words, options);
}

// The file the editor tests start from, and what a Save after rotating
// helmet 1 up by `rows` rows writes.
std::vector<FrameImage> editor_frames()
{
    return hostile::pictures(HELMET_COUNT);
}

// Writes in.pcx into folder and ref.dat, holding original with helmet 5
// imported from it by a run that is left alone: what a complete import gives.
bool import_reference(const ScratchDir& folder, const Bytes& original)
{
    test_support::write_file(folder.file("in.pcx"), hostile::pcx_file());
    test_support::write_file(folder.file("ref.dat"), original);
    RunOptions options;
    options.cwd = folder.path();
    const RunResult reference = test_support::run_program(
        hostile::bin("helmtool"), {"helmtool", "import", "ref.dat", "5", "in.pcx"}, options);
    return reference.status == 0;
}
Bytes editor_file_after(int rows)
{
    std::vector<FrameImage> frames = editor_frames();
    frames[0] = hostile::rotated_up(frames[0], rows);
    return hostile::helmet_file(frames);
}

// ---- a file size limit at each stage of the write ----

struct LimitCase {
    const char* name;
    std::size_t limit;      // bytes the new file may reach
    bool from_end = false;  // then: that many less than the new file's whole length
};
void PrintTo(const LimitCase& c, std::ostream* out)
{
    *out << c.name;
}

std::size_t limit_in(const LimitCase& c, std::size_t whole)
{
    return c.from_end ? whole - c.limit : c.limit;
}

class EditorSaveLimit : public ::testing::TestWithParam<LimitCase> {};

// The header and table end at byte 570; a failure before that is the
// header's message, after it the frames'. The old file stays as it was and
// the temporary file is removed.
TEST_P(EditorSaveLimit, FailsWithTheMessageOfItsStageAndKeepsTheOldFile)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no file size limits";
    const ScratchDir folder;
    const Bytes original = hostile::helmet_file(editor_frames());
    const Bytes saved = editor_file_after(1);
    test_support::write_file(folder.file("a.dat"), original);
    test_support::write_text(folder.file("run.script"), SAVE_AND_QUIT);
    RunOptions options;
    options.cwd = folder.path();
    options.env["HELMET_SCRIPT"] = folder.file("run.script");

    const std::size_t limit = limit_in(GetParam(), saved.size());
    const RunResult result =
        run_limited({"--file-size", std::to_string(limit)}, "helmed", {"a.dat"}, options);
    EXPECT_EQ(hostile::trouble(result), "");
    const std::set<std::string> files = {"a.dat", "run.script"};
    EXPECT_EQ(entries_of(folder.path()), files);
    if (limit >= saved.size()) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(test_support::read_file(folder.file("a.dat")), saved);
        return;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              limit < 570 ? "helmed: can't write to A.DAT\n" : "helmed: error writing A.DAT\n");
    EXPECT_EQ(test_support::read_file(folder.file("a.dat")), original);
}

const auto LIMIT_CASES =
    ::testing::Values(LimitCase{"Nothing", 0}, LimitCase{"InTheMagic", 5},
                      LimitCase{"BeforeTheCount", 8}, LimitCase{"InTheTable", 300},
                      LimitCase{"AtTheTablesLastByte", 569}, LimitCase{"RightBehindTheTable", 570},
                      LimitCase{"InTheFirstFrame", 700}, LimitCase{"InTheLastFrame", 200, true},
                      LimitCase{"AtTheLastByte", 1, true}, LimitCase{"TheWholeFile", 0, true});

INSTANTIATE_TEST_SUITE_P(Faults, EditorSaveLimit, LIMIT_CASES,
                         [](const auto& info) { return std::string(info.param.name); });

// pcxhelm writes the 24-byte header and the frame through one buffer, so
// a limit anywhere may show only when the frame is written. An existing
// output stays as it was; a new one is not left behind.
class ConverterLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ConverterLimit, FailsAndLeavesTheOutputAsItWas)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no file size limits";
    const ScratchDir folder;
    test_support::write_file(folder.file("in.pcx"), hostile::pcx_file());
    const RunResult reference = test_support::run_program(
        hostile::bin("pcxhelm"), {"pcxhelm", folder.file("in.pcx"), folder.file("ref.dat")});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const Bytes converted = test_support::read_file(folder.file("ref.dat"));
    std::filesystem::remove(folder.file("ref.dat"));
    const Bytes old_output = hostile::helmet_file(hostile::pictures(3));

    const std::size_t limit = limit_in(GetParam(), converted.size());
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "over an existing output" : "no output before");
        if (existing)
            test_support::write_file(folder.file("out.dat"), old_output);
        else
            std::filesystem::remove(folder.file("out.dat"));
        RunOptions options;
        options.cwd = folder.path();
        const RunResult result = run_limited({"--file-size", std::to_string(limit)}, "pcxhelm",
                                             {"in.pcx", "out.dat"}, options);
        EXPECT_EQ(hostile::trouble(result), "");
        const std::set<std::string> with_output = {"in.pcx", "out.dat"};
        const std::set<std::string> without_output = {"in.pcx"};
        if (limit >= converted.size()) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(test_support::read_file(folder.file("out.dat")), converted);
            EXPECT_EQ(entries_of(folder.path()), with_output);
            continue;
        }
        EXPECT_EQ(result.status, 1);
        const bool header_message =
            limit < 24 && result.err == "pcxhelm: error writing out.dat header\n";
        EXPECT_TRUE(header_message || result.err == "pcxhelm: error writing out.dat\n")
            << result.err;
        if (existing) {
            EXPECT_EQ(test_support::read_file(folder.file("out.dat")), old_output);
            EXPECT_EQ(entries_of(folder.path()), with_output);
        } else {
            EXPECT_EQ(entries_of(folder.path()), without_output);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ConverterLimit,
    ::testing::Values(LimitCase{"Nothing", 0}, LimitCase{"InTheMagic", 5},
                      LimitCase{"InTheRecord", 20}, LimitCase{"AtTheHeadersLastByte", 23},
                      LimitCase{"RightBehindTheHeader", 24}, LimitCase{"InTheFrame", 200},
                      LimitCase{"AtTheLastByte", 1, true}, LimitCase{"TheWholeFile", 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A device that is full takes nothing: the frame cannot be written.
TEST(ConverterFault, AFullDeviceGivesTheWriteMessage)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no device that is always full";
    const ScratchDir folder;
    test_support::write_file(folder.file("in.pcx"), hostile::pcx_file());
    const RunResult result = test_support::run_program(
        hostile::bin("pcxhelm"), {"pcxhelm", folder.file("in.pcx"), "/dev/full"});
    EXPECT_EQ(hostile::trouble(result), "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "pcxhelm: error writing /dev/full\n");
}

class ImportLimit : public ::testing::TestWithParam<LimitCase> {};

// helmtool import writes its 40 helmets as Save does.
TEST_P(ImportLimit, FailsWithTheMessageOfItsStageAndKeepsTheOldFile)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no file size limits";
    const ScratchDir folder;
    const Bytes original = hostile::helmet_file(editor_frames());
    ASSERT_TRUE(import_reference(folder, original));
    const Bytes imported = test_support::read_file(folder.file("ref.dat"));
    ASSERT_NE(imported, original);
    std::filesystem::remove(folder.file("ref.dat"));

    test_support::write_file(folder.file("a.dat"), original);
    const std::size_t limit = limit_in(GetParam(), imported.size());
    RunOptions options;
    options.cwd = folder.path();
    const RunResult result = run_limited({"--file-size", std::to_string(limit)}, "helmtool",
                                         {"import", "a.dat", "5", "in.pcx"}, options);
    EXPECT_EQ(hostile::trouble(result), "");
    const std::set<std::string> files = {"a.dat", "in.pcx"};
    EXPECT_EQ(entries_of(folder.path()), files);
    if (limit >= imported.size()) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(test_support::read_file(folder.file("a.dat")), imported);
        return;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              limit < 570 ? "helmtool: can't write to a.dat\n" : "helmtool: error writing a.dat\n");
    EXPECT_EQ(test_support::read_file(folder.file("a.dat")), original);
}

INSTANTIATE_TEST_SUITE_P(Faults, ImportLimit, LIMIT_CASES,
                         [](const auto& info) { return std::string(info.param.name); });

// Runs program with args (the words it sees after its name) on a memory
// file system of its own, of size bytes (a whole number of 4 KiB pages),
// in a mount namespace of its own: mounted at base/small, which is the
// current folder, after the shell steps prepare have run there ($1 the
// mount point, $2 base). Its standard error goes to base/err, its status
// to base/status, then the steps after run. Needs the right to mount, as
// root has: false when no such file system can be mounted.
bool run_on_small_disk(const ScratchDir& base, std::size_t size, const std::string& prepare,
                       const char* program, const std::vector<std::string>& args,
                       const std::string& after)
{
    const std::string mount_point = base.file("small");
    std::filesystem::create_directory(mount_point);
    const std::string steps = "mount -t tmpfs -o size=" + std::to_string(size) +
                              " tmpfs \"$1\" || exit 125\n"
                              "cd \"$1\" || exit 125\n" +
                              prepare +
                              "\nbash -c 'exec -a \"$1\" \"$0\" \"${@:2}\"' \"${@:3}\" "
                              "2>\"$2/err\"\n"
                              "echo $? >\"$2/status\"\n" +
                              after;
    std::vector<std::string> words = {"unshare", "--mount", "bash",      "-c",
                                      steps,     "steps",   mount_point, base.path()};
    std::vector<std::string> seen = {program};
    seen.insert(seen.end(), args.begin(), args.end());
    const std::vector<std::string> command = test_support::command_words(program, seen);
    words.insert(words.end(), command.begin(), command.end());
    test_support::run_program("/usr/bin/unshare", words);
    return test_support::file_exists(base.file("status"));
}

std::string text_in(const ScratchDir& base, const char* name)
{
    const Bytes bytes = test_support::read_file(base.file(name));
    return std::string(bytes.begin(), bytes.end());
}

// ---- two files at once: copy --names ----

// The game's folder for copy --names: a.dat whose helmets 1 and 2 go to
// helmets 39 and 40 of b.dat, RIDEZIR.DAT naming DRIVERS.DAT, 40 names and
// 10 bytes behind them. b.dat (and its second name, when there is one) and
// DRIVERS.DAT are the files written.
struct NamesCopy {
    ScratchDir folder;
    Bytes old_helmets = hostile::helmet_file(hostile::pictures(HELMET_COUNT));
    Bytes old_names;
    Bytes new_helmets;
    Bytes new_names;

    explicit NamesCopy(const std::string& second_name = "")
    {
        Bytes preferences(1131, 0);
        const std::string path = "DRIVERS.DAT";
        std::copy(path.begin(), path.end(), preferences.begin() + 1034);
        preferences[1130] = 1;
        test_support::write_file(folder.file("RIDEZIR.DAT"), preferences);
        for (int k = 0; k < HELMET_COUNT; ++k)
            old_names.insert(old_names.end(), 24, static_cast<std::uint8_t>('A' + k % 26));
        old_names.insert(old_names.end(), 10, 'z');
        std::vector<FrameImage> from = hostile::pictures(HELMET_COUNT + 2);
        from.erase(from.begin(), from.begin() + 2);  // frames 2.., unlike b.dat's
        test_support::write_file(folder.file("a.dat"), hostile::helmet_file(from));
        std::vector<FrameImage> to = hostile::pictures(HELMET_COUNT);
        to[38] = from[0];
        to[39] = from[1];
        new_helmets = hostile::helmet_file(to);
        new_names = old_names;
        std::copy_n(old_names.begin(), 48, new_names.begin() + 24 * 38);
        reset();
        if (!second_name.empty())
            link(folder.file("b.dat").c_str(), folder.file(second_name).c_str());
    }
    void reset() const
    {
        test_support::write_file(folder.file("b.dat"), old_helmets);
        test_support::write_file(folder.file("DRIVERS.DAT"), old_names);
    }
    RunResult run(std::size_t file_size_limit) const
    {
        RunOptions options;
        options.cwd = folder.path();
        return run_limited({"--file-size", std::to_string(file_size_limit)}, "helmtool",
                           {"copy", "a.dat", "1-2", "b.dat", "39", "--names"}, options);
    }
};

// A file size limit stops the names file's write (970 bytes) or the helmet
// file's: either way both stay as they were and nothing is left beside
// them. Only a limit that both fit under writes both.
TEST(NamesCopyLimit, LeavesBothFilesAsTheyWereOrWritesBoth)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no file size limits";
    const NamesCopy copy;
    const std::set<std::string> files = {"RIDEZIR.DAT", "a.dat", "b.dat", "DRIVERS.DAT"};
    struct Stage {
        std::size_t limit;
        std::string message;
    };
    const std::size_t whole = copy.new_helmets.size();
    for (const Stage& stage :
         {Stage{0, "helmtool: error writing DRIVERS.DAT\n"},
          Stage{969, "helmtool: error writing DRIVERS.DAT\n"},
          Stage{970, "helmtool: error writing b.dat\n"},
          Stage{whole / 2, "helmtool: error writing b.dat\n"},
          Stage{whole - 1, "helmtool: error writing b.dat\n"}, Stage{whole, ""}}) {
        SCOPED_TRACE("limit " + std::to_string(stage.limit));
        copy.reset();
        const RunResult result = copy.run(stage.limit);
        EXPECT_EQ(hostile::trouble(result), "");
        EXPECT_EQ(result.err, stage.message);
        EXPECT_EQ(entries_of(copy.folder.path()), files);
        const bool written = stage.message.empty();
        EXPECT_EQ(result.status, written ? 0 : 1);
        EXPECT_EQ(test_support::read_file(copy.folder.file("b.dat")),
                  written ? copy.new_helmets : copy.old_helmets);
        EXPECT_EQ(test_support::read_file(copy.folder.file("DRIVERS.DAT")),
                  written ? copy.new_names : copy.old_names);
    }
}

// The helmet file has a second name, so it is rewritten in place, after the
// names file took its new contents; a limit under its size stops the copy
// of the old helmet file that the rewrite keeps first. The names file is
// then put back as it was.
TEST(NamesCopyLimit, PutsTheNamesBackWhenTheHelmetFileFailsLast)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no file size limits";
    const NamesCopy copy("link.dat");
    const RunResult result = copy.run(copy.old_helmets.size() - 1);
    EXPECT_EQ(hostile::trouble(result), "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.err,
        "helmtool: error writing b.dat\nhelmtool: the names in DRIVERS.DAT are as they were\n");
    const std::set<std::string> files = {"RIDEZIR.DAT", "a.dat", "b.dat", "link.dat",
                                         "DRIVERS.DAT"};
    EXPECT_EQ(entries_of(copy.folder.path()), files);
    EXPECT_EQ(test_support::read_file(copy.folder.file("b.dat")), copy.old_helmets);
    EXPECT_EQ(test_support::read_file(copy.folder.file("link.dat")), copy.old_helmets);
    EXPECT_EQ(test_support::read_file(copy.folder.file("DRIVERS.DAT")), copy.old_names);
}

// A device that fills up during the save: a 128 KiB memory file system of
// its own holding the old file of about 73 KB. There is no room for a
// second copy, so the new file cannot be written whole; the old one must
// survive.
TEST(FullDevice, EditorSaveFailsAndKeepsTheOldFile)
{
    if (test_support::target_is_windows())
        GTEST_SKIP()
            << "the small disk is a Linux mount, which a Windows program cannot be started in";
    const ScratchDir base;
    const Bytes original = hostile::helmet_file(editor_frames());
    ASSERT_GT(original.size(), 64u * 1024);
    ASSERT_LT(original.size(), 120u * 1024);
    test_support::write_file(base.file("a.dat"), original);
    test_support::write_text(base.file("run.script"), SAVE_AND_QUIT);

    if (!run_on_small_disk(base, 128 * 1024,
                           "cp \"$2/a.dat\" \"$2/run.script\" . || exit 125\n"
                           "export HELMET_SCRIPT=run.script",
                           "helmed", {"a.dat"},
                           "cp a.dat \"$2/a.after\"\n"
                           "ls -A >\"$2/entries\"\n"))
        GTEST_SKIP() << "no memory file system can be mounted here";
    EXPECT_EQ(text_in(base, "status"), "1\n");
    EXPECT_EQ(text_in(base, "err"), "helmed: error writing A.DAT\n");
    EXPECT_EQ(test_support::read_file(base.file("a.after")), original);
    EXPECT_EQ(text_in(base, "entries"), "a.dat\nrun.script\n");
}

// A hard-linked file rewritten in place on a disk with room for the copy
// of the old file (2 pages) and 2 pages more, not for the 18 pages that
// the new one grows to: the growth is written first and fails before any
// old byte is overwritten, and the file is cut back to the old one, whole.
TEST(FullDevice, RewriteInPlaceFailsBeforeTheOldFileChanges)
{
    if (test_support::target_is_windows())
        GTEST_SKIP()
            << "the small disk is a Linux mount, which a Windows program cannot be started in";
    const ScratchDir base;
    const Bytes original = hostile::helmet_file(hostile::pictures(3));
    ASSERT_GT(original.size(), 4096u);
    ASSERT_LE(original.size(), 8192u);
    // The sheet of 40 helmets that import-sheet takes in, made beside.
    test_support::write_file(base.file("forty.dat"), hostile::helmet_file(editor_frames()));
    RunOptions options;
    options.cwd = base.path();
    const RunResult exported = test_support::run_program(
        hostile::bin("helmtool"),
        {"helmtool", "export", "forty.dat", "pictures", "--sheet", "sheet.png"}, options);
    ASSERT_EQ(exported.status, 0) << exported.err;
    test_support::write_file(base.file("a.dat"), original);

    // What is free once a.dat is there, less 4 pages, goes to a filler.
    if (!run_on_small_disk(base, 256 * 1024,
                           "cp \"$2/a.dat\" . && ln a.dat b.dat || exit 125\n"
                           "free=$(stat -f -c '%a*%S' . ) && free=$((free)) || exit 125\n"
                           "head -c $((free - 4 * 4096)) /dev/zero >filler || exit 125",
                           "helmtool", {"import-sheet", "a.dat", base.file("sheet.png")},
                           "cp a.dat \"$2/a.after\"\n"
                           "ls -A >\"$2/entries\"\n"))
        GTEST_SKIP() << "no memory file system can be mounted here";
    EXPECT_EQ(text_in(base, "status"), "1\n");
    EXPECT_EQ(text_in(base, "err"), "helmtool: error writing a.dat\n");
    EXPECT_EQ(test_support::read_file(base.file("a.after")), original);
    EXPECT_EQ(text_in(base, "entries"), "a.dat\nb.dat\nfiller\n");
}

// An export onto a disk with room for 10 of its 40 pictures: every picture
// is written and synced before the first is renamed into place, so the
// full disk shows first, and nothing of the export is left: the folder it
// made goes, and a folder that was there keeps what it held.
struct ExportOnFullDisk {
    const char* name;
    std::size_t size;         // of the disk
    std::string prepare;      // what stands on it before
    std::string left_behind;  // ls -A of out/, or "gone"
};
void PrintTo(const ExportOnFullDisk& c, std::ostream* out)
{
    *out << c.name;
}

class ExportFullDevice : public ::testing::TestWithParam<ExportOnFullDisk> {};

TEST_P(ExportFullDevice, LeavesNothingOfTheExport)
{
    const ExportOnFullDisk& c = GetParam();
    if (test_support::target_is_windows())
        GTEST_SKIP()
            << "the small disk is a Linux mount, which a Windows program cannot be started in";
    const ScratchDir base;
    test_support::write_file(base.file("a.dat"), hostile::helmet_file(editor_frames()));
    if (!run_on_small_disk(base, c.size, c.prepare, "helmtool",
                           {"export", base.file("a.dat"), "out"},
                           "{ ls -A out || echo gone; } >\"$2/entries\" 2>/dev/null\n"
                           "cat out/* >\"$2/contents\" 2>/dev/null\n"))
        GTEST_SKIP() << "no memory file system can be mounted here";
    EXPECT_EQ(text_in(base, "status"), "1\n");
    EXPECT_EQ(text_in(base, "err").rfind("helmtool: error writing out/helmet-", 0), 0u)
        << text_in(base, "err");
    EXPECT_EQ(text_in(base, "entries"), c.left_behind);
    if (c.left_behind != "gone\n") {
        EXPECT_EQ(text_in(base, "contents"), "1\n2\n3\n4\n5\nnotes\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Export, ExportFullDevice,
    ::testing::Values(ExportOnFullDisk{"IntoAFolderItMakes", 10 * 4096, "", "gone\n"},
                      ExportOnFullDisk{"IntoAFolderOfOlderPictures", 16 * 4096,
                                       "mkdir out && for k in 1 2 3 4 5; do echo $k "
                                       ">out/helmet-0$k.png; done && echo notes >out/notes.txt",
                                       "helmet-01.png\nhelmet-02.png\nhelmet-03.png\n"
                                       "helmet-04.png\nhelmet-05.png\nnotes.txt\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- SIGKILL at many points ----

struct KillSetup {
    std::map<std::string, Bytes> files;  // written into each run's folder first
    Job job;                             // cwd is set to the run's folder
    std::string target;                  // the file written
    std::string second_name;             // when set: a hard link to the target, made first
    Bytes old_contents;                  // empty: the target does not exist before
    std::vector<Bytes> new_contents;     // what a complete write gives, any of them
    int runs = 0;
};

struct KillFigures {
    int runs = 0;
    int killed = 0;          // ended by the kill, not by themselves
    int temporary_left = 0;  // left a ".NAME.XXXXXX" or ".NAME.old-XXXXXX" behind
    int copies_left = 0;     // left a copy "NAME.old-XXXXXX" of a rewrite in place
    int cut_short = 0;       // of those, left the target part rewritten
    std::set<int>
        versions;  // what the target ended as: -1 old or absent, else the new contents' index
};

// The copies of the old file that a rewrite in place of target keeps.
bool is_copy_of(const std::string& name, const std::string& target)
{
    const std::string start = target + ".old-";
    return name.size() == start.size() + 6 && name.compare(0, start.size(), start) == 0;
}

// Runs the job `runs` times in folders of their own, each killed after a
// delay spread evenly from 0 to the time the slowest of a batch of runs
// without kills took, and checks each folder afterwards.
KillFigures kill_repeatedly(const KillSetup& setup)
{
    const ScratchDir base;
    const auto prepare = [&](const std::string& folder) {
        std::filesystem::create_directory(folder);
        for (const auto& [name, bytes] : setup.files)
            test_support::write_file(folder + "/" + name, bytes);
        if (!setup.old_contents.empty())
            test_support::write_file(folder + "/" + setup.target, setup.old_contents);
        if (!setup.second_name.empty())
            link((folder + "/" + setup.target).c_str(), (folder + "/" + setup.second_name).c_str());
    };

    // How long a run takes with as many beside it as the kills will have.
    std::vector<Job> trials;
    for (std::size_t i = 0; i < batch_run::parallel_runs(); ++i) {
        Job trial = setup.job;
        trial.cwd = base.file("trial" + std::to_string(i));
        prepare(trial.cwd);
        trials.push_back(trial);
    }
    const long whole_run_us = batch_run::measure_us(trials);

    std::vector<Job> jobs;
    for (int i = 0; i < setup.runs; ++i) {
        Job job = setup.job;
        job.cwd = base.file("run" + std::to_string(i));
        prepare(job.cwd);
        job.kill_after_us = whole_run_us * i / setup.runs;
        jobs.push_back(job);
    }
    const std::vector<RunResult> results = batch_run::run_jobs(jobs);

    KillFigures figures;
    figures.runs = setup.runs;
    int reported = 0;
    for (int i = 0; i < setup.runs && reported < 5; ++i) {
        const std::string& folder = jobs[static_cast<std::size_t>(i)].cwd;
        const RunResult& result = results[static_cast<std::size_t>(i)];
        std::string fault;
        if (result.signal == SIGKILL)
            ++figures.killed;
        else if (result.signal != 0 || result.status != 0 || result.timed_out)
            fault = "ended with status " + std::to_string(result.status) + ", signal " +
                    std::to_string(result.signal) + ": " + result.err;

        // A copy kept by a rewrite in place holds a whole version: the old
        // file or one of the new ones.
        std::vector<Bytes> whole = setup.new_contents;
        if (!setup.old_contents.empty())
            whole.push_back(setup.old_contents);
        bool copy_kept = false;
        for (const std::string& name : entries_of(folder)) {
            if (name == setup.target || name == setup.second_name || setup.files.count(name) != 0)
                continue;
            const Bytes bytes = test_support::read_file(folder + "/" + name);
            if (is_copy_of(name, setup.target)) {
                if (std::find(whole.begin(), whole.end(), bytes) == whole.end())
                    fault += " a copy of the old file that is no whole version";
                copy_kept = true;
                ++figures.copies_left;
            } else if (is_copy_of(name, "." + setup.target)) {
                // A copy that was still being written: part of a version.
                if (!is_prefix_of_any(bytes, whole))
                    fault += " a hidden copy that is not part of a whole version";
                ++figures.temporary_left;
            } else if (!is_temporary_of(name, setup.target)) {
                fault += " an unknown file " + name;
            } else if (!is_prefix_of_any(bytes, setup.new_contents)) {
                fault += " a temporary file that is not part of a new file";
            } else {
                ++figures.temporary_left;
            }
        }

        const std::string target = folder + "/" + setup.target;
        if (test_support::file_exists(target)) {
            const Bytes now = test_support::read_file(target);
            const auto found = std::find(setup.new_contents.begin(), setup.new_contents.end(), now);
            if (found != setup.new_contents.end())
                figures.versions.insert(static_cast<int>(found - setup.new_contents.begin()));
            else if (!setup.old_contents.empty() && now == setup.old_contents)
                figures.versions.insert(-1);
            else if (copy_kept)
                ++figures.cut_short;
            else
                fault += " the target is neither the old file nor a new one (" +
                         std::to_string(now.size()) + " bytes), and no copy is kept";
        } else if (!setup.old_contents.empty()) {
            fault += " the target is gone";
        } else {
            figures.versions.insert(-1);
        }
        if (!setup.second_name.empty()) {
            struct stat first {};
            struct stat second {};
            if (stat(target.c_str(), &first) != 0 ||
                stat((folder + "/" + setup.second_name).c_str(), &second) != 0 ||
                first.st_ino != second.st_ino)
                fault += " the hard link was split";
        }
        if (!fault.empty()) {
            ADD_FAILURE() << "run " << i << ", killed after "
                          << jobs[static_cast<std::size_t>(i)].kill_after_us << " us:" << fault;
            ++reported;
        }
    }
    return figures;
}

void report(const char* what, const KillFigures& figures)
{
    std::printf(
        "%s: %d runs, %d killed while running, %d left a temporary file, %d a copy of the old "
        "file (%d of them beside a file cut short), the target whole in %zu different "
        "versions\n",
        what, figures.runs, figures.killed, figures.temporary_left, figures.copies_left,
        figures.cut_short, figures.versions.size());
    ::testing::Test::RecordProperty("kills", figures.killed);
    // A kill right after the start always lands.
    EXPECT_GT(figures.killed, 0);
}

// The editor saving `saves` times in one run, rotating helmet 1 up by a row
// before each save: after a kill the file is one of the saves + 1 versions.
KillSetup editor_saves(int saves, int runs)
{
    KillSetup setup;
    std::string script = "gap 20\n";
    for (int i = 0; i < saves; ++i)
        script += "key Up\nkey s\n";
    script += "key q\n";
    setup.files["run.script"] = Bytes(script.begin(), script.end());
    setup.job.program = hostile::bin("helmed");
    setup.job.args = {"helmed", "a.dat"};
    setup.job.env["HELMET_SCRIPT"] = "run.script";
    setup.target = "a.dat";
    setup.old_contents = editor_file_after(0);
    for (int rows = 1; rows <= saves; ++rows)
        setup.new_contents.push_back(editor_file_after(rows));
    setup.runs = runs;
    return setup;
}

TEST(KillDuringWrite, EditorSaveLeavesTheOldFileOrANewOne)
{
    report("helmed Save", kill_repeatedly(editor_saves(30, 150)));
}

// The same through rewrites in place: a.dat is hard-linked to b.dat, so
// every save rewrites it in place. After a kill the file is one of the 11
// versions, or, killed in the middle of a rewrite, the copy of the file as
// it was before that save is kept beside it; the link is never split.
TEST(KillDuringWrite, EditorSaveInPlaceLeavesAVersionOrACopyOfOne)
{
    KillSetup setup = editor_saves(10, 100);
    setup.second_name = "b.dat";
    report("helmed Save in place", kill_repeatedly(setup));
}

TEST(KillDuringWrite, ConversionLeavesTheOldOutputOrTheNewOne)
{
    const ScratchDir folder;
    test_support::write_file(folder.file("in.pcx"), hostile::pcx_file());
    const RunResult reference = test_support::run_program(
        hostile::bin("pcxhelm"), {"pcxhelm", folder.file("in.pcx"), folder.file("ref.dat")});
    ASSERT_EQ(reference.status, 0) << reference.err;

    KillSetup setup;
    setup.files["in.pcx"] = hostile::pcx_file();
    setup.job.program = hostile::bin("pcxhelm");
    setup.job.args = {"pcxhelm", "in.pcx", "out.dat"};
    setup.target = "out.dat";
    setup.new_contents = {test_support::read_file(folder.file("ref.dat"))};
    setup.runs = 100;
    report("pcxhelm, no output before", kill_repeatedly(setup));
    setup.old_contents = hostile::helmet_file(hostile::pictures(3));
    report("pcxhelm over an existing output", kill_repeatedly(setup));
}

TEST(KillDuringWrite, ImportLeavesTheOldFileOrTheNewOne)
{
    const ScratchDir folder;
    const Bytes original = hostile::helmet_file(editor_frames());
    ASSERT_TRUE(import_reference(folder, original));

    KillSetup setup;
    setup.files["in.pcx"] = hostile::pcx_file();
    setup.job.program = hostile::bin("helmtool");
    setup.job.args = {"helmtool", "import", "a.dat", "5", "in.pcx"};
    setup.target = "a.dat";
    setup.old_contents = original;
    setup.new_contents = {test_support::read_file(folder.file("ref.dat"))};
    setup.runs = 100;
    report("helmtool import", kill_repeatedly(setup));
}

// ---- a folder that takes no new file ----

// Root may create files anywhere, so the editor runs as the user nobody
// (65534) in a folder of mode 0555 holding a file of mode 0666: Save
// cannot make its temporary file and rewrites the file in place.
TEST(ReadOnlyFolder, EditorSaveRewritesTheFileInPlace)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "a Windows folder takes new files whatever its attributes say";
    const ScratchDir base;
    ASSERT_EQ(chmod(base.path().c_str(), 0755), 0);
    const std::string folder = base.file("locked");
    std::filesystem::create_directory(folder);
    Bytes longer = editor_file_after(0);
    longer.insert(longer.end(), 3000, 0x55);  // a tail the rewrite must cut off
    test_support::write_file(folder + "/a.dat", longer);
    test_support::write_text(base.file("run.script"), SAVE_AND_QUIT);
    ASSERT_EQ(chmod((folder + "/a.dat").c_str(), 0666), 0);
    ASSERT_EQ(chmod(base.file("run.script").c_str(), 0644), 0);
    struct stat before {};
    ASSERT_EQ(stat((folder + "/a.dat").c_str(), &before), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);

    RunOptions options;
    options.cwd = folder;
    options.env["HELMET_SCRIPT"] = base.file("run.script");
    const std::vector<std::string> limits =
        geteuid() == 0 ? std::vector<std::string>{"--user", "65534"} : std::vector<std::string>{};
    const RunResult result = run_limited(limits, "helmed", {"a.dat"}, options);
    chmod(folder.c_str(), 0755);
    if (result.status == 125 || result.status == 127)
        GTEST_SKIP() << "the editor cannot run as an ordinary user here: " << result.err;

    EXPECT_EQ(hostile::trouble(result), "");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    struct stat after {};
    ASSERT_EQ(stat((folder + "/a.dat").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(test_support::read_file(folder + "/a.dat"), editor_file_after(1));
    EXPECT_EQ(entries_of(folder), std::set<std::string>{"a.dat"});
}

// Converts base/in.pcx (the given bytes) into locked/out.dat, which holds
// old and may be written, in a folder locked/ that takes no new file; as an
// ordinary user, since root may write anywhere.
RunResult convert_into_locked_folder(const ScratchDir& base, const test_support::Bytes& pcx,
                                     const test_support::Bytes& old)
{
    chmod(base.path().c_str(), 0755);
    test_support::write_file(base.file("in.pcx"), pcx);
    chmod(base.file("in.pcx").c_str(), 0644);
    const std::string folder = base.file("locked");
    std::filesystem::create_directory(folder);
    test_support::write_file(folder + "/out.dat", old);
    chmod((folder + "/out.dat").c_str(), 0666);
    chmod(folder.c_str(), 0555);

    RunOptions options;
    options.cwd = base.path();
    const std::vector<std::string> limits =
        geteuid() == 0 ? std::vector<std::string>{"--user", "65534"} : std::vector<std::string>{};
    const RunResult result = run_limited(limits, "pcxhelm", {"in.pcx", "locked/out.dat"}, options);
    chmod(folder.c_str(), 0755);
    return result;
}

// The converter's output is created, or emptied when it exists: an
// existing output the user may write is converted into even where no file
// can be made beside it, as the editor's Save rewrites in place there.
TEST(ReadOnlyFolder, ConversionWritesAnExistingWritableOutput)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "a Windows folder takes new files whatever its attributes say";
    const ScratchDir base;
    test_support::write_file(base.file("ref.pcx"), hostile::pcx_file());
    const RunResult reference = test_support::run_program(
        hostile::bin("pcxhelm"), {"pcxhelm", base.file("ref.pcx"), base.file("ref.dat")});
    ASSERT_EQ(reference.status, 0) << reference.err;

    const RunResult result = convert_into_locked_folder(
        base, hostile::pcx_file(), hostile::helmet_file(hostile::pictures(HELMET_COUNT)));
    if (result.status == 125 || result.status == 127)
        GTEST_SKIP() << "the converter cannot run as an ordinary user here: " << result.err;
    EXPECT_EQ(hostile::trouble(result), "");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test_support::read_file(base.file("locked/out.dat")),
              test_support::read_file(base.file("ref.dat")));
    EXPECT_EQ(entries_of(base.file("locked")), std::set<std::string>{"out.dat"});
}

// Written in place, the output is only opened once the frame is ready: a
// picture that fails leaves it as it was.
TEST(ReadOnlyFolder, FailedConversionLeavesAnOutputWrittenInPlaceAlone)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "a Windows folder takes new files whatever its attributes say";
    const ScratchDir base;
    test_support::Bytes cut = hostile::pcx_file();
    cut.resize(140);  // the header and a few bytes of the picture data
    const test_support::Bytes old = hostile::helmet_file(hostile::pictures(HELMET_COUNT));

    const RunResult result = convert_into_locked_folder(base, cut, old);
    if (result.status == 125 || result.status == 127)
        GTEST_SKIP() << "the converter cannot run as an ordinary user here: " << result.err;
    EXPECT_EQ(hostile::trouble(result), "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "PCX read failed\n");
    EXPECT_EQ(test_support::read_file(base.file("locked/out.dat")), old);
    EXPECT_EQ(entries_of(base.file("locked")), std::set<std::string>{"out.dat"});
}

// ---- files that must keep their identity ----

// The three writers of helmet files, each writing `target` in the current
// folder from a short old file, so that the new file is the longer one.
enum class Writer { editor, converter, importer };

const char* program_of(Writer writer)
{
    switch (writer) {
    case Writer::editor:
        return "helmed";
    case Writer::converter:
        return "pcxhelm";
    case Writer::importer:
        return "helmtool";
    }
    return "";
}

void PrintTo(Writer writer, std::ostream* out)
{
    *out << program_of(writer);
}

// What stands in the target before the writer runs.
Bytes short_old_file(Writer writer)
{
    switch (writer) {
    case Writer::editor:
        return hostile::helmet_file(hostile::pictures(3));
    case Writer::converter:
        return {'o', 'l', 'd', ' ', 'o', 'u', 't', 'p', 'u', 't'};
    case Writer::importer:
        return hostile::helmet_file(hostile::pictures(1));
    }
    return {};
}

// The arguments that make the writer write target; base holds in.pcx and
// run.script.
std::vector<std::string> writer_arguments(Writer writer, const std::string& base,
                                          const std::string& target)
{
    switch (writer) {
    case Writer::editor:
        return {target};
    case Writer::converter:
        return {base + "/in.pcx", target};
    case Writer::importer:
        return {"import", target, "5", base + "/in.pcx"};
    }
    return {};
}

RunOptions writer_options(const std::string& base, const std::string& folder)
{
    RunOptions options;
    options.cwd = folder;
    options.env["HELMET_SCRIPT"] = base + "/run.script";
    options.env["TMPDIR"] = base + "/tmp";
    return options;
}

// base/ with the writers' inputs, open to every user, and base/tmp, the
// temporary folder the writers are given.
void prepare_writer_base(const ScratchDir& base)
{
    chmod(base.path().c_str(), 0755);
    test_support::write_file(base.file("in.pcx"), hostile::pcx_file());
    test_support::write_text(base.file("run.script"), SAVE_AND_QUIT);
    chmod(base.file("in.pcx").c_str(), 0644);
    chmod(base.file("run.script").c_str(), 0644);
    std::filesystem::create_directory(base.file("tmp"));
    chmod(base.file("tmp").c_str(), 01777);
}

// The words the writer sees: its name, then its arguments.
std::vector<std::string> writer_words(Writer writer, const std::string& base,
                                      const std::string& target)
{
    std::vector<std::string> words = {program_of(writer)};
    const auto rest = writer_arguments(writer, base, target);
    words.insert(words.end(), rest.begin(), rest.end());
    return words;
}

// Runs the writer on target in folder under limited_run with the limits
// given, or inside a mount namespace of its own where mount names a file
// and the name it is mounted over (status 125 when that cannot be made),
// with env set on top of writer_options.
RunResult run_writer(Writer writer, const ScratchDir& base, const std::string& folder,
                     const std::string& target, const std::vector<std::string>& limits,
                     const std::vector<std::string>& mount = {},
                     const std::map<std::string, std::string>& env = {})
{
    RunOptions options = writer_options(base.path(), folder);
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak check needs descriptors
    for (const auto& [name, value] : env)
        options.env[name] = value;
    std::vector<std::string> words = {"limited_run"};
    words.insert(words.end(), limits.begin(), limits.end());
    const std::vector<std::string> command =
        test_support::command_words(program_of(writer), writer_words(writer, base.path(), target));
    words.insert(words.end(), command.begin(), command.end());
    if (mount.empty())
        return test_support::run_program(batch_run::limited_run_path(), words, options);
    std::vector<std::string> steps = {
        "unshare",
        "--mount",
        "bash",
        "-c",
        "mount --bind \"$1\" \"$2\" || exit 125; shift 2; exec \"$@\"",
        "steps",
        mount[0],
        mount[1],
        batch_run::limited_run_path()};
    steps.insert(steps.end(), words.begin() + 1, words.end());
    return test_support::run_program("/usr/bin/unshare", steps, options);
}

// What the writer makes of its short old file when nothing is in its way.
Bytes written_by(Writer writer)
{
    const ScratchDir base;
    prepare_writer_base(base);
    test_support::write_file(base.file("a.dat"), short_old_file(writer));
    const RunResult result = run_writer(writer, base, base.path(), "a.dat", {});
    EXPECT_EQ(result.status, 0) << result.err;
    return test_support::read_file(base.file("a.dat"));
}

// The target as the writer's messages name it: the editor's in upper case.
std::string shown_as(Writer writer, const std::string& target)
{
    std::string shown = target;
    if (writer == Writer::editor)
        for (char& c : shown)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
    return shown;
}

// The writer's first line for a target it could not begin to write, and
// for one whose new contents did not get written whole.
std::string cannot_write_message(Writer writer, const std::string& target)
{
    const std::string shown = shown_as(writer, target);
    if (writer == Writer::editor)
        return "helmed: can't write to " + shown + "\n";
    return std::string(program_of(writer)) + ": cannot open " + shown + " for writing\n";
}

std::string write_failed_message(Writer writer, const std::string& target)
{
    return std::string(program_of(writer)) + ": error writing " + shown_as(writer, target) + "\n";
}

// A writer's scene: base/ with its inputs, base/work/ for the file it
// writes, its short old file and what it makes of it without a fault.
struct WriterScene {
    ScratchDir base;
    std::string folder;
    Bytes old_file;
    Bytes new_file;

    explicit WriterScene(Writer writer)
        : folder(base.file("work")), old_file(short_old_file(writer)), new_file(written_by(writer))
    {
        prepare_writer_base(base);
        std::filesystem::create_directory(folder);
    }
};

struct FileIdentity {
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

FileIdentity identity_of(const std::string& path)
{
    struct stat info {};
    stat(path.c_str(), &info);
    return {info.st_ino, info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777)};
}

const std::string LONG_NAME = std::string(251, 'h') + ".dat";  // 255 bytes, the longest name

enum class Situation {
    sticky_folder,            // a 1777 folder, root's file of mode 0666, written by nobody
    bind_mounted_file,        // the target is another file mounted over its name
    hard_linked,              // a.dat and b.dat are one file
    foreign_owner_as_root,    // root writes a file of user 1000
    foreign_owner_not_kept,   // nobody writes root's file of mode 0666 in a 0777 folder
    long_name,                // a name of 255 bytes, too long for ".NAME.XXXXXX"
    no_descriptor_left,       // the open file limit leaves none for the new file
    permission_bits_refused,  // fchmod of the new file fails
};

struct IdentityCase {
    const char* name;
    Situation situation;
    bool needs_root;
    enum class Result { saved, refused } result;
    enum class Inode { kept, new_one, any } inode;
};
void PrintTo(const IdentityCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeepsItsIdentity : public ::testing::TestWithParam<std::tuple<IdentityCase, Writer>> {};

// Each writer in each situation: the file is written where its name leads,
// keeps what it must of itself, and nothing is left behind in its folder
// or the temporary folder; a write that cannot begin leaves the old file.
TEST_P(KeepsItsIdentity, WritesTheFileItsNameLeadsTo)
{
    const auto& [c, writer] = GetParam();
    if (test_support::target_is_windows())
        GTEST_SKIP() << "the situations are POSIX ones: users, modes, mounts, descriptor limits";
    if (test_support::target_is_node() && c.situation == Situation::no_descriptor_left)
        GTEST_SKIP() << "node needs descriptors of its own: a limit of four ends node, not "
                        "the program";
    if (c.needs_root && geteuid() != 0)
        GTEST_SKIP() << "needs root, to make files of other users and to mount";

    const WriterScene scene(writer);
    const ScratchDir& base = scene.base;
    const std::string& folder = scene.folder;
    const Bytes& old_file = scene.old_file;
    const Bytes& new_file = scene.new_file;
    const std::string target = c.situation == Situation::long_name ? LONG_NAME : "a.dat";
    const std::string path = folder + "/" + target;
    std::string checked = path;  // the file that receives the new contents
    std::set<std::string> entries = {target};
    test_support::write_file(path, old_file);
    chmod(path.c_str(), 0644);

    std::vector<std::string> limits;
    std::vector<std::string> mount;  // the bind mount's source and target
    switch (c.situation) {
    case Situation::sticky_folder:
        chmod(path.c_str(), 0666);
        chmod(folder.c_str(), 01777);
        limits = {"--user", "65534"};
        break;
    case Situation::bind_mounted_file:
        checked = folder + "/src.dat";
        test_support::write_file(checked, old_file);
        test_support::write_text(path, "the file under the mount");
        entries.insert("src.dat");
        mount = {checked, path};
        break;
    case Situation::hard_linked:
        ASSERT_EQ(link(path.c_str(), (folder + "/b.dat").c_str()), 0);
        entries.insert("b.dat");
        break;
    case Situation::foreign_owner_as_root:
        ASSERT_EQ(chown(path.c_str(), 1000, 1000), 0);
        break;
    case Situation::foreign_owner_not_kept:
        chmod(path.c_str(), 0666);
        chmod(folder.c_str(), 0777);
        limits = {"--user", "65534"};
        break;
    case Situation::long_name:
        break;
    case Situation::no_descriptor_left:
        // 0, 1 and 2, and the file the writer reads from.
        limits = {"--open-files", "4"};
        break;
    case Situation::permission_bits_refused:
        limits = {"--fail-call", "fchmod"};
        break;
    }
    const FileIdentity before = identity_of(checked);

    const RunResult result = run_writer(writer, base, folder, target, limits, mount);
    if (result.status == 125 || result.status == 127)
        GTEST_SKIP() << "the limits or the mount cannot be set here: " << result.err;

    EXPECT_EQ(hostile::trouble(result), "");
    chmod(folder.c_str(), 0755);
    const FileIdentity after = identity_of(checked);
    if (c.result == IdentityCase::Result::refused) {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, cannot_write_message(writer, target));
        EXPECT_EQ(test_support::read_file(checked), old_file);
    } else {
        EXPECT_EQ(result.status, 0) << result.err;
        // An import that worked tells what it took in, and nothing else.
        if (writer == Writer::importer)
            EXPECT_EQ(result.err.rfind("helmtool: helmet 5: 2304 pixels, ", 0), 0u) << result.err;
        else
            EXPECT_EQ(result.err, "");
        EXPECT_EQ(test_support::read_file(checked), new_file);
    }
    if (c.inode == IdentityCase::Inode::kept) {
        EXPECT_EQ(after.inode, before.inode) << "the file was replaced by another";
    }
    if (c.inode == IdentityCase::Inode::new_one) {
        EXPECT_NE(after.inode, before.inode) << "the file was rewritten in place";
    }
    // Owner and group stay; so do the permission bits, unless they could
    // not be set: then the new file has the bits it was made with.
    EXPECT_EQ(after.owner, before.owner);
    EXPECT_EQ(after.group, before.group);
    EXPECT_EQ(after.mode, c.situation == Situation::permission_bits_refused &&
                                  c.result == IdentityCase::Result::saved
                              ? 0600u
                              : before.mode);
    if (c.situation == Situation::hard_linked) {
        EXPECT_EQ(identity_of(folder + "/b.dat").inode, after.inode) << "the link was split";
        EXPECT_EQ(test_support::read_file(folder + "/b.dat"), new_file);
    }
    if (c.situation == Situation::bind_mounted_file) {
        const Bytes under = test_support::read_file(path);
        EXPECT_EQ(std::string(under.begin(), under.end()), "the file under the mount");
    }
    EXPECT_EQ(entries_of(folder), entries);
    EXPECT_EQ(entries_of(base.file("tmp")), std::set<std::string>{});
}

using Result = IdentityCase::Result;
using Inode = IdentityCase::Inode;

const std::vector<Writer> ALL_WRITERS = {Writer::editor, Writer::converter, Writer::importer};

// Each case with the writers it is tried with.
std::vector<std::tuple<IdentityCase, Writer>> identity_cases()
{
    const std::vector<std::pair<IdentityCase, std::vector<Writer>>> table = {
        // A rename is refused there: the file is rewritten in place.
        {{"StickyFolder", Situation::sticky_folder, true, Result::saved, Inode::kept}, ALL_WRITERS},
        {{"BindMountedFile", Situation::bind_mounted_file, true, Result::saved, Inode::kept},
         ALL_WRITERS},
        // Every name sees the new contents.
        {{"HardLinked", Situation::hard_linked, false, Result::saved, Inode::kept}, ALL_WRITERS},
        // Root's save leaves the owner's file the owner's.
        {{"ForeignOwnerAsRoot", Situation::foreign_owner_as_root, true, Result::saved, Inode::any},
         ALL_WRITERS},
        // An owner the new file cannot take: the file keeps its identity.
        {{"ForeignOwnerNotKept", Situation::foreign_owner_not_kept, true, Result::saved,
          Inode::kept},
         ALL_WRITERS},
        // No folder that takes no file: a short temporary name, and the rename.
        {{"LongName", Situation::long_name, false, Result::saved, Inode::new_one}, ALL_WRITERS},
        // Nor this: the old file stays whole. pcxhelm opens its output once
        // only and helmtool holds no other file open while it writes, so
        // only the editor can be short of a descriptor for the new file
        // alone.
        {{"NoDescriptorLeft", Situation::no_descriptor_left, false, Result::refused, Inode::kept},
         {Writer::editor}},
        {{"PermissionBitsRefused", Situation::permission_bits_refused, false, Result::saved,
          Inode::new_one},
         ALL_WRITERS},
    };
    std::vector<std::tuple<IdentityCase, Writer>> cases;
    for (const auto& [identity_case, writers] : table)
        for (const Writer writer : writers)
            cases.emplace_back(identity_case, writer);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Replace, KeepsItsIdentity, ::testing::ValuesIn(identity_cases()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    program_of(std::get<1>(info.param));
                         });

// ---- a rewrite in place that fails ----

enum class InPlaceFault {
    growth_fails_beside,     // a hard-linked file; the copy goes beside it
    growth_fails_elsewhere,  // a folder that takes no new file; the copy goes to $TMPDIR
    copy_fails_elsewhere,    // the copy itself cannot be written: nothing changes
    cut_fails_beside,        // the old file is longer, and cutting it fails
    cut_fails_elsewhere,
};

struct InPlaceCase {
    const char* name;
    InPlaceFault fault;
};
void PrintTo(const InPlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class InPlaceFailure : public ::testing::TestWithParam<std::tuple<InPlaceCase, Writer>> {};

// A file size limit between the old file's length and the new one's lets
// the copy of the old file be written but not the new contents, which grow
// the file: the growth is written first, before any old byte, so the file
// is cut back to the old one, whole, and the copy goes. One below the old
// length stops the copy. Where the old file is longer and the cut behind
// the new contents fails, the file is half new: the message names the copy
// on its second line, and the copy holds the old file.
TEST_P(InPlaceFailure, LeavesTheOldFileOrNamesTheCopyOfIt)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no file size limits or system call filters";
    const auto& [c, writer] = GetParam();
    const WriterScene scene(writer);
    const ScratchDir& base = scene.base;
    const std::string& folder = scene.folder;
    const bool cut_fails =
        c.fault == InPlaceFault::cut_fails_beside || c.fault == InPlaceFault::cut_fails_elsewhere;
    // Behind the last frame nothing is read, so the longer file reads as
    // the short one does, and the new contents come out the same.
    Bytes old_file = scene.old_file;
    if (cut_fails)
        old_file.resize(scene.new_file.size() + 3000, 0x55);
    const Bytes& new_file = scene.new_file;
    const std::string path = folder + "/a.dat";
    test_support::write_file(path, old_file);
    std::set<std::string> entries = {"a.dat"};

    std::vector<std::string> limits;
    const bool beside =
        c.fault == InPlaceFault::growth_fails_beside || c.fault == InPlaceFault::cut_fails_beside;
    if (beside) {
        ASSERT_EQ(link(path.c_str(), (folder + "/b.dat").c_str()), 0);
        entries.insert("b.dat");
    } else {
        chmod(path.c_str(), 0666);
        chmod(folder.c_str(), 0555);
        if (geteuid() == 0)  // root may make files anywhere
            limits = {"--user", "65534"};
    }
    if (cut_fails) {
        limits.insert(limits.end(), {"--fail-call", "ftruncate"});
    } else {
        ASSERT_LT(old_file.size(), new_file.size());
        const std::size_t limit = c.fault == InPlaceFault::copy_fails_elsewhere
                                      ? old_file.size() / 2
                                      : (old_file.size() + new_file.size()) / 2;
        limits.insert(limits.end(), {"--file-size", std::to_string(limit)});
    }
    const RunResult result = run_writer(writer, base, folder, "a.dat", limits);
    chmod(folder.c_str(), 0755);
    if (result.status == 125 || result.status == 127)
        GTEST_SKIP() << "the limits cannot be set here: " << result.err;

    EXPECT_EQ(hostile::trouble(result), "");
    EXPECT_EQ(result.status, 1);
    const std::string first_line = write_failed_message(writer, "a.dat");
    const std::set<std::string> in_work = entries_of(folder);
    const std::set<std::string> in_tmp = entries_of(base.file("tmp"));
    if (!cut_fails) {
        EXPECT_EQ(result.err, first_line);
        EXPECT_EQ(test_support::read_file(path), old_file);
        EXPECT_EQ(in_work, entries);
        EXPECT_EQ(in_tmp, std::set<std::string>{});
        return;
    }
    // The copy is NAME.old-XXXXXX, beside the file or in $TMPDIR.
    const std::set<std::string>& copy_folder = beside ? in_work : in_tmp;
    std::string copy;
    for (const std::string& name : copy_folder)
        if (name.size() == 16 && name.compare(0, 10, "a.dat.old-") == 0)
            copy = name;
    ASSERT_NE(copy, "") << "no copy of the old file";
    const std::string copy_path = (beside ? std::string(".") : base.file("tmp")) + "/" + copy;
    EXPECT_EQ(result.err,
              first_line + program_of(writer) + ": the old file is kept in " + copy_path + "\n");
    EXPECT_EQ(test_support::read_file((beside ? folder : base.file("tmp")) + "/" + copy), old_file);
    if (beside)
        entries.insert(copy);
    EXPECT_EQ(in_work, entries);
    EXPECT_EQ(in_tmp.size(), beside ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Replace, InPlaceFailure,
    ::testing::Combine(
        ::testing::Values(InPlaceCase{"GrowthFailsBeside", InPlaceFault::growth_fails_beside},
                          InPlaceCase{"GrowthFailsElsewhere", InPlaceFault::growth_fails_elsewhere},
                          InPlaceCase{"CopyFailsElsewhere", InPlaceFault::copy_fails_elsewhere},
                          InPlaceCase{"CutFailsBeside", InPlaceFault::cut_fails_beside},
                          InPlaceCase{"CutFailsElsewhere", InPlaceFault::cut_fails_elsewhere}),
        ::testing::ValuesIn(ALL_WRITERS)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               program_of(std::get<1>(info.param));
    });

// ---- names the program makes up ----

// Another user plants links where export will write helmet-07.png and
// helmet-08.png: a symbolic link to a file outside the folder, one to a
// name outside it that does not exist yet, and a hard link to a file
// outside it. Export replaces each name and writes nothing outside the
// folder; the sheet, whose name the user gave, is still written through
// its link.
TEST(MadeUpNames, ExportReplacesLinksAndWritesNothingOutsideTheFolder)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "symbolic links on Windows need a right that users do not have";
    const ScratchDir base;
    const std::string pics = base.file("pics");
    std::filesystem::create_directory(pics);
    test_support::write_file(base.file("a.dat"), hostile::helmet_file(hostile::pictures(40)));
    test_support::write_text(base.file("precious"), "a file of someone else");
    test_support::write_text(base.file("linked"), "another file of someone else");
    ASSERT_EQ(symlink("../precious", (pics + "/helmet-07.png").c_str()), 0);
    ASSERT_EQ(symlink("../planted", (pics + "/helmet-08.png").c_str()), 0);
    ASSERT_EQ(link(base.file("linked").c_str(), (pics + "/helmet-09.png").c_str()), 0);
    ASSERT_EQ(symlink("sheet-target.png", base.file("sheet.png").c_str()), 0);

    RunOptions options;
    options.cwd = base.path();
    const RunResult result = test_support::run_program(
        hostile::bin("helmtool"), {"helmtool", "export", "a.dat", "pics", "--sheet", "sheet.png"},
        options);
    EXPECT_EQ(hostile::trouble(result), "");
    ASSERT_EQ(result.status, 0) << result.err;
    const auto text_of = [](const std::string& path) {
        const Bytes bytes = test_support::read_file(path);
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(text_of(base.file("precious")), "a file of someone else");
    EXPECT_EQ(text_of(base.file("linked")), "another file of someone else");
    EXPECT_FALSE(test_support::file_exists(base.file("planted")));
    for (const char* name : {"helmet-07.png", "helmet-08.png", "helmet-09.png"}) {
        struct stat info {};
        ASSERT_EQ(lstat((pics + "/" + name).c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
        EXPECT_EQ(info.st_nlink, 1u) << name;
        const Bytes picture = test_support::read_file(pics + "/" + name);
        ASSERT_GT(picture.size(), 8u);
        EXPECT_EQ(picture[1], 'P') << name;
    }
    // The user's own link stays and leads to the sheet.
    EXPECT_TRUE(std::filesystem::is_symlink(base.file("sheet.png")));
    const Bytes sheet = test_support::read_file(base.file("sheet-target.png"));
    ASSERT_GT(sheet.size(), 8u);
    EXPECT_EQ(sheet[1], 'P');
}

// ---- writers side by side, and what a lock does ----

// The test build pauses inside each write, at the points where writers
// meet (common/test_hooks.h); the web build for node has no such hooks,
// and node gives a program no file locks (its flock does nothing).
constexpr const char* PAUSE = "HELMET_TEST_WRITE_PAUSE_MS";

// What helmtool import-sheet makes of sheet: the reference, one run alone.
Bytes imported_sheet(const ScratchDir& base, const std::string& sheet)
{
    test_support::write_file(base.file("reference.dat"),
                             hostile::helmet_file(hostile::pictures(1)));
    RunOptions options;
    options.cwd = base.path();
    const RunResult result = test_support::run_program(
        hostile::bin("helmtool"), {"helmtool", "import-sheet", "reference.dat", sheet}, options);
    EXPECT_EQ(result.status, 0) << result.err;
    return test_support::read_file(base.file("reference.dat"));
}

// Eight helmtool import-sheet at once onto one file of two names, which
// each rewrites in place, each from a sheet of its own and pausing in the
// middle of its rewrite, round after round. Each rewrite holds the file's
// lock, and each reader of it the shared one: every writer succeeds, and
// the file ends as one writer made it, whole, its link whole, nothing left
// beside it.
TEST(WritersSideBySide, OneRewriteInPlaceWinsWhole)
{
    if (test_support::target_is_node())
        GTEST_SKIP() << "node gives a program no file locks, and the web build no test hooks";
    constexpr int WRITERS = 8;
    constexpr int ROUNDS = 4;
    const ScratchDir base;
    std::vector<std::string> sheets;
    std::vector<Bytes> versions;
    for (int k = 0; k < WRITERS; ++k) {
        std::vector<FrameImage> frames;
        for (int i = 0; i < HELMET_COUNT; ++i)
            frames.push_back(hostile::rotated_up(hostile::picture(i + k), 3 * k));
        const std::string name = "writer" + std::to_string(k);
        test_support::write_file(base.file(name + ".dat"), hostile::helmet_file(frames));
        RunOptions options;
        options.cwd = base.path();
        const RunResult exported = test_support::run_program(
            hostile::bin("helmtool"),
            {"helmtool", "export", name + ".dat", name, "--sheet", name + ".png"}, options);
        ASSERT_EQ(exported.status, 0) << exported.err;
        sheets.push_back(base.file(name + ".png"));
        versions.push_back(imported_sheet(base, sheets.back()));
    }

    for (int round = 0; round < ROUNDS; ++round) {
        const std::string folder = base.file("round" + std::to_string(round));
        std::filesystem::create_directory(folder);
        test_support::write_file(folder + "/a.dat", hostile::helmet_file(hostile::pictures(2)));
        ASSERT_EQ(link((folder + "/a.dat").c_str(), (folder + "/b.dat").c_str()), 0);
        std::vector<Job> jobs;
        for (int k = 0; k < WRITERS; ++k) {
            Job job;
            job.program = hostile::bin("helmtool");
            job.args = {"helmtool", "import-sheet", "a.dat", sheets[static_cast<std::size_t>(k)]};
            job.cwd = folder;
            job.env[PAUSE] = "20";
            // However slowly a busy machine runs them, none gives up waiting.
            job.env["HELMET_TEST_LOCK_WAIT_MS"] = "60000";
            jobs.push_back(job);
        }
        const std::vector<RunResult> results = batch_run::run_jobs(jobs);
        for (const RunResult& result : results) {
            EXPECT_EQ(hostile::trouble(result), "");
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err.rfind("helmtool: helmets 1 to 40: ", 0), 0u) << result.err;
        }
        const Bytes now = test_support::read_file(folder + "/a.dat");
        EXPECT_NE(std::find(versions.begin(), versions.end(), now), versions.end())
            << "round " << round << ": a.dat (" << now.size() << " bytes) is no writer's whole";
        struct stat first {};
        struct stat second {};
        ASSERT_EQ(stat((folder + "/a.dat").c_str(), &first), 0);
        ASSERT_EQ(stat((folder + "/b.dat").c_str(), &second), 0);
        EXPECT_EQ(first.st_ino, second.st_ino) << "the hard link was split";
        EXPECT_EQ(entries_of(folder), (std::set<std::string>{"a.dat", "b.dat"}));
        if (HasFailure())
            break;
    }
}

// Holds the exclusive lock of a file, as a writer in place of the toolset
// does, until release or the object goes.
struct HeldLock {
    int fd = -1;
    // Not inherited by the program under test, which would hold it too.
    explicit HeldLock(const std::string& path) : fd(open(path.c_str(), O_RDWR | O_CLOEXEC))
    {
        if (fd >= 0 && flock(fd, LOCK_EX) != 0) {
            close(fd);
            fd = -1;
        }
    }
    void release()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
};

struct LockCase {
    const char* name;
    int held_ms;          // how long another program holds the lock; -1: all along
    const char* wait_ms;  // HELMET_TEST_LOCK_WAIT_MS, or nullptr: the 10 s of a user's run
};
void PrintTo(const LockCase& c, std::ostream* out)
{
    *out << c.name;
}

class LockedByAnother : public ::testing::TestWithParam<std::tuple<LockCase, Writer>> {};

// Another program holds the lock of a file of two names: a writer in place
// waits for it and then writes; one that has waited its time without it
// gives up with its message, the file as it was and nothing left behind.
TEST_P(LockedByAnother, TheRewriteWaitsOrFailsWithItsMessage)
{
    const auto& [c, writer] = GetParam();
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Wine keeps Windows programs' locks apart from Linux ones";
    if (test_support::target_is_node())
        GTEST_SKIP() << "node gives a program no file locks";
    const WriterScene scene(writer);
    const std::string path = scene.folder + "/a.dat";
    test_support::write_file(path, scene.old_file);
    ASSERT_EQ(link(path.c_str(), (scene.folder + "/b.dat").c_str()), 0);

    HeldLock lock(path);
    ASSERT_GE(lock.fd, 0);
    std::thread other_program;
    if (c.held_ms >= 0)
        other_program = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.held_ms));
            lock.release();
        });
    std::map<std::string, std::string> env;
    if (c.wait_ms != nullptr)
        env["HELMET_TEST_LOCK_WAIT_MS"] = c.wait_ms;
    const RunResult result = run_writer(writer, scene.base, scene.folder, "a.dat", {}, {}, env);
    if (other_program.joinable())
        other_program.join();

    EXPECT_EQ(hostile::trouble(result), "");
    if (c.held_ms >= 0) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(test_support::read_file(path), scene.new_file);
    } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, write_failed_message(writer, "a.dat") + program_of(writer) +
                                  ": another program is writing the file; it was left as it "
                                  "was\n");
        EXPECT_EQ(test_support::read_file(path), scene.old_file);
    }
    EXPECT_EQ(entries_of(scene.folder), (std::set<std::string>{"a.dat", "b.dat"}));
    EXPECT_EQ(entries_of(scene.base.file("tmp")), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Replace, LockedByAnother,
                         ::testing::Combine(::testing::Values(LockCase{"ForAWhile", 400, nullptr},
                                                              LockCase{"AllAlong", -1, "300"}),
                                            ::testing::ValuesIn(ALL_WRITERS)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    program_of(std::get<1>(info.param));
                         });

// ---- a name taken where the copy of the old file goes ----

enum class Planted {
    folder_beside,       // a folder beside a hard-linked file
    link_in_shared_tmp,  // root's link in a sticky $TMPDIR, the writer another user
};

struct PlantCase {
    const char* name;
    Planted planted;
};
void PrintTo(const PlantCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlantedCopyName : public ::testing::TestWithParam<std::tuple<PlantCase, Writer>> {};

// Someone who watches the folder where a rewrite in place keeps its copy
// sees the hidden ".a.dat.old-XXXXXX" appear and puts something where its
// name without the dot would be: a folder beside the file, or, in a shared
// $TMPDIR that is sticky, a link of their own, which another user may not
// rename over. The copy's name is made up anew, so the save works, and
// what was put there stays as it was.
TEST_P(PlantedCopyName, TheSaveWorksAndThePlantedNameStays)
{
    const auto& [c, writer] = GetParam();
    if (test_support::target_is_windows())
        GTEST_SKIP() << "the scenes are POSIX ones: links, sticky folders, other users";
    if (test_support::target_is_node())
        GTEST_SKIP() << "the web build has no test hooks to pause its writes";
    const bool in_tmp = c.planted == Planted::link_in_shared_tmp;
    if (in_tmp && geteuid() != 0)
        GTEST_SKIP() << "needs root, to plant a link as another user than the writer";
    const WriterScene scene(writer);
    const std::string path = scene.folder + "/a.dat";
    test_support::write_file(path, scene.old_file);
    std::set<std::string> entries = {"a.dat"};
    std::vector<std::string> limits;
    if (in_tmp) {
        chmod(path.c_str(), 0666);
        chmod(scene.folder.c_str(), 0555);
        limits = {"--user", "65534"};
    } else {
        ASSERT_EQ(link(path.c_str(), (scene.folder + "/b.dat").c_str()), 0);
        entries.insert("b.dat");
    }
    const std::string watched = in_tmp ? scene.base.file("tmp") : scene.folder;

    // The other program: waits for the hidden copy, then plants its name.
    std::atomic<bool> writer_done{false};
    std::string planted;
    std::thread other_program([&] {
        while (!writer_done && planted.empty()) {
            for (const std::string& name : entries_of(watched))
                if (is_copy_of(name, ".a.dat")) {
                    planted = name.substr(1);
                    const std::string at = watched + "/" + planted;
                    if (in_tmp)
                        symlink("/nowhere", at.c_str());
                    else
                        std::filesystem::create_directory(at);
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const RunResult result =
        run_writer(writer, scene.base, scene.folder, "a.dat", limits, {}, {{PAUSE, "300"}});
    writer_done = true;
    other_program.join();
    chmod(scene.folder.c_str(), 0755);
    if (result.status == 125 || result.status == 127)
        GTEST_SKIP() << "the writer cannot run as another user here: " << result.err;

    ASSERT_NE(planted, "") << "the hidden copy never showed";
    EXPECT_EQ(hostile::trouble(result), "");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test_support::read_file(path), scene.new_file);
    const std::string at = watched + "/" + planted;
    if (in_tmp) {
        EXPECT_TRUE(std::filesystem::is_symlink(at));
        EXPECT_EQ(entries_of(watched), std::set<std::string>{planted});
        EXPECT_EQ(entries_of(scene.folder), entries);
    } else {
        EXPECT_TRUE(std::filesystem::is_directory(at));
        entries.insert(planted);
        EXPECT_EQ(entries_of(scene.folder), entries);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replace, PlantedCopyName,
    ::testing::Combine(::testing::Values(PlantCase{"AFolderBeside", Planted::folder_beside},
                                         PlantCase{"ALinkInASharedTemporaryFolder",
                                                   Planted::link_in_shared_tmp}),
                       ::testing::ValuesIn(ALL_WRITERS)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               program_of(std::get<1>(info.param));
    });

// ---- a file size limit that signals, and interruptions ----

class SizeLimitSignal : public ::testing::TestWithParam<Writer> {};

// Under a shell's ulimit -f, SIGXFSZ is at its default, which ends a
// program that writes past the limit: the programs ignore it, so that the
// write fails with its message as any failed write, the old file stays,
// and the temporary file goes.
TEST_P(SizeLimitSignal, TheWriteFailsWithItsMessage)
{
    const Writer writer = GetParam();
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no file size limits";
    const WriterScene scene(writer);
    const std::string path = scene.folder + "/a.dat";
    test_support::write_file(path, scene.old_file);
    const std::size_t limit = scene.new_file.size() / 2;
    // Past the header: the message of the frames.
    ASSERT_GT(limit, writer == Writer::converter ? 24u : 570u);
    const RunResult result = run_writer(writer, scene.base, scene.folder, "a.dat",
                                        {"--file-size-signal", std::to_string(limit)});
    if (result.status == 125 || result.status == 127)
        GTEST_SKIP() << "the limit cannot be set here: " << result.err;
    EXPECT_EQ(hostile::trouble(result), "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, write_failed_message(writer, "a.dat"));
    EXPECT_EQ(test_support::read_file(path), scene.old_file);
    EXPECT_EQ(entries_of(scene.folder), std::set<std::string>{"a.dat"});
}

INSTANTIATE_TEST_SUITE_P(Faults, SizeLimitSignal, ::testing::ValuesIn(ALL_WRITERS),
                         [](const auto& info) { return std::string(program_of(info.param)); });

struct InterruptCase {
    const char* name;
    int signal_number;
    bool in_place;  // a.dat has a second name, b.dat
};
void PrintTo(const InterruptCase& c, std::ostream* out)
{
    *out << c.name;
}

class Interrupted : public ::testing::TestWithParam<std::tuple<InterruptCase, Writer>> {};

// SIGINT, SIGTERM or SIGHUP in the middle of a write (the test build
// pauses there): replaced by a rename, the temporary file is removed and
// the old file stays; rewritten in place, the rewrite is finished first,
// the copy of the old file removed, and the file is the new one, whole.
// Then the signal ends the program, as it would have.
TEST_P(Interrupted, TheWriteLeavesNoTemporaryFileAndNoHalfFile)
{
    const auto& [c, writer] = GetParam();
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no signals";
    if (test_support::target_is_node())
        GTEST_SKIP() << "node, not the program, takes the signals, and the web build has no "
                        "test hooks";
    const WriterScene scene(writer);
    const std::string path = scene.folder + "/a.dat";
    test_support::write_file(path, scene.old_file);
    std::set<std::string> entries = {"a.dat"};
    if (c.in_place) {
        ASSERT_EQ(link(path.c_str(), (scene.folder + "/b.dat").c_str()), 0);
        entries.insert("b.dat");
    }

    test_support::ChildLaunch launch;
    launch.program = program_of(writer);
    launch.args = writer_words(writer, scene.base.path(), "a.dat");
    launch.cwd = scene.folder;
    launch.env = writer_options(scene.base.path(), scene.folder).env;
    launch.env[PAUSE] = "1000";
    launch.error = {test_support::ChildStream::Kind::file, scene.base.file("err")};
    test_support::Child child;
    ASSERT_TRUE(child.start(launch)) << child.failure();

    // The write is under way once its temporary file shows; in place, once
    // the copy of the old file has its name, and the rewrite begins.
    RunResult result;
    bool sent = false;
    const auto started = std::chrono::steady_clock::now();
    while (!child.ended(result)) {
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(30)) {
            child.kill_now();
            FAIL() << "the writer did not end";
        }
        if (!sent)
            for (const std::string& name : entries_of(scene.folder))
                if (c.in_place ? is_copy_of(name, "a.dat") : is_temporary_of(name, "a.dat")) {
                    sent = child.send_signal(c.signal_number);
                    break;
                }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    result.err = test_support::read_text(scene.base.file("err"));
    ASSERT_TRUE(sent) << "the write never showed: " << result.err;
    EXPECT_EQ(result.signal, c.signal_number) << result.err;
    EXPECT_EQ(test_support::read_file(path), c.in_place ? scene.new_file : scene.old_file);
    EXPECT_EQ(entries_of(scene.folder), entries);
}

INSTANTIATE_TEST_SUITE_P(
    Replace, Interrupted,
    ::testing::Combine(::testing::Values(InterruptCase{"SigintWhileRenaming", SIGINT, false},
                                         InterruptCase{"SigtermWhileRenaming", SIGTERM, false},
                                         InterruptCase{"SighupWhileRenaming", SIGHUP, false},
                                         InterruptCase{"SigintInPlace", SIGINT, true},
                                         InterruptCase{"SigtermInPlace", SIGTERM, true},
                                         InterruptCase{"SighupInPlace", SIGHUP, true}),
                       ::testing::ValuesIn(ALL_WRITERS)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               program_of(std::get<1>(info.param));
    });

// ---- an output that is the input ----

struct SameFileCase {
    const char* name;
    const char* setup;  // the scene beside in.pcx and a.dat: "", "link", "symlink", "inside"
    const char* program;
    std::vector<std::string> args;
    const char* message;
};
void PrintTo(const SameFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class OutputOntoItsInput : public ::testing::TestWithParam<SameFileCase> {};

// An output that is the input file, by its own name, another of its names
// or a link to it, would replace what is being read: refused with a
// message, before anything is written or made.
TEST_P(OutputOntoItsInput, IsRefusedAndTheInputStays)
{
    const SameFileCase& c = GetParam();
    const std::string setup = c.setup;
    if (setup == "symlink" && test_support::target_is_windows())
        GTEST_SKIP() << "symbolic links on Windows need a right that users do not have";
    const ScratchDir folder;
    test_support::write_file(folder.file("in.pcx"), hostile::pcx_file());
    test_support::write_file(folder.file("a.dat"), hostile::helmet_file(hostile::pictures(4)));
    if (setup == "link")
        std::filesystem::create_hard_link(folder.file("in.pcx"), folder.file("out.dat"));
    if (setup == "symlink")
        std::filesystem::create_symlink("in.pcx", folder.file("out.dat"));
    if (setup == "inside") {
        std::filesystem::create_directory(folder.file("out"));
        std::filesystem::rename(folder.file("a.dat"), folder.file("out/helmet-03.png"));
    }
    const std::set<std::string> before = entries_of(folder.path());
    const Bytes pcx = test_support::read_file(folder.file("in.pcx"));
    const Bytes dat =
        test_support::read_file(folder.file(setup == "inside" ? "out/helmet-03.png" : "a.dat"));
    RunOptions options;
    options.cwd = folder.path();
    std::vector<std::string> args = {c.program};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = test_support::run_program(c.program, args, options);
    EXPECT_EQ(hostile::trouble(result), "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(entries_of(folder.path()), before);
    EXPECT_EQ(test_support::read_file(folder.file("in.pcx")), pcx);
    EXPECT_EQ(
        test_support::read_file(folder.file(setup == "inside" ? "out/helmet-03.png" : "a.dat")),
        dat);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputOntoItsInput,
    ::testing::Values(
        SameFileCase{"ConversionOntoThePicture",
                     "",
                     "pcxhelm",
                     {"in.pcx", "in.pcx"},
                     "pcxhelm: the output in.pcx is the input in.pcx\n"},
        SameFileCase{"ConversionOntoAnotherNameOfThePicture",
                     "link",
                     "pcxhelm",
                     {"in.pcx", "out.dat"},
                     "pcxhelm: the output out.dat is the input in.pcx\n"},
        SameFileCase{"ConversionOntoALinkToThePicture",
                     "symlink",
                     "pcxhelm",
                     {"in.pcx", "out.dat"},
                     "pcxhelm: the output out.dat is the input in.pcx\n"},
        SameFileCase{"SheetOntoTheHelmetFile",
                     "",
                     "helmtool",
                     {"export", "a.dat", "out", "--sheet", "a.dat"},
                     "helmtool: the output a.dat is the input a.dat\n"},
        SameFileCase{"PictureOntoTheHelmetFile",
                     "inside",
                     "helmtool",
                     {"export", "out/helmet-03.png", "out"},
                     "helmtool: the output out/helmet-03.png is the input out/helmet-03.png\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a copy that a save which did not finish left ----

struct NoticeCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* script;     // for the editor and the viewer
    const char* shown;      // the file as the program names it
    bool box = false;       // the editor shows the notice in a box, dumped as "box"
    bool writes = false;    // the program writes a.dat, as it was asked to
    std::string rest = "";  // the start of what it says behind the notice; empty: nothing
};
void PrintTo(const NoticeCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeptCopyNotice : public ::testing::TestWithParam<NoticeCase> {};

// a.dat with a.dat.old-Xb3kQ9 beside it, the copy that a rewrite in place
// keeps until it is done: every program that opens a.dat names the copy on
// standard error (the editor in a box too), does its work, and leaves both
// files as they were, for only the user can tell which to keep. A hidden
// copy, never finished, and names that only look alike are no such copy.
TEST_P(KeptCopyNotice, TheProgramNamesTheCopyAndLeavesBoth)
{
    const NoticeCase& c = GetParam();
    const ScratchDir folder;
    const Bytes file = hostile::helmet_file(hostile::pictures(HELMET_COUNT));
    const Bytes copy = hostile::helmet_file(hostile::pictures(7));
    test_support::write_file(folder.file("a.dat"), file);
    test_support::write_file(folder.file("a.dat.old-Xb3kQ9"), copy);
    for (const char* decoy : {".a.dat.old-Hd5kQ2", "a.dat.old-short", "a.dat.old-Xb3kQ9.png"})
        test_support::write_file(folder.file(decoy), copy);
    test_support::write_file(folder.file("b.dat"), hostile::helmet_file(hostile::pictures(2)));
    test_support::write_file(folder.file("in.pcx"), hostile::pcx_file());
    RunOptions options;
    options.cwd = folder.path();
    test_support::write_text(folder.file("run.script"), c.script);
    options.env["HELMET_SCRIPT"] = folder.file("run.script");
    std::vector<std::string> args = {c.program};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = test_support::run_program(c.program, args, options);

    EXPECT_EQ(hostile::trouble(result), "");
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string copy_path =
        std::string(test_support::target_is_windows() ? ".\\" : "./") + "a.dat.old-Xb3kQ9";
    const std::string notice = std::string(c.program) + ": " + copy_path + " holds " + c.shown +
                               " as it was before a save that did not finish\n";
    if (c.rest.empty()) {
        EXPECT_EQ(result.err, notice);
    } else {
        EXPECT_EQ(result.err.substr(0, notice.size() + c.rest.size()), notice + c.rest)
            << result.err;
    }
    if (c.box) {
        test_support::ScreenDump dump;
        std::string why;
        ASSERT_TRUE(test_support::read_dump(folder.file("box"), dump, &why)) << why;
        std::string text;
        for (const std::string& line : dump.text)
            text += line + "\n";
        EXPECT_NE(text.find("Unfinished save:"), std::string::npos) << text;
        EXPECT_NE(text.find("a.dat.old-Xb3kQ9"), std::string::npos) << text;
    }
    EXPECT_EQ(test_support::read_file(folder.file("a.dat.old-Xb3kQ9")), copy);
    if (!c.writes) {
        EXPECT_EQ(test_support::read_file(folder.file("a.dat")), file);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Open, KeptCopyNotice,
    ::testing::Values(NoticeCase{"EditorAtItsStart",
                                 "helmed",
                                 {"a.dat"},
                                 "dump box\nkey Escape\nkey q\n",
                                 "A.DAT",
                                 true},
                      NoticeCase{"EditorAtAltfile",
                                 "helmed",
                                 {"b.dat", "a.dat"},
                                 "key a\ndump box\nkey Escape\nkey q\n",
                                 "A.DAT",
                                 true},
                      NoticeCase{"EditorAtADrop",
                                 "helmed",
                                 {"b.dat"},
                                 "drop a.dat\ndump box\nkey Escape\nkey q\n",
                                 "A.DAT",
                                 true},
                      NoticeCase{
                          "Viewer", "helmview", {"a.dat"}, "key Space\nkey Space\n", "a.dat"},
                      NoticeCase{"Info", "helmtool", {"info", "a.dat"}, "", "a.dat"},
                      NoticeCase{"Export", "helmtool", {"export", "a.dat", "out"}, "", "a.dat"},
                      NoticeCase{"Import",
                                 "helmtool",
                                 {"import", "a.dat", "5", "in.pcx"},
                                 "",
                                 "a.dat",
                                 false,
                                 true,
                                 "helmtool: helmet 5: 2304 pixels"},
                      NoticeCase{"Recolour",
                                 "helmtool",
                                 {"recolour", "a.dat", "all", "5", "4"},
                                 "",
                                 "a.dat",
                                 false,
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
