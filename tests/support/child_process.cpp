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

// The file of a program that a test names, and whether it is a program
// under test, started through the runner. A bare name, or a path in
// bin_dir(), is looked up among the programs under test (Windows ones end
// in ".exe", those for node in ".js"), then among this build's own helpers
// in host_bin_dir(); any other path, one in host_bin_dir() too, is started
// as it is.
struct Program {
    std::string path;
    std::string name;     // its file name without the folder and ".exe" or ".js"
    bool target = false;  // one of the programs under test
};

std::string target_suffix()
{
    if (target_is_windows())
        return ".exe";
    return target_is_node() ? ".js" : "";
}

Program locate(const std::string& program)
{
    const std::filesystem::path given(program);
    Program found;
    found.name = given.filename().string();
    if (program.find('/') != std::string::npos && given.parent_path() != bin_dir()) {
        found.path = program;
        return found;
    }
    const std::string target = bin_dir() + "/" + found.name + target_suffix();
    found.target = bin_dir() == host_bin_dir() || file_exists(target);
    found.path = found.target ? target : host_bin_dir() + "/" + found.name;
    return found;
}

// The test's environment with the launch's variables removed and set.
std::vector<std::string> environment_of(const ChildLaunch& launch)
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
    const std::string box = "HELMET_MESSAGE_BOX";
    if (launch.env.count(box) == 0 && std::find(launch.unset_env.begin(), launch.unset_env.end(),
                                                box) == launch.unset_env.end()) {
        std::erase_if(entries,
                      [&](const std::string& entry) { return entry.starts_with(box + "="); });
        entries.push_back(box + "=off");
    }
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
    const Program located = locate(program);
    CommandLine line;
    line.argv = args;
    const bool named = !line.argv.empty() && !line.argv[0].empty();
    if (!named) {
        if (!line.argv.empty())
            line.argv.erase(line.argv.begin());
        line.argv.insert(line.argv.begin(), located.path);
    }
    const std::vector<std::string> runner =
        located.target ? runner_words() : std::vector<std::string>{};
    if (runner.empty()) {
        line.file = located.path;
        return line;
    }
    // The runner starts the program by its path, followed by the arguments.
    // A Windows program, or one for node, would see its path as its first
    // word: where the test names it otherwise, start_named.exe (built beside
    // the programs), or start_named_node.js (run by node in place of the
    // program), starts it with the test's first word instead.
    std::vector<std::string> words = runner;
    const bool renamed = named && line.argv[0] != located.name;
    if (target_is_windows() && renamed)
        words.insert(words.end(), {bin_dir() + "/start_named.exe", located.path, line.argv[0]});
    else if (target_is_node() && renamed)
        words.insert(words.end(), {START_NAMED_NODE, located.path, line.argv[0]});
    else
        words.push_back(located.path);
    words.insert(words.end(), line.argv.begin() + 1, line.argv.end());
    line.file = runner[0];
    line.argv = std::move(words);
    return line;
}

std::vector<std::string> command_words(const std::string& program,
                                       const std::vector<std::string>& args)
{
    CommandLine line = command_line(program, args);
    line.argv.insert(line.argv.begin(), line.file);
    return line.argv;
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

bool Child::start(const ChildLaunch& launch)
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

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options)
{
    ChildLaunch launch;
    launch.program = program;
    launch.args = args;
    launch.cwd = options.cwd;
    launch.env = options.env;
    launch.unset_env = options.unset_env;
    launch.input.kind = ChildStream::Kind::pipe;
    launch.output.kind = ChildStream::Kind::pipe;
    launch.error.kind = ChildStream::Kind::pipe;
    Child child;
    if (!child.start(launch)) {
        RunResult result;
        result.status = 127;
        result.err = child.failure();
        return result;
    }
    return child.finish(options.input, options.timeout_seconds);
}

RunResult run_as_ordinary_user(const std::string& program, const std::vector<std::string>& args,
                               const RunOptions& options)
{
    if (!is_superuser() || target_is_windows())
        return run_program(program, args, options);
    std::vector<std::string> words = {"limited_run", "--user", "65534"};
    const std::vector<std::string> command = command_words(program, args);
    words.insert(words.end(), command.begin(), command.end());
    return run_program(host_bin_dir() + "/limited_run", words, options);
}

std::string find_tool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

XServer::XServer()
{
    const std::string xvfb = find_tool("Xvfb");
    if (xvfb.empty())
        return;
    // Xvfb picks a free display number and writes it to its standard
    // output once it accepts clients.
    ChildLaunch launch;
    launch.program = xvfb;
    launch.args = {"Xvfb",         "-displayfd", "1",   "-screen", "0",
                   "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
    launch.output.kind = ChildStream::Kind::pipe;
    if (!server.start(launch))
        return;
    std::string number;
    if (server.next_line(number, 10000) && !number.empty())
        display = ":" + number;
}

XServer::~XServer()
{
    server.stop();
}

RunResult XServer::xdotool(const std::vector<std::string>& args, int timeout_seconds) const
{
    RunOptions options;
    options.env = {{"DISPLAY", display}};
    options.timeout_seconds = timeout_seconds;
    std::vector<std::string> words = {"xdotool"};
    words.insert(words.end(), args.begin(), args.end());
    return run_program(find_tool("xdotool"), words, options);
}

}  // namespace test_support
