// pcxhelm end to end: pictures made by image tools and by the tests, the
// written file, every failure message, and what a failure leaves on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "common/anim_file.h"
#include "common/frame_codec.h"
#include "common/palette.h"
#include "helmet_builder.h"
#include "pcx_builder.h"
#include "test_support.h"
#include "test_system.h"

namespace {

using pcx_test::Bytes;
using test_support::read_file;
using test_support::run_program;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::write_file;

std::string fixture(const std::string& name)
{
    return test_support::fixtures_dir() + "/pcx/" + name;
}

// Runs the program with its own name as the first word, since argv[0] is what the usage text
// prints; UsageUnlessExactlyTwoArguments expects that name back.
RunResult pcxhelm(const std::vector<std::string>& args)
{
    std::vector<std::string> words{"pcxhelm"};
    words.insert(words.end(), args.begin(), args.end());
    return run_program("pcxhelm", words);
}

// Gives the bare names of a folder's direct entries, without going into subfolders. The set makes
// comparisons independent of the order in which the directory is walked, and comparing it whole
// reveals a leftover temporary file as well as a missing output.
std::set<std::string> listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

// What a converted picture must become, worked out without the converter's
// code: the data decoded as one stream of runs, the palette taken as the
// file's last 768 bytes, and each colour sent to the nearest game colour,
// its own index first, else the lowest.
FrameImage expected_picture(const Bytes& pcx)
{
    FrameImage picture{};
    std::vector<std::uint8_t> indices;
    std::size_t at = 128;
    // A run may carry the list past FRAME_BYTES, as a run of 63 started 8 pixels before the end
    // does. The surplus is harmless because the loop below reads just the first FRAME_BYTES
    // entries.
    while (indices.size() < FRAME_BYTES && at < pcx.size()) {
        const std::uint8_t byte = pcx[at++];
        // Both top bits set mark a run header whose low six bits are the count, 0 to 63. 0xCA 200
        // adds ten pixels of 200, 0xC1 0xF0 adds one of 0xF0, and 0xC0 77 adds none yet still uses
        // up its value byte.
        if ((byte & 0xC0) == 0xC0)
            indices.insert(indices.end(), byte & 0x3F, pcx[at++]);
        else
            indices.push_back(byte);
    }
    // Counting back from the end, 256 colours of 3 bytes, needs neither the place where the
    // picture data stopped nor the marker byte. Bytes behind the palette would shift every colour,
    // so callers pass files that end with it.
    const std::uint8_t* palette = pcx.data() + pcx.size() - 768;
    for (std::size_t p = 0; p < FRAME_BYTES; ++p) {
        const int i = indices[p];
        // Sums the absolute differences of the three channels. The PCX channels have 8 bits, so
        // they are shifted down to the 0..63 scale of the game palette first: (247,249,118)
        // becomes (61,62,29), and against (60,60,33) the sum is 1 + 2 + 4 = 7.
        auto distance = [&](int j) {
            int sum = 0;
            for (int c = 0; c < 3; ++c)
                sum += std::abs((palette[3 * i + c] >> 2) - GamePalette[3 * j + c]);
            return sum;
        };
        // The strict comparison keeps the first of several equally near colours, so best ends as
        // the lowest index.
        int best = 0;
        for (int j = 1; j < 256; ++j)
            if (distance(j) < distance(best))
                best = j;
        // The pixel's own index wins whenever it is as near as the best one, even if a lower index
        // ties with it. Without this test, duplicate colours in the game palette would be
        // renumbered to their first copy.
        picture[p] = static_cast<std::uint8_t>(distance(i) == distance(best) ? i : best);
    }
    return picture;
}

// Checks the one-frame file byte by byte and gives its decoded picture.
FrameImage written_picture(const Bytes& dat)
{
    FrameImage picture{};
    // The size is checked twice because a gtest ASSERT cannot be used in a function that returns a
    // value: the EXPECT records the failure, and the early return keeps the header copy below
    // within the data.
    EXPECT_GE(dat.size(), 24u + 96u);
    if (dat.size() < 24 + 96)
        return picture;
    // Ten bytes of magic and count plus a record of fourteen make up the 24 compared here. They
    // are fixed for any 48x48 picture, so the whole header can be held against constants.
    const Bytes header(dat.begin(), dat.begin() + 24);
    const Bytes expected_header = {
        'k',  'v',  'p', 'c', 'a', 'n', 'i',  'm',  1, 0,                 // magic, count 1
        0xEE, 0x06, 24,  0,   0,   0,   0x00, 0x09, 0, 0, 48, 0, 48, 0};  // the record
    EXPECT_EQ(header, expected_header);

    // Decoding goes through the helper's reader, and its end position must equal the file size, so
    // stray bytes after the single frame are caught too.
    const helmet_builder::ReadBack back = helmet_builder::read_back(dat);
    EXPECT_EQ(back.result, LoadResult::ok);
    EXPECT_EQ(back.end, dat.size()) << "nothing behind the frame";
    // Falls back to the zeroed picture when no frame was decoded, so that a failed read is
    // reported by the checks and does not index an empty list.
    return back.frames.empty() ? picture : back.frames[0];
}

struct FixtureCase {
    const char* file;
    const char* error;  // nullptr: converts
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FixtureCase. Failures then show the file name in place of the struct's raw bytes.
void PrintTo(const FixtureCase& fixture_case, std::ostream* out)
{
    *out << fixture_case.file;
}

class PcxhelmFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(PcxhelmFixture, ConvertsOrFailsWithItsMessage)
{
    const FixtureCase& fixture_case = GetParam();
    ScratchDir scratch;
    const std::string out = scratch.file("OUT.DAT");
    const RunResult run = pcxhelm({fixture(fixture_case.file), out});
    // A refused picture must leave the folder empty: neither OUT.DAT nor a temporary file. The
    // return is needed because everything after it reads the output.
    if (fixture_case.error != nullptr) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, fixture_case.error);
        EXPECT_TRUE(listing(scratch.path()).empty());
        return;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    const Bytes pcx = read_file(fixture(fixture_case.file));
    // Guards the test's own assumption: a marker of 12 just before the last 768 bytes shows that
    // the fixture really ends in a palette, which expected_picture takes for granted.
    ASSERT_EQ(pcx[pcx.size() - 769], 12);
    const FrameImage expected = expected_picture(pcx);
    EXPECT_EQ(written_picture(read_file(out)), expected);
    EXPECT_EQ(listing(scratch.path()), std::set<std::string>{"OUT.DAT"});
}

// The 47-wide picture converts and the 49-wide one does not, in line with the reader, which judges
// width by the stored bytes per line and not by the x fields. Bits per pixel are not tested
// either, so the 16-colour file is refused for its size, not with the 8-bit message.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, PcxhelmFixture,
    ::testing::Values(FixtureCase{"a_gradient__pil.pcx", nullptr},
                      FixtureCase{"b_runs__im-typepalette.pcx", nullptr},
                      FixtureCase{"c_highidx__gimp.pcx", nullptr},
                      FixtureCase{"g_rgb__pil-quantize256.pcx", nullptr},
                      FixtureCase{"e_w47__pil.pcx", nullptr},
                      FixtureCase{"e_w49__nb-8bit.pcx", "PCX file must be 48x48 pixels\n"},
                      FixtureCase{"d_pal16__gimp.pcx", "PCX file must be 48x48 pixels\n"},
                      FixtureCase{"g_rgb__im-default.pcx", "PCX file must be 8-bit\n"}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in these names, and they must be
        // unique. The extension is cut at the first dot and hyphens are replaced, so
        // g_rgb__pil-quantize256.pcx becomes g_rgb__pil_quantize256. A new fixture with other
        // punctuation needs another replacement here.
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(Pcxhelm, QuantisedPictureCornersByHand)
{
    // Worked out from the file's palette: top left is PCX colour 254
    // (10,10,128) = (2,2,32) at 6 bits, 4 from both 215 (0,2,30) and
    // 216 (0,2,34): the lower wins. Bottom right is 0 (247,249,118) =
    // (61,62,29), 7 from 25 (60,60,33). Top right is 178 (238,2,221) =
    // (59,0,55), 12 from magenta 251..255: 251.
    ScratchDir scratch;
    const std::string out = scratch.file("q.dat");
    ASSERT_EQ(pcxhelm({fixture("g_rgb__pil-quantize256.pcx"), out}).status, 0);
    const FrameImage picture = written_picture(read_file(out));
    // Rows are 48 pixels long and stored top first, so 0 is the top left, 47 the top right and
    // FRAME_BYTES - 1 the bottom right. Literal results keep this test independent of
    // expected_picture, which could share a mistake with the converter.
    EXPECT_EQ(picture[0], 215);
    EXPECT_EQ(picture[47], 251);
    EXPECT_EQ(picture[FRAME_BYTES - 1], 25);
}

TEST(Pcxhelm, TheMarkerByteIsNeverLookedAt)
{
    ScratchDir scratch;
    const Bytes data = pcx_test::test_picture_data();
    write_file(scratch.file("twelve.pcx"),
               pcx_test::concat({pcx_test::pcx_header(), data, pcx_test::palette_tail(12)}));
    write_file(scratch.file("other.pcx"),
               pcx_test::concat({pcx_test::pcx_header(), data, pcx_test::palette_tail(0xE5)}));
    ASSERT_EQ(pcxhelm({scratch.file("twelve.pcx"), scratch.file("a.dat")}).status, 0);
    ASSERT_EQ(pcxhelm({scratch.file("other.pcx"), scratch.file("b.dat")}).status, 0);
    const Bytes written = read_file(scratch.file("a.dat"));
    // Equal outputs alone would also pass if both were wrong in the same way, hence the further
    // comparison with the independently worked out picture.
    EXPECT_EQ(read_file(scratch.file("b.dat")), written);
    EXPECT_EQ(written_picture(written),
              expected_picture(
                  pcx_test::concat({pcx_test::pcx_header(), data, pcx_test::palette_tail()})));
}

// A picture whose data runs over into the next line and holds a count-0
// run converts exactly as the stream of runs says.
TEST(Pcxhelm, RunsAcrossLinesAndCountZeroRuns)
{
    ScratchDir scratch;
    // Fills rows 0 to 4 and columns 0 to 42 of row 5, 283 pixels in all. The value 3 has its top
    // bits clear, so each byte stands for one pixel.
    Bytes data(48 * 5 + 43, 3);
    for (const std::uint8_t byte : {0xCA, 200, 0xC0, 77, 0xC1, 0xF0})
        data.push_back(byte);
    // The data so far is 289 bytes but gives 283 + 10 + 0 + 1 = 294 pixels. Adding 2304 - 294 =
    // 2010 single fives completes the picture exactly; counting bytes in place of pixels would
    // leave the palette in the wrong place.
    data.resize(data.size() + 2304 - (48 * 5 + 43 + 10 + 1), 5);
    const Bytes pcx = pcx_test::concat(
        {pcx_test::pcx_header({.y_min = 100, .y_max = 147}), data, pcx_test::palette_tail()});
    write_file(scratch.file("runs.pcx"), pcx);
    ASSERT_EQ(pcxhelm({scratch.file("runs.pcx"), scratch.file("r.dat")}).status, 0);
    const FrameImage picture = written_picture(read_file(scratch.file("r.dat")));
    const FrameImage expected = expected_picture(pcx);
    EXPECT_EQ(picture, expected);
    // Palette entry 200 of the test palette is (200, 55, 157) and lands at
    // columns 43..47 of row 5 and 0..4 of row 6; 0xF0 follows at column 5.
    EXPECT_EQ(picture[48 * 5 + 43], picture[48 * 6 + 4]);
    EXPECT_NE(picture[48 * 6 + 5], picture[48 * 6 + 4]);
    // Pixel 294 is the first of the filler fives, so it must match any later one, here the start
    // of row 7. Taking the 77 of the count-0 run as a pixel would push 0xF0 into this place.
    EXPECT_EQ(picture[48 * 6 + 6], expected[48 * 7]);
}

// One input that must be refused. The error text carries its own newline, while why is just the
// tail of a line: the test puts the program and file name before it and the newline after it.
struct FailureCase {
    const char* name;
    Bytes pcx;
    const char* error;
    const char* why = "";  // the second line, after "pcxhelm: IN.PCX"; none when empty
};

// A file of another kind: its first bytes, then filler up to 300 bytes, more
// than a PCX header.
Bytes other_file(std::string_view start)
{
    Bytes bytes(start.begin(), start.end());
    // The filler also decides the message. The planes byte of a PCX header is at offset 65, beyond
    // the starts used here, so it reads as 0x41, which is 65 planes, and the reader answers that
    // the file must be 8-bit.
    bytes.resize(300, 0x41);
    return bytes;
}

using test_support::cut;

const Bytes GOOD_PCX = pcx_test::concat(
    {pcx_test::pcx_header(), pcx_test::test_picture_data(), pcx_test::palette_tail()});

void PrintTo(const FailureCase& failure, std::ostream* out)
{
    *out << failure.name;
}

class PcxhelmFailure : public ::testing::TestWithParam<FailureCase> {};

// Every failure after the output was opened leaves an existing output byte
// for byte as it was, a missing one missing, and no temporary file.
TEST_P(PcxhelmFailure, PrintsItsMessageAndLeavesTheOutputAlone)
{
    const FailureCase& failure = GetParam();
    ScratchDir scratch;
    write_file(scratch.file("in.pcx"), failure.pcx);
    // Any bytes would do, but these begin with the helmet file magic and a count of 40, where a
    // conversion writes a count of 1. Even an overwrite that stopped after the header would show.
    const Bytes old_output = {'k', 'v', 'p', 'c', 'a', 'n', 'i', 'm', 40, 0, 1, 2, 3};
    write_file(scratch.file("HELMETS.DAT"), old_output);

    const std::string error =
        failure.error + (failure.why[0] == '\0'
                             ? std::string()
                             : "pcxhelm: " + scratch.file("in.pcx") + failure.why + "\n");
    RunResult run = pcxhelm({scratch.file("in.pcx"), scratch.file("HELMETS.DAT")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, error);
    EXPECT_EQ(read_file(scratch.file("HELMETS.DAT")), old_output);
    EXPECT_EQ(listing(scratch.path()), (std::set<std::string>{"in.pcx", "HELMETS.DAT"}));

    // The second run names an output that does not exist yet. The listing has to stay the same as
    // before, so creating NEW.DAT and leaving it empty would fail the test.
    run = pcxhelm({scratch.file("in.pcx"), scratch.file("NEW.DAT")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, error);
    EXPECT_EQ(listing(scratch.path()), (std::set<std::string>{"in.pcx", "HELMETS.DAT"}));
}

// The cases follow the order of the converter's steps: planes are tested before size, so a picture
// wrong in both gets the 8-bit message; a cut in the header or the data is a PCX read failure; a
// cut after the data is a palette failure. Damaged PCX files expect one line, and files that are
// empty or of another kind expect a second line saying what they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, PcxhelmFailure,
    ::testing::Values(
        FailureCase{
            "ThreePlanes",
            pcx_test::concat({pcx_test::pcx_header({.planes = 3}), pcx_test::test_picture_data()}),
            "PCX file must be 8-bit\n"},
        FailureCase{"PlanesMinusOne",
                    pcx_test::concat({pcx_test::pcx_header({.planes = 0xFF}), GOOD_PCX}),
                    "PCX file must be 8-bit\n"},
        FailureCase{"PlaneAndSizeWrong", pcx_test::pcx_header({.planes = 4, .bytes_per_line = 12}),
                    "PCX file must be 8-bit\n"},
        FailureCase{"WrongHeight", pcx_test::pcx_header({.y_max = 63}),
                    "PCX file must be 48x48 pixels\n"},
        FailureCase{"WrongWidth", pcx_test::pcx_header({.bytes_per_line = 47}),
                    "PCX file must be 48x48 pixels\n"},
        FailureCase{"ShortHeader", cut(GOOD_PCX, 60), "PCX read failed\n"},
        FailureCase{"CutInsideTheData", cut(GOOD_PCX, 128 + 1000), "PCX read failed\n"},
        FailureCase{"EndsRightAfterTheData", cut(GOOD_PCX, 128 + 2304), "Palette read failed\n"},
        FailureCase{"MarkerAndPaletteShortByOne", cut(GOOD_PCX, GOOD_PCX.size() - 1),
                    "Palette read failed\n"},
        // Files of other kinds: the reader's message, then what the file is.
        FailureCase{"Png", read_file(test_support::fixtures_dir() + "/helmtool/exported-few.png"),
                    "PCX file must be 8-bit\n",
                    " is a PNG picture, not a PCX picture; helmtool import reads PNG"},
        FailureCase{"Gif", other_file("GIF89a\x30\0\x30\0"), "PCX file must be 8-bit\n",
                    " is a GIF picture, not a PCX picture; helmtool import reads PNG"},
        FailureCase{"Jpeg", other_file("\xff\xd8\xff\xe0\0\x10JFIF"), "PCX file must be 8-bit\n",
                    " is a JPEG picture, not a PCX picture; helmtool import reads PNG"},
        FailureCase{"Bmp", other_file("BM\x36\x24"), "PCX file must be 8-bit\n",
                    " is a BMP picture, not a PCX picture; helmtool import reads PNG"},
        FailureCase{"HelmetFile", other_file("kvpcanim\x01\0"), "PCX file must be 8-bit\n",
                    " is a helmet file, not a PCX picture"},
        FailureCase{"Text", other_file("This is text.\n"), "PCX file must be 8-bit\n",
                    " is not a PCX picture"},
        FailureCase{"Empty", {}, "PCX read failed\n", " is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pcxhelm, ReplacingKeepsPermissionBitsAndANewFileTakesTheUmask)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows files have no POSIX permission bits";
    ScratchDir scratch;
    write_file(scratch.file("in.pcx"), GOOD_PCX);
    write_file(scratch.file("old.dat"), {1, 2, 3});
    // The mode is set explicitly so that the result cannot depend on the umask the tests happen to
    // run under.
    ASSERT_EQ(chmod(scratch.file("old.dat").c_str(), 0640), 0);

    ASSERT_EQ(pcxhelm({scratch.file("in.pcx"), scratch.file("old.dat")}).status, 0);
    struct stat info {};
    ASSERT_EQ(stat(scratch.file("old.dat").c_str(), &info), 0);
    // The mask removes the file type bits from st_mode and keeps the permission, set-id and sticky
    // bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(written_picture(read_file(scratch.file("old.dat"))), expected_picture(GOOD_PCX));

    // The umask belongs to the whole process and is inherited by the program started here. It is
    // put back before the next ASSERT, which could leave the test early and pass 027 on to later
    // tests. A new file then gets 0666 & ~027 = 0640.
    const mode_t saved = umask(027);
    const RunResult run = pcxhelm({scratch.file("in.pcx"), scratch.file("new.dat")});
    umask(saved);
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(stat(scratch.file("new.dat").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "0666 less the umask, not a temporary file's 0600";
    EXPECT_EQ(listing(scratch.path()), (std::set<std::string>{"in.pcx", "old.dat", "new.dat"}));
}

TEST(Pcxhelm, AnOutputThroughASymbolicLinkKeepsTheLink)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "symbolic links on Windows need a right that users do not have";
    ScratchDir scratch;
    std::filesystem::create_directory(scratch.file("real"));
    write_file(scratch.file("in.pcx"), GOOD_PCX);
    write_file(scratch.file("real/HELMETS.DAT"), {9, 9});
    // A relative link target is resolved from the folder holding the link, so this points at the
    // file written just above, whatever the current directory is.
    std::filesystem::create_symlink("real/HELMETS.DAT", scratch.file("link.dat"));

    ASSERT_EQ(pcxhelm({scratch.file("in.pcx"), scratch.file("link.dat")}).status, 0);
    // Renaming a finished file over the link's own name would turn link.dat into an ordinary file
    // and leave the old bytes in real. This check and the next catch both halves of that.
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.file("link.dat")));
    EXPECT_EQ(written_picture(read_file(scratch.file("real/HELMETS.DAT"))),
              expected_picture(GOOD_PCX));
    EXPECT_EQ(listing(scratch.file("real")), std::set<std::string>{"HELMETS.DAT"});
}

TEST(Pcxhelm, WritesDevicesDirectly)
{
    const bool windows = test_support::target_is_windows();
    RunResult run = pcxhelm({fixture("a_gradient__pil.pcx"), windows ? "NUL" : "/dev/null"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    if (windows)
        GTEST_SKIP() << "Windows has no /dev: no file name leads to a pipe or a full device";

    // A pipe behind /dev/stdout gets the whole file.
    run = pcxhelm({fixture("a_gradient__pil.pcx"), "/dev/stdout"});
    EXPECT_EQ(run.status, 0) << run.err;
    // written_picture also insists that nothing follows the frame, so any message printed to
    // standard output along with the file would fail here.
    EXPECT_EQ(written_picture(Bytes(run.out.begin(), run.out.end())),
              expected_picture(read_file(fixture("a_gradient__pil.pcx"))));

    // A full device fails when the buffered frame is flushed: no success
    // is claimed for bytes that never arrived.
    if (test_support::file_exists("/dev/full")) {
        run = pcxhelm({fixture("a_gradient__pil.pcx"), "/dev/full"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "pcxhelm: error writing /dev/full\n");
    }
}

TEST(Pcxhelm, ReadsAPictureFromAPipe)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no /dev/stdin";
    // A pipe cannot be rewound; the picture is read from where it stands.
    ScratchDir scratch;
    test_support::RunOptions options;
    // The picture goes in through the child's standard input and is opened by name as /dev/stdin.
    // Its header has to be the first thing in the pipe, because seeking back to it is impossible.
    options.input.assign(GOOD_PCX.begin(), GOOD_PCX.end());
    const RunResult run =
        run_program("pcxhelm", {"pcxhelm", "/dev/stdin", scratch.file("p.dat")}, options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(written_picture(read_file(scratch.file("p.dat"))), expected_picture(GOOD_PCX));
}

TEST(Pcxhelm, UsageUnlessExactlyTwoArguments)
{
    // Covers none, one and three arguments, one too few and one too many around the accepted two.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"a.pcx"}, {"a.pcx", "b.dat", "c"}}) {
        const RunResult run = pcxhelm(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "usage: pcxhelm pcx-file dat-file\n");
    }
    // The name as typed; on Windows and under node the program's base name.
    const RunResult run = run_program("pcxhelm", {"./tools/PCXHELM"});
    EXPECT_EQ(run.err, test_support::target_names_by_base_name()
                           ? "usage: PCXHELM pcx-file dat-file\n"
                           : "usage: ./tools/PCXHELM pcx-file dat-file\n");

    const RunResult help = pcxhelm({"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the usage line; more help text may follow. Unlike other single arguments,
    // --help succeeds and writes to standard output.
    EXPECT_EQ(help.out.rfind("usage: pcxhelm pcx-file dat-file\n", 0), 0u);
}

TEST(Pcxhelm, OpenFailuresInTheirOrder)
{
    ScratchDir scratch;
    write_file(scratch.file("bad.pcx"), pcx_test::pcx_header({.planes = 3}));

    // The input is opened first.
    RunResult run = pcxhelm({scratch.file("missing.pcx"), scratch.file("no/such/folder/out.dat")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pcxhelm: cannot open " + scratch.file("missing.pcx") +
                           " for reading\npcxhelm: " + scratch.file("missing.pcx") +
                           " does not exist\n");

    // The output is checked before anything of the picture is read; the
    // second line says why it cannot be written.
    const std::string missing_folder = scratch.file("no/such/folder");
    // bad.pcx has three planes, so reading it first would give the 8-bit message. Getting the
    // output's message instead shows the order, once for a missing folder and once for a path that
    // is itself a folder.
    for (const auto& [out, why] : {std::pair{missing_folder + "/out.dat",
                                             "the folder " + missing_folder + " does not exist"},
                                   std::pair{scratch.path(), scratch.path() + " is a folder"}}) {
        run = pcxhelm({scratch.file("bad.pcx"), out});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "pcxhelm: cannot open " + out + " for writing\npcxhelm: " + why + "\n");
    }
    EXPECT_EQ(listing(scratch.path()), std::set<std::string>{"bad.pcx"});
}

// A name one byte longer than a file name may be is refused, even where a
// file of its first 255 bytes exists: the programs for node once opened
// that one instead.
TEST(Pcxhelm, AnInputNameTooLongIsNotCutToAnotherFile)
{
    ScratchDir scratch;
    const std::string kept(255, 'p');
    write_file(scratch.file(kept), GOOD_PCX);
    const std::string name = scratch.file(kept + "x");
    // If the name were cut to 255 bytes, the good picture stored under that name would convert and
    // the status would be 0.
    const RunResult run = pcxhelm({name, scratch.file("out.dat")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pcxhelm: cannot open " + name + " for reading\npcxhelm: " + name +
                           " does not exist\n");
    EXPECT_EQ(listing(scratch.path()), std::set<std::string>{kept});
}

TEST(Pcxhelm, RefusesAnOutputTheUserMayNotWrite)
{
    ScratchDir scratch;
    write_file(scratch.file("in.pcx"), GOOD_PCX);
    write_file(scratch.file("locked.dat"), {1, 2, 3});
    ASSERT_EQ(chmod(scratch.file("locked.dat").c_str(), 0444), 0);
    // Write permission on the folder would let the user replace the file by a rename, whatever the
    // file's own mode. The refusal must therefore come from a check of locked.dat itself.
    ASSERT_EQ(chmod(scratch.path().c_str(), 0777), 0);  // an ordinary user may look in
    ASSERT_EQ(chmod(scratch.file("in.pcx").c_str(), 0644), 0);
    // Root ignores permission bits, so under a root test run the locked file would be writable.
    // Status 125 is taken to mean that the switch of user was not possible, and the test is
    // skipped, not failed.
    const RunResult run = test_support::run_as_ordinary_user(
        "pcxhelm", {"pcxhelm", scratch.file("in.pcx"), scratch.file("locked.dat")});
    if (run.status == 125)
        GTEST_SKIP() << "cannot run as an ordinary user here: " << run.err;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pcxhelm: cannot open " + scratch.file("locked.dat") +
                           " for writing\npcxhelm: " + scratch.file("locked.dat") +
                           " may not be written\n");
    EXPECT_EQ(read_file(scratch.file("locked.dat")), (Bytes{1, 2, 3}));
}

}  // namespace
