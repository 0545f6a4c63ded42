// Running a child process from a test: the one way the tests start any
// program, the toolset's own or a host tool such as xdotool.
//
// The command line is built in one place, command_line(). A program under
// test (one in bin_dir(), named bare or by its path; see test_support.h) is
// started through the test runner prefix when there is one: the words of
// the environment variable HELMET_TEST_RUNNER when it is set, else those of
// the CMake cache variable of the same name (empty by default), separated
// by spaces. That is how a build for another system runs its tests, e.g.
// through `wine`, or `node` for a WebAssembly build. Host tools and this
// build's own helpers are never prefixed. Through a runner the program sees
// its path as its first word, not args[0]; a Windows program is started
// through start_named.exe instead when args[0] is not its own name, a
// program for node (NAME.js) through start_named_node.js.
//
// POSIX systems only: the unit tests that run on Windows start no program.
//
// Children start with SIGINT, SIGTERM and SIGPIPE at their defaults and no
// signal blocked, as from a terminal, whatever the test runner does with
// them; other signal settings and the resource limits carry over.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace test_support {

struct RunResult {
    int status = -1;         // exit status, or -1 when ended by a signal
    int signal = 0;          // the signal that ended it, or 0
    bool timed_out = false;  // killed after the time limit
    std::string out;         // standard output
    std::string err;         // standard error
};

// What to exec: the file (a path, or a bare name looked up on PATH for a
// runner word) and the words it sees.
struct CommandLine {
    std::string file;
    std::vector<std::string> argv;
};

// program: a name under bin_dir(), or a path. args[0] is the first word the
// program sees when given, else the program's path.
CommandLine command_line(const std::string& program, const std::vector<std::string>& args);
// The same as words for a helper that starts the program itself, such as
// limited_run (limited_run [LIMITS] FILE WORD...): the file, then the words.
std::vector<std::string> command_words(const std::string& program,
                                       const std::vector<std::string>& args);

// Where one standard stream of the child goes.
struct ChildStream {
    enum class Kind { null, pipe, file, inherit };
    Kind kind = Kind::null;
    std::string path;  // file: made or emptied, after the change of folder
};

// Every child runs with HELMET_MESSAGE_BOX=off unless env sets the variable
// or unset_env names it: a window program whose standard error goes to a
// test would otherwise show its failures in a box and wait for a key.
struct ChildLaunch {
    std::string program;                     // as for command_line
    std::vector<std::string> args;           // as for command_line
    std::string cwd;                         // empty: the test's own
    std::map<std::string, std::string> env;  // set on top of the test's environment
    std::vector<std::string> unset_env;      // removed from it
    ChildStream input;                       // its standard input
    ChildStream output;                      // its standard output
    ChildStream error;                       // its standard error
};

// A started child, killed and reaped when the object goes unless it ended.
class Child {
public:
    Child() = default;
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Starts the child; false, with the reason in failure(), when it could
    // not be started.
    bool start(const ChildLaunch& launch);
    const std::string& failure() const { return failure_; }
    bool running() const { return pid_ > 0; }

    // Writes text to its standard input (a pipe); false when not all of it
    // went. close_input ends its input.
    bool send(const std::string& text);
    void close_input();

    // The next line of its standard output (a pipe), without the newline;
    // false at the output's end or after timeout_ms.
    bool next_line(std::string& line, int timeout_ms);
    // Reads lines until one equals want; the lines passed go to *skipped.
    bool wait_for(const std::string& want, int timeout_ms, std::string* skipped = nullptr);

    // True once the child has ended, with its status or signal in result;
    // does not wait.
    bool ended(RunResult& result);
    // Waits up to timeout_ms: the exit status, or -1 when it did not end in
    // time or was ended by a signal.
    int wait_exit(int timeout_ms);
    void kill_now();
    bool send_signal(int signal_number);
    // Asks it to end (SIGTERM) and waits until it has, so that it can clean
    // up after itself (an X server removes its lock file).
    void stop();

    // Runs the child to its end: input written and closed, standard output
    // and error (pipes) collected, killed after timeout_seconds.
    RunResult finish(const std::string& input, int timeout_seconds);

private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    int errors_from_child_ = -1;
    std::string buffered_;
    std::string failure_;
};

}  // namespace test_support
