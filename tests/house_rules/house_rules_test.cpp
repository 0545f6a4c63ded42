// The house rules of the source tree, read from every C++ file in it:
//
// - A header of the system or of a library appears only in the files that
//   stand between the toolset and that system or library: SDL in the
//   window driver, POSIX headers in the *_posix files, Windows headers in
//   the *_windows files, and so on (HEADER_RULES below). A header that no
//   rule names is refused too, so that a new one is allowed on purpose.
// - No preprocessor conditional asks which platform, compiler or processor
//   the build is for: each difference goes into a file per platform, and
//   the build takes the one for its target.
//
// The first test reads the tree; the second shows on single lines that the
// checks find what they are meant to find.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Whether path (relative to the source tree, "/" between folders) matches
// pattern, in which "*" stands for any characters, "/" included.
bool matches(std::string_view pattern, std::string_view path)
{
    if (pattern.empty())
        return path.empty();
    if (pattern.front() == '*') {
        for (std::size_t skip = 0; skip <= path.size(); ++skip)
            if (matches(pattern.substr(1), path.substr(skip)))
                return true;
        return false;
    }
    return !path.empty() && pattern.front() == path.front() &&
           matches(pattern.substr(1), path.substr(1));
}

bool matches_any(const std::vector<std::string_view>& patterns, std::string_view text)
{
    return std::any_of(patterns.begin(), patterns.end(),
                       [text](std::string_view pattern) { return matches(pattern, text); });
}

// The C++ standard library's headers, which any file may use.
constexpr std::string_view STANDARD_HEADERS[] = {"algorithm",
                                                 "any",
                                                 "array",
                                                 "atomic",
                                                 "barrier",
                                                 "bit",
                                                 "bitset",
                                                 "cassert",
                                                 "cctype",
                                                 "cerrno",
                                                 "cfenv",
                                                 "cfloat",
                                                 "charconv",
                                                 "chrono",
                                                 "cinttypes",
                                                 "climits",
                                                 "clocale",
                                                 "cmath",
                                                 "codecvt",
                                                 "compare",
                                                 "complex",
                                                 "concepts",
                                                 "condition_variable",
                                                 "coroutine",
                                                 "csetjmp",
                                                 "csignal",
                                                 "cstdarg",
                                                 "cstddef",
                                                 "cstdint",
                                                 "cstdio",
                                                 "cstdlib",
                                                 "cstring",
                                                 "ctime",
                                                 "cuchar",
                                                 "cwchar",
                                                 "cwctype",
                                                 "deque",
                                                 "exception",
                                                 "execution",
                                                 "filesystem",
                                                 "format",
                                                 "forward_list",
                                                 "fstream",
                                                 "functional",
                                                 "future",
                                                 "initializer_list",
                                                 "iomanip",
                                                 "ios",
                                                 "iosfwd",
                                                 "iostream",
                                                 "istream",
                                                 "iterator",
                                                 "latch",
                                                 "limits",
                                                 "list",
                                                 "locale",
                                                 "map",
                                                 "memory",
                                                 "memory_resource",
                                                 "mutex",
                                                 "new",
                                                 "numbers",
                                                 "numeric",
                                                 "optional",
                                                 "ostream",
                                                 "queue",
                                                 "random",
                                                 "ranges",
                                                 "ratio",
                                                 "regex",
                                                 "scoped_allocator",
                                                 "semaphore",
                                                 "set",
                                                 "shared_mutex",
                                                 "source_location",
                                                 "span",
                                                 "sstream",
                                                 "stack",
                                                 "stdexcept",
                                                 "stop_token",
                                                 "streambuf",
                                                 "string",
                                                 "string_view",
                                                 "syncstream",
                                                 "system_error",
                                                 "thread",
                                                 "tuple",
                                                 "type_traits",
                                                 "typeindex",
                                                 "typeinfo",
                                                 "unordered_map",
                                                 "unordered_set",
                                                 "utility",
                                                 "valarray",
                                                 "variant",
                                                 "vector"};

// Who may include the headers of a system or a library. The tests and the
// benchmarks are tools that run on POSIX systems (the unit tests build for
// Windows too, where MinGW has the POSIX headers they use).
struct HeaderRule {
    std::string_view what;
    std::vector<std::string_view> headers;  // patterns of the names between < and >
    std::vector<std::string_view> allowed;  // patterns of the files that may include them
};

const std::vector<HeaderRule> HEADER_RULES = {
    {"SDL",
     {"SDL.h", "SDL_*", "SDL2/*"},
     {"display/window_*.cpp", "display/window.h", "bench/minimal_window.cpp",
      "bench/minimal_page.cpp"}},
    {"a Windows header",
     {"windows.h", "io.h", "fcntl.h", "direct.h", "shellapi.h", "shlobj.h", "winbase.h",
      "winuser.h"},
     {"*_windows.cpp", "*_windows.h"}},
    {"a POSIX header",
     {"unistd.h", "fcntl.h", "sys/*", "poll.h", "signal.h", "spawn.h", "dirent.h", "sched.h",
      "grp.h", "pwd.h", "time.h", "termios.h", "dlfcn.h", "pthread.h", "linux/*"},
     {"*_posix.cpp", "tests/*", "bench/*"}},
    {"emscripten", {"emscripten.h", "emscripten/*"}, {"*_web.cpp"}},
    {"libpng", {"png.h", "pngconf.h"}, {"png/*", "helmtool/png_file.cpp", "tests/*"}},
    {"zlib", {"zlib.h"}, {"tests/*"}},
    {"X11", {"X11/*"}, {"bench/window_watch.cpp", "tests/window/*"}},
    {"GoogleTest", {"gtest/*", "gmock/*"}, {"tests/*"}},
    {"Google Benchmark", {"benchmark/*"}, {"bench/*"}},
};

// Identifiers that name a platform, a compiler or a processor in a
// preprocessor condition: every reserved one (the compiler's and the
// system's own macros begin with "__" or with "_" and a capital), and the
// old names without an underscore.
bool names_a_platform(std::string_view identifier)
{
    constexpr std::array<std::string_view, 6> OLD_NAMES = {"WIN32", "WIN64", "linux",
                                                           "unix",  "i386",  "EMSCRIPTEN"};
    if (identifier.size() >= 2 && identifier[0] == '_' &&
        (identifier[1] == '_' || std::isupper(static_cast<unsigned char>(identifier[1]))))
        return true;
    return std::find(OLD_NAMES.begin(), OLD_NAMES.end(), identifier) != OLD_NAMES.end();
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The directive of a preprocessor line ("include", "ifdef", ...) and what
// follows it; an empty directive for any other line.
struct Directive {
    std::string_view name;
    std::string_view rest;
};

Directive directive_of(std::string_view line)
{
    line = trimmed(line);
    if (line.empty() || line.front() != '#')
        return {};
    line = trimmed(line.substr(1));
    std::size_t end = 0;
    while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end])))
        ++end;
    return {line.substr(0, end), trimmed(line.substr(end))};
}

// A header's name as an include line writes it: <name>.
std::string angled(std::string_view header)
{
    std::string text(1, '<');
    text += header;
    text += '>';
    return text;
}

// What is wrong with one line of the file at path, or nothing.
std::string problem_in_line(std::string_view path, std::string_view line)
{
    const Directive directive = directive_of(line);
    if (directive.name == "include" && !directive.rest.empty()) {
        const char open = directive.rest.front();
        const std::size_t close = directive.rest.find(open == '<' ? '>' : '"', 1);
        if ((open != '<' && open != '"') || close == std::string_view::npos)
            return "";
        const std::string_view header = directive.rest.substr(1, close - 1);
        if (open == '<' && std::find(std::begin(STANDARD_HEADERS), std::end(STANDARD_HEADERS),
                                     header) != std::end(STANDARD_HEADERS))
            return "";
        // A header may belong to several systems (fcntl.h is POSIX's and
        // the Windows C library's): any of their rules may allow it.
        const HeaderRule* refusing = nullptr;
        for (const HeaderRule& rule : HEADER_RULES) {
            if (!matches_any(rule.headers, header))
                continue;
            if (matches_any(rule.allowed, path))
                return "";
            if (refusing == nullptr)
                refusing = &rule;
        }
        if (refusing != nullptr) {
            std::string files;
            for (const std::string_view allowed : refusing->allowed)
                files += (files.empty() ? "" : ", ") + std::string(allowed);
            return angled(header) + " is " + std::string(refusing->what) +
                   ", which only these files may include: " + files;
        }
        if (open == '<')
            return angled(header) +
                   " is no header of the C++ standard library and no rule of "
                   "house_rules_test.cpp allows it: add it there with the files that may use it";
        return "";
    }
    constexpr std::array<std::string_view, 6> CONDITIONALS = {"if",   "ifdef",   "ifndef",
                                                              "elif", "elifdef", "elifndef"};
    if (std::find(CONDITIONALS.begin(), CONDITIONALS.end(), directive.name) == CONDITIONALS.end())
        return "";
    const std::string_view condition = directive.rest;
    for (std::size_t at = 0; at < condition.size();) {
        const auto is_word = [&condition](std::size_t i) {
            return std::isalnum(static_cast<unsigned char>(condition[i])) || condition[i] == '_';
        };
        if (!is_word(at)) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < condition.size() && is_word(end))
            ++end;
        const std::string_view word = condition.substr(at, end - at);
        if (names_a_platform(word))
            return std::string(1, '#').append(directive.name).append(" on ").append(word) +
                   ": the code asks no platform, compiler or processor questions; put the "
                   "difference in a file per platform (as common/file_system_posix.cpp and "
                   "common/file_system_windows.cpp) and let CMake choose it";
        at = end;
    }
    return "";
}

struct Problem {
    int line = 0;  // from 1
    std::string what;
};

// Every problem of a file, line by line.
std::vector<Problem> problems_in(std::string_view path, const std::string& text)
{
    std::vector<Problem> problems;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::string problem = problem_in_line(path, line);
        if (!problem.empty())
            problems.push_back({number, std::move(problem)});
    }
    return problems;
}

bool is_source(const std::filesystem::path& file)
{
    const std::string extension = file.extension().string();
    return extension == ".cpp" || extension == ".h" || extension == ".c" || extension == ".hpp" ||
           extension == ".cc" || extension == ".in";
}

// The toolset's own C++ files, relative to the source tree: not the build
// folders (their names begin with "build", or they hold a CMakeCache.txt),
// which hold the libraries built from their sources, nor dist/, hidden
// folders or the fuzz targets' corpora.
std::vector<std::string> source_files(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    fs::recursive_directory_iterator entry(root);
    for (; entry != fs::recursive_directory_iterator(); ++entry) {
        const fs::path relative = entry->path().lexically_relative(root);
        const std::string name = entry->path().filename().string();
        if (entry->is_directory()) {
            const bool top = entry.depth() == 0;
            if (name.front() == '.' || (top && (name.rfind("build", 0) == 0 || name == "dist")) ||
                name == "node_modules" || relative.generic_string() == "tests/fuzz/corpus" ||
                fs::exists(entry->path() / "CMakeCache.txt"))
                entry.disable_recursion_pending();
            continue;
        }
        if (entry->is_regular_file() && is_source(entry->path()))
            files.push_back(relative.generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(HouseRules, HoldInEveryFileOfTheTree)
{
    const std::filesystem::path root = HELMET_SOURCE_DIR;
    const std::vector<std::string> files = source_files(root);
    // The tree is found: its own checks would pass on an empty one.
    ASSERT_NE(std::find(files.begin(), files.end(), "common/file_system.h"), files.end())
        << "no common/file_system.h under " << root;
    for (const std::string& file : files) {
        std::ifstream in(root / file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // Reported at the file and line, as a compiler reports an error.
        for (const Problem& problem : problems_in(file, text.str()))
            ADD_FAILURE_AT(file.c_str(), problem.line) << problem.what;
    }
}

struct LineCase {
    const char* what;
    const char* path;
    const char* line;
    const char* problem;  // a part of the message, or "" for none
};
void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.what;
}

class OneLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(OneLine, GivesItsProblemOrNone)
{
    const LineCase& c = GetParam();
    const std::string text = std::string("// a file\n") + c.line + "\n";
    const std::vector<Problem> problems = problems_in(c.path, text);
    if (c.problem[0] == '\0') {
        EXPECT_TRUE(problems.empty()) << problems.front().what;
        return;
    }
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 2);
    EXPECT_NE(problems[0].what.find(c.problem), std::string::npos) << problems[0].what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneLine,
    ::testing::Values(
        LineCase{"SdlInTheWindowDriver", "display/window_input.cpp", "#include <SDL.h>", ""},
        LineCase{"SdlInTheWindowDriversHeader", "display/window.h", "#include <SDL.h>", ""},
        LineCase{"SdlInAnotherDisplayHeader", "display/machine.h", "#include <SDL.h>", "is SDL"},
        LineCase{"SdlInTheEditor", "editor/screen.cpp", "#include <SDL.h>",
                 "<SDL.h> is SDL, which only these files may include: display/window_*.cpp"},
        LineCase{"SdlQuoted", "viewer/main.cpp", "#include \"SDL_events.h\"", "is SDL"},
        LineCase{"PosixInItsFile", "common/file_system_posix.cpp", "#include <sys/stat.h>", ""},
        LineCase{"PosixInAProgram", "helmtool/main.cpp", "#  include <sys/stat.h>",
                 "<sys/stat.h> is a POSIX header"},
        LineCase{"WindowsInAPosixFile", "common/file_system_posix.cpp", "#include <windows.h>",
                 "is a Windows header"},
        LineCase{"OfTwoSystems", "common/platform_windows.cpp", "#include <fcntl.h>", ""},
        LineCase{"UnknownHeader", "common/palette.cpp", "#include <stdio.h>",
                 "no header of the C++ standard library"},
        LineCase{"StandardHeader", "common/palette.cpp", "#include <string_view>", ""},
        LineCase{"OwnHeader", "common/palette.cpp", "#include \"common/palette.h\"", ""},
        LineCase{"IfdefWindows", "common/anim_file.cpp", "#ifdef _WIN32", "#ifdef on _WIN32"},
        LineCase{"IfDefinedLinux", "tests/common/x_test.cpp", "# if defined(__linux__) && X",
                 "#if on __linux__"},
        LineCase{"ElifEmscripten", "web/x.cpp", "#elif EMSCRIPTEN", "#elif on EMSCRIPTEN"},
        LineCase{"IfndefOldName", "display/x.cpp", "#ifndef WIN32", "#ifndef on WIN32"},
        LineCase{"IfOnTheProgramsOwnSetting", "common/x.cpp", "#ifndef NDEBUG", ""},
        LineCase{"PragmaOnce", "common/x.h", "#pragma once", ""},
        LineCase{"CommentedOut", "editor/screen.cpp", "// #include <SDL.h>", ""}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
