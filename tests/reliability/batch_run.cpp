#include "batch_run.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "child_process.h"

namespace batch_run {

namespace {

using Clock = std::chrono::steady_clock;
using test_support::RunResult;

struct Running {
    std::unique_ptr<test_support::Child> child;
    std::size_t job = 0;
    Clock::time_point started{};
    bool kill_sent = false;
};

// Starts the job with standard input empty and standard output and error
// going to the two files.
bool start(const Job& job, const std::string& out_path, const std::string& err_path,
           test_support::Child& child)
{
    test_support::ChildLaunch launch;
    launch.program = job.program;
    launch.args = job.args;
    launch.cwd = job.cwd;
    launch.env = job.env;
    launch.output = {test_support::ChildStream::Kind::file, out_path};
    launch.error = {test_support::ChildStream::Kind::file, err_path};
    return child.start(launch);
}

}  // namespace

std::size_t parallel_runs()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 2;
    return static_cast<std::size_t>(std::max(2, count));
}

std::vector<RunResult> run_jobs(const std::vector<Job>& jobs, int timeout_seconds)
{
    const test_support::ScratchDir outputs;
    const auto out_path = [&](std::size_t i) { return outputs.file(std::to_string(i) + ".out"); };
    const auto err_path = [&](std::size_t i) { return outputs.file(std::to_string(i) + ".err"); };
    const std::size_t parallel = parallel_runs();
    const auto timeout = std::chrono::seconds(timeout_seconds);

    std::vector<RunResult> results(jobs.size());
    std::vector<Running> running;
    std::size_t next = 0;
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && running.size() < parallel) {
            Running run;
            run.job = next;
            run.started = Clock::now();
            run.child = std::make_unique<test_support::Child>();
            if (!start(jobs[next], out_path(next), err_path(next), *run.child))
                results[next].err = run.child->failure();
            else
                running.push_back(std::move(run));
            ++next;
        }

        bool ended_any = false;
        for (auto it = running.begin(); it != running.end();) {
            RunResult& result = results[it->job];
            if (it->child->ended(result)) {
                result.out = test_support::read_text(out_path(it->job));
                result.err = test_support::read_text(err_path(it->job));
                it = running.erase(it);
                ended_any = true;
                continue;
            }
            const auto elapsed = Clock::now() - it->started;
            const long kill_after = jobs[it->job].kill_after_us;
            if (!it->kill_sent && kill_after >= 0 &&
                elapsed >= std::chrono::microseconds(kill_after)) {
                it->child->kill_now();
                it->kill_sent = true;
            }
            if (!it->kill_sent && elapsed >= timeout) {
                it->child->kill_now();
                it->kill_sent = true;
                results[it->job].timed_out = true;
            }
            ++it;
        }
        // Short naps while nothing ended: fine enough for the kill delays,
        // which are spread over the run anyway.
        if (!ended_any)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return results;
}

long measure_us(const std::vector<Job>& jobs)
{
    std::vector<Job> plain = jobs;
    for (Job& job : plain)
        job.kill_after_us = -1;
    const auto started = Clock::now();
    run_jobs(plain);
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count());
}

std::string limited_run_path()
{
    return test_support::host_bin_dir() + "/limited_run";
}

}  // namespace batch_run
