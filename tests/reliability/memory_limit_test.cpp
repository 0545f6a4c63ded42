// The programs under a memory limit (ulimit -v), end to end: every
// allocation that fails gives the program's memory message and status 1,
// never an uncaught exception, a signal or a core. The programs run as
// users build them, without sanitizers (HELMET_PLAIN_BIN), since the
// sanitizers cannot start under an address space limit.
//
// A run needs some megabytes before main for the shared libraries; where
// the loader runs out, it ends the run with status 127 before the program
// starts. From the lowest limit at which the program starts, the limit
// rises in 4 KiB steps across the program's own allocations until it runs
// to its end.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "batch_run.h"
#include "hostile_files.h"
#include "test_support.h"

namespace {

using batch_run::Job;
using test_support::RunResult;
using test_support::ScratchDir;

constexpr long STEP_BYTES = 4096;
constexpr long SWEEP_BYTES = 1536 * 1024;  // well past the programs' own allocations
constexpr int LOADER_FAILED = 127;

struct LimitCase {
    const char* program;
    std::vector<std::string> args;
    const char* script;
    std::vector<std::string> memory_messages;  // after "PROGRAM: "
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.program;
}

class MemoryLimit : public ::testing::TestWithParam<LimitCase> {
protected:
    ScratchDir folder;

    Job job_at(long limit_bytes)
    {
        const LimitCase& c = GetParam();
        Job job;
        job.program = batch_run::limited_run_path();
        job.args = {"limited_run", "--memory", std::to_string(limit_bytes),
                    std::string(HELMET_PLAIN_BIN) + "/" + c.program, c.program};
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

TEST_P(MemoryLimit, EveryFailedAllocationGivesTheProgramsMessage)
{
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
    EXPECT_EQ(results.back().status, 0) << results.back().err;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, MemoryLimit,
    ::testing::Values(
        LimitCase{"helmview", {"HELMETS.DAT"}, "key a\nkey b\n", {"not enough near memory\n"}},
        LimitCase{"helmed",
                  {"HELMETS.DAT"},
                  "key q\n",
                  {"not enough near memory\n", "not enough far memory\n"}}),
    [](const ::testing::TestParamInfo<LimitCase>& info) {
        return std::string(info.param.program);
    });

}  // namespace
