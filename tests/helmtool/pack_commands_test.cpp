// helmtool's commands for a modder's files, end to end: diff, copy, swap
// and names, on small helmet files made here and names files beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "common/palette.h"
#include "helmtool_fixture.h"

namespace {

using test_support::Bytes;
using test_support::RunResult;
using namespace tool_test;

// The preferences file: 'Q' outside its two fields, so that a field read at
// the wrong place shows.
Bytes preferences(const std::string& path_field, std::uint8_t names_flag = 1)
{
    Bytes bytes(1200, 'Q');
    std::fill(bytes.begin() + 1034, bytes.begin() + 1034 + 32, 0);
    std::copy(path_field.begin(), path_field.end(), bytes.begin() + 1034);
    bytes[1130] = names_flag;
    return bytes;
}

// "Driver 1" .. "Driver 40" in entries of 24 bytes, then the bytes given,
// which are no names and stay as they are.
Bytes names_file(const std::string& behind = "")
{
    Bytes bytes;
    for (int k = 1; k <= HELMET_COUNT; ++k) {
        std::string name = "Driver " + std::to_string(k);
        name.resize(24, '\0');
        bytes.insert(bytes.end(), name.begin(), name.end());
    }
    bytes.insert(bytes.end(), behind.begin(), behind.end());
    return bytes;
}

std::string entry(const Bytes& names, int number)
{
    const auto start = names.begin() + 24 * (number - 1);
    return std::string(start, std::find(start, start + 24, 0));
}

// The names file as helmtool names lists it: "Driver 1" .. in order.
std::string names_listing(const Bytes& names)
{
    std::string text;
    for (int k = 1; k <= HELMET_COUNT; ++k) {
        const std::string name = entry(names, k);
        if (k < 10)
            text += ' ';
        text += std::to_string(k);
        if (!name.empty())
            text.append(1, ' ').append(name);
        text += '\n';
    }
    return text;
}

class PackTest : public HelmtoolTest {
protected:
    // The game's folder: RIDEZIR.DAT naming DRIVERS.DAT.
    void put_game_names(const Bytes& names = names_file())
    {
        put("RIDEZIR.DAT", preferences("DRIVERS.DAT"));
        put("DRIVERS.DAT", names);
    }
};

// ---- diff -------------------------------------------------------------------

// Helmets 1 and 40 differ from the pattern: one cell, and every cell.
Helmets changed_set()
{
    Helmets set = pattern_set();
    set.images[0][FRAME_SIDE * 5 + 7] ^= 0x40;
    for (std::uint8_t& pixel : set.images[39])
        pixel = static_cast<std::uint8_t>(pixel + 1);
    return set;
}

// The listing of diff: each helmet's line from what it says of it.
std::string listing(const std::vector<std::string>& verdicts)
{
    std::string text;
    for (int k = 0; k < HELMET_COUNT; ++k) {
        char number[16];
        std::snprintf(number, sizeof number, "helmet %2d  ", k + 1);
        text += number + verdicts[static_cast<std::size_t>(k)] + "\n";
    }
    return text;
}

TEST_F(PackTest, DiffCountsTheDifferingCellsOfEachHelmet)
{
    put("a.dat", saved_file(pattern_set()));
    put("b.dat", saved_file(changed_set()));
    std::vector<std::string> verdicts(HELMET_COUNT, "same");
    verdicts[0] = "1 cell differs";
    verdicts[39] = "2304 cells differ";
    const RunResult run = helmtool({"diff", "a.dat", "b.dat"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, listing(verdicts) + "2 of 40 helmets differ\n");

    const RunResult same = helmtool({"diff", "a.dat", "a.dat"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, listing(std::vector<std::string>(HELMET_COUNT, "same")) +
                            "the 40 helmets are the same\n");
}

// A one-frame file is the 40 helmets the editor loads for it: helmet 1 and
// 39 helmets of its top-left colour. Against a 40-frame file that holds
// exactly those, no helmet differs, yet the game sees one helmet and forty:
// the files differ.
TEST_F(PackTest, DiffTellsFrameCountsThatDiffer)
{
    const FrameImage first = pattern_helmet(0);
    put("one.dat", one_frame_file(first));
    Helmets loaded;
    for (FrameImage& image : loaded.images)
        image.fill(first[0]);
    loaded.images[0] = first;
    put("forty.dat", saved_file(loaded));
    const RunResult run = helmtool({"diff", "one.dat", "forty.dat"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "frame count: 1 in one.dat, 40 in forty.dat\n" +
                           listing(std::vector<std::string>(HELMET_COUNT, "same")) +
                           "the 40 helmets are the same\n");
}

// With names, each line carries the driver's, padded to 24 characters: the
// names file that RIDEZIR.DAT names, or the one given. Code page 437 text
// comes out as the console shows it, in UTF-8, a control byte as the
// console's picture for it, never as itself.
TEST_F(PackTest, DiffNamesTheDrivers)
{
    put("a.dat", saved_file(pattern_set()));
    put("b.dat", saved_file(changed_set()));
    Bytes names = names_file();
    const std::string first = "B\x94rk \x1b[2J";  // o-umlaut, and an escape sequence
    std::fill_n(names.begin(), 24, 0);
    std::copy(first.begin(), first.end(), names.begin());
    std::fill_n(names.begin() + 24 * 39, 24, 'W');  // a name of all 24 bytes
    std::vector<std::string> verdicts;
    for (int k = 1; k <= HELMET_COUNT; ++k) {
        std::string name = "Driver " + std::to_string(k);
        verdicts.push_back(name + std::string(24 - name.size(), ' ') + "  same");
    }
    verdicts[0] = "B\xc3\xb6rk \xe2\x86\x90[2J" + std::string(15, ' ') + "  1 cell differs";
    verdicts[39] = std::string(24, 'W') + "  2304 cells differ";
    const std::string expected = listing(verdicts) + "2 of 40 helmets differ\n";

    put_game_names(names);
    RunResult run = helmtool({"diff", "a.dat", "b.dat"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, expected);

    // Given, the names file needs no RIDEZIR.DAT, and wins over one that
    // names a file that is not there.
    put("RIDEZIR.DAT", preferences("GONE.DAT"));
    put("team-names", names);
    test_support::write_file(dir.file("DRIVERS.DAT"), Bytes{});
    run = helmtool({"diff", "a.dat", "b.dat", "--names", "team-names"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, expected);
    // Without it, that RIDEZIR.DAT is trouble, as it is to the editor.
    run = helmtool({"diff", "a.dat", "b.dat"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "helmtool: RIDEZIR.DAT names GONE.DAT, which cannot be opened for reading\n");
    EXPECT_EQ(run.out, "");
    // A names flag of 0: no names, as the editor shows none.
    put("RIDEZIR.DAT", preferences("DRIVERS.DAT", 0));
    run = helmtool({"diff", "a.dat", "b.dat"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out.substr(0, 22), "helmet  1  1 cell diff");
}

struct TroubleCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};
void PrintTo(const TroubleCase& c, std::ostream* out)
{
    *out << c.name;
}

class DiffTrouble : public PackTest, public ::testing::WithParamInterface<TroubleCase> {};

// Trouble is status 2, as cmp and diff give it, whatever the files hold.
TEST_P(DiffTrouble, EndsWithStatusTwoAndWritesNothing)
{
    const TroubleCase& c = GetParam();
    put("a.dat", saved_file(pattern_set()));
    put("b.dat", saved_file(changed_set()));
    put("bad.dat", Bytes{'n', 'o', 't', ' ', 'h', 'e', 'l', 'm', 'e', 't', 's', '\n'});
    put("short-names", Bytes(959, 'n'));
    const auto before = snapshot(dir.path());
    const RunResult run = helmtool(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(snapshot(dir.path()), before);
}

const std::string DIFF_USAGE =
    "usage: helmtool diff a.dat b.dat [--sheet out.png] [--names names-file]\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, DiffTrouble,
    ::testing::Values(
        TroubleCase{"OneFile", {"diff", "a.dat"}, DIFF_USAGE},
        TroubleCase{"ThreeFiles", {"diff", "a.dat", "b.dat", "a.dat"}, DIFF_USAGE},
        TroubleCase{"UnknownOption", {"diff", "a.dat", "b.dat", "--brief"}, DIFF_USAGE},
        TroubleCase{"SheetWithoutName", {"diff", "a.dat", "b.dat", "--sheet"}, DIFF_USAGE},
        TroubleCase{"MissingFile",
                    {"diff", "a.dat", "none.dat"},
                    "helmtool: cannot open none.dat for reading\n"
                    "helmtool: none.dat does not exist\n"},
        TroubleCase{"NotAHelmetFile",
                    {"diff", "bad.dat", "b.dat"},
                    "helmtool: bad.dat: bad format\n"
                    "helmtool: bad.dat is no helmet file; helmet files begin with kvpcanim\n"},
        TroubleCase{"MissingNames",
                    {"diff", "a.dat", "b.dat", "--names", "none"},
                    "helmtool: cannot open none for reading\n"},
        TroubleCase{"ShortNames",
                    {"diff", "a.dat", "b.dat", "--names", "short-names"},
                    "helmtool: short-names holds fewer than 960 bytes (40 names of 24)\n"},
        TroubleCase{"SheetInNoFolder",
                    {"diff", "a.dat", "b.dat", "--sheet", "no/such/folder/d.png"},
                    "helmtool: cannot open no/such/folder/d.png for writing\n"
                    "helmtool: the folder no/such/folder does not exist\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackTest, DiffUsageSaysWhatItsStatusMeans)
{
    const RunResult usage = helmtool({"diff", "--help"});
    EXPECT_EQ(usage.status, 0);
    EXPECT_EQ(usage.out, DIFF_USAGE);
    const RunResult help = helmtool({"--help"});
    EXPECT_NE(help.out.find("The exit status is that\n      of cmp and diff"), std::string::npos)
        << help.out;
}

// The sheet: the differing helmets in rows, a.dat's panel at the left, each
// helmet pixel 6 x 6, with areas of differing cells outlined. Helmet 3
// differs in one cell of colour 0 (dark: a white ring, colour 211) and
// helmet 40 in two cells side by side of colour 211 (light: black lines,
// colour 0), which share no line between them.
TEST_F(PackTest, DiffSheetOutlinesTheDifferingCells)
{
    Helmets a;
    for (FrameImage& image : a.images)
        image.fill(0);
    Helmets b = a;
    b.images[2][FRAME_SIDE * 5 + 7] = 4;
    a.images[39].fill(211);
    b.images[39] = a.images[39];
    b.images[39][FRAME_SIDE * 47 + 46] = 4;
    b.images[39][FRAME_SIDE * 47 + 47] = 4;
    put("a.dat", saved_file(a));
    put("b.dat", saved_file(b));

    const RunResult run = helmtool({"diff", "a.dat", "b.dat", "--sheet", "d.png"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("d.png: helmets 3 and 40, a.dat at the left, b.dat at the right, the "
                           "differing cells outlined\n"),
              std::string::npos)
        << run.out;
    const int width = 600;
    const int height = 8 + 2 * 296;
    const PngPicture sheet = png("d.png", width, height);
    ASSERT_EQ(sheet.pixels.size(), static_cast<std::size_t>(width * height));
    const auto at = [&](int x, int y) { return int{sheet.pixels[std::size_t(width * y + x)]}; };
    // The ground: the colour nearest to a middle grey, (30, 32, 30).
    EXPECT_EQ(at(0, 0), 128);
    EXPECT_EQ(at(299, 150), 128);
    EXPECT_EQ(at(599, height - 1), 128);

    // Row 1, helmet 3: cell (5, 7) at x 8 + 42, y 8 + 30 in the left panel,
    // x 304 + 42 in the right. Its block's edge is white, its inside its colour.
    for (const auto& [left, inside] : {std::pair{8, 0}, std::pair{304, 4}}) {
        const int x = left + 42;
        const int y = 8 + 30;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(at(x + i, y), 211) << left << " top " << i;
            EXPECT_EQ(at(x + i, y + 5), 211) << left << " bottom " << i;
            EXPECT_EQ(at(x, y + i), 211) << left << " left " << i;
            EXPECT_EQ(at(x + 5, y + i), 211) << left << " right " << i;
        }
        for (int dy = 1; dy < 5; ++dy)
            for (int dx = 1; dx < 5; ++dx)
                EXPECT_EQ(at(x + dx, y + dy), inside) << left;
        // The cells around it are the same and unmarked.
        EXPECT_EQ(at(x - 1, y), 0);
        EXPECT_EQ(at(x + 6, y + 5), 0);
    }
    // Row 2, helmet 40: cells (47, 46) and (47, 47), the panel's bottom
    // right corner. In the left panel colour 211, so black lines; in the
    // right colour 4, dark, so white ones. No line between the two cells.
    for (const auto& [left, line, inside] : {std::tuple{8, 0, 211}, std::tuple{304, 211, 4}}) {
        const int top = 8 + 296;
        const int x = left + 6 * 46;  // the first of the two cells
        const int y = top + 6 * 47;
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(at(x + i, y), line) << left << " top " << i;
            EXPECT_EQ(at(x + i, y + 5), line) << left << " bottom " << i;
        }
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(at(x, y + i), line) << left;
            EXPECT_EQ(at(x + 11, y + i), line) << left;
        }
        for (int dx = 1; dx < 11; ++dx)
            EXPECT_EQ(at(x + dx, y + 2), inside) << left << " " << dx;
        // The same cell above the pair, unmarked; the ground below it.
        EXPECT_EQ(at(x, y - 1), 211);
        EXPECT_EQ(at(x, y + 6), 128);
    }
}

TEST_F(PackTest, DiffWritesNoSheetWhenNoHelmetDiffers)
{
    put("a.dat", saved_file(pattern_set()));
    const RunResult run = helmtool({"diff", "a.dat", "a.dat", "--sheet", "d.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string last = "\nno sheet written: no helmet differs\n";
    ASSERT_GT(run.out.size(), last.size());
    EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last);
    EXPECT_FALSE(test_support::file_exists(dir.file("d.png")));
}

// ---- copy and swap ----------------------------------------------------------

struct CopyCase {
    const char* name;
    std::string range;
    int slot;
    bool same_file;                          // from and to are one file
    std::vector<std::pair<int, int>> moves;  // helmet of to (from 1) <- helmet of from
};
void PrintTo(const CopyCase& c, std::ostream* out)
{
    *out << c.name;
}

class HelmtoolCopy : public PackTest, public ::testing::WithParamInterface<CopyCase> {};

// The helmets land where the case says, and the names of the names file
// with them; every other helmet, name and byte behind the names stays.
TEST_P(HelmtoolCopy, PutsTheHelmetsAndTheirNamesInTheirNewPlaces)
{
    const CopyCase& c = GetParam();
    Helmets other;
    for (int k = 0; k < HELMET_COUNT; ++k)
        other.images[k] = pattern_helmet(100 + k);
    const Helmets from = pattern_set();
    const Helmets to = c.same_file ? from : other;
    put("from.dat", saved_file(from));
    put("to.dat", saved_file(to));
    const Bytes names = names_file("not a name");
    put_game_names(names);

    const std::string target = c.same_file ? "from.dat" : "to.dat";
    expect_ok(helmtool({"copy", "from.dat", c.range, target, std::to_string(c.slot), "--names"}));
    Helmets expected = to;
    Bytes expected_names = names;
    for (const auto& [slot, source] : c.moves) {
        expected.images[slot - 1] = from.images[source - 1];
        std::copy_n(names.begin() + 24 * (source - 1), 24,
                    expected_names.begin() + 24 * (slot - 1));
    }
    EXPECT_EQ(get(target), saved_file(expected));
    EXPECT_EQ(get("DRIVERS.DAT"), expected_names);
    if (!c.same_file) {
        EXPECT_EQ(get("from.dat"), saved_file(from));
    }
}

std::vector<std::pair<int, int>> run_of(int slot, int first, int last)
{
    std::vector<std::pair<int, int>> moves;
    for (int source = first; source <= last; ++source)
        moves.emplace_back(slot + source - first, source);
    return moves;
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, HelmtoolCopy,
    ::testing::Values(CopyCase{"OneIntoTheFirst", "40", 1, false, {{1, 40}}},
                      CopyCase{"OneIntoTheLast", "1", 40, false, {{40, 1}}},
                      CopyCase{"AllForty", "1-40", 1, false, run_of(1, 1, 40)},
                      CopyCase{"UpToTheLast", "3-7", 36, false, run_of(36, 3, 7)},
                      CopyCase{"OfOne", "9-9", 2, false, {{2, 9}}},
                      // Within one file, from the helmets as they were.
                      CopyCase{"OverlappingForward", "1-10", 5, true, run_of(5, 1, 10)},
                      CopyCase{"OverlappingBack", "5-14", 1, true, run_of(1, 5, 14)},
                      CopyCase{"OntoItself", "2-4", 2, true, run_of(2, 2, 4)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackTest, SwapTradesTheFirstAndTheLastHelmetAndTheirNames)
{
    const Helmets set = pattern_set();
    put("team.dat", saved_file(set));
    const Bytes names = names_file("behind");
    put_game_names(names);
    expect_ok(helmtool({"swap", "team.dat", "1", "40", "--names"}));
    Helmets expected = set;
    std::swap(expected.images[0], expected.images[39]);
    EXPECT_EQ(get("team.dat"), saved_file(expected));
    Bytes expected_names = names;
    std::swap_ranges(expected_names.begin(), expected_names.begin() + 24,
                     expected_names.begin() + 24 * 39);
    EXPECT_EQ(get("DRIVERS.DAT"), expected_names);

    // Without --names the names file is not touched, nor needed.
    std::remove(dir.file("RIDEZIR.DAT").c_str());
    expect_ok(helmtool({"swap", "team.dat", "40", "1"}));
    EXPECT_EQ(get("team.dat"), saved_file(set));
    EXPECT_EQ(get("DRIVERS.DAT"), expected_names);
}

// A one-frame file copies and swaps the 40 helmets the editor loads for it,
// and is written back with 40 frames, as every helmtool write is.
TEST_F(PackTest, OneFrameFilesGiveTheHelmetsTheEditorLoads)
{
    const FrameImage first = pattern_helmet(0);
    put("one.dat", one_frame_file(first));
    put("to.dat", saved_file(pattern_set()));
    expect_ok(helmtool({"copy", "one.dat", "1-2", "to.dat", "39"}));
    Helmets expected = pattern_set();
    expected.images[38] = first;
    expected.images[39].fill(first[0]);
    EXPECT_EQ(get("to.dat"), saved_file(expected));

    expect_ok(helmtool({"swap", "one.dat", "1", "3"}));
    Helmets swapped;
    for (FrameImage& image : swapped.images)
        image.fill(first[0]);
    swapped.images[2] = first;
    EXPECT_EQ(get("one.dat"), saved_file(swapped));
}

class MoveRefused : public PackTest, public ::testing::WithParamInterface<TroubleCase> {};

// A refused copy or swap leaves every file as it was.
TEST_P(MoveRefused, SaysWhyAndChangesNothing)
{
    const TroubleCase& c = GetParam();
    put("a.dat", saved_file(pattern_set()));
    put("b.dat", saved_file(changed_set()));
    put("bad.dat", Bytes{'n', 'o', 't', ' ', 'h', 'e', 'l', 'm', 'e', 't', 's', '\n'});
    put("NAMES.DAT", names_file());
    put("SHORT.DAT", Bytes(959, 'n'));
    if (c.name == std::string("PreferencesOff"))
        put("RIDEZIR.DAT", preferences("NAMES.DAT", 0));
    else if (c.name == std::string("NamesFileMissing"))
        put("RIDEZIR.DAT", preferences("GONE.DAT"));
    else if (c.name == std::string("NamesFileShort"))
        put("RIDEZIR.DAT", preferences("SHORT.DAT"));
    else if (c.name == std::string("NamesFileIsTheHelmetFile"))
        put("RIDEZIR.DAT", preferences("b.dat"));
    const auto before = snapshot(dir.path());
    const RunResult run = helmtool(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(snapshot(dir.path()), before);
}

const std::string COPY_USAGE = "usage: helmtool copy from.dat n[-m] to.dat k [--names]\n";
const std::string SWAP_USAGE = "usage: helmtool swap dat-file n k [--names]\n";
const std::string NOT_A_RANGE =
    " is not a helmet number or range n-m (1 to 40, n no more than m)\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveRefused,
    ::testing::Values(
        TroubleCase{"CopyPastTheLast",
                    {"copy", "a.dat", "1-3", "b.dat", "39"},
                    "helmtool: 3 helmets from helmet 39 would go past helmet 40\n"},
        TroubleCase{"CopyAllFortyFromTheSecond",
                    {"copy", "a.dat", "1-40", "b.dat", "2"},
                    "helmtool: 40 helmets from helmet 2 would go past helmet 40\n"},
        TroubleCase{"CopySlotPastTheLast",
                    {"copy", "a.dat", "1", "b.dat", "41"},
                    "helmtool: helmet number 41 is not 1 to 40\n"},
        TroubleCase{"CopySlotZero",
                    {"copy", "a.dat", "1", "b.dat", "0"},
                    "helmtool: helmet number 0 is not 1 to 40\n"},
        TroubleCase{"CopyRangePastTheLast",
                    {"copy", "a.dat", "39-41", "b.dat", "1"},
                    "helmtool: 39-41" + NOT_A_RANGE},
        TroubleCase{"CopyRangeBackwards",
                    {"copy", "a.dat", "5-3", "b.dat", "1"},
                    "helmtool: 5-3" + NOT_A_RANGE},
        TroubleCase{
            "CopyRangeOpen", {"copy", "a.dat", "5-", "b.dat", "1"}, "helmtool: 5-" + NOT_A_RANGE},
        TroubleCase{
            "CopyHelmetZero", {"copy", "a.dat", "0", "b.dat", "1"}, "helmtool: 0" + NOT_A_RANGE},
        TroubleCase{"CopyFromNoFile",
                    {"copy", "none.dat", "1", "b.dat", "1"},
                    "helmtool: cannot open none.dat for reading\n"
                    "helmtool: none.dat does not exist\n"},
        TroubleCase{"CopyIntoNoFile",
                    {"copy", "a.dat", "1", "none.dat", "1"},
                    "helmtool: cannot open none.dat for reading\n"
                    "helmtool: none.dat does not exist\n"},
        TroubleCase{"CopyIntoNoHelmetFile",
                    {"copy", "a.dat", "1", "bad.dat", "1"},
                    "helmtool: bad.dat: bad format\n"
                    "helmtool: bad.dat is no helmet file; helmet files begin with kvpcanim\n"},
        TroubleCase{"CopyTooFewWords", {"copy", "a.dat", "1", "b.dat"}, COPY_USAGE},
        TroubleCase{"SwapPastTheLast",
                    {"swap", "a.dat", "1", "41"},
                    "helmtool: helmet number 41 is not 1 to 40\n"},
        TroubleCase{
            "SwapZero", {"swap", "a.dat", "0", "3"}, "helmtool: helmet number 0 is not 1 to 40\n"},
        TroubleCase{"SwapNotAHelmetFile",
                    {"swap", "bad.dat", "1", "2"},
                    "helmtool: bad.dat: bad format\n"
                    "helmtool: bad.dat is no helmet file; helmet files begin with kvpcanim\n"},
        TroubleCase{"SwapUnknownOption", {"swap", "a.dat", "1", "2", "--name"}, SWAP_USAGE},
        TroubleCase{"NoPreferences",
                    {"swap", "a.dat", "1", "2", "--names"},
                    "helmtool: no driver names: there is no RIDEZIR.DAT in the current folder\n"},
        TroubleCase{"PreferencesOff",
                    {"copy", "a.dat", "1", "b.dat", "2", "--names"},
                    "helmtool: no driver names: RIDEZIR.DAT says not to read them (its byte "
                    "1130 is 0)\n"},
        TroubleCase{"NamesFileMissing",
                    {"swap", "a.dat", "1", "2", "--names"},
                    "helmtool: RIDEZIR.DAT names GONE.DAT, which cannot be opened for reading\n"},
        TroubleCase{"NamesFileShort",
                    {"swap", "a.dat", "1", "2", "--names"},
                    "helmtool: SHORT.DAT holds fewer than 960 bytes (40 names of 24)\n"},
        TroubleCase{"NamesFileIsTheHelmetFile",
                    {"copy", "a.dat", "1", "b.dat", "2", "--names"},
                    "helmtool: b.dat is the names file that RIDEZIR.DAT names\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- names ------------------------------------------------------------------

TEST_F(PackTest, NamesListsTheFortyAsTheEditorShowsThem)
{
    Bytes names = names_file("not a name");
    std::fill_n(names.begin() + 24, 24, 0);         // helmet 2: no name
    const std::string accented = "\x80\x82 Z\x9a";  // C-cedilla, e-acute, U-umlaut
    std::copy(accented.begin(), accented.end(), names.begin() + 24 * 2);
    put_game_names(names);
    const RunResult run = helmtool({"names"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string expected = names_listing(names);
    expected.replace(expected.find(" 3 " + accented), 3 + accented.size(),
                     " 3 \xc3\x87\xc3\xa9 Z\xc3\x9c");
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.out.substr(0, 22), " 1 Driver 1\n 2\n 3 \xc3\x87\xc3\xa9");
}

// A preferences file named in another folder: a relative names path in it
// is taken from that folder, as the game there reads it.
TEST_F(PackTest, NamesOfAGameInAnotherFolder)
{
    std::filesystem::create_directories(dir.file("game/NAMES"));
    put("game/RIDEZIR.DAT", preferences("NAMES/TEAM.DAT"));
    Bytes names = names_file();
    names[0] = 'd';
    put("game/NAMES/TEAM.DAT", names);
    put("NAMES.DAT", names_file());  // beside the current folder's: not read
    const RunResult run = helmtool({"names", "game/RIDEZIR.DAT"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, names_listing(names));
}

struct NoNamesCase {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> files;
    std::vector<std::string> args;
    std::string message;
};
void PrintTo(const NoNamesCase& c, std::ostream* out)
{
    *out << c.name;
}

class NoNames : public PackTest, public ::testing::WithParamInterface<NoNamesCase> {};

TEST_P(NoNames, SaysWhy)
{
    const NoNamesCase& c = GetParam();
    for (const auto& [name, bytes] : c.files)
        put(name, bytes);
    std::vector<std::string> args = {"names"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = helmtool(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
}

Bytes cut_preferences()
{
    Bytes bytes = preferences("DRIVERS.DAT");
    bytes.resize(1130);  // ends before the names flag
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoNames,
    ::testing::Values(
        NoNamesCase{"NoPreferencesHere",
                    {},
                    {},
                    "helmtool: no driver names: there is no RIDEZIR.DAT in the current folder\n"},
        NoNamesCase{"NamedPreferencesMissing",
                    {},
                    {"game/RIDEZIR.DAT"},
                    "helmtool: cannot open game/RIDEZIR.DAT for reading\n"},
        NoNamesCase{"NamesFlagZero",
                    {{"RIDEZIR.DAT", preferences("DRIVERS.DAT", 0)}, {"DRIVERS.DAT", names_file()}},
                    {},
                    "helmtool: no driver names: RIDEZIR.DAT says not to read them (its byte "
                    "1130 is 0)\n"},
        NoNamesCase{"PreferencesTooShort",
                    {{"RIDEZIR.DAT", cut_preferences()}, {"DRIVERS.DAT", names_file()}},
                    {},
                    "helmtool: error reading RIDEZIR.DAT\n"},
        NoNamesCase{"NamesFileMissing",
                    {{"RIDEZIR.DAT", preferences("DRIVERS.DAT")}},
                    {},
                    "helmtool: RIDEZIR.DAT names DRIVERS.DAT, which cannot be opened for "
                    "reading\n"},
        NoNamesCase{"NamesFileShort",
                    {{"RIDEZIR.DAT", preferences("DRIVERS.DAT")}, {"DRIVERS.DAT", Bytes(959, 'x')}},
                    {},
                    "helmtool: DRIVERS.DAT holds fewer than 960 bytes (40 names of 24)\n"},
        NoNamesCase{"TwoPreferencesFiles",
                    {},
                    {"RIDEZIR.DAT", "OTHER.DAT"},
                    "usage: helmtool names [RIDEZIR.DAT]\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each command of this file in helmtool --help: its usage and an example.
TEST_F(PackTest, HelpShowsEachCommandWithAnExample)
{
    const RunResult help = helmtool({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* line :
         {"  helmtool diff a.dat b.dat [--sheet out.png] [--names names-file]\n",
          "  helmtool copy from.dat n[-m] to.dat k [--names]\n",
          "  helmtool swap dat-file n k [--names]\n", "  helmtool names [RIDEZIR.DAT]\n",
          "  helmtool thumbnail dat-file out.png [--size n]\n", "Example: helmtool diff ",
          "Example: helmtool copy ", "Example: helmtool swap ", "Example: helmtool names ",
          "Example: helmtool thumbnail "})
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
    // The help is for an 80-column terminal.
    std::size_t start = 0;
    for (std::size_t end = help.out.find('\n'); end != std::string::npos;
         start = end + 1, end = help.out.find('\n', start))
        EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
}

// ---- thumbnail --------------------------------------------------------------

// The thumbnail of a helmet file: a side x side palette PNG in the game
// palette, clear round helmets 1 to 4, 128 pixels without --size.
TEST_F(PackTest, ThumbnailIsAClearSquareWithTheFirstFourHelmets)
{
    Helmets set;
    for (int k = 0; k < HELMET_COUNT; ++k)
        set.images[k].fill(static_cast<std::uint8_t>(100 + k));
    set.images[0][0] = 0;
    put("team.dat", saved_file(set));
    expect_ok(helmtool({"thumbnail", "team.dat", "team.png"}));
    PngPicture picture = png("team.png", 128, 128);
    ASSERT_EQ(picture.kind, PngKind::indexed);
    ASSERT_EQ(picture.pixels.size(), 128u * 128u);
    ASSERT_EQ(picture.alpha.size(), 128u * 128u);
    for (std::size_t i = 0; i < PALETTE_BYTES; ++i)
        ASSERT_EQ(picture.palette[i] >> 2, GamePalette[i]) << i;
    const auto at = [&](int x, int y) { return int{picture.pixels[std::size_t(128 * y + x)]}; };
    const auto clear = [&](int x, int y) { return picture.alpha[std::size_t(128 * y + x)] == 0; };
    // 97 pixels from (15, 15): helmet 1's top-left pixel, helmet 2 beyond the
    // gap at x 64, helmets 3 and 4 below; index 1, the lowest unused, clear.
    EXPECT_EQ(at(15, 15), 0);
    EXPECT_FALSE(clear(15, 15));
    EXPECT_EQ(at(16, 15), 100);
    EXPECT_EQ(at(64, 15), 101);
    EXPECT_EQ(at(15, 64), 102);
    EXPECT_EQ(at(111, 111), 103);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{14, 15}, std::pair{63, 20},
                               std::pair{20, 63}, std::pair{112, 112}, std::pair{127, 127}}) {
        EXPECT_EQ(at(x, y), 1) << x << "," << y;
        EXPECT_TRUE(clear(x, y)) << x << "," << y;
    }
    EXPECT_EQ(std::count(picture.alpha.begin(), picture.alpha.end(), 0), 128 * 128 - 4 * 48 * 48);

    expect_ok(helmtool({"thumbnail", "team.dat", "large.png", "--size", "256"}));
    picture = png("large.png", 256, 256);
    EXPECT_EQ(picture.pixels[256 * 31 + 31], 0);
    EXPECT_EQ(picture.pixels[256 * 31 + 33], 100);
}

TEST_F(PackTest, ThumbnailRefusesWhatItCannotDraw)
{
    put("team.dat", saved_file(pattern_set()));
    put("bad.dat", Bytes{'n', 'o', 't', ' ', 'h', 'e', 'l', 'm', 'e', 't', 's', '\n'});
    const auto before = snapshot(dir.path());
    for (const TroubleCase& c :
         {TroubleCase{"SizeZero",
                      {"thumbnail", "team.dat", "t.png", "--size", "0"},
                      "helmtool: size 0 is not 1 to 4096\n"},
          TroubleCase{"SizeTooLarge",
                      {"thumbnail", "team.dat", "t.png", "--size", "4097"},
                      "helmtool: size 4097 is not 1 to 4096\n"},
          TroubleCase{"NoHelmetFile",
                      {"thumbnail", "bad.dat", "t.png"},
                      "helmtool: bad.dat: bad format\n"
                      "helmtool: bad.dat is no helmet file; helmet files begin with kvpcanim\n"},
          TroubleCase{"NoOutput",
                      {"thumbnail", "team.dat"},
                      "usage: helmtool thumbnail dat-file out.png [--size n]\n"}}) {
        const RunResult run = helmtool(c.args);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.err, c.message) << c.name;
        EXPECT_EQ(snapshot(dir.path()), before) << c.name;
    }
}

}  // namespace
