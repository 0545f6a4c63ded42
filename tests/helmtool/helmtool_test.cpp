// helmtool end to end: the real program on files in a scratch folder.
#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/oklab.h"
#include "common/palette.h"
#include "converter/colour_map.h"
#include "converter/pcx_reader.h"
#include "pcx_builder.h"
#include "test_support.h"
#include "helmtool/png_file.h"
#include "helmtool_fixture.h"
#include "tool_helpers.h"

namespace {

using test_support::Bytes;
using test_support::RunResult;
using test_support::ScratchDir;
using namespace tool_test;

// The usage tests expect this whole text on standard error, and import --help gives it on standard
// output. The help test searches from IMPORT_USAGE + 7, past the seven characters of "usage: ", so
// a prefix of another length would break that search.
constexpr const char* IMPORT_USAGE =
    "usage: helmtool import dat-file n picture [--new] [--transparent index] "
    "[--match perceptual|dos] [--dither floyd|ordered] [--fit]\n";
// The same shape as IMPORT_USAGE and read from + 7 in the help test as well. A sheet takes no
// helmet number, and this usage has no --fit.
constexpr const char* IMPORT_SHEET_USAGE =
    "usage: helmtool import-sheet dat-file sheet.png [--new] [--transparent index] "
    "[--match perceptual|dos] [--dither floyd|ordered]\n";

// Pixels of one colour that an import maps to a game colour.
struct Mapped {
    // The weight of this group in the mean. A group may stand for many pixels of one colour or for
    // one pixel; the PCX test passes 2304 groups of 1.
    int count;
    std::uint8_t red, green, blue;
    std::uint8_t index;  // the game colour they become
};

// What the report says of the errors of the mapped pixels: the mean and the
// largest OKLab distance between their colours and the game colours they
// became, or nothing when none was mapped.
std::string mapped_error(const std::vector<Mapped>& mapped)
{
    double sum = 0;
    double largest = 0;
    int count = 0;
    for (const Mapped& m : mapped) {
        // As the tool keeps them, in single precision.
        const auto error = static_cast<float>(
            oklab_distance(oklab_of_rgb(m.red, m.green, m.blue), game_colour_oklab(m.index)));
        // Weighting by count makes a group of 480 pixels pull the mean as 480 single pixels would.
        // The largest error below needs no weight.
        sum += m.count * static_cast<double>(error);
        largest = std::max(largest, static_cast<double>(error));
        count += m.count;
    }
    // With nothing mapped there is no mean, and sum / count would divide by zero. The empty string
    // also fits the report, which then runs straight on from "nearest game colour" to the comma.
    if (count == 0)
        return "";
    // With errors below 10 the text is 40 characters and its end mark, so 64 bytes hold it;
    // snprintf would cut a longer one short.
    char text[64];
    std::snprintf(text, sizeof text, " (OKLab error mean %.3f, largest %.3f)", sum / count,
                  largest);
    return text;
}

// The line of an import that worked: the helmets, then what became of
// their pixels; error is mapped_error's part for the mapped ones.
std::string import_report(const std::string& helmets, int pixels, int nearest, int transparent,
                          const std::string& fate = "ignored", const std::string& error = "")
{
    // For example, import_report("helmet 7", 2304, 0, 0) gives "helmtool: helmet 7: 2304 pixels, 0
    // mapped to the nearest game colour, 0 transparent (ignored)" and a line end. The two counts
    // are independent: a transparent pixel whose colour is still used can be in both.
    return "helmtool: " + helmets + ": " + std::to_string(pixels) + " pixels, " +
           std::to_string(nearest) + " mapped to the nearest game colour" + error + ", " +
           std::to_string(transparent) + " transparent (" + fate + ")\n";
}

// An import of one helmet whose every pixel is a game colour, none of them
// transparent.
std::string exact_import(int number)
{
    // 2304 is 48 * 48, the pixels of one helmet. Zero mapped pixels means that error stays empty,
    // so this also checks that no error part is printed.
    return import_report("helmet " + std::to_string(number), 2304, 0, 0);
}

// An import that works writes its report to standard error, so expect_ok, which wants that stream
// empty, cannot be used for imports. The text must match to the last character.
void expect_imported(const RunResult& run, const std::string& report)
{
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, report);
    EXPECT_EQ(run.out, "");
}

// Copies the pixels into a vector so that they compare directly with PngPicture::pixels, in the
// same row-by-row order.
std::vector<std::uint8_t> indices_of(const FrameImage& image)
{
    return {image.begin(), image.end()};
}

// ---- Round trips -----------------------------------------------------------

TEST_F(HelmtoolTest, ExportThenImportGivesBackTheSameFile)
{
    // Kept as bytes and not as helmets: the comparisons below then cover the header, the frame
    // table and the coding as well as the pixels.
    const Bytes original = saved_file(pattern_set());
    put("helmets.dat", original);
    expect_ok(helmtool({"export", "helmets.dat", "out", "--sheet", "sheet.png"}));

    std::vector<std::string> expected_names;
    for (int k = 1; k <= HELMET_COUNT; ++k) {
        char name[32];
        // Two digits for the numbers 1 to 40 make the order of the names agree with the order of
        // the helmets, helmet-02 before helmet-10, which the comparison of the two lists relies
        // on.
        std::snprintf(name, sizeof name, "helmet-%02d.png", k);
        expected_names.push_back(name);
    }
    std::vector<std::string> names;
    for (const auto& [name, bytes] : snapshot(dir.file("out")))
        names.push_back(name);
    EXPECT_EQ(names, expected_names);

    // Into a copy whose helmets are all different, one at a time...
    Helmets other;
    for (FrameImage& image : other.images)
        image.fill(7);
    put("copy.dat", saved_file(other));
    // One import per helmet into the same file. The comparison after the loop holds only if import
    // k replaced helmet k and left the k - 1 done before it as they were; one helmet still filled
    // with 7 would show.
    for (int k = 1; k <= HELMET_COUNT; ++k)
        expect_imported(
            helmtool({"import", "copy.dat", std::to_string(k), "out/" + expected_names[k - 1]}),
            exact_import(k));
    EXPECT_EQ(get("copy.dat"), original);

    // ... and all at once from the sheet, into an existing and a new file:
    // 40 cells of 2,304 pixels, the gaps not counted.
    const std::string sheet_report = import_report("helmets 1 to 40", 92160, 0, 0);
    put("from-sheet.dat", saved_file(other));
    // The sheet goes once into a file that exists, without --new, and once into a file that does
    // not, with --new. Both must end as the bytes the sheet was exported from.
    expect_imported(helmtool({"import-sheet", "from-sheet.dat", "sheet.png"}), sheet_report);
    EXPECT_EQ(get("from-sheet.dat"), original);
    expect_imported(helmtool({"import-sheet", "new.dat", "sheet.png", "--new"}), sheet_report);
    EXPECT_EQ(get("new.dat"), original);

    // Exporting what came back gives the same pictures.
    expect_ok(helmtool({"export", "copy.dat", "again", "--sheet", "sheet-again.png"}));
    EXPECT_EQ(snapshot(dir.file("again")), snapshot(dir.file("out")));
    // Compares the files and not just their pixels, so an export must write the same bytes when it
    // is given the same helmets.
    EXPECT_EQ(get("sheet-again.png"), get("sheet.png"));
}

TEST_F(HelmtoolTest, ExportedPicturesHoldTheIndicesAndTheGamePalette)
{
    const Helmets set = pattern_set();
    put("helmets.dat", saved_file(set));
    expect_ok(helmtool({"export", "helmets.dat", "out"}));

    // The first helmet, its neighbour and the last one, enough to show a number that is off by one
    // at either end.
    for (const int k : {1, 2, 40}) {
        char name[32];
        std::snprintf(name, sizeof name, "out/helmet-%02d.png", k);
        const Bytes bytes = get(name);
        // The signature takes 8 bytes and the IHDR chunk 25, together 33. The chunk's data starts
        // at byte 16 with two four-byte sizes, which puts the bit depth at 24, the colour type at
        // 25 and the interlacing at 28. The check must stop the test, as those bytes are read
        // next.
        ASSERT_GT(bytes.size(), 33u);
        // IHDR: bit depth 8, colour type 3 (palette), no interlacing.
        EXPECT_EQ(bytes[24], 8) << name;
        EXPECT_EQ(bytes[25], 3) << name;
        EXPECT_EQ(bytes[28], 0) << name;
        const PngPicture picture = png(name);
        ASSERT_EQ(picture.kind, PngKind::indexed);
        EXPECT_EQ(picture.palette_entries, 256);
        // Compares palette indices and not colours. Black stands at both 0 and 1 in the game
        // palette, so a comparison by colour would miss a pixel that moved between them.
        EXPECT_EQ(picture.pixels, indices_of(set.images[k - 1])) << name;
        // 8-bit components: dropping the low two bits gives the game's.
        for (std::size_t i = 0; i < PALETTE_BYTES; ++i)
            ASSERT_EQ(picture.palette[i] >> 2, GamePalette[i]) << "component " << i;
        // 0 -> 0 and 63 -> 255; worked out: 220 (0,0,56) -> (0,0,227), 2 (3,5,8) -> (12,20,32).
        EXPECT_EQ(picture.palette[3 * 211], 255);
        // Pins down how six bits are widened to eight. Shifting alone makes 56 into 224, which
        // also passes the check above that drops the low two bits; 227 does not come out that way.
        EXPECT_EQ(picture.palette[3 * 220 + 2], 227);
        EXPECT_EQ(picture.palette[3 * 2 + 0], 12);
        EXPECT_EQ(picture.palette[3 * 2 + 1], 20);
        EXPECT_EQ(picture.palette[3 * 2 + 2], 32);
    }
}

TEST_F(HelmtoolTest, SheetHasFortyCellsWithGapsOfColourZero)
{
    // Helmets without colour 0, so that every gap pixel shows.
    Helmets set;
    // The remainder is 0 to 254, so adding 1 gives 1 to 255 and never the gap colour. Pixel 37 of
    // helmet index 0 is 1 + 259 % 255 = 5. The first pixels of the helmets are 3 apart, 1, 4, 7 up
    // to 118, so two cells in the wrong order are noticed.
    for (int k = 0; k < HELMET_COUNT; ++k)
        for (std::size_t p = 0; p < FRAME_BYTES; ++p)
            set.images[k][p] = static_cast<std::uint8_t>(1 + (p * 7 + 3 * k) % 255);
    put("helmets.dat", saved_file(set));
    expect_ok(helmtool({"export", "helmets.dat", "out", "--sheet", "sheet.png"}));

    // Eight cells of 48 and seven gaps make 391 across; five cells and four gaps make 244 down.
    // There is no gap along the outer edges.
    const PngPicture sheet = png("sheet.png", 391, 244);
    // Has to stop the test when it fails, since the lambda below indexes the pixels without a
    // check of its own.
    ASSERT_EQ(sheet.pixels.size(), 391u * 244u);
    const auto at = [&sheet](int x, int y) {
        return sheet.pixels[static_cast<std::size_t>(391 * y + x)];
    };
    for (int y = 0; y < 244; ++y)
        for (int x = 0; x < 391; ++x) {
            // A cell and its gap repeat every 49 pixels, with the gap last. The gap columns are
            // 48, 97 and so on to 342; the last cell takes columns 343 to 390, and the next gap
            // would be at 391, outside the sheet.
            const bool gap = x % 49 == 48 || y % 49 == 48;
            if (gap) {
                ASSERT_EQ(at(x, y), 0) << x << "," << y;
                continue;
            }
            // Pixel (100, 60) lies in column 2 and row 1 of the cells, so k is 8 * 1 + 2 = 10,
            // helmet 11. Inside the cell it is at (2, 11), which is pixel 48 * 11 + 2 = 530.
            const int k = 8 * (y / 49) + x / 49;
            ASSERT_EQ(at(x, y), set.images[k][48 * (y % 49) + x % 49]) << x << "," << y;
        }
    // Helmet 9 starts the second row; helmet 40's last pixel is the sheet's.
    EXPECT_EQ(at(0, 49), set.images[8][0]);
    // 390 is 7 * 49 + 47 and 243 is 4 * 49 + 47, so this is cell 8 * 4 + 7 = 39 and its pixel 48 *
    // 47 + 47 = 2303.
    EXPECT_EQ(at(390, 243), set.images[39][FRAME_BYTES - 1]);
}

// A file may hold fewer than forty frames. Export then still writes the pictures up to 40, the
// ones without a frame in one plain colour, that of the first frame's first pixel. Helmets 2 and
// 40 stand for the filled ones here.
TEST_F(HelmtoolTest, ShortFileExportsTheFortyHelmetsTheEditorShows)
{
    const FrameImage frame = pattern_helmet(3);
    put("one.dat", one_frame_file(frame));
    expect_ok(helmtool({"export", "one.dat", "out"}));
    EXPECT_EQ(png("out/helmet-01.png").pixels, indices_of(frame));
    FrameImage filled{};
    filled.fill(frame[0]);
    EXPECT_EQ(png("out/helmet-02.png").pixels, indices_of(filled));
    EXPECT_EQ(png("out/helmet-40.png").pixels, indices_of(filled));
}

// ---- Import ----------------------------------------------------------------

TEST_F(HelmtoolTest, ImportIntoAMissingFileWithNewMakesFortyHelmetsOfColourZero)
{
    put_fixture("exported-few.png");
    // --new stands before the file name here and after the picture in other tests, so both places
    // are covered.
    expect_imported(helmtool({"import", "--new", "new.dat", "7", "exported-few.png"}),
                    exact_import(7));
    Helmets expected;
    for (FrameImage& image : expected.images)
        image.fill(0);
    // Takes helmet 7 from the result itself, so the comparison below is about the other 39 helmets
    // and the coding of the file. That helmet 7 really holds the picture is checked apart, by
    // looking for colour 220 in it.
    expected.images[6] = helmets_of("new.dat").images[6];
    EXPECT_EQ(get("new.dat"), saved_file(expected));
    EXPECT_NE(std::count(expected.images[6].begin(), expected.images[6].end(), 220), 0);
}

// The two fixture helmets (see tests/fixtures/helmtool/README.md).
FrameImage fixture_all()
{
    // 9 shares no factor with 256, so 256 pixels in a row show every index once, and the 2304
    // pixels show each one nine times. Pixel 29 is 261 % 256 = 5. The number 9 also shifts the
    // pattern from row to row.
    FrameImage image{};
    for (int p = 0; p < static_cast<int>(FRAME_BYTES); ++p)
        image[p] = static_cast<std::uint8_t>(p * 9 % 256);
    return image;
}

// Blocks of 6 by 5 pixels in eight colours, each row of blocks starting three colours further on.
// Pixel (13, 7) is in block (2, 1), so it takes FEW_COLOURS[(2 + 3) % 8], which is 211. The set
// holds 0 and 1, both black, and 252, a magenta, so the cases with duplicate colours have
// something to change.
FrameImage fixture_few()
{
    constexpr std::array<std::uint8_t, 8> FEW_COLOURS = {0, 1, 220, 252, 64, 211, 16, 100};
    FrameImage image{};
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int x = 0; x < FRAME_SIDE; ++x)
            image[FRAME_SIDE * y + x] = FEW_COLOURS[(x / 6 + (y / 5) * 3) % 8];
    return image;
}

struct ShortFileCase {
    const char* name;
    // Counted from 1, as on the command line; the test subtracts 1 to index the helmets.
    int number;  // the helmet replaced
};
// Test names show the case, not its bytes.
void PrintTo(const ShortFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class ImportIntoShortFile : public HelmtoolTest,
                            public ::testing::WithParamInterface<ShortFileCase> {};

// The helmets the file lacks are filled from its first helmet as it was
// loaded, also when the first helmet itself is the one replaced.
TEST_P(ImportIntoShortFile, FillsAsTheEditorLoadsIt)
{
    const FrameImage frame = pattern_helmet(5);
    put("one.dat", one_frame_file(frame));
    put_fixture("exported-all.png");
    expect_imported(
        helmtool({"import", "one.dat", std::to_string(GetParam().number), "exported-all.png"}),
        exact_import(GetParam().number));

    // The order of these steps is the rule under test: first the fill colour everywhere, then the
    // frame the file had, then the imported picture. When helmet 1 is replaced, the last step
    // overwrites the frame, yet helmets 2 to 40 keep the colour of the old frame[0] and do not
    // take that of the new picture.
    Helmets expected;
    for (FrameImage& image : expected.images)
        image.fill(frame[0]);
    expected.images[0] = frame;
    expected.images[GetParam().number - 1] = fixture_all();
    EXPECT_EQ(get("one.dat"), saved_file(expected));
}

// Helmet 2 is the first one the file lacks, helmet 40 the last, and helmet 1 the one whose old
// pixel gives the fill colour. Replacing it would spoil the fill if that were done after the
// import.
INSTANTIATE_TEST_SUITE_P(Numbers, ImportIntoShortFile,
                         ::testing::Values(ShortFileCase{"second", 2}, ShortFileCase{"first", 1},
                                           ShortFileCase{"last", 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// Mapping by colour cannot tell duplicate colours apart: a black entry
// becomes 0 and a magenta one 251, the lowest of their colour, unless the
// entry stands at an index that holds its colour in the game palette too.
enum class Duplicates {
    kept,          // palette in game order: every index kept
    by_colour,     // black 1 -> 0, magenta 252..255 -> 251
    magenta_only,  // palette cut to the used colours 0, 1, 16, 64, ...: the
                   // second black stays at entry 1, a black in the game palette
};

// Works on its own copy of the image, so the caller's pattern stays as it was. It turns the
// picture that was drawn into the helmet that an import can give back.
FrameImage with_duplicates(FrameImage image, Duplicates duplicates)
{
    for (std::uint8_t& pixel : image) {
        // Under magenta_only a 1 stays a 1, because the shortened palette still has a black at
        // entry 1, where the game palette has one too.
        if (pixel == 1 && duplicates == Duplicates::by_colour)
            pixel = 0;
        // Covers 252 to 255, the magentas above 251. They fold under both rules but kept: neither
        // the shortened nor the reordered palettes hold magenta at one of its own indices.
        if (pixel >= 252 && duplicates != Duplicates::kept)
            pixel = 251;
    }
    return image;
}

struct PictureCase {
    const char* file;
    // A function that draws the helmet the picture was made from, before with_duplicates folds its
    // colours.
    FrameImage (*expected)();
    Duplicates duplicates;
};
// Test names show the case, not its bytes.
void PrintTo(const PictureCase& c, std::ostream* out)
{
    *out << c.file;
}

class ImportPictureByOtherTools : public HelmtoolTest,
                                  public ::testing::WithParamInterface<PictureCase> {};

TEST_P(ImportPictureByOtherTools, GivesTheHelmetBack)
{
    const PictureCase& c = GetParam();
    put_fixture(c.file);
    // Every colour of these pictures is a game colour, and alpha 128 is
    // opaque enough: nothing is reported. Game colours stay as they are
    // whatever the rule and the dithering.
    const FrameImage expected = with_duplicates(c.expected(), c.duplicates);
    // Four sets of options with one expected helmet. Neither --match nor --dither may touch a
    // pixel that already has a game colour, so the outcome and the report stay the same in all
    // four.
    for (const std::vector<std::string>& options : {std::vector<std::string>{},
                                                    {"--match", "dos"},
                                                    {"--dither", "floyd"},
                                                    {"--dither", "ordered", "--match", "dos"}}) {
        // The first pass makes new.dat; the later ones find it there, where --new is accepted too.
        // The options go behind the names.
        std::vector<std::string> args{"import", "new.dat", "2", c.file, "--new"};
        args.insert(args.end(), options.begin(), options.end());
        expect_imported(helmtool(args), exact_import(2));
        EXPECT_EQ(helmets_of("new.dat").images[1], expected) << testing::PrintToString(options);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ImportPictureByOtherTools,
    ::testing::Values(
        // Exported by helmtool, and saved again by Pillow: palette in game order.
        PictureCase{"exported-all.png", fixture_all, Duplicates::kept},
        PictureCase{"pillow-all-resaved.png", fixture_all, Duplicates::kept},
        PictureCase{"exported-few.png", fixture_few, Duplicates::kept},
        // Palette reversed, palette cut to the 8 used colours at 4 bits,
        // full colour, and full colour at half opacity: mapped by colour.
        PictureCase{"pillow-all-reversed.png", fixture_all, Duplicates::by_colour},
        PictureCase{"pillow-few-shortened.png", fixture_few, Duplicates::magenta_only},
        PictureCase{"pillow-all-rgb.png", fixture_all, Duplicates::by_colour},
        PictureCase{"pillow-few-rgba.png", fixture_few, Duplicates::by_colour}),
    [](const auto& info) {
        // googletest takes only letters, digits and underscores in the name of a case. The ending
        // is cut at the dot and the hyphens are replaced, so "pillow-all-rgb.png" becomes
        // "pillow_all_rgb".
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// One table serves two tests. The full-colour test draws the colour directly and expects
// full_colour. The palette test puts the colour at palette_entry and expects from_palette, so the
// entries must differ from one another: two cases at one entry would overwrite each other's
// colour.
struct ColourCase {
    std::uint8_t red, green, blue;
    std::uint8_t full_colour;    // the nearest game colour, ties to the lowest index
    std::uint8_t palette_entry;  // index at which the colour stands in a palette picture
    std::uint8_t from_palette;   // what that entry maps to: its own index when among the nearest
};

// Worked out from the game palette with the converter's distance |R/4 - r|
// + |G/4 - g| + |B/4 - b| (--match dos). Nearest in OKLab, the default,
// every one of these colours maps the same, but for the entry at 213.
constexpr std::array<ColourCase, 10> COLOUR_CASES = {{
    {0, 0, 0, 0, 1, 1},            // black is 0 and 1; 1 keeps its own index
    {3, 3, 3, 0, 7, 0},            // low two bits dropped: black again
    {255, 3, 255, 251, 253, 253},  // (63,0,63): magenta 251..255
    {255, 3, 255, 251, 9, 251},
    {255, 255, 255, 211, 12, 211},  // white
    {0, 0, 224, 220, 220, 220},     // (0,0,56) exactly
    {0, 0, 48, 103, 213, 213},      // (0,0,12): 103 (0,0,13) and 213 (0,0,11) at 1
    {0, 0, 48, 103, 5, 103},
    {128, 128, 128, 128, 20, 128},  // (32,32,32): 128 (30,32,30) at 4
    {100, 150, 200, 178, 30, 178},  // (25,37,50): 178 (28,37,48) at 5
}};

TEST_F(HelmtoolTest, FullColourPixelsTakeTheNearestGameColourByTheConvertersRule)
{
    // Row y holds case y % 10 across the row.
    const PngLayout rgb = png_of(PNG_COLOR_TYPE_RGB, 3, 48, 48, [](int, int y) {
        // Row 23 holds case 3, for example. With 48 rows and ten cases, cases 0 to 7 get five rows
        // and cases 8 and 9 four, which is where the unequal pixel counts in the error come from.
        const ColourCase& c = COLOUR_CASES[y % COLOUR_CASES.size()];
        return Bytes{c.red, c.green, c.blue};
    });
    ASSERT_TRUE(write_png(dir.file("rgb.png"), rgb));
    // Cases 6 to 9 are no game colour (distances 1, 1, 4, 5): rows 6-9,
    // 16-19, 26-29, 36-39, 46 and 47, 18 rows of 48 pixels.
    const std::string error = mapped_error(
        {{10 * 48, 0, 0, 48, 103}, {4 * 48, 128, 128, 128, 128}, {4 * 48, 100, 150, 200, 178}});
    // Cases 6 and 7 have the same colour here and form one group: ten rows of (0, 0, 48), then
    // four rows for each of the other two, 18 in all. The report gives its errors in OKLab even
    // when --match dos picks the colours.
    expect_imported(helmtool({"import", "new.dat", "1", "rgb.png", "--new", "--match", "dos"}),
                    import_report("helmet 1", 2304, 18 * 48, 0, "ignored", error));
    const FrameImage helmet = helmets_of("new.dat").images[0];
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int x = 0; x < FRAME_SIDE; ++x)
            ASSERT_EQ(helmet[48 * y + x], COLOUR_CASES[y % COLOUR_CASES.size()].full_colour)
                << x << "," << y;
}

// Each colour has the answer of both rules beside it, so one picture can be imported twice and
// checked against one column or the other. In the first three cases the two answers differ, which
// shows that the option has an effect.
struct PerceptualCase {
    std::uint8_t red, green, blue;
    std::uint8_t perceptual;  // nearest in OKLab, worked out apart from the tool
    std::uint8_t dos;         // by the converter's distance
};

// Rows 8k + i hold case i. The first four are no game colour; the last four
// are, at six bits a component, and keep that colour by either rule.
constexpr std::array<PerceptualCase, 8> PERCEPTUAL_CASES = {{
    {0, 255, 112, 241, 26},   // bright green: 241 (29,63,0), not the navy 26 (0,10,28)
    {200, 100, 50, 70, 101},  // orange: 70 (52,22,0), not 101 (51,29,12)
    {60, 20, 90, 149, 55},    // violet: 149 (6,9,20), not the grey 55 (15,16,21)
    {0, 0, 48, 103, 103},     // (0,0,12) at six bits: 103 (0,0,13) by both
    {0, 0, 0, 0, 0},          // black is 0 and 1: the lowest
    {255, 0, 255, 251, 251},  // magenta is 251..255: the lowest
    // Black and white as a program that widens six bits by shifting shows
    // them: OKLab alone would take 33 (1,1,2) and 105 (61,62,63).
    {3, 3, 3, 0, 0},
    {252, 252, 252, 211, 211},
}};

TEST_F(HelmtoolTest, FullColourPixelsTakeTheNearestGameColourInOklab)
{
    // 48 rows over eight cases give each case six rows, spread over the helmet.
    const PngLayout rgb = png_of(PNG_COLOR_TYPE_RGB, 3, 48, 48, [](int, int y) {
        const PerceptualCase& c = PERCEPTUAL_CASES[y % PERCEPTUAL_CASES.size()];
        return Bytes{c.red, c.green, c.blue};
    });
    ASSERT_TRUE(write_png(dir.file("rgb.png"), rgb));
    // The first pass gives no --match option, which also checks that the OKLab rule is the
    // default. The second pass imports the same picture into the file that the first one made.
    for (const bool dos : {false, true}) {
        std::vector<std::string> args{"import", "new.dat", "1", "rgb.png", "--new"};
        if (dos)
            args.insert(args.end(), {"--match", "dos"});
        std::vector<Mapped> mapped;
        // The first four cases are not game colours and make 24 rows, 1152 pixels, of the report.
        // The last four are game colours at six bits and must add nothing to the count or to the
        // error.
        for (std::size_t i = 0; i < 4; ++i) {
            const PerceptualCase& c = PERCEPTUAL_CASES[i];
            mapped.push_back({6 * 48, c.red, c.green, c.blue, dos ? c.dos : c.perceptual});
        }
        expect_imported(helmtool(args), import_report("helmet 1", 2304, 24 * 48, 0, "ignored",
                                                      mapped_error(mapped)));
        const FrameImage helmet = helmets_of("new.dat").images[0];
        for (int y = 0; y < FRAME_SIDE; ++y) {
            const PerceptualCase& c = PERCEPTUAL_CASES[y % PERCEPTUAL_CASES.size()];
            for (int x = 0; x < FRAME_SIDE; ++x)
                ASSERT_EQ(helmet[48 * y + x], dos ? c.dos : c.perceptual)
                    << x << "," << y << (dos ? " by the converter's rule" : "");
        }
    }
}

// A pixel of a palette picture is mapped through its entry, and the entry's own index decides
// between game colours that are equally near. The same colour can so give two results: black at
// entry 1 stays 1, while black at entry 7 becomes 0.
TEST_F(HelmtoolTest, PaletteEntriesKeepTheirIndexWhenAmongTheNearest)
{
    PngLayout layout = png_of(PNG_COLOR_TYPE_PALETTE, 1, 48, 48, [](int x, int) {
        return Bytes{COLOUR_CASES[x % COLOUR_CASES.size()].palette_entry};
    });
    // Fills the palette to 256 entries with a grey that no pixel uses; the loop below then sets
    // the ten entries that the pixels name. The expected report counts pixels, so these unused
    // entries must not show in it.
    layout.palette.assign(256, png_color{40, 40, 40});
    for (const ColourCase& c : COLOUR_CASES)
        layout.palette[c.palette_entry] = png_color{c.red, c.green, c.blue};
    ASSERT_TRUE(write_png(dir.file("palette.png"), layout));
    // Cases 6 to 9 again, in columns 6-9, 16-19, 26-29, 36-39, 46 and 47: by
    // the converter's rule the entry at 213 keeps its index, 0.0088 away
    // from (0,0,48) against 0.0087 for 103, which OKLab takes.
    for (const bool dos : {true, false}) {
        // Both rules run on the same picture. They differ in one entry, 213, which holds (0, 0,
        // 48): it keeps its index by the converter's distance, where 103 and 213 tie at 1, and
        // becomes 103 in OKLab.
        std::vector<std::string> args{"import", "new.dat", "1", "palette.png", "--new"};
        if (dos)
            args.insert(args.end(), {"--match", "dos"});
        // Cases 6 and 7 share a colour but not an entry, so they need groups of their own, of five
        // columns each. With four columns for case 8 and four for case 9 that makes the 18 columns
        // of the report.
        const std::string error =
            mapped_error({{5 * 48, 0, 0, 48, static_cast<std::uint8_t>(dos ? 213 : 103)},
                          {5 * 48, 0, 0, 48, 103},
                          {4 * 48, 128, 128, 128, 128},
                          {4 * 48, 100, 150, 200, 178}});
        expect_imported(helmtool(args),
                        import_report("helmet 1", 2304, 18 * 48, 0, "ignored", error));
        const FrameImage helmet = helmets_of("new.dat").images[0];
        for (int x = 0; x < FRAME_SIDE; ++x) {
            const ColourCase& c = COLOUR_CASES[x % COLOUR_CASES.size()];
            // The picture is the same in each row, so one row is enough; row 5 is read. The
            // exception is the entry at 213, whose result depends on the rule.
            EXPECT_EQ(helmet[48 * 5 + x], !dos && c.palette_entry == 213 ? 103 : c.from_palette)
                << x;
        }
    }
}

// The expected helmet is not written down but made here, by calling the PCX reader and the colour
// map directly on the fixture. The test thus ties the tool's PCX import to those functions; a
// change to them moves both sides together.
TEST_F(HelmtoolTest, PcxPictureIsReadAsTheConverterReadsIt)
{
    put_fixture("a_gradient__pil.pcx");
    const RunResult run = helmtool({"import", "--new", "new.dat", "4", "a_gradient__pil.pcx"});
    // Only the status is looked at here. The report holds the error of the mapped pixels, which
    // can be worked out only once the expected helmet is known, so it is compared at the end.
    EXPECT_EQ(run.status, 0) << run.err;

    std::FILE* file = std::fopen(tool_fixture("a_gradient__pil.pcx").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    PcxImage image;
    PcxPalette palette{};
    // The picture is read first and the palette after it, from the same open file. Both must
    // succeed before the map is built from the palette.
    ASSERT_EQ(read_pcx(image, file), PcxResult::ok);
    ASSERT_EQ(read_pcx_palette(file, palette), PaletteResult::ok);
    std::fclose(file);
    ColourMap map{};
    build_colour_map(palette, map);
    FrameImage expected{};
    map_pcx_picture(image, map, expected);
    EXPECT_EQ(helmets_of("new.dat").images[3], expected);
    // Worked out from the file's palette: none of the gradient's 256 colours
    // is a game colour at six bits a component.
    std::vector<Mapped> mapped;
    for (int row = 0; row < FRAME_SIDE; ++row)
        for (int column = 0; column < FRAME_SIDE; ++column) {
            // The palette is a flat run of red, green and blue bytes, so the colour of index i
            // starts at 3 * i; index 10 starts at byte 30. The index is widened before the
            // multiplication and used for the three bytes.
            const std::size_t entry = 3 * std::size_t{image.lines[0][row][column]};
            // One group for each pixel, in contrast to the other tests. The result index comes
            // from the expected helmet, so the error belongs to the colour that pixel really
            // takes.
            mapped.push_back({1, palette[entry], palette[entry + 1], palette[entry + 2],
                              expected[48 * row + column]});
        }
    // All 2304 pixels count as mapped, as none of the picture's colours is a game colour.
    EXPECT_EQ(run.err, import_report("helmet 4", 2304, 2304, 0, "ignored", mapped_error(mapped)));
}

// ---- What an import reports, and transparent pixels -------------------------

// A PCX picture of the test pattern (pixel (r, c) = (5r + 3c) % 192) whose
// palette is the game palette times 4, except entry 100: (0, 0, 48), which
// is (0, 0, 12) at six bits, no game colour.
Bytes pcx_in_game_colours_but_one()
{
    // The byte 12 stands in front of the 768 palette bytes, as in a 256-colour PCX file. The
    // offsets below therefore start with 1: entry 100 is at tail[301] to tail[303].
    Bytes tail{12};
    // A game component is at most 63, so four times it is at most 252 and fits a byte. Dropping
    // the low two bits gives the game's number back exactly.
    for (std::size_t i = 0; i < PALETTE_BYTES; ++i)
        tail.push_back(static_cast<std::uint8_t>(4 * GamePalette[i]));
    tail[1 + 3 * 100] = 0;
    tail[1 + 3 * 100 + 1] = 0;
    tail[1 + 3 * 100 + 2] = 48;
    // The palette has to come last, behind the picture data.
    return pcx_test::concat({pcx_test::pcx_header(), pcx_test::test_picture_data(), tail});
}

TEST_F(HelmtoolTest, PcxPictureReportsThePixelsOfColoursOutsideTheGamePalette)
{
    // Apart from 100, an index of this picture has its own game colour at its own place in the
    // palette, so it is kept and not counted as mapped. That holds for black at 1 as well, which
    // does not fall back to 0.
    put("picture.pcx", pcx_in_game_colours_but_one());
    // Index 100: 5r + 3c = 100 at r = 2, 5, ..., 20 (7 pixels) and 5r + 3c =
    // 292 at r = 32, 35, ..., 47 (6 pixels).
    expect_imported(
        helmtool({"import", "--new", "new.dat", "1", "picture.pcx"}),
        import_report("helmet 1", 2304, 13, 0, "ignored", mapped_error({{13, 0, 0, 48, 103}})));
    const FrameImage helmet = helmets_of("new.dat").images[0];
    EXPECT_EQ(helmet[48 * 2 + 30], 103);  // (0, 0, 12): 103 (0, 0, 13) at 1, the lowest
    EXPECT_EQ(helmet[48 * 0 + 1], 3);     // every other index kept
    // The last pixel: 5 * 47 + 3 * 47 = 376, and 376 % 192 = 184.
    EXPECT_EQ(helmet[48 * 47 + 47], (5 * 47 + 3 * 47) % 192);
}

constexpr std::uint8_t BLUE_220[] = {0, 0, 224};  // game colour 220 (0, 0, 56) exactly
constexpr std::uint8_t NEAR_103[] = {0, 0, 48};   // (0, 0, 12): no game colour, 103 nearest

// Columns 0-11 alpha 0, 12-23 alpha 127 (both transparent), 24-35 alpha
// 128, 36-47 alpha 255; the transparent ones in a colour of no game colour.
PngLayout rgba_columns()
{
    return png_of(PNG_COLOR_TYPE_RGB_ALPHA, 4, 48, 48, [](int x, int) {
        // x / 12 picks one of four bands. 127 and 128 stand on the two sides of the limit: an
        // alpha of 127 makes a pixel transparent, one of 128 leaves it opaque.
        constexpr std::uint8_t alpha[] = {0, 127, 128, 255};
        // Columns 0 to 23, the transparent ones, take the colour that has to be mapped, and the
        // opaque ones a game colour. A mapped pixel in the report can then come only from a
        // transparent pixel whose colour was used.
        const std::uint8_t* colour = x < 24 ? NEAR_103 : BLUE_220;
        return Bytes{colour[0], colour[1], colour[2], alpha[x / 12]};
    });
}

// Entries 0 (0, 0, 224) alpha 0, 1 white alpha 200, 2 (0, 0, 48) alpha 10;
// pixel x takes entry x % 3.
PngLayout palette_with_alpha()
{
    PngLayout layout = png_of(PNG_COLOR_TYPE_PALETTE, 1, 48, 48,
                              [](int x, int) { return Bytes{static_cast<std::uint8_t>(x % 3)}; });
    layout.palette = {{0, 0, 224}, {255, 255, 255}, {0, 0, 48}};
    // One alpha for each palette entry. Entry 1 is partly clear, but 200 is above the limit of
    // 128, so it counts as opaque; entry 2 with 10 counts as transparent though it is not fully
    // clear.
    layout.entry_alpha = {0, 200, 10};
    return layout;
}

// Grey 64 at alpha 0 everywhere: (16, 16, 16), nearest 132 at 5.
PngLayout grey_clear()
{
    return png_of(PNG_COLOR_TYPE_GRAY_ALPHA, 2, 48, 48, [](int, int) { return Bytes{64, 0}; });
}

// Rows 0-23 white, the colour that tRNS names transparent; rows 24-47 (0, 0, 224).
PngLayout rgb_colour_key()
{
    PngLayout layout = png_of(PNG_COLOR_TYPE_RGB, 3, 48, 48, [](int, int y) {
        return y < 24 ? Bytes{255, 255, 255} : Bytes{0, 0, 224};
    });
    // The components of the key colour are 16 bits wide but are compared with 8-bit samples here,
    // so white is 255 and not 65535. The initialiser leaves its other fields zero.
    png_color_16 white{};
    white.red = white.green = white.blue = 255;
    layout.clear_colour = white;
    return layout;
}

// Describes an import into helmet 9 of a new file: how to draw the picture, the option to give,
// and what must come of it both in the report and pixel by pixel.
struct TransparencyCase {
    const char* name;
    PngLayout (*layout)();
    std::vector<std::string> option;  // empty, or --transparent and its index
    // Begins with the number of mapped pixels; the test puts the helmet and the pixel count in
    // front and the line end behind.
    std::string report;               // the counts of the report line
    // Gives the game colour at a position, so a case states its pattern as a rule and not as 2304
    // numbers.
    std::uint8_t (*expected)(int x, int y);
};
// Test names show the case, not its bytes.
void PrintTo(const TransparencyCase& c, std::ostream* out)
{
    *out << c.name;
}

class ImportTransparency : public HelmtoolTest,
                           public ::testing::WithParamInterface<TransparencyCase> {};

TEST_P(ImportTransparency, ReportsTheCountsAndMapsAsAsked)
{
    const TransparencyCase& c = GetParam();
    ASSERT_TRUE(write_png(dir.file("picture.png"), c.layout()));
    std::vector<std::string> args{"import", "new.dat", "9", "picture.png", "--new"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    // Helmet 9 by its number in the report is images[8] when the pixels are checked below.
    expect_imported(helmtool(args), "helmtool: helmet 9: 2304 pixels, " + c.report + "\n");
    const FrameImage helmet = helmets_of("new.dat").images[8];
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int x = 0; x < FRAME_SIDE; ++x)
            ASSERT_EQ(helmet[48 * y + x], c.expected(x, y)) << x << "," << y;
}

// The cases come in pairs, without and with --transparent. Without it a transparent pixel keeps
// its colour, so it is counted as transparent and, if that is no game colour, as mapped too: 24 *
// 48 = 1152 in both counts for the first case. With the option the pixel takes the given index and
// its colour is not looked at, so the mapped count falls to 0. The indices 0 and 255 are the ends
// of the allowed range.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ImportTransparency,
    ::testing::Values(
        // 24 columns of 48 below alpha 128, in a colour that is no game colour.
        TransparencyCase{"rgba_ignored",
                         rgba_columns,
                         {},
                         "1152 mapped to the nearest game colour" +
                             mapped_error({{1152, 0, 0, 48, 103}}) + ", 1152 transparent (ignored)",
                         [](int x, int) -> std::uint8_t { return x < 24 ? 103 : 220; }},
        TransparencyCase{"rgba_to_index",
                         rgba_columns,
                         {"--transparent", "7"},
                         "0 mapped to the nearest game colour, 1152 transparent (made colour 7)",
                         [](int x, int) -> std::uint8_t { return x < 24 ? 7 : 220; }},
        // Entries 0 and 2 transparent: 32 columns; entry 2 no game colour: 16.
        TransparencyCase{"palette_ignored",
                         palette_with_alpha,
                         {},
                         "768 mapped to the nearest game colour" +
                             mapped_error({{768, 0, 0, 48, 103}}) + ", 1536 transparent (ignored)",
                         [](int x, int) -> std::uint8_t {
                             // Indexed by the picture's palette entry: (0, 0, 224) is 220 exactly,
                             // white is 211, and (0, 0, 48) has 103 as its nearest colour.
                             constexpr std::uint8_t mapped[] = {220, 211, 103};
                             return mapped[x % 3];
                         }},
        TransparencyCase{"palette_to_index",
                         palette_with_alpha,
                         {"--transparent", "255"},
                         "0 mapped to the nearest game colour, 1536 transparent (made colour 255)",
                         [](int x, int) -> std::uint8_t { return x % 3 == 1 ? 211 : 255; }},
        TransparencyCase{"grey_alpha_ignored",
                         grey_clear,
                         {},
                         "2304 mapped to the nearest game colour" +
                             mapped_error({{2304, 64, 64, 64, 132}}) +
                             ", 2304 transparent (ignored)",
                         [](int, int) -> std::uint8_t { return 132; }},
        TransparencyCase{"grey_alpha_to_zero",
                         grey_clear,
                         {"--transparent", "0"},
                         "0 mapped to the nearest game colour, 2304 transparent (made colour 0)",
                         [](int, int) -> std::uint8_t { return 0; }},
        TransparencyCase{"colour_key_ignored",
                         rgb_colour_key,
                         {},
                         "0 mapped to the nearest game colour, 1152 transparent (ignored)",
                         [](int, int y) -> std::uint8_t { return y < 24 ? 211 : 220; }},
        TransparencyCase{"colour_key_to_index",
                         rgb_colour_key,
                         {"--transparent", "16"},
                         "0 mapped to the nearest game colour, 1152 transparent (made colour 16)",
                         [](int, int y) -> std::uint8_t { return y < 24 ? 16 : 220; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The sheet has 391 * 244 = 95404 pixels, of which 40 * 2304 = 92160 lie in cells. The other 3244
// are gaps; they are all transparent here, and the report must leave them out of both counts.
TEST_F(HelmtoolTest, SheetReportCountsTheCellsAndNotTheGaps)
{
    // Every gap pixel transparent, and rows 0-9 of helmet 1's cell and
    // column 47 of helmet 40's; everything else (0, 0, 224).
    const PngLayout sheet = png_of(PNG_COLOR_TYPE_RGB_ALPHA, 4, 391, 244, [](int x, int y) {
        const bool gap = x % 49 == 48 || y % 49 == 48;
        const bool first_rows = x < 48 && y < 10;
        // 196 is 4 * 49, the top of the fifth row of cells, and 390 is column 47 of the eighth
        // cell, so this is one column of 48 pixels in helmet 40.
        const bool last_column = x == 390 && y >= 196;
        const std::uint8_t alpha = gap || first_rows || last_column ? 0 : 255;
        return Bytes{0, 0, 224, alpha};
    });
    ASSERT_TRUE(write_png(dir.file("sheet.png"), sheet));
    // 10 * 48 + 48 transparent pixels in the cells.
    expect_imported(helmtool({"import-sheet", "--new", "new.dat", "sheet.png"}),
                    import_report("helmets 1 to 40", 92160, 0, 528));
    // The second import goes into the file that the first one made and needs no --new. It changes
    // just the fate of the transparent pixels; the counts stay the same.
    expect_imported(helmtool({"import-sheet", "new.dat", "sheet.png", "--transparent", "5"}),
                    import_report("helmets 1 to 40", 92160, 0, 528, "made colour 5"));
    const Helmets set = helmets_of("new.dat");
    // These pixels are picked on both sides of an edge. In helmet 1 the last pixel of row 9 is
    // transparent and the first of row 10 is not; in helmet 40 column 47 is and column 46 is not.
    // The first pixel of helmet 2 shows that the gap beside helmet 1 did not leak into it.
    EXPECT_EQ(set.images[0][48 * 9 + 47], 5);
    EXPECT_EQ(set.images[0][48 * 10], 220);
    EXPECT_EQ(set.images[39][48 * 0 + 47], 5);
    EXPECT_EQ(set.images[39][48 * 47 + 46], 220);
    EXPECT_EQ(set.images[1][0], 220);
}

TEST_F(HelmtoolTest, ImportRefusesAMissingFileWithoutNew)
{
    put_fixture("exported-all.png");
    // The picture given to import-sheet is 48x48 and would be refused as a sheet. The message
    // expected is the one about the helmet file, so its absence has to be found before the size of
    // the picture is reported.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"import", "HELMETS.DTA", "3", "exported-all.png"},
          std::vector<std::string>{"import-sheet", "HELMETS.DTA", "exported-all.png"}}) {
        // Taken anew for each command, just before it runs. An empty or half-written helmet file
        // left by a refused import would show as a difference.
        const auto before = snapshot(dir.path());
        const RunResult run = helmtool(args);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.err,
                  "helmtool: HELMETS.DTA does not exist (add --new to make a new helmet file)\n");
        EXPECT_EQ(snapshot(dir.path()), before) << args[0];
    }
    // --new into an existing file imports as usual: the other helmets stay.
    const Helmets set = pattern_set();
    put("helmets.dat", saved_file(set));
    expect_imported(helmtool({"import", "helmets.dat", "3", "exported-all.png", "--new"}),
                    exact_import(3));
    Helmets expected = set;
    expected.images[2] = fixture_all();
    // Compares the whole file, so the 39 helmets that were not named must come through the import
    // unchanged.
    EXPECT_EQ(get("helmets.dat"), saved_file(expected));
}

// ---- Failures change nothing ------------------------------------------------

struct FailureCase {
    const char* name;
    std::vector<std::string> args;
    // The whole of standard error, line ends included. Many failures give two lines, the first
    // telling what failed and the second what the named file is or what to do.
    std::string message;  // standard error, or its start when prefix is set
    // Set for damaged PNG pictures. Their message goes on after the bracket with a detail that
    // this table does not fix, so just the part up to the bracket is compared.
    bool prefix = false;
};
// Test names show the case, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each case gets a scratch folder with the full set of files below, whichever of them its command
// names. The snapshot therefore also covers files that the command should not have gone near.
class HelmtoolFailure : public HelmtoolTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    void SetUp() override
    {
        put("helmets.dat", saved_file(pattern_set()));
        // A text file in the place of a helmet file. It does not begin with kvpcanim, which is
        // what the second line of the messages about bad.dat says.
        put("bad.dat", Bytes{'n', 'o', 't', ' ', 'h', 'e', 'l', 'm', 'e', 't', 's', '\n'});
        Bytes cut = saved_file(pattern_set());
        // The header and the table of forty frames take 570 bytes, so the table is complete and
        // the file looks sound up to the frame data. That gives the message about a reading error
        // and not the one about a bad format.
        cut.resize(570 + 100);  // inside frame 2
        put("cut.dat", cut);
        put_fixture("exported-all.png");
        put_fixture("e_w49__nb-8bit.pcx");
        put_fixture("g_rgb__im-default.pcx");
        test_support::write_text(dir.file("notes.txt"), "not a picture\n");
        test_support::write_text(dir.file("pic.gif"), "GIF89a\x30\x00\x30\x00 and the rest");
        // One column too few, with a palette and pixels that are otherwise in order, so that the
        // width is what the import has to refuse.
        PngLayout narrow =
            png_of(PNG_COLOR_TYPE_PALETTE, 1, 47, 48, [](int, int) { return Bytes{3}; });
        narrow.palette.assign(256, png_color{10, 20, 30});
        ASSERT_TRUE(write_png(dir.file("narrow.png"), narrow));
        // One column short of 391. It is also used as a single helmet, where the message must ask
        // for 48x48.
        ASSERT_TRUE(write_png(dir.file("small-sheet.png"),
                              png_of(PNG_COLOR_TYPE_RGB, 3, 390, 244, [](int, int) {
                                  return Bytes{1, 2, 3};
                              })));
        // A palette of 4 entries, and pixels that name entry 9.
        PngLayout beyond = png_of(PNG_COLOR_TYPE_PALETTE, 1, 48, 48, [](int x, int) {
            // Only column 40 names entry 9; the other pixels use entry 2, which the palette has.
            // The check must look at the pixels and not stop at the first valid ones.
            return Bytes{x == 40 ? std::uint8_t{9} : std::uint8_t{2}};
        });
        beyond.palette.assign(4, png_color{10, 20, 30});
        ASSERT_TRUE(write_png(dir.file("beyond.png"), beyond));
        // Damaged: cut inside the picture data, and one byte of it changed.
        Bytes exported = test_support::read_file(tool_fixture("exported-all.png"));
        put("truncated.png",
            Bytes(exported.begin(), exported.begin() + static_cast<long>(exported.size() / 2)));
        // Forty bytes from the end lies in front of the closing 12-byte IEND chunk and the 4
        // checksum bytes before it. Flipping one bit keeps the length of the file, so the damage
        // has to be found from the contents.
        exported[exported.size() - 40] ^= 0x10;
        put("crc.png", exported);
        // A PCX picture cut inside its palette, and one cut inside its picture data.
        const Bytes pcx = test_support::read_file(tool_fixture("a_gradient__pil.pcx"));
        // A PCX header of 128 bytes and a palette of 769 with its marker come to 897, so a file
        // above 900 has room for picture data too. Both cuts below also need the file to be at
        // least this long to stay in range.
        ASSERT_GT(pcx.size(), 900u);
        // Takes the last 100 bytes, which leaves 668 of the palette's 768, while the picture in
        // front of it stays complete.
        put("short-palette.pcx", Bytes(pcx.begin(), pcx.end() - 100));
        put("short-picture.pcx", Bytes(pcx.begin(), pcx.begin() + 200));
        ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
        // A folder with the name of the picture for helmet 5. Exporting into out cannot write that
        // file, though the four before it would be possible.
        ASSERT_EQ(mkdir(dir.file("out/helmet-05.png").c_str(), 0755), 0);
    }
};

TEST_P(HelmtoolFailure, GivesItsMessageAndChangesNothing)
{
    const FailureCase& c = GetParam();
    // The state to come back to. The out folder has a snapshot of its own, so pictures written
    // into it before a failure would be noticed.
    const auto before = snapshot(dir.path());
    const auto out_before = snapshot(dir.file("out"));
    const RunResult run = helmtool(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // substr gives back what there is when the output is shorter than the message, so a short or
    // empty output fails the comparison and does not throw. The full text is shown on failure.
    if (c.prefix)
        EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << run.err;
    else
        EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_EQ(snapshot(dir.file("out")), out_before);
}

// The cases run from bad numbers and bad pictures to bad helmet files, blocked targets and wrong
// arguments. Some also fix an order of checks by what must not appear: export_sheet_blocked fails
// before the folder pictures is made, sheet_missing leaves no new.dat behind, and export_blocked
// writes none of the first four helmets. Numbers are taken strictly: a sign as in +3 or a letter
// as in 3x is refused like 0 or 41.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelmtoolFailure,
    ::testing::Values(
        FailureCase{"number_zero",
                    {"import", "helmets.dat", "0", "exported-all.png"},
                    "helmtool: helmet number 0 is not 1 to 40\n"},
        FailureCase{"number_41",
                    {"import", "helmets.dat", "41", "exported-all.png"},
                    "helmtool: helmet number 41 is not 1 to 40\n"},
        FailureCase{"number_signed",
                    {"import", "helmets.dat", "+3", "exported-all.png"},
                    "helmtool: helmet number +3 is not 1 to 40\n"},
        FailureCase{"number_text",
                    {"import", "helmets.dat", "3x", "exported-all.png"},
                    "helmtool: helmet number 3x is not 1 to 40\n"},
        FailureCase{"narrow_png",
                    {"import", "helmets.dat", "1", "narrow.png"},
                    "helmtool: narrow.png is 47x48 pixels, must be 48x48\n"},
        FailureCase{"sheet_as_helmet",
                    {"import", "helmets.dat", "1", "small-sheet.png"},
                    "helmtool: small-sheet.png is 390x244 pixels, must be 48x48\n"},
        FailureCase{"wide_pcx",
                    {"import", "helmets.dat", "1", "e_w49__nb-8bit.pcx"},
                    "helmtool: e_w49__nb-8bit.pcx: PCX file must be 48x48 pixels\n"},
        FailureCase{"three_plane_pcx",
                    {"import", "helmets.dat", "1", "g_rgb__im-default.pcx"},
                    "helmtool: g_rgb__im-default.pcx: PCX file must be 8-bit\n"},
        FailureCase{"pcx_short_palette",
                    {"import", "helmets.dat", "1", "short-palette.pcx"},
                    "helmtool: short-palette.pcx: Palette read failed\n"},
        FailureCase{"pcx_short_picture",
                    {"import", "helmets.dat", "1", "short-picture.pcx"},
                    "helmtool: short-picture.pcx: PCX read failed\n"},
        FailureCase{"truncated_png",
                    {"import", "helmets.dat", "1", "truncated.png"},
                    "helmtool: truncated.png: damaged PNG picture (",
                    true},
        FailureCase{"changed_png",
                    {"import", "helmets.dat", "1", "crc.png"},
                    "helmtool: crc.png: damaged PNG picture (",
                    true},
        FailureCase{"index_beyond_palette",
                    {"import", "helmets.dat", "1", "beyond.png"},
                    "helmtool: beyond.png: a pixel names a colour beyond the picture's palette\n"},
        FailureCase{"not_a_picture",
                    {"import", "helmets.dat", "1", "notes.txt"},
                    "helmtool: notes.txt is neither a PNG nor a PCX picture\n"},
        // Pictures of other kinds: what they are, and what helmtool reads.
        FailureCase{"gif_picture",
                    {"import", "helmets.dat", "1", "pic.gif"},
                    "helmtool: pic.gif is neither a PNG nor a PCX picture\n"
                    "helmtool: pic.gif is a GIF picture; save it as PNG to import it\n"},
        FailureCase{"helmet_file_as_picture",
                    {"import", "helmets.dat", "1", "helmets.dat"},
                    "helmtool: helmets.dat is neither a PNG nor a PCX picture\n"
                    "helmtool: helmets.dat is a helmet file\n"},
        FailureCase{"png_as_helmet_file",
                    {"import", "exported-all.png", "1", "exported-all.png"},
                    "helmtool: exported-all.png: bad format\n"
                    "helmtool: exported-all.png is a PNG picture, not a helmet file; helmtool "
                    "import reads PNG\n"},
        FailureCase{"missing_picture",
                    {"import", "helmets.dat", "1", "missing.png"},
                    "helmtool: cannot open missing.png for reading\n"
                    "helmtool: missing.png does not exist\n"},
        FailureCase{"import_over_other_file",
                    {"import", "bad.dat", "1", "exported-all.png"},
                    "helmtool: bad.dat: bad format\n"
                    "helmtool: bad.dat is no helmet file; helmet files begin with kvpcanim\n"},
        FailureCase{"import_over_cut_file",
                    {"import", "cut.dat", "1", "exported-all.png"},
                    "helmtool: error reading cut.dat\n"},
        FailureCase{"import_into_folder",
                    {"import", "out", "1", "exported-all.png"},
                    "helmtool: out is not a regular file\n"},
        FailureCase{"sheet_wrong_size",
                    {"import-sheet", "helmets.dat", "small-sheet.png"},
                    "helmtool: small-sheet.png is 390x244 pixels, must be 391x244\n"},
        FailureCase{"sheet_damaged",
                    {"import-sheet", "helmets.dat", "truncated.png"},
                    "helmtool: truncated.png: damaged PNG picture (",
                    true},
        FailureCase{"sheet_not_png",
                    {"import-sheet", "helmets.dat", "notes.txt"},
                    "helmtool: notes.txt is not a PNG picture\n"},
        FailureCase{"sheet_pcx",
                    {"import-sheet", "helmets.dat", "e_w49__nb-8bit.pcx"},
                    "helmtool: e_w49__nb-8bit.pcx is not a PNG picture\n"
                    "helmtool: e_w49__nb-8bit.pcx is a PCX picture; a sheet must be PNG\n"},
        FailureCase{"sheet_over_other_file",
                    {"import-sheet", "bad.dat", "exported-all.png"},
                    "helmtool: bad.dat: bad format\n"
                    "helmtool: bad.dat is no helmet file; helmet files begin with kvpcanim\n"},
        FailureCase{"sheet_missing",
                    {"import-sheet", "new.dat", "missing.png", "--new"},
                    "helmtool: cannot open missing.png for reading\n"
                    "helmtool: missing.png does not exist\n"},
        FailureCase{"import_missing_file",
                    {"import", "missing.dat", "1", "exported-all.png"},
                    "helmtool: missing.dat does not exist (add --new to make a new helmet file)\n"},
        FailureCase{"transparent_too_big",
                    {"import", "helmets.dat", "1", "exported-all.png", "--transparent", "256"},
                    "helmtool: colour index 256 is not 0 to 255\n"},
        FailureCase{"transparent_not_a_number",
                    {"import-sheet", "helmets.dat", "exported-all.png", "--transparent", "-1"},
                    "helmtool: colour index -1 is not 0 to 255\n"},
        FailureCase{"transparent_without_index",
                    {"import", "helmets.dat", "1", "exported-all.png", "--transparent"},
                    IMPORT_USAGE},
        FailureCase{"new_twice",
                    {"import", "--new", "helmets.dat", "1", "exported-all.png", "--new"},
                    IMPORT_USAGE},
        FailureCase{"export_missing_file",
                    {"export", "missing.dat", "pictures"},
                    "helmtool: cannot open missing.dat for reading\n"
                    "helmtool: missing.dat does not exist\n"},
        FailureCase{"export_bad_file",
                    {"export", "bad.dat", "pictures"},
                    "helmtool: bad.dat: bad format\n"
                    "helmtool: bad.dat is no helmet file; helmet files begin with kvpcanim\n"},
        FailureCase{"export_cut_file",
                    {"export", "cut.dat", "pictures", "--sheet", "s.png"},
                    "helmtool: error reading cut.dat\n"},
        FailureCase{"export_into_missing_folder",
                    {"export", "helmets.dat", "no/such"},
                    "helmtool: cannot make folder no/such\n"
                    "helmtool: the folder no does not exist\n"},
        FailureCase{"export_into_file",
                    {"export", "helmets.dat", "notes.txt"},
                    "helmtool: notes.txt is not a folder\n"},
        // helmet-05.png is a folder: not even helmets 1 to 4 are written.
        FailureCase{"export_blocked",
                    {"export", "helmets.dat", "out"},
                    "helmtool: out/helmet-05.png is not a regular file\n"},
        FailureCase{"export_sheet_blocked",
                    {"export", "helmets.dat", "pictures", "--sheet", "out"},
                    "helmtool: out is not a regular file\n"},
        FailureCase{"palette_ending",
                    {"palette", "colours.txt"},
                    "helmtool: colours.txt: the name must end in .gpl, .pal, .act or .png\n"},
        FailureCase{"palette_scale_zero",
                    {"palette", "swatch.png", "--scale", "0"},
                    "helmtool: scale 0 is not 1 to 256\n"},
        FailureCase{"palette_scale_big",
                    {"palette", "swatch.png", "--scale", "257"},
                    "helmtool: scale 257 is not 1 to 256\n"},
        FailureCase{"palette_scale_not_png",
                    {"palette", "colours.gpl", "--scale", "2"},
                    "helmtool: colours.gpl: --scale is for .png swatches only\n"},
        FailureCase{"info_missing",
                    {"info", "missing.dat"},
                    "helmtool: cannot open missing.dat for reading\n"
                    "helmtool: missing.dat does not exist\n"},
        FailureCase{"no_command",
                    {},
                    "usage: helmtool export|import|import-sheet|palette|ramps|recolour|variants|"
                    "check|info|diff|copy|swap|names|thumbnail arguments (see --help)\n"},
        FailureCase{"unknown_command",
                    {"convert", "helmets.dat"},
                    "helmtool: unknown command convert\n"
                    "usage: helmtool export|import|import-sheet|palette|ramps|recolour|variants|"
                    "check|info|diff|copy|swap|names|thumbnail arguments (see --help)\n"},
        FailureCase{"export_usage",
                    {"export", "helmets.dat"},
                    "usage: helmtool export dat-file dir [--sheet out.png]\n"},
        FailureCase{"export_sheet_without_name",
                    {"export", "helmets.dat", "pictures", "--sheet"},
                    "usage: helmtool export dat-file dir [--sheet out.png]\n"},
        FailureCase{"export_unknown_option",
                    {"export", "helmets.dat", "pictures", "--all"},
                    "usage: helmtool export dat-file dir [--sheet out.png]\n"},
        FailureCase{"import_usage", {"import", "helmets.dat", "1"}, IMPORT_USAGE},
        FailureCase{"import_unknown_option",
                    {"import", "helmets.dat", "1", "exported-all.png", "--sheet", "s.png"},
                    IMPORT_USAGE},
        FailureCase{"import_sheet_usage", {"import-sheet", "helmets.dat"}, IMPORT_SHEET_USAGE},
        FailureCase{"palette_usage",
                    {"palette"},
                    "usage: helmtool palette out.gpl|out.pal|out.act|out.png [--scale n]\n"},
        FailureCase{"info_usage", {"info", "a.dat", "b.dat"}, "usage: helmtool info dat-file\n"},
        FailureCase{"recolour_usage",
                    {"recolour", "helmets.dat", "1", "5"},
                    "usage: helmtool recolour dat-file n|all --from colour --to colour | from-row "
                    "to-row\n"},
        FailureCase{"recolour_number_41",
                    {"recolour", "helmets.dat", "41", "5", "4"},
                    "helmtool: helmet number 41 is not 1 to 40 or all\n"},
        FailureCase{"recolour_number_word",
                    {"recolour", "helmets.dat", "every", "5", "4"},
                    "helmtool: helmet number every is not 1 to 40 or all\n"},
        FailureCase{"recolour_row_zero",
                    {"recolour", "helmets.dat", "1", "0", "4"},
                    "helmtool: palette row 0 is not 1 to 16\n"},
        FailureCase{"recolour_row_17",
                    {"recolour", "helmets.dat", "all", "5", "17"},
                    "helmtool: palette row 17 is not 1 to 16\n"},
        FailureCase{"recolour_missing_file",
                    {"recolour", "missing.dat", "1", "5", "4"},
                    "helmtool: cannot open missing.dat for reading\n"
                    "helmtool: missing.dat does not exist\n"},
        FailureCase{"recolour_not_a_helmet_file",
                    {"recolour", "bad.dat", "1", "5", "4"},
                    "helmtool: bad.dat: bad format\n"
                    "helmtool: bad.dat is no helmet file; helmet files begin with kvpcanim\n"},
        FailureCase{"recolour_cut_file",
                    {"recolour", "cut.dat", "1", "5", "4"},
                    "helmtool: error reading cut.dat\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A helmet file the user may read but not write is one to copy before
// editing; a palette the user may not write over is only refused.
TEST_F(HelmtoolTest, AFileTheUserMayNotWriteSaysSo)
{
    put("shared.dat", saved_file(pattern_set()));
    put_fixture("exported-all.png");
    put("game.gpl", Bytes{'o', 'l', 'd', '\n'});
    // Takes the right to write from owner, group and others, so the user that runs the program
    // finds both files readable but closed to writing, whoever owns them.
    for (const char* name : {"shared.dat", "game.gpl"})
        std::filesystem::permissions(dir.file(name), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read);
    // The folder itself is opened to everyone. The other user can then enter it and even make
    // files there, so a refusal has to come from the rights of the file.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const auto before = snapshot(dir.path());
    test_support::RunOptions options;
    options.cwd = dir.path();
    // The program's name is the first word of the arguments here, because these runs do not go
    // through the fixture's helmtool, which would add it. The advice to copy the file is expected
    // for the helmet file and not for the palette.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{PROGRAM, "import", "shared.dat", "2", "exported-all.png"},
         "helmtool: cannot open shared.dat for writing\n"
         "helmtool: shared.dat may not be written; copy it to a folder of your own to edit it\n"},
        {{PROGRAM, "palette", "game.gpl"},
         "helmtool: cannot open game.gpl for writing\nhelmtool: game.gpl may not be written\n"},
    };
    for (const auto& c : cases) {
        // An ordinary user is needed because root may write to a file whatever its permission bits
        // say, and the refusal would not happen.
        const RunResult run = test_support::run_as_ordinary_user(PROGRAM, c.args, options);
        // Status 125 is taken to mean that the change of user did not work, not that helmtool
        // failed. The test is then skipped, as it can tell nothing about the rights.
        if (run.status == 125)
            GTEST_SKIP() << "cannot run as an ordinary user here: " << run.err;
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
    }
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(HelmtoolTest, HelpListsEveryCommandAndEachCommandItsUsage)
{
    // Not const, because the wrapped lines in its output are joined before the search. A line end
    // and eight spaces before a bracket, nine characters, become one space, so a long usage can be
    // found as one piece.
    RunResult help = helmtool({"--help"});
    EXPECT_EQ(help.status, 0);
    // A long usage wraps onto a line of its own, indented.
    for (std::size_t at = 0; (at = help.out.find("\n        [", at)) != std::string::npos;)
        help.out.replace(at, 9, 1, ' ');
    // The text is looked for anywhere in the help, so the order of the commands is left open. + 7
    // skips "usage: ", which the lines of the general help need not carry.
    for (const char* line :
         {"helmtool export dat-file dir [--sheet out.png]\n", IMPORT_USAGE + 7,
          IMPORT_SHEET_USAGE + 7, "helmtool palette out.gpl|out.pal|out.act|out.png [--scale n]\n",
          "helmtool ramps out.png|out.gpl [--scale n]\n",
          "helmtool recolour dat-file n|all --from colour --to colour | from-row to-row\n",
          "helmtool variants dat-file n out.png [--from colour]\n", "helmtool check dat-file\n",
          "helmtool info dat-file\n", "391 x 244"})
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
    // Help that was asked for goes to standard output with status 0; the same usage text goes to
    // standard error with status 1 when the arguments are wrong.
    const RunResult import_help = helmtool({"import", "--help"});
    EXPECT_EQ(import_help.status, 0);
    EXPECT_EQ(import_help.out, IMPORT_USAGE);
}

// ---- Recolouring -------------------------------------------------------------

// Grid row 5 (from 1) and grid row 4, read off the editor's palette grid:
// the reds, then magentas and greys; the blues, then yellows.
constexpr std::array<std::uint8_t, 16> ROW_5 = {85, 88,  16,  17,  18,  19,  20, 21,
                                                22, 252, 255, 253, 251, 254, 12, 43};
// Colours in the same column of the two rows belong together: recolouring row 5 to row 4 turns 85
// into 213 and 22 into 219. No index occurs twice within a row, so a pixel's column follows from
// its colour.
constexpr std::array<std::uint8_t, 16> ROW_4 = {213, 98,  34,  99,  214, 215, 216, 217,
                                                219, 220, 206, 209, 25,  205, 192, 207};

// Helmet k of the recolour tests: the top half shaded in the reds of row 5,
// the bottom half colour 0 (row 1) with one cell of 220 (row 4), each red
// cell's shade from its column.
FrameImage two_ramp_helmet(int k)
{
    FrameImage image{};
    // In helmet index 6, column 12 takes ROW_5[18 % 16], which is 16. The shift by k gives
    // neighbouring helmets different pixels, so a change made to the wrong helmet shows.
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int x = 0; x < FRAME_SIDE; ++x)
            image[FRAME_SIDE * y + x] = y < 24 ? ROW_5[(x + k) % 16] : 0;
    // 220 belongs to row 4, the target row in most of these cases. Recolouring from 5 to 4 has to
    // leave it alone, as it must leave the 0s around it.
    image[FRAME_SIDE * 40 + 7] = 220;
    return image;
}

struct RecolourCase {
    const char* name;
    std::string helmet;        // the argument: a number or all
    // Grid rows as the command line counts them, so row 5 is the one that starts at
    // PaletteOrder[16 * 4].
    int from, to;              // rows from 1
    // Empty where the command succeeds and yet no pixel ends up different.
    std::vector<int> changed;  // the helmets (from 1) that change
};
// Test names show the case, not its bytes.
void PrintTo(const RecolourCase& c, std::ostream* out)
{
    *out << c.name;
}

class HelmtoolRecolour : public HelmtoolTest, public ::testing::WithParamInterface<RecolourCase> {};

TEST_P(HelmtoolRecolour, MapsTheRowShadeForShade)
{
    const RecolourCase& c = GetParam();
    Helmets set;
    for (int k = 0; k < HELMET_COUNT; ++k)
        set.images[k] = two_ramp_helmet(k);
    put("team.dat", saved_file(set));
    // Unlike an import, a recolouring that works says nothing on standard error, so expect_ok
    // fits.
    expect_ok(
        helmtool({"recolour", "team.dat", c.helmet, std::to_string(c.from), std::to_string(c.to)}));
    Helmets expected = set;
    // Rebuilds the top half of a changed helmet from ROW_4 by the formula that drew it, with
    // number - 1 in the place of k. In helmet 7 column 0 was ROW_5[6], 20, and becomes ROW_4[6],
    // 216. The bottom half is not touched.
    for (int number : c.changed) {
        FrameImage& image = expected.images[number - 1];
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < FRAME_SIDE; ++x)
                image[FRAME_SIDE * y + x] = ROW_4[(x + number - 1) % 16];
    }
    // Compares the whole file, so helmets that are not in the list must be the same as before, and
    // a run that changes no pixel must leave the bytes alone.
    EXPECT_EQ(get("team.dat"), saved_file(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Helmets, HelmtoolRecolour,
    ::testing::Values(RecolourCase{"one_helmet", "7", 5, 4, {7}},
                      RecolourCase{"all_helmets", "all", 5, 4,
                                   [] {
                                       // The list 1 to 40 is built by a lambda that is called on
                                       // the spot, since the value of a case has to be one
                                       // expression.
                                       std::vector<int> all;
                                       for (int k = 1; k <= HELMET_COUNT; ++k)
                                           all.push_back(k);
                                       return all;
                                   }()},
                      // no pixel of row 2 anywhere: the file is saved unchanged
                      RecolourCase{"a_row_not_used", "all", 2, 4, {}},
                      RecolourCase{"onto_its_own_row", "3", 5, 5, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ROW_4 and ROW_5 are written out by hand and not taken from PaletteOrder, so the recolour tests
// have a source of their own. This test ties the two together; if the grid order changes, it fails
// and points at the tables.
TEST(HelmtoolRecolourRows, MatchThePaletteGrid)
{
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(PaletteOrder[16 * 4 + c], ROW_5[c]);
        EXPECT_EQ(PaletteOrder[16 * 3 + c], ROW_4[c]);
    }
}

// ---- Palette files ------------------------------------------------------------

std::vector<std::string> lines_of(const Bytes& bytes, const std::string& ending)
{
    const std::string text(bytes.begin(), bytes.end());
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text that finishes with a line end gives no empty last line, so "a\nb\n" comes back as two
    // lines and the sizes checked by the tests are exact.
    while (start < text.size()) {
        const std::size_t end = text.find(ending, start);
        // Marks a last line that has no line end, so comparing it fails where it would otherwise
        // look complete. A file with bare line feeds, split by "\r\n", comes back as one marked
        // line.
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no line end>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // Steps over the whole ending, two characters for "\r\n", so no part of it is left at the
        // start of the next line.
        start = end + ending.size();
    }
    return lines;
}

// Three whole numbers 0..255 separated by blanks, then what follows.
bool three_numbers(const std::string& line, std::array<int, 3>& rgb, std::string& rest)
{
    std::size_t at = 0;
    for (int& value : rgb) {
        // Takes any number of blanks, none included, so padded and unpadded numbers both pass. Two
        // numbers still cannot run together, as the loop below takes every digit it meets.
        while (at < line.size() && line[at] == ' ')
            ++at;
        const std::size_t digits = at;
        value = 0;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9')
            value = 10 * value + (line[at++] - '0');
        // Refuses a place without digits, a number of more than three digits such as 0255, and one
        // above 255. rest is set only when all three numbers are good, so the caller must check
        // the result first.
        if (at == digits || at - digits > 3 || value > 255)
            return false;
    }
    rest = line.substr(at);
    return true;
}

TEST_F(HelmtoolTest, GimpPaletteHasTheHeaderAndOneNamedLinePerColour)
{
    expect_ok(helmtool({"palette", "game.gpl"}));
    const std::vector<std::string> lines = lines_of(get("game.gpl"), "\n");
    // Four header lines and one for each colour. It stops the test when it fails, because the
    // lines are indexed from here on.
    ASSERT_EQ(lines.size(), 4u + 256u);
    EXPECT_EQ(lines[0], "GIMP Palette");
    // rfind with position 0 looks only at the start of the line, so this asks whether the line
    // begins with "Name: ". The next check wants at least one character after those six, without
    // fixing the name.
    EXPECT_EQ(lines[1].rfind("Name: ", 0), 0u);
    EXPECT_GT(lines[1].size(), 6u);
    EXPECT_EQ(lines[2], "Columns: 16");
    EXPECT_EQ(lines[3], "#");
    for (int i = 0; i < 256; ++i) {
        std::array<int, 3> rgb{};
        std::string rest;
        ASSERT_TRUE(three_numbers(lines[4 + i], rgb, rest)) << lines[4 + i];
        // The tab and at least one character of a name. It has to come before rest[0] is read and
        // stops the test if the rest is too short.
        ASSERT_GT(rest.size(), 1u) << lines[4 + i];
        EXPECT_EQ(rest[0], '\t') << lines[4 + i];
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rgb[c] >> 2, GamePalette[3 * i + c]) << lines[4 + i];
    }
    // Eleven characters are three numbers padded to three places with a blank between them, 3 + 1
    // + 3 + 1 + 3. three_numbers accepts other spacing, so the padding is checked here.
    EXPECT_EQ(lines[4 + 220].substr(0, 11), "  0   0 227");
    EXPECT_EQ(lines[4 + 211].substr(0, 11), "255 255 255");
}

TEST_F(HelmtoolTest, JascPaletteHasTheHeaderAndOneLinePerColour)
{
    // The ending is in capitals here, so the format has to be recognised without regard to case,
    // and the file keeps the name as it was given.
    expect_ok(helmtool({"palette", "game.PAL"}));
    const std::vector<std::string> lines = lines_of(get("game.PAL"), "\r\n");
    ASSERT_EQ(lines.size(), 3u + 256u);
    EXPECT_EQ(lines[0], "JASC-PAL");
    EXPECT_EQ(lines[1], "0100");
    EXPECT_EQ(lines[2], "256");
    for (int i = 0; i < 256; ++i) {
        std::array<int, 3> rgb{};
        std::string rest;
        ASSERT_TRUE(three_numbers(lines[3 + i], rgb, rest)) << lines[3 + i];
        // Nothing may follow the third number: this format has no colour names, and a stray blank
        // or carriage return would show here.
        EXPECT_EQ(rest, "");
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rgb[c] >> 2, GamePalette[3 * i + c]);
    }
    // Index 2, behind three header lines. The numbers are not padded, unlike those of the .gpl
    // file.
    EXPECT_EQ(lines[3 + 2], "12 20 32");
}

TEST_F(HelmtoolTest, PhotoshopTableIsTheColoursInIndexOrder)
{
    expect_ok(helmtool({"palette", "game.act"}));
    const Bytes table = get("game.act");
    // 256 colours of three bytes and nothing else: no header in front and nothing behind. The byte
    // of component c of colour i is then 3 * i + c.
    ASSERT_EQ(table.size(), 768u);
    for (std::size_t i = 0; i < PALETTE_BYTES; ++i)
        ASSERT_EQ(table[i] >> 2, GamePalette[i]) << "component " << i;
    // Worked out as for the other palettes: 2 is (12, 20, 32), 220 (0, 0, 227),
    // 211 white, 1 black.
    EXPECT_EQ(Bytes(table.begin() + 6, table.begin() + 9), (Bytes{12, 20, 32}));
    // 660 is 3 * 220; the other ranges start in the same way at 3 * 2, 3 * 211 and 3 * 1.
    EXPECT_EQ(Bytes(table.begin() + 660, table.begin() + 663), (Bytes{0, 0, 227}));
    EXPECT_EQ(Bytes(table.begin() + 633, table.begin() + 636), (Bytes{255, 255, 255}));
    EXPECT_EQ(Bytes(table.begin() + 3, table.begin() + 6), (Bytes{0, 0, 0}));
}

TEST_F(HelmtoolTest, SwatchShowsThePaletteGridOrderAtTheScale)
{
    for (const int scale : {1, 3}) {
        const std::string name = "swatch-" + std::to_string(scale) + ".png";
        std::vector<std::string> args{"palette", name};
        // Scale 1 is asked for by leaving the option out, which checks the default as well.
        if (scale != 1)
            args.insert(args.end(), {"--scale", std::to_string(scale)});
        expect_ok(helmtool(args));
        const auto side = static_cast<std::uint32_t>(16 * scale);
        const PngPicture swatch = png(name, side, side);
        ASSERT_EQ(swatch.kind, PngKind::indexed);
        // The swatch keeps the palette in index order; it is the pixels that follow the grid
        // order.
        for (std::size_t i = 0; i < PALETTE_BYTES; ++i)
            ASSERT_EQ(swatch.palette[i] >> 2, GamePalette[i]);
        // Each colour fills a square of scale by scale pixels. At scale 3, pixel (29, 10) lies in
        // column 9 of row 3, so it must be PaletteOrder[16 * 3 + 9], which is 220.
        for (std::uint32_t y = 0; y < side; ++y)
            for (std::uint32_t x = 0; x < side; ++x)
                ASSERT_EQ(swatch.pixels[side * y + x], PaletteOrder[16 * (y / scale) + x / scale])
                    << x << "," << y;
    }
    // Telling cells: 220 at row 3, column 9; the second black at row 15, column 9.
    const PngPicture swatch = png("swatch-1.png", 16, 16);
    EXPECT_EQ(swatch.pixels[16 * 3 + 9], 220);
    EXPECT_EQ(swatch.pixels[16 * 15 + 9], 1);
}

// ---- Info --------------------------------------------------------------------

struct InfoCase {
    const char* name;
    // Makes the bytes of the helmet file to describe, most often a file as the editor saves it
    // with one thing changed.
    Bytes (*file)();
    // Pieces of the report and not whole reports, some of them cut before a number or a reason
    // that the case does not fix. Their order is not checked.
    std::vector<std::string> lines;  // each must occur in the report
};
// Test names show the case, not its bytes.
void PrintTo(const InfoCase& c, std::ostream* out)
{
    *out << c.name;
}

Bytes saved_pattern()
{
    return saved_file(pattern_set());
}

Bytes converter_file()
{
    return one_frame_file(pattern_helmet(2));
}

Bytes with_tail()
{
    Bytes bytes = saved_file(pattern_set());
    // Three bytes that no frame record covers. The readers still accept such a file, but a save
    // would not write them back, so the report must speak of a different file.
    bytes.insert(bytes.end(), {1, 2, 3});
    return bytes;
}

Bytes cut_in_frame_three()
{
    Bytes bytes = saved_file(pattern_set());
    // Finds the start of frame 3. Frame data starts at 570, and the records start at 10 and are 14
    // bytes long, with the coded size of the frame in bytes 6 and 7, low byte first. Adding the
    // sizes of frames 1 and 2 gives the offset, whatever lengths the pattern is coded to.
    const std::size_t third =
        570u + bytes[10 + 6] + (bytes[10 + 7] << 8) + bytes[24 + 6] + (bytes[24 + 7] << 8);
    // Leaves ten bytes of frame 3, so the two frames before it are complete and the report has to
    // name frame 3.
    bytes.resize(third + 10);
    return bytes;
}

Bytes overrun_in_frame_one()
{
    Bytes bytes = one_frame_file(pattern_helmet(1));
    // With a single frame the table is one record, so the frame data begins at 10 + 14 = 24 and
    // this is its first byte.
    bytes[24] = 0xCF;  // a repeat run of 50 pixels in a 48-pixel row
    return bytes;
}

Bytes wrong_magic()
{
    Bytes bytes = saved_file(pattern_set());
    // Differs from the right magic in the case of one letter, so the comparison has to be exact.
    bytes[0] = 'K';
    return bytes;
}

Bytes count_zero()
{
    Bytes bytes = saved_file(pattern_set());
    // The count follows the eight letters of the magic, low byte first. 40 fits in that byte, so
    // clearing it makes the count 0 while the forty records and frames are still there.
    bytes[8] = 0;
    return bytes;
}

Bytes count_41()
{
    Bytes bytes = saved_file(pattern_set());
    // One more than a reader holds. The file has no 41st record, but the count alone must be
    // enough to refuse it.
    bytes[8] = 41;
    return bytes;
}

Bytes cut_in_table()
{
    Bytes bytes = saved_file(pattern_set());
    // Past the 10-byte header but far inside the table, which ends at byte 570.
    bytes.resize(100);
    return bytes;
}

Bytes cut_in_header()
{
    // Half of the magic, shorter than the header. The report has to give the size and this reason
    // and not take the four letters for a wrong magic.
    return Bytes{'k', 'v', 'p', 'c'};
}

Bytes wrong_tag()
{
    Bytes bytes = saved_file(pattern_set());
    // Byte 10 is the low byte of the first record's tag. The tag is 1774, or 6 * 256 + 238;
    // without its low byte it reads 6 * 256 = 1536, the number in the expected line.
    bytes[10] = 0;
    return bytes;
}

class HelmtoolInfo : public HelmtoolTest, public ::testing::WithParamInterface<InfoCase> {};

// A file that the readers refuse is still described with status 0 and nothing on standard error:
// the refusal is part of the report, on standard output. The command must also leave the file as
// it was.
TEST_P(HelmtoolInfo, TellsWhatTheReadersMakeOfTheFile)
{
    put("helmets.dat", GetParam().file());
    const Bytes before = get("helmets.dat");
    const RunResult run = helmtool({"info", "helmets.dat"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const std::string& line : GetParam().lines)
        EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << "\n" << run.out;
    EXPECT_EQ(get("helmets.dat"), before);
}

// The expected offsets show how the two writers differ. The editor saves forty records, so its
// first frame starts at 10 + 40 * 14 = 570; the converter writes one record and its frame starts
// at 24. The cases with a broken file look for the line of one or more readers, with the reason
// that each gives.
INSTANTIATE_TEST_SUITE_P(
    Files, HelmtoolInfo,
    ::testing::Values(
        InfoCase{"as_saved",
                 saved_pattern,
                 {"header: magic \"kvpcanim\", 40 frames\n", "    1     570 ",
                  "behind the last frame: 0 bytes\n", "records: as the editor writes them\n",
                  "coding: every frame as the editor codes it\n", "editor: accepts it\n",
                  "viewer: accepts it, 40 frames\n", "game: accepts it",
                  "save: the editor's Save writes the same bytes back\n"}},
        // The converter writes data_size 2304 whatever the coded length.
        InfoCase{"converter_file",
                 converter_file,
                 {"header: magic \"kvpcanim\", 1 frame\n", "     24 ", "   2304 ",
                  "differs: offset, size\n", "records: 1 of 1 differ from what the editor writes\n",
                  "editor: accepts it; helmets 2 to 40 start as colour 79\n",
                  "viewer: accepts it, 1 frame\n",
                  "save: the editor's Save writes a different file of"}},
        InfoCase{"tail",
                 with_tail,
                 {"behind the last frame: 3 bytes\n", "editor: accepts it\n",
                  "save: the editor's Save writes a different file of"}},
        InfoCase{"cut_in_frame",
                 cut_in_frame_three,
                 {"unreadable: the file ends inside it\n",
                  "editor: refuses it: frame 3 is unreadable: the file ends inside it\n",
                  "viewer: refuses it: frame 3 is unreadable", "game: refuses it: frame 3"}},
        InfoCase{"overrun",
                 overrun_in_frame_one,
                 {"viewer: refuses it: frame 1 is unreadable: a run gives more pixels than its row "
                  "has left\n"}},
        InfoCase{
            "magic",
            wrong_magic,
            {"header: magic \"Kvpcanim\"", "editor: refuses it: the magic is not \"kvpcanim\"\n"}},
        InfoCase{
            "tag", wrong_tag, {"viewer: refuses it: the first record's tag is 1536, not 1774\n"}},
        InfoCase{"count_zero", count_zero, {"editor: refuses it: the frame count is 0\n"}},
        InfoCase{"count_41",
                 count_41,
                 {"viewer: refuses it: the frame count 41 is more than the 40 a reader holds\n"}},
        InfoCase{"cut_in_table",
                 cut_in_table,
                 {"helmets.dat: 100 bytes\n",
                  "refuses it: the file ends inside the frame table, which needs 570 bytes\n"}},
        InfoCase{
            "cut_in_header",
            cut_in_header,
            {"helmets.dat: 4 bytes\n", "refuses it: the file ends inside the 10-byte header\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
