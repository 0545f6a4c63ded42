#include "batch_run.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace batch_run {

namespace {

using Clock = std::chrono::steady_clock;
using test_support::RunResult;

struct Running {
    pid_t pid = -1;
    std::size_t job = 0;
    Clock::time_point started{};
    bool kill_sent = false;
};

// The test's environment with the job's variables set over it.
std::vector<std::string> environment_of(const Job& job)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (job.env.count(name) == 0)
            entries.push_back(text);
    }
    for (const auto& [name, value] : job.env)
        entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (auto& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the job with standard output and error going to the two files.
pid_t start(const Job& job, const std::string& out_path, const std::string& err_path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!job.cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, job.cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);

    std::vector<std::string> words = job.args;
    if (words.empty())
        words.push_back(job.program);
    std::vector<std::string> env = environment_of(job);
    std::vector<char*> argv = pointers_to(words);
    std::vector<char*> envp = pointers_to(env);
    pid_t pid = -1;
    if (posix_spawn(&pid, job.program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string text_of(const std::string& path)
{
    const test_support::Bytes bytes = test_support::read_file(path);
    return std::string(bytes.begin(), bytes.end());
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
            run.pid = start(jobs[next], out_path(next), err_path(next));
            if (run.pid < 0)
                results[next].err = "cannot start " + jobs[next].program;
            else
                running.push_back(run);
            ++next;
        }

        bool ended_any = false;
        for (auto it = running.begin(); it != running.end();) {
            int status = 0;
            if (waitpid(it->pid, &status, WNOHANG) == it->pid) {
                RunResult& result = results[it->job];
                if (WIFEXITED(status))
                    result.status = WEXITSTATUS(status);
                else if (WIFSIGNALED(status))
                    result.signal = WTERMSIG(status);
                result.out = text_of(out_path(it->job));
                result.err = text_of(err_path(it->job));
                it = running.erase(it);
                ended_any = true;
                continue;
            }
            const auto elapsed = Clock::now() - it->started;
            const long kill_after = jobs[it->job].kill_after_us;
            if (!it->kill_sent && kill_after >= 0 &&
                elapsed >= std::chrono::microseconds(kill_after)) {
                kill(it->pid, SIGKILL);
                it->kill_sent = true;
            }
            if (!it->kill_sent && elapsed >= timeout) {
                kill(it->pid, SIGKILL);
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
    return test_support::bin_dir() + "/limited_run";
}

}  // namespace batch_run
