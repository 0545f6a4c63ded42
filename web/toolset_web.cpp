// The toolset's four programs as one WebAssembly module, a multi-call
// program: whoever starts the module names the program to run (the page,
// or under node the launcher build-web/bin/NAME.js), and main runs that
// program's own main. One module serves all four, so that the page fetches
// and compiles the code they share (SDL, libpng, zlib, the C++ library)
// once. Each run is a fresh instance of the module: the programs share no
// state. argv[0] stays the name the program shows in its messages, which
// a test may set to anything (exec -a), so the choice is not made by it.
#include <emscripten.h>

#include <array>
#include <cstdio>
#include <string_view>

// Each program's main, renamed by the build (web/CMakeLists.txt).
int helmed_main(int argc, char** argv);
int pcxhelm_main(int argc, char** argv);
int helmview_main(int argc, char** argv);
int helmtool_main(int argc, char** argv);

namespace {

// The bodies are JavaScript, which clang-format would take for C++.
// clang-format off
// Module.program, the launcher's choice, into name (size bytes with the
// final 0); its length in bytes, which may be size or more when it did
// not fit.
EM_JS(int, chosen_program, (char* name, int size), {
    var program = Module['program'] ? String(Module['program']) : "";
    stringToUTF8(program, name, size);
    return lengthBytesUTF8(program);
});
// clang-format on

enum class Program { helmed, pcxhelm, helmview, helmtool };

struct Entry {
    std::string_view name;
    Program program;
};

constexpr std::array<Entry, 4> PROGRAMS = {{
    {"helmed", Program::helmed},
    {"pcxhelm", Program::pcxhelm},
    {"helmview", Program::helmview},
    {"helmtool", Program::helmtool},
}};

int run(Program program, int argc, char** argv)
{
    switch (program) {
    case Program::helmed:
        return helmed_main(argc, argv);
    case Program::pcxhelm:
        return pcxhelm_main(argc, argv);
    case Program::helmview:
        return helmview_main(argc, argv);
    case Program::helmtool:
        return helmtool_main(argc, argv);
    }
    return 127;
}

}  // namespace

int main(int argc, char** argv)
{
    std::array<char, 32> name{};
    const int length = chosen_program(name.data(), static_cast<int>(name.size()));
    if (length < static_cast<int>(name.size())) {
        for (const Entry& entry : PROGRAMS) {
            if (entry.name == name.data())
                return run(entry.program, argc, argv);
        }
    }
    std::fprintf(stderr,
                 "toolset: no program named \"%.31s\"; its programs are helmed, pcxhelm, "
                 "helmview and helmtool, each started by its own name\n",
                 name.data());
    return 127;
}
