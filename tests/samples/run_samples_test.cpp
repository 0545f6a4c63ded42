// The samples in the programs: the viewer shows every sample helmet whole,
// the editor labels them with the sample driver names, and the script
// behind `make run` prepares its folder without touching samples/.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/file_handle.h"
#include "common/anim_file.h"
#include "common/frame_codec.h"
#include "common/version.h"
#include "helmet_builder.h"
#include "test_support.h"

namespace {

using test_support::Bytes;
using test_support::file_exists;
using test_support::read_dump;
using test_support::read_file;
using test_support::run_program;
using test_support::RunOptions;
using test_support::ScratchDir;
using test_support::ScreenDump;
using test_support::write_text;

const std::string SAMPLES = HELMET_SAMPLES;
const std::string RUN_SAMPLES = std::string(HELMET_SOURCE) + "/scripts/run-samples.sh";
const std::vector<std::string> SAMPLE_FILES = {"HELMETS.DAT", "HELMET.PCX", "DRIVERS.DAT",
                                               "RIDEZIR.DAT"};

std::vector<FrameImage> read_helmets(const std::string& path)
{
    const helmet_builder::ReadBack back = helmet_builder::read_back(test_support::read_file(path));
    return back.result == LoadResult::ok ? back.frames : std::vector<FrameImage>{};
}

// Whether the picture stands somewhere on the screen at natural size.
bool shows_whole(const ScreenDump& dump, const FrameImage& picture)
{
    for (int y0 = 0; y0 + FRAME_SIDE <= 200; ++y0)
        for (int x0 = 0; x0 + FRAME_SIDE <= 320; ++x0) {
            bool same = true;
            for (int i = 0; i < FRAME_SIDE && same; ++i)
                for (int j = 0; j < FRAME_SIDE && same; ++j)
                    same = dump.at(x0 + j, y0 + i) ==
                           picture[static_cast<std::size_t>(i * FRAME_SIDE + j)];
            if (same)
                return true;
        }
    return false;
}

// Whether the editor's magnified view holds the picture, one 4 x 4 block
// per pixel from (128, 8).
bool magnified_view_shows(const ScreenDump& dump, const FrameImage& picture)
{
    for (int i = 0; i < FRAME_SIDE; ++i)
        for (int j = 0; j < FRAME_SIDE; ++j)
            for (int k = 0; k < 16; ++k)
                if (dump.at(128 + 4 * j + k % 4, 8 + 4 * i + k / 4) !=
                    picture[static_cast<std::size_t>(i * FRAME_SIDE + j)])
                    return false;
    return true;
}

void copy_samples_to(const ScratchDir& dir)
{
    for (const std::string& name : SAMPLE_FILES)
        test_support::write_file(dir.file(name), read_file(SAMPLES + "/" + name));
}

TEST(SamplesInViewer, ShowsEveryHelmetWholeOnTwoSheets)
{
    const std::vector<FrameImage> helmets = read_helmets(SAMPLES + "/HELMETS.DAT");
    ASSERT_EQ(helmets.size(), 40u);
    ScratchDir dir;
    write_text(dir.file("view.script"), "dump one\nkey Space\ndump two\nkey Space\n");
    RunOptions options;
    options.cwd = dir.path();
    options.env["HELMET_SCRIPT"] = dir.file("view.script");
    const auto result = run_program("helmview", {"helmview", SAMPLES + "/HELMETS.DAT"}, options);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");

    ScreenDump one;
    ScreenDump two;
    std::string why;
    ASSERT_TRUE(read_dump(dir.file("one"), one, &why)) << why;
    ASSERT_TRUE(read_dump(dir.file("two"), two, &why)) << why;
    for (std::size_t k = 0; k < helmets.size(); ++k)
        EXPECT_TRUE(shows_whole(k < 24 ? one : two, helmets[k])) << "helmet " << k + 1;
}

// Run in a folder holding the samples, the editor finds the names through
// RIDEZIR.DAT and shows helmet k with name k.
TEST(SamplesInEditor, LabelsTheHelmetsWithTheDriverNames)
{
    const std::vector<FrameImage> helmets = read_helmets(SAMPLES + "/HELMETS.DAT");
    ASSERT_EQ(helmets.size(), 40u);
    ScratchDir dir;
    copy_samples_to(dir);
    std::string script = "dump first\nkey +\ndump second\n";
    for (int k = 2; k < 40; ++k)
        script += "key +\n";
    script += "dump last\nkey q\n";
    write_text(dir.file("edit.script"), script);
    RunOptions options;
    options.cwd = dir.path();
    options.env["HELMET_SCRIPT"] = dir.file("edit.script");
    const auto result = run_program("helmed", {"helmed", "HELMETS.DAT"}, options);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");

    struct Shown {
        const char* dump;
        int helmet;
        const char* title;
    };
    const std::vector<Shown> shown = {
        {"first", 0, " 1 Aino Vartiainen          HELMETS.DAT "},
        {"second", 1, " 2 Bram Oosterveld          HELMETS.DAT "},
        {"last", 39, "40 Noor Elverdam            HELMETS.DAT "},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.dump);
        ScreenDump dump;
        std::string why;
        ASSERT_TRUE(read_dump(dir.file(s.dump), dump, &why)) << why;
        ASSERT_FALSE(dump.text.empty());
        EXPECT_EQ(dump.text[0], s.title);
        EXPECT_TRUE(magnified_view_shows(dump, helmets[static_cast<std::size_t>(s.helmet)]));
    }
    // Quit without a change leaves the file as it was.
    EXPECT_EQ(read_file(dir.file("HELMETS.DAT")), read_file(SAMPLES + "/HELMETS.DAT"));
}

// Saved by the editor without a change, the sample file keeps every byte:
// it is laid out exactly as Save writes it.
TEST(SamplesInEditor, SaveWritesTheSampleFileBackUnchanged)
{
    ScratchDir dir;
    copy_samples_to(dir);
    write_text(dir.file("save.script"), "key s\nkey q\n");
    RunOptions options;
    options.cwd = dir.path();
    options.env["HELMET_SCRIPT"] = dir.file("save.script");
    const auto result = run_program("helmed", {"helmed", "HELMETS.DAT"}, options);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(dir.file("HELMETS.DAT")), read_file(SAMPLES + "/HELMETS.DAT"));
}

// ---------------------------------------------------------------- make run

// A build folder of its own for each test, whose bin/ is the real one, so
// that the script's run-samples folder lands in the scratch folder.
class RunSamples : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test_support::target_is_windows() || test_support::target_is_node())
            GTEST_SKIP() << "make run's script is for the Linux build";
        ASSERT_EQ(symlink(test_support::bin_dir().c_str(), build.file("bin").c_str()), 0);
        for (const std::string& name : SAMPLE_FILES)
            originals.push_back(read_file(SAMPLES + "/" + name));
    }

    test_support::RunResult run(const std::string& script_text, std::vector<std::string> unset = {})
    {
        RunOptions options;
        options.cwd = build.path();
        options.unset_env = std::move(unset);
        if (!script_text.empty()) {
            write_text(build.file("steps.script"), script_text);
            // Relative on purpose: the script changes folder before the editor reads it.
            options.env["HELMET_SCRIPT"] = "steps.script";
        }
        return run_program("/bin/bash", {"bash", RUN_SAMPLES, build.path()}, options);
    }

    void expect_samples_untouched()
    {
        for (std::size_t i = 0; i < SAMPLE_FILES.size(); ++i)
            EXPECT_EQ(read_file(SAMPLES + "/" + SAMPLE_FILES[i]), originals[i]) << SAMPLE_FILES[i];
    }

    ScratchDir build;
    std::vector<Bytes> originals;
};

TEST_F(RunSamples, WithoutADisplaySaysSoAndHowToTryTheScriptDriver)
{
    const auto result = run("", {"DISPLAY", "WAYLAND_DISPLAY", "HELMET_SCRIPT"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no display"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("HELMET_SCRIPT="), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("helmview"), std::string::npos) << result.err;
    EXPECT_FALSE(file_exists(build.file("run-samples")));
}

TEST_F(RunSamples, RefusesABuildFolderWithoutThePrograms)
{
    ScratchDir empty;
    RunOptions options;
    options.cwd = empty.path();
    const auto result = run_program("/bin/bash", {"bash", RUN_SAMPLES, empty.path()}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("helmed is missing; build first"), std::string::npos) << result.err;
    EXPECT_FALSE(file_exists(empty.file("run-samples")));
}

// make run builds only the programs its script runs, as its rule in the
// Makefile names them: with those alone the script opens the editor.
TEST_F(RunSamples, RunsWithOnlyWhatMakeRunBuilds)
{
    const std::string makefile = test_support::read_text(std::string(HELMET_SOURCE) + "/Makefile");
    const std::string rule = "\nrun:";
    const std::size_t at = makefile.find(rule);
    ASSERT_NE(at, std::string::npos) << "no run rule in the Makefile";
    const std::string targets = "--target ";
    const std::size_t from = makefile.find(targets, at);
    ASSERT_NE(from, std::string::npos) << "make run builds no named targets";
    std::istringstream words(
        makefile.substr(from + targets.size(), makefile.find('\n', from) - from - targets.size()));
    ScratchDir only;
    ASSERT_EQ(mkdir(only.file("bin").c_str(), 0755), 0);
    for (std::string program; words >> program;)
        ASSERT_EQ(symlink((test_support::bin_dir() + "/" + program).c_str(),
                          only.file("bin/" + program).c_str()),
                  0)
            << program;
    write_text(only.file("quit.script"), "key q\n");
    RunOptions options;
    options.cwd = only.path();
    options.env["HELMET_SCRIPT"] = only.file("quit.script");
    const auto result = run_program("/bin/bash", {"bash", RUN_SAMPLES, only.path()}, options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

// The editor starts on the copies with the converted PCX picture as the
// second file: a helmet copied from the samples and pasted into the
// converted file is saved there, and samples/ stays as it was.
TEST_F(RunSamples, OpensTheEditorOnCopiesWithTheConvertedPicture)
{
    const auto result = run("dump start\nkey c\nkey a\ndump switched\nkey p\nkey s\nkey q\n",
                            {"DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string folder = build.file("run-samples");
    for (const std::string& name : SAMPLE_FILES)
        EXPECT_TRUE(file_exists(folder + "/" + name)) << name;

    ScreenDump start;
    ScreenDump switched;
    std::string why;
    ASSERT_TRUE(read_dump(folder + "/start", start, &why)) << why;
    ASSERT_TRUE(read_dump(folder + "/switched", switched, &why)) << why;
    EXPECT_EQ(start.text[0], " 1 Aino Vartiainen          HELMETS.DAT ");
    // The banner's keys come from the editor's command table (helmed_keys).
    EXPECT_NE(result.out.find("\nKeys: C copy, P paste, S save, Q quit,"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\nF1 in the editor shows every key and mouse action.\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(switched.text[0], " 1 Aino Vartiainen          FROMPCX.DAT ");

    // FROMPCX.DAT began as the PCX picture alone; after the paste and save
    // it holds 40 helmets, the first the sample's helmet 1.
    const std::vector<FrameImage> samples = read_helmets(SAMPLES + "/HELMETS.DAT");
    const std::vector<FrameImage> converted = read_helmets(folder + "/FROMPCX.DAT");
    ASSERT_EQ(converted.size(), 40u);
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(converted[0], samples[0]);
    expect_samples_untouched();
}

// A second run starts afresh; work saved in the first is kept aside.
TEST_F(RunSamples, KeepsChangedFilesOfTheLastRunAside)
{
    ASSERT_EQ(run("key q\n").status, 0);
    ASSERT_EQ(run("key Up\nkey s\nkey q\n").status, 0);
    const std::string folder = build.file("run-samples");
    EXPECT_FALSE(file_exists(folder + ".previous")) << "nothing had changed after the first run";
    const Bytes rotated = read_file(folder + "/HELMETS.DAT");
    EXPECT_NE(rotated, read_file(SAMPLES + "/HELMETS.DAT"));

    const auto third = run("key q\n");
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_NE(third.out.find("kept in"), std::string::npos) << third.out;
    EXPECT_EQ(read_file(folder + ".previous/HELMETS.DAT"), rotated);
    EXPECT_EQ(read_file(folder + "/HELMETS.DAT"), read_file(SAMPLES + "/HELMETS.DAT"));
    expect_samples_untouched();
}

// ---------------------------------------------------------------- install

// cmake --install puts the three programs and their manual pages under the
// prefix; the installed programs answer --version.
TEST(Install, PutsTheProgramsAndTheirManualPagesUnderThePrefix)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "make install is for the Linux build; Windows gets a zip";
    ScratchDir prefix;
    const auto install =
        run_program(HELMET_CMAKE, {"cmake", "--install", HELMET_BUILD, "--prefix", prefix.path()});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    for (const std::string program : {"helmed", "pcxhelm", "helmview"}) {
        SCOPED_TRACE(program);
        const std::string page = prefix.file("share/man/man1/" + program + ".1");
        ASSERT_TRUE(file_exists(page));
        const Bytes text = read_file(page);
        const std::string head(text.begin(), text.begin() + std::min<std::size_t>(text.size(), 64));
        std::string title = ".TH " + program + " 1";
        std::transform(title.begin(), title.end(), title.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        EXPECT_EQ(head.rfind(title, 0), 0u) << head;
        const auto version = run_program(prefix.file("bin/" + program), {program, "--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, program + " (helmet toolset) " + TOOLSET_VERSION + "\n");
    }
}

}  // namespace
