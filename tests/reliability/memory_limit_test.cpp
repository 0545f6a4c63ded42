// The programs under address space limits (ulimit -v), end to end, from
// the least limit a program starts under up to limits where the whole job
// works, step by step. Under each the run either does its job exactly as
// without a limit, or ends with status 1 and the program's memory message,
// leaving the old file whole and nothing behind; it never ends by
// std::terminate, a signal or a core.
//
// The programs are those built without the sanitizers, which cannot start
// under an address space limit (HELMET_UNSANITIZED_BIN).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "batch_run.h"
#include "hostile_files.h"
#include "test_support.h"

namespace {

using batch_run::Job;
using hostile::Bytes;
using test_support::RunResult;
using test_support::ScratchDir;

std::string unsanitized(const std::string& program)
{
    return std::string(HELMET_UNSANITIZED_BIN) + "/" + program;
}

std::vector<std::string> limited(std::size_t bytes, const std::string& program,
                                 const std::vector<std::string>& args)
{
    std::vector<std::string> words = {"limited_run", "--memory", std::to_string(bytes),
                                      unsanitized(program), program};
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

constexpr std::size_t STEP = 8 * 1024;

// The least address space, to STEP, under which "program --version" works:
// below it the loader cannot map the program's libraries, before the
// program has any say.
std::size_t least_to_start(const std::string& program)
{
    std::size_t works = std::size_t{256} << 20;
    std::size_t fails = std::size_t{1} << 20;
    while (works - fails > STEP) {
        const std::size_t middle = (works + fails) / 2 / STEP * STEP;
        const RunResult result = test_support::run_program(batch_run::limited_run_path(),
                                                           limited(middle, program, {"--version"}));
        (result.status == 0 ? works : fails) = middle;
    }
    return works;
}

struct MemoryCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* target;  // the file written, which holds OLD_FILE before
    const char* message;
};
void PrintTo(const MemoryCase& c, std::ostream* out)
{
    *out << c.name;
}

const Bytes OLD_FILE = hostile::helmet_file(hostile::pictures(HELMET_COUNT));

// The inputs of every case: a PCX picture, a helmet as a PNG and a sheet
// of all 40, as helmtool exports them.
std::map<std::string, Bytes> inputs()
{
    const ScratchDir folder;
    test_support::write_file(folder.file("a.dat"), hostile::helmet_file(hostile::pictures(40)));
    const RunResult result = test_support::run_program(
        hostile::bin("helmtool"), {"helmtool", "export", folder.file("a.dat"), folder.file("pics"),
                                   "--sheet", folder.file("sheet.png")});
    EXPECT_EQ(result.status, 0) << result.err;
    return {{"in.pcx", hostile::pcx_file()},
            {"in.png", test_support::read_file(folder.file("pics/helmet-03.png"))},
            {"sheet.png", test_support::read_file(folder.file("sheet.png"))}};
}

// Under node a WebAssembly program's memory is a reservation of gigabytes
// of address space, made before the program runs: under any of these
// limits node fails to start it, and the program never has its say.
constexpr const char* NODE_SKIP =
    "node reserves gigabytes of address space for a WebAssembly program before it starts";

class MemoryLimit : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryLimit, EveryLimitGivesTheMemoryMessageOrTheWholeJob)
{
    if (test_support::target_is_node())
        GTEST_SKIP() << NODE_SKIP;
    const MemoryCase& c = GetParam();
    const std::map<std::string, Bytes> files = inputs();
    const ScratchDir base;
    const auto prepare = [&](const std::string& folder) {
        std::filesystem::create_directory(folder);
        for (const auto& [name, bytes] : files)
            test_support::write_file(folder + "/" + name, bytes);
        test_support::write_file(folder + "/" + c.target, OLD_FILE);
    };

    // The job done without a limit.
    prepare(base.file("whole"));
    std::vector<std::string> words = {c.program};
    words.insert(words.end(), c.args.begin(), c.args.end());
    test_support::RunOptions options;
    options.cwd = base.file("whole");
    const RunResult whole = test_support::run_program(unsanitized(c.program), words, options);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const Bytes done = test_support::read_file(base.file("whole") + "/" + c.target);

    const std::size_t least = least_to_start(c.program);
    // 1.5 MiB covers what the sheet import needs beyond the least; 12 KiB
    // steps meet the allocations at many different points.
    constexpr std::size_t WINDOW = 1536 * 1024;
    constexpr std::size_t SWEEP_STEP = 12 * 1024;
    std::vector<Job> jobs;
    for (std::size_t limit = least; limit < least + WINDOW; limit += SWEEP_STEP) {
        Job job;
        job.program = batch_run::limited_run_path();
        job.args = limited(limit, c.program, c.args);
        job.cwd = base.file("run" + std::to_string(jobs.size()));
        prepare(job.cwd);
        jobs.push_back(job);
    }
    const std::vector<RunResult> results = batch_run::run_jobs(jobs);

    std::set<std::string> expected_entries;
    for (const auto& [name, bytes] : files)
        expected_entries.insert(name);
    expected_entries.insert(c.target);
    int out_of_memory = 0;
    int worked = 0;
    int reported = 0;
    for (std::size_t i = 0; i < jobs.size() && reported < 5; ++i) {
        const RunResult& result = results[i];
        const std::string& folder = jobs[i].cwd;
        std::set<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            entries.insert(entry.path().filename().string());
        const Bytes now = test_support::read_file(folder + "/" + c.target);
        std::string fault = hostile::trouble(result);
        // A job done says what the one without a limit says (helmtool's
        // imports tell what they took in).
        if (result.status == 0 && result.err == whole.err) {
            ++worked;
            if (now != done)
                fault += " the job's result differs from the one without a limit";
        } else if (result.status == 1 && result.err == c.message) {
            ++out_of_memory;
            if (now != OLD_FILE)
                fault += " the old file changed";
        } else {
            fault += " status " + std::to_string(result.status) + ", signal " +
                     std::to_string(result.signal) + ": " + result.err;
        }
        if (entries != expected_entries)
            fault += " files were left behind";
        if (!fault.empty()) {
            ADD_FAILURE() << "under " << (least + i * SWEEP_STEP) / 1024 << " KiB:" << fault;
            ++reported;
        }
    }
    std::printf("%s: %zu limits from %zu KiB, %d ran out of memory, %d did the job\n", c.name,
                jobs.size(), least / 1024, out_of_memory, worked);
    // The limits reach from memory running out to the job done.
    EXPECT_GT(out_of_memory, 0);
    EXPECT_GT(worked, 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, MemoryLimit,
                         ::testing::Values(MemoryCase{"Conversion",
                                                      "pcxhelm",
                                                      {"in.pcx", "out.dat"},
                                                      "out.dat",
                                                      "pcxhelm: not enough near memory\n"},
                                           MemoryCase{"ImportOfAPng",
                                                      "helmtool",
                                                      {"import", "a.dat", "3", "in.png"},
                                                      "a.dat",
                                                      "helmtool: not enough memory\n"},
                                           MemoryCase{"ImportOfAPcx",
                                                      "helmtool",
                                                      {"import", "a.dat", "3", "in.pcx"},
                                                      "a.dat",
                                                      "helmtool: not enough memory\n"},
                                           MemoryCase{"ImportOfASheet",
                                                      "helmtool",
                                                      {"import-sheet", "a.dat", "sheet.png"},
                                                      "a.dat",
                                                      "helmtool: not enough memory\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr long STEP_BYTES = 4096;
constexpr long SWEEP_BYTES = 1536 * 1024;  // well past the programs' own allocations
constexpr int LOADER_FAILED = 127;

// The editor and the viewer, through the script driver: a run needs some
// megabytes before main for the shared libraries; where the loader runs
// out, it ends the run with status 127 before the program starts. From the
// lowest limit at which the program starts, the limit rises in 4 KiB steps
// across the program's own allocations until it runs to its end.
struct LimitCase {
    const char* program;
    std::vector<std::string> args;
    const char* script;
    std::vector<std::string> memory_messages;  // after "PROGRAM: "
    // Memory the program takes in one block beyond the sweep, which fails
    // with the same message all the way: the editor's undo history, 4 MiB.
    long beyond_sweep = 0;
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.program;
}

class ScreenMemoryLimit : public ::testing::TestWithParam<LimitCase> {
protected:
    ScratchDir folder;

    Job job_at(long limit_bytes)
    {
        const LimitCase& c = GetParam();
        Job job;
        job.program = batch_run::limited_run_path();
        job.args = {"limited_run", "--memory", std::to_string(limit_bytes), unsanitized(c.program),
                    c.program};
        job.args.insert(job.args.end(), c.args.begin(), c.args.end());
        job.cwd = folder.path();
        job.env["HELMET_SCRIPT"] = folder.file("run.script");
        return job;
    }

    bool starts_at(long limit_bytes)
    {
        return batch_run::run_jobs({job_at(limit_bytes)})[0].status != LOADER_FAILED;
    }
};

TEST_P(ScreenMemoryLimit, EveryFailedAllocationGivesTheProgramsMessage)
{
    if (test_support::target_is_node())
        GTEST_SKIP() << NODE_SKIP;
    const LimitCase& c = GetParam();
    test_support::write_file(folder.file("HELMETS.DAT"),
                             hostile::helmet_file(hostile::pictures(40)));
    test_support::write_text(folder.file("run.script"), c.script);

    // The lowest limit at which the program starts, to a step.
    long low = 1 << 20;
    long high = 1 << 30;
    ASSERT_FALSE(starts_at(low));
    ASSERT_TRUE(starts_at(high));
    while (high - low > STEP_BYTES) {
        const long middle = low + (high - low) / 2;
        (starts_at(middle) ? high : low) = middle;
    }

    std::vector<Job> jobs;
    for (long limit = high; limit < high + SWEEP_BYTES; limit += STEP_BYTES)
        jobs.push_back(job_at(limit));
    const std::vector<RunResult> results = batch_run::run_jobs(jobs);

    int memory_failures = 0;
    int reported = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const RunResult& r = results[i];
        const std::string trouble = hostile::trouble(r);
        bool expected =
            trouble.empty() && (r.status == LOADER_FAILED || (r.status == 0 && r.err.empty()));
        for (const std::string& message : c.memory_messages) {
            if (trouble.empty() && r.status == 1 &&
                r.err == std::string(c.program) + ": " + message) {
                expected = true;
                ++memory_failures;
            }
        }
        if (!expected && ++reported <= 5) {
            ADD_FAILURE() << c.program << " under a limit of "
                          << high + static_cast<long>(i) * STEP_BYTES << " bytes: " << trouble
                          << " status " << r.status << ", stderr \"" << r.err << "\"";
        }
    }
    EXPECT_GT(memory_failures, 0) << "no limit of the sweep gave a memory message";
    const RunResult whole = batch_run::run_jobs({job_at(high + SWEEP_BYTES + c.beyond_sweep)})[0];
    EXPECT_EQ(whole.status, 0) << whole.err;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ScreenMemoryLimit,
    ::testing::Values(
        LimitCase{"helmview", {"HELMETS.DAT"}, "key a\nkey b\n", {"not enough near memory\n"}},
        LimitCase{"helmed",
                  {"HELMETS.DAT"},
                  "key q\n",
                  {"not enough near memory\n", "not enough far memory\n"},
                  5L << 20}),
    [](const ::testing::TestParamInfo<LimitCase>& info) {
        return std::string(info.param.program);
    });

}  // namespace
