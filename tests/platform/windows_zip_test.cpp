// The zip for Windows users, as make windows leaves it in dist/: it
// unpacks into one folder, holds what it should, its programs need no DLL
// that Windows does not have and run from anywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"
#include "windows_leg.h"

namespace {

using test_support::RunOptions;
using test_support::RunResult;
using test_support::ScratchDir;

const std::string ZIP = HELMET_ZIP;
const std::string TOP = std::filesystem::path(ZIP).stem().string();

class WindowsZip : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = windows_leg::skip_reason(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(test_support::file_exists(ZIP)) << ZIP << " is missing: make windows makes it";
        RunOptions options;
        options.cwd = unpacked_in.path();
        const RunResult unpacked =
            test_support::run_program(HELMET_CMAKE, {"cmake", "-E", "tar", "xf", ZIP}, options);
        ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    }

    std::string unpacked(const std::string& name) const
    {
        return unpacked_in.file(TOP + "/" + name);
    }

    ScratchDir unpacked_in;
};

TEST_F(WindowsZip, HoldsTheProgramsSamplesReadmeAndLicences)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(unpacked_in.path()))
        names.insert(std::filesystem::relative(entry.path(), unpacked_in.path()).generic_string());
    const std::set<std::string> expected = {
        TOP,
        TOP + "/helmed.exe",
        TOP + "/helmview.exe",
        TOP + "/pcxhelm.exe",
        TOP + "/helmtool.exe",
        TOP + "/README.txt",
        TOP + "/samples",
        TOP + "/samples/HELMETS.DAT",
        TOP + "/samples/HELMET.PCX",
        TOP + "/samples/DRIVERS.DAT",
        TOP + "/samples/RIDEZIR.DAT",
        TOP + "/licenses",
        TOP + "/licenses/SDL2.txt",
        TOP + "/licenses/libpng.txt",
        TOP + "/licenses/zlib.txt",
        TOP + "/licenses/VERSIONS.txt",
    };
    EXPECT_EQ(names, expected);
    for (const char* sample : {"HELMETS.DAT", "HELMET.PCX", "DRIVERS.DAT", "RIDEZIR.DAT"})
        EXPECT_EQ(test_support::read_file(unpacked(std::string("samples/") + sample)),
                  test_support::read_file(std::string(HELMET_SAMPLES) + "/" + sample))
            << sample;

    // For Notepad: every line ends in CR LF.
    const std::string readme = test_support::read_text(unpacked("README.txt"));
    EXPECT_NE(readme.find("RIDEZIR.DAT"), std::string::npos);
    std::size_t bare = 0;
    for (std::size_t at = readme.find('\n'); at != std::string::npos;
         at = readme.find('\n', at + 1))
        bare += at == 0 || readme[at - 1] != '\r';
    EXPECT_EQ(bare, 0u);
    EXPECT_NE(test_support::read_text(unpacked("licenses/zlib.txt")).find("Jean-loup Gailly"),
              std::string::npos);
}

// Each program links only DLLs that every Windows has.
TEST_F(WindowsZip, ProgramsNeedNoDllBeyondWindowsOwn)
{
    const std::string objdump = test_support::find_tool("x86_64-w64-mingw32-objdump");
    if (objdump.empty())
        GTEST_SKIP() << "needs x86_64-w64-mingw32-objdump (binutils-mingw-w64-x86-64)";
    const std::set<std::string> windows_own = {
        "ADVAPI32.dll", "GDI32.dll",    "IMM32.dll",   "KERNEL32.dll", "msvcrt.dll",  "ole32.dll",
        "OLEAUT32.dll", "SETUPAPI.dll", "SHELL32.dll", "USER32.dll",   "VERSION.dll", "WINMM.dll"};
    for (const char* program : {"helmed.exe", "helmview.exe", "pcxhelm.exe", "helmtool.exe"}) {
        const RunResult dump =
            test_support::run_program(objdump, {"objdump", "-p", unpacked(program)});
        ASSERT_EQ(dump.status, 0) << dump.err;
        std::size_t count = 0;
        const std::string label = "DLL Name: ";
        for (std::size_t at = dump.out.find(label); at != std::string::npos;
             at = dump.out.find(label, at + 1)) {
            const std::size_t start = at + label.size();
            const std::string dll = dump.out.substr(start, dump.out.find('\n', start) - start);
            EXPECT_TRUE(windows_own.count(dll) == 1) << program << " needs " << dll;
            ++count;
        }
        EXPECT_GT(count, 0u) << program;
    }
}

// From a folder of their own, on the unpacked samples: what the programs
// under test give.
TEST_F(WindowsZip, ProgramsRunFromAnotherFolder)
{
    ScratchDir work;
    RunOptions options;
    options.cwd = work.path();
    RunResult version = windows_leg::run(unpacked("helmtool.exe"), {"--version"}, options);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "helmtool (helmet toolset) 1.0.0\n");

    const RunResult converted = windows_leg::run(
        unpacked("pcxhelm.exe"), {unpacked("samples/HELMET.PCX"), "zip.dat"}, options);
    ASSERT_EQ(converted.status, 0) << converted.err;
    // This build's own converter, as the Linux build gives it.
    const RunResult reference = test_support::run_program(
        test_support::host_bin_dir() + "/pcxhelm",
        {"pcxhelm", unpacked("samples/HELMET.PCX"), "built.dat"}, options);
    ASSERT_EQ(reference.status, 0) << reference.err;
    EXPECT_EQ(test_support::read_file(work.file("zip.dat")),
              test_support::read_file(work.file("built.dat")));

    // The editor in the samples folder, where RIDEZIR.DAT names the names
    // file: the first driver's name is on the screen.
    test_support::write_text(work.file("look.script"), "dump look\nkey q\n");
    RunOptions in_samples;
    in_samples.cwd = unpacked("samples");
    in_samples.env["HELMET_SCRIPT"] = work.file("look.script");
    const RunResult edited = windows_leg::run(unpacked("helmed.exe"), {"HELMETS.DAT"}, in_samples);
    ASSERT_EQ(edited.status, 0) << edited.err;
    const std::string names = test_support::read_text(unpacked("samples/DRIVERS.DAT"));
    const std::string first_name = names.substr(0, names.find('\0'));
    ASSERT_FALSE(first_name.empty());
    EXPECT_NE(test_support::read_text(unpacked("samples/look.txt")).find(first_name),
              std::string::npos);
}

}  // namespace
