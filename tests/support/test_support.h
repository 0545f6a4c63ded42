// What the tests share: running a built program, scratch folders, whole
// files, and reading the script driver's screen dumps. Every test starts
// its programs through child_process.h. Everything but the running of
// programs (child_process.cpp, POSIX systems only) is built for every
// target, so that the unit tests run on Windows too.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "common/file_handle.h"
#include "test_system.h"

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// The programs under test. By default they are this build's own; the
// Windows test leg runs the tests of a Linux build against the Windows
// build's .exe files, the web leg against the web build's NAME.js, run
// under node. Each setting is the environment variable of its name when
// that is set, else the CMake cache variable of that name:
//   HELMET_TEST_PROGRAMS  the folder of the programs under test (empty:
//                         this build's bin folder)
//   HELMET_TEST_TARGET    "windows" when they are Windows programs, "node"
//                         when they are the web build's programs for node
//   HELMET_TEST_RUNNER    the words they are started through (see
//                         child_process.h)
//
// bin_dir() is the folder of the programs under test; host_bin_dir() that
// of this build's own programs: the helpers that run beside the tests
// (limited_run, xdnd_source), and the toolset's programs of this build,
// started by their path there, to compare with the programs under test.
std::string bin_dir();
std::string host_bin_dir();
std::string fixtures_dir();

// True when the programs under test are Windows programs. A test of what
// Windows does not have (resource limits, user ids, POSIX permission bits,
// signals, named pipes, devices such as /dev/full) skips then, saying why.
bool target_is_windows();
// True when the programs under test are WebAssembly programs run under
// node. A test of what node does not give them (a real window, signals
// that a program catches, resource limits) skips then, saying why.
bool target_is_node();
// True when the programs under test name themselves in their messages by
// their base name ("hv" for ./tools/hv) rather than as typed: a Windows
// program sees no name as typed, and node gives a program the full path of
// its script.
bool target_names_by_base_name();

// The words of text, separated by spaces.
std::vector<std::string> words_of(const std::string& text);

// The words of HELMET_TEST_RUNNER.
std::vector<std::string> runner_words();

struct RunOptions {
    std::string cwd;                         // empty: the test's own
    std::map<std::string, std::string> env;  // set on top of the test's environment
    std::vector<std::string> unset_env;      // removed from it
    std::string input;                       // standard input
    int timeout_seconds = 60;
};

// Runs program (a name under bin_dir(), or a path) with the arguments to
// its end, through child_process.h; the first word the program sees is
// args[0] when given, else the program path.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options = {});

// Runs program as run_program does, as an ordinary user: when the tests
// run as the superuser, who may read and write any file, through
// limited_run --user 65534 (status 125 when that user cannot be taken).
// Windows programs run as they are: they have no user ids to take.
RunResult run_as_ordinary_user(const std::string& program, const std::vector<std::string>& args,
                               const RunOptions& options = {});

// A new empty folder under the system's temporary folder, removed with its
// contents when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// An anonymous file holding bytes, standing at its start; empty when no
// scratch file can be made.
inline FileHandle stream_of(const Bytes& bytes)
{
    FileHandle file(scratch_file());
    if (file && !bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    if (file)
        std::rewind(file.get());
    return file;
}

// The first length bytes (all of them when there are fewer), and bytes with
// others behind them.
inline Bytes cut(const Bytes& bytes, std::size_t length)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(std::min(length, bytes.size())));
}
inline Bytes followed_by(Bytes bytes, const Bytes& tail)
{
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

Bytes read_file(const std::string& path);        // empty when it cannot be read
std::string read_text(const std::string& path);  // likewise, as text
// Everything an open scratch stream (a tmpfile, say) holds, read from its
// start; the stream is left at its end.
Bytes stream_bytes(std::FILE* stream);
void write_file(const std::string& path, const Bytes& bytes);
void write_text(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);

// The full path of a program on PATH, or empty when there is none.
std::string find_tool(const std::string& name);

// What the real-window tests share: a pause for what happens in other
// processes, and the first line of a tool's answer (xdotool's window id).
void pause_ms(int ms);
std::string first_line(const std::string& text);

// An X server of its own for the real-window tests: Xvfb, 1280 x 1024 in
// 24-bit colour, on a free display number (it tells the number once it
// accepts clients). display is ":N", or empty when Xvfb could not start.
// Stopped when the object goes.
struct XServer {
    Child server;
    std::string display;

    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Runs xdotool (found on PATH) with the arguments on this display.
    RunResult xdotool(const std::vector<std::string>& args, int timeout_seconds = 10) const;
};

// A screen dump of the script driver: NAME.png and NAME.txt.
struct ScreenDump {
    std::array<std::uint8_t, 64000> pixels{};  // palette indices, 320 * y + x
    std::array<std::uint8_t, 768> palette{};   // the PNG's palette, 8-bit components
    std::vector<std::string> text;             // 25 lines of 40 characters (UTF-8)
    std::uint8_t at(int x, int y) const { return pixels[320 * y + x]; }
};

// Reads NAME.png (320 x 200, 8-bit palette) and NAME.txt; false on any
// mismatch with the dump format, with the reason in *why when given.
bool read_dump(const std::string& name, ScreenDump& dump, std::string* why = nullptr);

}  // namespace test_support
