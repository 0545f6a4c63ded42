// helmed_keys, the build's tool for the key lists: it prints each list,
// writes one into a file for the web build, and brings the committed files
// up to date without touching what lies outside their lists. It is this
// build's own tool in every test leg.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/key_lists.h"
#include "test_support.h"

namespace {

using test_support::read_text;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::write_text;

RunResult helmed_keys(const std::vector<std::string>& args)
{
    // The program's own name goes first, as in any argument vector; the caller's arguments follow
    // it.
    std::vector<std::string> words = {"helmed_keys"};
    words.insert(words.end(), args.begin(), args.end());
    return test_support::run_program(test_support::host_bin_dir() + "/helmed_keys", words);
}

// A source folder with copies of the committed files that hold lists.
struct SourceCopy {
    ScratchDir folder;
    SourceCopy()
    {
        // The folders must stand before the copies are written, since some of the listed paths
        // lead into them.
        std::filesystem::create_directories(folder.file("docs"));
        std::filesystem::create_directories(folder.file("windows"));
        // The path in list.file is relative to the source folder, so it serves for both the
        // committed file and its copy. A file that holds several lists is simply copied again with
        // the same text.
        for (const GeneratedList& list : GENERATED_LISTS)
            write_text(folder.file(list.file),
                       read_text(std::string(HELMET_SOURCE) + "/" + list.file));
    }
    std::string text(const char* file) const { return read_text(folder.file(file)); }
};

TEST(HelmedKeys, UpdateRewritesAStaleListAndNothingElse)
{
    SourceCopy source;
    const std::string readme = source.text("README.md");
    const std::string manual = source.text("docs/helmed.1.in");
    const GeneratedList& keys = GENERATED_LISTS[0];
    // The steps below edit README.md and expect its message, so a new order of GENERATED_LISTS
    // stops the test here.
    ASSERT_EQ(std::string(keys.file), "README.md");
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string why;
    // The list is the half-open range from begin to end, so the replacement below leaves the text
    // on both sides as it was.
    ASSERT_TRUE(find_list(readme, keys, begin, end, why)) << why;
    std::string stale = readme;
    stale.replace(begin, end - begin, "| `c` | Copy | an old line |\n");
    write_text(source.folder.file("README.md"), stale);

    const RunResult result = helmed_keys({"--update", source.folder.path()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The whole output is compared, so a message about a second list would fail too.
    EXPECT_EQ(result.out, std::string("helmed_keys: README.md: \"") + keys.first +
                              "\" list brought up to date\n");
    // The tool writes what the command table gives, so this also needs the committed README.md to
    // be up to date.
    EXPECT_EQ(source.text("README.md"), readme);
    EXPECT_EQ(source.text("docs/helmed.1.in"), manual);

    // Up to date: nothing to say, nothing written.
    const RunResult again = helmed_keys({"--update", source.folder.path()});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "");
}

TEST(HelmedKeys, UpdateRefusesAFileWithoutItsMarks)
{
    SourceCopy source;
    // The heading is there but the line that marks the list is not, so the tool has no place to
    // write to.
    write_text(source.folder.file("docs/helmed.1.in"), ".TH HELMED 1\n.SH KEYS\nnothing\n");
    const RunResult result = helmed_keys({"--update", source.folder.path()});
    EXPECT_EQ(result.status, 1);
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // message begins and leaves its end open.
    EXPECT_EQ(result.err.rfind("helmed_keys: docs/helmed.1.in needs the line", 0), 0u)
        << result.err;
    // A refused file keeps its text byte for byte.
    EXPECT_EQ(source.text("docs/helmed.1.in"), ".TH HELMED 1\n.SH KEYS\nnothing\n");
}

TEST(HelmedKeys, PrintsAListOrWritesItIntoAFile)
{
    const RunResult printed = helmed_keys({"js"});
    EXPECT_EQ(printed.status, 0);
    // The expected text comes from commands_module() as linked into this test, so test and tool
    // must be built from the same command table.
    EXPECT_EQ(printed.out, commands_module());

    ScratchDir folder;
    // With a file name after the list's name, the text goes into that file and standard output
    // stays empty.
    const RunResult written = helmed_keys({"js", folder.file("commands.js")});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(read_text(folder.file("commands.js")), commands_module());

    const RunResult banner = helmed_keys({"banner"});
    EXPECT_EQ(banner.out, banner_key_list());
}

TEST(HelmedKeys, AnUnknownListGivesTheUsage)
{
    // "keys" is none of the list names. The usage goes to standard error with status 1, and its
    // last line spells out every list, so a list added to the tool changes the text expected here.
    const RunResult result = helmed_keys({"keys"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(
        result.err,
        "usage: helmed_keys LIST [ out-file ]\n"
        "       helmed_keys --update source-dir\n"
        "LIST is one of: box text markdown-keys markdown-mouse man-keys man-mouse js banner\n");
}

}  // namespace
