// The install of this build into scratch prefixes, as `make install` runs
// it (cmake --install), and the uninstall target after it, as `make
// uninstall` runs it: every file is in its place, the desktop entry passes
// desktop-file-validate, the desktop's indexes know helmet files and the
// editor, and the uninstall leaves the prefix exactly as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/file_handle.h"
#include "common/helmet_set.h"
#include "common/palette.h"
#include "common/version.h"
#include "helmet_builder.h"
#include "rgba_picture.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using desktop_test::read_rgba;
using desktop_test::RgbaPicture;
using test_support::Bytes;
using test_support::read_text;
using test_support::RunResult;
using test_support::ScratchDir;

// Everything below a folder: each path with its bytes, folders as "/".
std::map<std::string, Bytes> tree_of(const std::string& root)
{
    std::map<std::string, Bytes> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = fs::relative(entry.path(), root).string();
        tree[path] = entry.is_directory() ? Bytes{'/'} : test_support::read_file(entry.path());
    }
    return tree;
}

RunResult host_tool(const std::string& tool, const std::vector<std::string>& args,
                    const test_support::RunOptions& options = {})
{
    const std::string path = test_support::find_tool(tool);
    if (path.empty()) {
        RunResult missing;
        missing.err = tool + " is not installed";
        return missing;
    }
    std::vector<std::string> words{tool};
    words.insert(words.end(), args.begin(), args.end());
    return test_support::run_program(path, words, options);
}

// This build's own cmake, by its path.
RunResult cmake(const std::vector<std::string>& args)
{
    std::vector<std::string> words{"cmake"};
    words.insert(words.end(), args.begin(), args.end());
    return test_support::run_program(HELMET_CMAKE, words);
}

RunResult install_into(const std::string& prefix)
{
    return cmake({"--install", HELMET_BUILD, "--prefix", prefix});
}

RunResult uninstall()
{
    return cmake({"--build", HELMET_BUILD, "--target", "uninstall"});
}

// What the install must put in, relative to the prefix.
const std::vector<std::string> INSTALLED = {
    "bin/helmed",
    "bin/pcxhelm",
    "bin/helmview",
    "bin/helmtool",
    "share/man/man1/helmed.1",
    "share/man/man1/pcxhelm.1",
    "share/man/man1/helmview.1",
    "share/man/man1/helmtool.1",
    "share/applications/helmed.desktop",
    "share/icons/hicolor/48x48/apps/helmed.png",
    "share/icons/hicolor/256x256/apps/helmed.png",
    "share/mime/packages/helmet-toolset.xml",
    "share/thumbnailers/helmet-toolset.thumbnailer",
    // the indexes made from them
    "share/mime/mime.cache",
    "share/mime/application/x-helmet-animation.xml",
    "share/applications/mimeinfo.cache",
};

void expect_installed(const std::string& prefix)
{
    for (const std::string& file : INSTALLED)
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
    for (const char* program : {"helmed", "pcxhelm", "helmview", "helmtool"})
        EXPECT_EQ(access((prefix + "/bin/" + program).c_str(), X_OK), 0) << program;
}

void expect_desktop_files(const std::string& prefix)
{
    const std::string entry = prefix + "/share/applications/helmed.desktop";
    const RunResult validate = host_tool("desktop-file-validate", {entry});
    EXPECT_EQ(validate.status, 0) << validate.err;
    EXPECT_EQ(validate.out + validate.err, "");
    const std::string text = read_text(entry);
    for (const char* line : {"Type=Application\n", "Exec=helmed %f\n", "Icon=helmed\n",
                             "MimeType=application/x-helmet-animation;\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(text.find("\nCategories=Graphics;"), std::string::npos);

    // The MIME database tells the type by the magic, and the entries' index
    // names the editor for it.
    EXPECT_NE(read_text(prefix + "/share/mime/magic").find("kvpcanim"), std::string::npos);
    EXPECT_NE(read_text(prefix + "/share/applications/mimeinfo.cache")
                  .find("application/x-helmet-animation=helmed.desktop;\n"),
              std::string::npos);
}

// The install makes the desktop's indexes with these; the tests check with
// desktop-file-validate.
void expect_desktop_tools()
{
    for (const char* tool :
         {"update-mime-database", "update-desktop-database", "desktop-file-validate"})
        ASSERT_FALSE(test_support::find_tool(tool).empty())
            << tool << " is missing (Debian packages shared-mime-info, desktop-file-utils)";
}

TEST(Install, PutsEverythingInAndUninstallLeavesThePrefixAsItWas)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "the desktop files and make install are the Linux build's";
    ASSERT_NO_FATAL_FAILURE(expect_desktop_tools());
    ScratchDir scratch;
    const std::string prefix = scratch.file("prefix");
    // Folders that were there before stay, also when the uninstall empties
    // them; a file of someone else's stays too.
    fs::create_directories(prefix + "/bin");
    fs::create_directories(prefix + "/share/man");
    test_support::write_text(prefix + "/share/man/notes.txt", "kept\n");
    const auto before = tree_of(prefix);

    RunResult run = install_into(prefix);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    expect_installed(prefix);
    expect_desktop_files(prefix);
    // A second install over the first changes nothing for the uninstall.
    run = install_into(prefix);
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    run = uninstall();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(tree_of(prefix), before);
}

TEST(Install, UninstallRemakesTheIndexesOfWhatOthersInstalled)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "the desktop files and make install are the Linux build's";
    ASSERT_NO_FATAL_FAILURE(expect_desktop_tools());
    ScratchDir scratch;
    const std::string prefix = scratch.file("prefix");
    const std::string share = prefix + "/share";
    fs::create_directories(share + "/mime/packages");
    fs::create_directories(share + "/applications");
    test_support::write_text(share + "/mime/packages/other.xml",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info "
                             "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"image/x-other-picture\">\n"
                             "    <comment>Other picture</comment>\n"
                             "    <glob pattern=\"*.otherpic\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n");
    test_support::write_text(share + "/applications/other.desktop",
                             "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\n"
                             "MimeType=image/x-other-picture;\n");
    ASSERT_EQ(host_tool("update-mime-database", {share + "/mime"}).status, 0);
    ASSERT_EQ(host_tool("update-desktop-database", {share + "/applications"}).status, 0);
    const auto before = tree_of(prefix);

    RunResult run = install_into(prefix);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    expect_installed(prefix);
    expect_desktop_files(prefix);
    const std::string cache = read_text(share + "/applications/mimeinfo.cache");
    EXPECT_NE(cache.find("image/x-other-picture=other.desktop;\n"), std::string::npos) << cache;

    run = uninstall();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(tree_of(prefix), before);
}

TEST(Install, GioTellsHelmetFilesAndOffersTheEditor)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "the desktop files and make install are the Linux build's";
    if (test_support::find_tool("gio").empty())
        GTEST_SKIP() << "gio (Debian package libglib2.0-bin) is not installed";
    ScratchDir scratch;
    const std::string prefix = scratch.file("prefix");
    ASSERT_EQ(install_into(prefix).status, 0);
    test_support::RunOptions options;
    options.env["XDG_DATA_DIRS"] = prefix + "/share";
    options.env["XDG_DATA_HOME"] = scratch.file("no-data-home");
    options.env["XDG_CONFIG_HOME"] = scratch.file("no-config-home");
    // The desktop entry's TryExec finds the editor on the PATH.
    const char* path = std::getenv("PATH");
    options.env["PATH"] = prefix + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin");

    // A helmet file by its first bytes, whatever its name; a names file that
    // ends in .DAT too is no helmet file.
    test_support::write_file(scratch.file("helmets.bin"),
                             test_support::read_file(std::string(HELMET_SAMPLES) + "/HELMETS.DAT"));
    const RunResult helmets = host_tool("gio", {"info", scratch.file("helmets.bin")}, options);
    EXPECT_NE(helmets.out.find("standard::content-type: application/x-helmet-animation\n"),
              std::string::npos)
        << helmets.out << helmets.err;
    const RunResult names =
        host_tool("gio", {"info", std::string(HELMET_SAMPLES) + "/DRIVERS.DAT"}, options);
    EXPECT_EQ(names.out.find("application/x-helmet-animation"), std::string::npos) << names.out;
    const RunResult handlers =
        host_tool("gio", {"mime", "application/x-helmet-animation"}, options);
    EXPECT_NE(handlers.out.find("Registered applications:\n\thelmed.desktop\n"), std::string::npos)
        << handlers.out << handlers.err;

    EXPECT_EQ(uninstall().status, 0);
    EXPECT_FALSE(fs::exists(prefix + "/share"));
}

// Sample helmet 6 as the editor loads it.
FrameImage sample_helmet_six()
{
    const helmet_builder::ReadBack back = helmet_builder::read_back(
        test_support::read_file(std::string(HELMET_SAMPLES) + "/HELMETS.DAT"));
    EXPECT_EQ(back.result, LoadResult::ok);
    return back.frames.size() > 5 ? back.frames[5] : FrameImage{};
}

// The colour of game index i, opaque, or clear: what an icon pixel shows.
void expect_pixel(const RgbaPicture& icon, std::uint32_t x, std::uint32_t y, int index)
{
    const std::uint8_t* pixel = icon.at(x, y);
    if (index < 0) {
        ASSERT_EQ(pixel[3], 0) << x << "," << y;
        return;
    }
    ASSERT_EQ(pixel[3], 255) << x << "," << y;
    for (int c = 0; c < 3; ++c)
        ASSERT_EQ(pixel[c] >> 2, GamePalette[3 * static_cast<std::size_t>(index) + c])
            << x << "," << y;
}

// The value of key in a desktop file's text, or "" when it has none.
std::string value_of(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos)
        return "";
    const std::size_t start = at + key.size() + 2;
    return text.substr(start, text.find('\n', start) - start);
}

// The installed thumbnailer's command line run as a file manager runs it:
// its Exec words, %i the helmet file, %o the PNG to write and %s the size,
// each one word whatever spaces its path holds, the program from the PATH
// that TryExec looked in. It writes the first four sample helmets, two by
// two, at the largest whole scale, on a clear square.
TEST(Install, ThumbnailerDrawsTheFirstHelmetsAsAFileManagerRunsIt)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "the desktop files and make install are the Linux build's";
    ScratchDir scratch;
    const std::string prefix = scratch.file("prefix");
    const RunResult installed = install_into(prefix);
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    const std::string text = read_text(prefix + "/share/thumbnailers/helmet-toolset.thumbnailer");
    EXPECT_NE(text.find("\n[Thumbnailer Entry]\n"), std::string::npos) << text;
    EXPECT_EQ(value_of(text, "MimeType"), "application/x-helmet-animation;");
    const std::string program = value_of(text, "TryExec");
    ASSERT_EQ(program, "helmtool");

    fs::create_directories(scratch.file("home/Pictures"));
    fs::create_directories(scratch.file("cache dir"));
    const std::string input = scratch.file("home/Pictures/team helmets.dat");
    const std::string output = scratch.file("cache dir/thumb 1.png");
    test_support::write_file(input,
                             test_support::read_file(std::string(HELMET_SAMPLES) + "/HELMETS.DAT"));
    std::vector<std::string> command;
    // The Exec line has no quoting: its words are separated by spaces.
    for (const std::string& word : test_support::words_of(value_of(text, "Exec")))
        command.push_back(word == "%i"   ? input
                          : word == "%o" ? output
                          : word == "%s" ? "256"
                                         : word);
    ASSERT_FALSE(command.empty());
    ASSERT_EQ(command[0], program);
    test_support::RunOptions options;
    options.cwd = scratch.file("home");
    const RunResult run = test_support::run_program(prefix + "/bin/" + program, command, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");

    HelmetSet helmets{};
    {
        const FileHandle file(std::fopen(input.c_str(), "rb"));
        AnimHeader header;
        FrameTable table{};
        const auto bytes = std::make_unique<FileBytes>();
        ASSERT_TRUE(file);
        ASSERT_EQ(read_helmet_set(file.get(), header, table, helmets, *bytes), LoadResult::ok);
    }
    const RgbaPicture thumbnail = read_rgba(output);
    ASSERT_TRUE(thumbnail.ok);
    ASSERT_EQ(thumbnail.width, 256u);
    ASSERT_EQ(thumbnail.height, 256u);
    // 97 x 97 at twice the size: 194 pixels from (31, 31), a clear gap of
    // two pixels between the helmets, clear all round.
    for (int k = 0; k < 4; ++k)
        for (std::uint32_t y = 0; y < 96; ++y)
            for (std::uint32_t x = 0; x < 96; ++x)
                ASSERT_NO_FATAL_FAILURE(
                    expect_pixel(thumbnail, 31 + 98 * (k % 2) + x, 31 + 98 * (k / 2) + y,
                                 helmets[static_cast<std::size_t>(k)][48 * (y / 2) + x / 2]));
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{30u, 100u}, std::pair{127u, 40u},
                               std::pair{128u, 128u}, std::pair{225u, 225u}, std::pair{255u, 255u}})
        ASSERT_NO_FATAL_FAILURE(expect_pixel(thumbnail, x, y, -1));

    EXPECT_EQ(uninstall().status, 0);
    EXPECT_FALSE(fs::exists(prefix + "/share"));
}

// The built icons. The sample helmets stand on colour 0, which they use for
// nothing else, so the clear pixels are exactly those of colour 0.
TEST(Icons, ShowSampleHelmetSixOnAClearGround)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "the desktop files and make install are the Linux build's";
    const FrameImage helmet = sample_helmet_six();
    const auto at = [&helmet](std::uint32_t x, std::uint32_t y) {
        const int index = helmet[48 * y + x];
        return index == 0 ? -1 : index;
    };
    const std::string icons = std::string(HELMET_BUILD) + "/desktop/icons/";
    const RgbaPicture small = read_rgba(icons + "48x48/helmed.png");
    ASSERT_TRUE(small.ok);
    ASSERT_EQ(small.width, 48u);
    ASSERT_EQ(small.height, 48u);
    for (std::uint32_t y = 0; y < 48; ++y)
        for (std::uint32_t x = 0; x < 48; ++x)
            expect_pixel(small, x, y, at(x, y));

    // 256: blocks of 5 pixels make 240, centred with 8 clear pixels all round.
    const RgbaPicture large = read_rgba(icons + "256x256/helmed.png");
    ASSERT_TRUE(large.ok);
    ASSERT_EQ(large.width, 256u);
    ASSERT_EQ(large.height, 256u);
    for (std::uint32_t y = 0; y < 256; ++y)
        for (std::uint32_t x = 0; x < 256; ++x) {
            const bool margin = x < 8 || y < 8 || x >= 248 || y >= 248;
            expect_pixel(large, x, y, margin ? -1 : at((x - 8) / 5, (y - 8) / 5));
        }
    // The helmet fills the picture: its middle row is no background.
    EXPECT_NE(at(24, 24), -1);
}

}  // namespace

namespace {

// The manual pages as the build writes them: each title line carries the
// toolset's version, and each SEE ALSO names the other three programs.
TEST(ManualPages, CarryTheVersionAndNameTheOtherPrograms)
{
    const std::vector<std::string> programs = {"helmed", "pcxhelm", "helmview", "helmtool"};
    const std::vector<std::string> titles = {".TH HELMED 1", ".TH PCXHELM 1", ".TH HELMVIEW 1",
                                             ".TH HELMTOOL 1"};
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const std::string& page = programs[i];
        const std::string text =
            test_support::read_text(std::string(HELMET_BUILD) + "/docs/" + page + ".1");
        const std::string title =
            titles[i] + " \"2026\" \"helmet toolset " + TOOLSET_VERSION + "\" \"User Commands\"\n";
        EXPECT_EQ(text.substr(0, title.size()), title) << page;
        const std::size_t see_also = text.find("\n.SH SEE ALSO\n");
        ASSERT_NE(see_also, std::string::npos) << page;
        const std::string section = text.substr(see_also);
        for (const std::string& other : programs) {
            const bool named = section.find(".BR " + other + " (1)") != std::string::npos;
            EXPECT_EQ(named, other != page) << page << " names " << other;
        }
    }
}

}  // namespace
