#include "child_process.h"

#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace test_support {

namespace {

#ifndef HELMET_TEST_RUNNER
#define HELMET_TEST_RUNNER ""
#endif

std::vector<std::string> runner_words()
{
    const char* from_environment = std::getenv("HELMET_TEST_RUNNER");
    const std::string text = from_environment != nullptr ? from_environment : HELMET_TEST_RUNNER;
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

bool built_program(const std::string& path)
{
    return std::filesystem::path(path).parent_path() == std::filesystem::path(bin_dir());
}

// The test's environment with the launch's variables removed and set.
std::vector<std::string> environment_of(const ChildSpec& launch)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool dropped = launch.env.count(name) != 0;
        for (const std::string& unset : launch.unset_env)
            dropped = dropped || unset == name;
        if (!dropped)
            entries.push_back(text);
    }
    for (const auto& [name, value] : launch.env)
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

void close_fd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

void take_status(int status, RunResult& result)
{
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
}

// Adds the file action for one standard stream; the parent's end of a pipe
// goes to *parent_end.
bool redirect(posix_spawn_file_actions_t& actions, const ChildStream& stream, int target,
              int* parent_end, std::vector<int>& child_ends)
{
    switch (stream.kind) {
    case ChildStream::Kind::inherit:
        return true;
    case ChildStream::Kind::null:
        return posix_spawn_file_actions_addopen(&actions, target, "/dev/null",
                                                target == 0 ? O_RDONLY : O_WRONLY, 0) == 0;
    case ChildStream::Kind::file:
        return posix_spawn_file_actions_addopen(
                   &actions, target, stream.path.c_str(),
                   target == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0600) == 0;
    case ChildStream::Kind::pipe: {
        int ends[2] = {-1, -1};
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        const int child_end = target == 0 ? ends[0] : ends[1];
        *parent_end = target == 0 ? ends[1] : ends[0];
        child_ends.push_back(child_end);
        return posix_spawn_file_actions_adddup2(&actions, child_end, target) == 0;
    }
    }
    return false;
}

}  // namespace

CommandLine command_line(const std::string& program, const std::vector<std::string>& args)
{
    const std::string path =
        program.find('/') == std::string::npos ? bin_dir() + "/" + program : program;
    CommandLine line;
    line.argv = args;
    if (line.argv.empty() || line.argv[0].empty()) {
        if (!line.argv.empty())
            line.argv.erase(line.argv.begin());
        line.argv.insert(line.argv.begin(), path);
    }
    const std::vector<std::string> runner =
        built_program(path) ? runner_words() : std::vector<std::string>{};
    if (runner.empty()) {
        line.file = path;
        return line;
    }
    // The runner starts the program by its path, followed by the arguments.
    std::vector<std::string> words = runner;
    words.push_back(path);
    words.insert(words.end(), line.argv.begin() + 1, line.argv.end());
    line.file = runner[0];
    line.argv = std::move(words);
    return line;
}

Child::~Child()
{
    close_fd(to_child_);
    close_fd(from_child_);
    close_fd(errors_from_child_);
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool Child::start(const ChildSpec& launch)
{
    CommandLine line = command_line(launch.program, launch.args);
    std::vector<std::string> env = environment_of(launch);
    std::vector<char*> argv = pointers_to(line.argv);
    std::vector<char*> envp = pointers_to(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::vector<int> child_ends;
    bool ready = launch.cwd.empty() ||
                 posix_spawn_file_actions_addchdir_np(&actions, launch.cwd.c_str()) == 0;
    ready = ready && redirect(actions, launch.input, 0, &to_child_, child_ends) &&
            redirect(actions, launch.output, 1, &from_child_, child_ends) &&
            redirect(actions, launch.error, 2, &errors_from_child_, child_ends);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal_number : {SIGINT, SIGTERM, SIGPIPE})
        sigaddset(&defaults, signal_number);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    int error = 0;
    if (ready) {
        error =
            posix_spawnp(&pid_, line.file.c_str(), &actions, &attributes, argv.data(), envp.data());
        if (error != 0)
            pid_ = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : child_ends)
        close_fd(fd);
    if (pid_ > 0)
        return true;
    failure_ =
        "cannot start " + line.file + (error != 0 ? std::string(": ") + std::strerror(error) : "");
    close_fd(to_child_);
    close_fd(from_child_);
    close_fd(errors_from_child_);
    return false;
}

bool Child::send(const std::string& text)
{
    return to_child_ >= 0 &&
           write(to_child_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void Child::close_input()
{
    close_fd(to_child_);
}

bool Child::next_line(std::string& line, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const std::size_t newline = buffered_.find('\n');
        if (newline != std::string::npos) {
            line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || from_child_ < 0)
            return false;
        pollfd out{from_child_, POLLIN, 0};
        if (poll(&out, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[512];
        const ssize_t got = read(from_child_, chunk, sizeof chunk);
        if (got <= 0)
            return false;
        buffered_.append(chunk, static_cast<std::size_t>(got));
    }
}

bool Child::wait_for(const std::string& want, int timeout_ms, std::string* skipped)
{
    std::string line;
    while (next_line(line, timeout_ms)) {
        if (line == want)
            return true;
        if (skipped != nullptr)
            *skipped += line + "\n";
    }
    return false;
}

bool Child::ended(RunResult& result)
{
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_)
        return false;
    pid_ = -1;
    take_status(status, result);
    return true;
}

int Child::wait_exit(int timeout_ms)
{
    for (int waited = 0; waited <= timeout_ms; waited += 10) {
        RunResult result;
        if (ended(result))
            return result.status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

void Child::kill_now()
{
    if (pid_ > 0)
        kill(pid_, SIGKILL);
}

bool Child::send_signal(int signal_number)
{
    return pid_ > 0 && kill(pid_, signal_number) == 0;
}

void Child::stop()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

RunResult Child::finish(const std::string& input, int timeout_seconds)
{
    RunResult result;
    // Standard input is small; write it all, then close.
    if (!input.empty()) {
        signal(SIGPIPE, SIG_IGN);
        send(input);
    }
    close_input();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    pollfd fds[2] = {{from_child_, POLLIN, 0}, {errors_from_child_, POLLIN, 0}};
    int open_fds = (fds[0].fd >= 0 ? 1 : 0) + (fds[1].fd >= 0 ? 1 : 0);
    while (open_fds > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            kill_now();
            result.timed_out = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left)) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                fds[i].fd = -1;
                --open_fds;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    close_fd(from_child_);
    close_fd(errors_from_child_);
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
        pid_ = -1;
        take_status(status, result);
    }
    return result;
}

}  // namespace test_support
