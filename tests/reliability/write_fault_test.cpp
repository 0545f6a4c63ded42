// The writers under faults, end to end: the editor's Save, pcxhelm and
// helmtool import with a file size limit that stops the write at each
// stage, killed with SIGKILL at many points, and the editor in a folder it
// may not create files in. After every fault the file is the complete old
// one or the complete new one; a temporary file ".NAME.XXXXXX" may stay
// behind a kill, and it is always a part of the new file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "batch_run.h"
#include "hostile_files.h"
#include "test_support.h"

namespace {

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
    words.push_back(hostile::bin(program));
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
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
    test_support::write_text(folder.file("run.script"), "key Up\nkey s\nkey q\n");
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

// A device that fills up during the save: a 128 KiB memory file system of
// its own, in a mount namespace of its own, holding the old file of about
// 73 KB. There is no room for a second copy, so the new file cannot be
// written whole; the old one must survive. Needs the right to mount, as
// root has; skipped elsewhere.
TEST(FullDevice, EditorSaveFailsAndKeepsTheOldFile)
{
    if (test_support::target_is_windows())
        GTEST_SKIP()
            << "the small disk is a Linux mount, which a Windows program cannot be started in";
    const ScratchDir base;
    const std::string mount_point = base.file("small");
    std::filesystem::create_directory(mount_point);
    const Bytes original = hostile::helmet_file(editor_frames());
    ASSERT_GT(original.size(), 64u * 1024);
    ASSERT_LT(original.size(), 120u * 1024);
    test_support::write_file(base.file("a.dat"), original);
    test_support::write_text(base.file("run.script"), "key Up\nkey s\nkey q\n");

    // $1 the mount point, $2 the folder for what comes out, $3 the editor.
    const std::string steps =
        "mount -t tmpfs -o size=128k tmpfs \"$1\" || exit 125\n"
        "cp \"$2/a.dat\" \"$2/run.script\" \"$1/\" && cd \"$1\" || exit 125\n"
        "HELMET_SCRIPT=run.script bash -c 'exec -a helmed \"$0\" a.dat' \"$3\" 2>\"$2/err\"\n"
        "echo $? >\"$2/status\"\n"
        "cp a.dat \"$2/a.after\"\n"
        "ls -A >\"$2/entries\"\n";
    const RunResult result = test_support::run_program(
        "/usr/bin/unshare", {"unshare", "--mount", "bash", "-c", steps, "steps", mount_point,
                             base.path(), hostile::bin("helmed")});
    if (result.status != 0 || !test_support::file_exists(base.file("status")))
        GTEST_SKIP() << "no memory file system can be mounted here: " << result.err;

    const auto text_of = [&](const char* name) {
        const Bytes bytes = test_support::read_file(base.file(name));
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(text_of("status"), "1\n");
    EXPECT_EQ(text_of("err"), "helmed: error writing A.DAT\n");
    EXPECT_EQ(test_support::read_file(base.file("a.after")), original);
    EXPECT_EQ(text_of("entries"), "a.dat\nrun.script\n");
}

// ---- SIGKILL at many points ----

struct KillSetup {
    std::map<std::string, Bytes> files;  // written into each run's folder first
    Job job;                             // cwd is set to the run's folder
    std::string target;                  // the file written
    Bytes old_contents;                  // empty: the target does not exist before
    std::vector<Bytes> new_contents;     // what a complete write gives, any of them
    int runs = 0;
};

struct KillFigures {
    int runs = 0;
    int killed = 0;          // ended by the kill, not by themselves
    int temporary_left = 0;  // left a ".NAME.XXXXXX" behind
    std::set<int>
        versions;  // what the target ended as: -1 old or absent, else the new contents' index
};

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

        const std::string target = folder + "/" + setup.target;
        if (test_support::file_exists(target)) {
            const Bytes now = test_support::read_file(target);
            const auto found = std::find(setup.new_contents.begin(), setup.new_contents.end(), now);
            if (found != setup.new_contents.end())
                figures.versions.insert(static_cast<int>(found - setup.new_contents.begin()));
            else if (!setup.old_contents.empty() && now == setup.old_contents)
                figures.versions.insert(-1);
            else
                fault += " the target is neither the old file nor a new one (" +
                         std::to_string(now.size()) + " bytes)";
        } else if (!setup.old_contents.empty()) {
            fault += " the target is gone";
        } else {
            figures.versions.insert(-1);
        }
        for (const std::string& name : entries_of(folder)) {
            if (name == setup.target || setup.files.count(name) != 0)
                continue;
            if (!is_temporary_of(name, setup.target))
                fault += " an unknown file " + name;
            else if (!is_prefix_of_any(test_support::read_file(folder + "/" + name),
                                       setup.new_contents))
                fault += " a temporary file that is not part of a new file";
            else
                ++figures.temporary_left;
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
        "%s: %d runs, %d killed while running, %d left a temporary file, the target whole in %zu "
        "different versions\n",
        what, figures.runs, figures.killed, figures.temporary_left, figures.versions.size());
    ::testing::Test::RecordProperty("kills", figures.killed);
    // A kill right after the start always lands.
    EXPECT_GT(figures.killed, 0);
}

// The editor saves 30 times in one run, rotating helmet 1 up by a row
// before each save: after a kill the file is one of the 31 versions.
TEST(KillDuringWrite, EditorSaveLeavesTheOldFileOrANewOne)
{
    constexpr int SAVES = 30;
    KillSetup setup;
    std::string script = "gap 20\n";
    for (int i = 0; i < SAVES; ++i)
        script += "key Up\nkey s\n";
    script += "key q\n";
    setup.files["run.script"] = Bytes(script.begin(), script.end());
    setup.job.program = hostile::bin("helmed");
    setup.job.args = {"helmed", "a.dat"};
    setup.job.env["HELMET_SCRIPT"] = "run.script";
    setup.target = "a.dat";
    setup.old_contents = editor_file_after(0);
    for (int rows = 1; rows <= SAVES; ++rows)
        setup.new_contents.push_back(editor_file_after(rows));
    setup.runs = 150;
    report("helmed Save", kill_repeatedly(setup));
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
    test_support::write_text(base.file("run.script"), "key Up\nkey s\nkey q\n");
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

}  // namespace
