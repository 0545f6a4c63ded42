// helmtool's colours end to end: dithering and fitting on import, the
// shade ramps as files, recolouring by ramps, team variants and the check
// of repeated colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/oklab.h"
#include "common/palette.h"
#include "common/shade_ramps.h"
#include "helmtool/png_file.h"
#include "helmtool_fixture.h"
#include "pcx_builder.h"
#include "test_support.h"
#include "tool_helpers.h"

namespace {

using test_support::Bytes;
using test_support::RunResult;
using namespace tool_test;

using ColourTest = HelmtoolTest;

bool repeated_entry(std::uint8_t index)
{
    return index == 1 || index >= 252;
}

// The 8-bit colour of game colour index, as exported pictures show it.
Bytes widened(std::uint8_t index)
{
    return {widen_component(GamePalette[3 * index]), widen_component(GamePalette[3 * index + 1]),
            widen_component(GamePalette[3 * index + 2])};
}

// ---- Dithering ----------------------------------------------------------------

// A smooth gradient: red rising to the right, green down the picture, blue
// a little of both; no pixel of it a game colour but by chance.
Bytes gradient_pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(40 + 4 * x), static_cast<std::uint8_t>(30 + 3 * y),
            static_cast<std::uint8_t>(90 + x + y)};
}

// The mean over the 36 blocks of 8 x 8 pixels of the OKLab distance between
// the block's mean colour in the picture and in the helmet, in linear light,
// as the eye mixes neighbouring pixels.
double block_error(const FrameImage& helmet)
{
    double sum = 0;
    for (int by = 0; by < FRAME_SIDE; by += 8)
        for (int bx = 0; bx < FRAME_SIDE; bx += 8) {
            LinearRgb wanted{};
            LinearRgb got{};
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x) {
                    const Bytes colour = gradient_pixel(x, y);
                    const LinearRgb own = linear_of_rgb(colour[0], colour[1], colour[2]);
                    const LinearRgb& game = game_colour_linear(helmet[FRAME_SIDE * y + x]);
                    wanted = {wanted.red + own.red / 64, wanted.green + own.green / 64,
                              wanted.blue + own.blue / 64};
                    got = {got.red + game.red / 64, got.green + game.green / 64,
                           got.blue + game.blue / 64};
                }
            sum += oklab_distance(oklab_of_linear(wanted), oklab_of_linear(got));
        }
    return sum / 36;
}

TEST_F(ColourTest, DitheringComesNearerTheGradientThanTheNearestColours)
{
    ASSERT_TRUE(
        write_png(dir.file("gradient.png"), png_of(PNG_COLOR_TYPE_RGB, 3, 48, 48, gradient_pixel)));
    std::vector<double> errors;
    for (const char* dither : {"none", "floyd", "ordered"}) {
        const RunResult run =
            helmtool({"import", "new.dat", "1", "gradient.png", "--new", "--dither", dither});
        EXPECT_EQ(run.status, 0) << run.err;
        const FrameImage helmet = helmets_of("new.dat").images[0];
        for (const std::uint8_t pixel : helmet)
            ASSERT_FALSE(repeated_entry(pixel)) << dither << ": " << int{pixel};
        errors.push_back(block_error(helmet));
    }
    EXPECT_LT(errors[1], errors[0] / 2) << "floyd " << errors[1] << ", none " << errors[0];
    EXPECT_LT(errors[2], errors[0] / 2) << "ordered " << errors[2] << ", none " << errors[0];
}

// Columns 0-15 transparent in a colour of their own, a column of exact
// game colour 220 at x = 30, the gradient elsewhere.
PngLayout gradient_with(const Bytes& clear_colour)
{
    return png_of(PNG_COLOR_TYPE_RGB_ALPHA, 4, 48, 48, [clear_colour](int x, int y) {
        if (x < 16)
            return Bytes{clear_colour[0], clear_colour[1], clear_colour[2], 0};
        Bytes pixel = x == 30 ? widened(220) : gradient_pixel(x, y);
        pixel.push_back(255);
        return pixel;
    });
}

TEST_F(ColourTest, TransparentPixelsAndGameColoursTakeNoPartInDithering)
{
    for (const char* dither : {"floyd", "ordered"}) {
        std::vector<FrameImage> helmets;
        for (const Bytes& clear : {Bytes{0, 0, 0}, Bytes{255, 255, 255}}) {
            ASSERT_TRUE(write_png(dir.file("picture.png"), gradient_with(clear)));
            const RunResult run = helmtool({"import", "new.dat", "1", "picture.png", "--new",
                                            "--dither", dither, "--transparent", "5"});
            EXPECT_EQ(run.status, 0) << run.err;
            helmets.push_back(helmets_of("new.dat").images[0]);
        }
        // Whatever colour the transparent pixels have, the others come out
        // the same: no error passes from them, and none reaches them.
        EXPECT_EQ(helmets[0], helmets[1]) << dither;
        for (int y = 0; y < FRAME_SIDE; ++y) {
            EXPECT_EQ(helmets[0][FRAME_SIDE * y + 3], 5) << dither;
            EXPECT_EQ(helmets[0][FRAME_SIDE * y + 30], 220) << dither << " at y " << y;
        }
    }
    // Without --transparent the transparent pixels keep their colour, each
    // its nearest game colour, undithered: white is 211.
    ASSERT_TRUE(write_png(dir.file("picture.png"), gradient_with({255, 255, 255})));
    EXPECT_EQ(helmtool({"import", "new.dat", "2", "picture.png", "--dither", "floyd"}).status, 0);
    const FrameImage helmet = helmets_of("new.dat").images[1];
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(helmet[FRAME_SIDE * y + x], 211) << x << "," << y;
}

// ---- Pictures of any size -------------------------------------------------------

// Block (x / 2, y / 2) of a 96 x 96 picture: a game colour that differs
// from block to block, never one of the repeated entries.
std::uint8_t block_colour(int bx, int by)
{
    const int colour = (bx * 7 + by * 13) % 250 + 2;
    return static_cast<std::uint8_t>(colour == 251 ? 250 : colour);
}

TEST_F(ColourTest, FitOfTwoByTwoBlocksGivesTheBlocksColours)
{
    ASSERT_TRUE(
        write_png(dir.file("big.png"), png_of(PNG_COLOR_TYPE_RGB, 3, 96, 96, [](int x, int y) {
                      return widened(block_colour(x / 2, y / 2));
                  })));
    const RunResult run = helmtool({"import", "new.dat", "3", "big.png", "--new", "--fit"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "helmtool: helmet 3 (96x96 scaled to 48x48): 2304 pixels, 0 mapped to the "
              "nearest game colour, 0 transparent (ignored)\n");
    const FrameImage helmet = helmets_of("new.dat").images[2];
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int x = 0; x < FRAME_SIDE; ++x)
            ASSERT_EQ(helmet[FRAME_SIDE * y + x], block_colour(x, y)) << x << "," << y;

    // Without --fit the picture is refused as before, and nothing changes.
    const Bytes before = get("new.dat");
    const RunResult refused = helmtool({"import", "new.dat", "3", "big.png"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "helmtool: big.png is 96x96 pixels, must be 48x48\n");
    EXPECT_EQ(get("new.dat"), before);
}

TEST_F(ColourTest, FitKeepsTheShapeWithATransparentMargin)
{
    // 200 x 100: 48 x 24 in the middle, 12 rows of margin above and below.
    // The left half is game colour 16, the right half 220; in the middle
    // column of each half every other pixel is clear, and yellow.
    ASSERT_TRUE(write_png(dir.file("wide.png"),
                          png_of(PNG_COLOR_TYPE_RGB_ALPHA, 4, 200, 100, [](int x, int y) {
                              Bytes pixel = widened(x < 100 ? 16 : 220);
                              pixel.push_back(255);
                              if (x % 100 == 50 && y % 2 == 0)
                                  pixel = {255, 255, 0, 0};
                              return pixel;
                          })));
    for (const bool transparent_index : {false, true}) {
        std::vector<std::string> args{"import", "new.dat", "1", "wide.png", "--new", "--fit"};
        if (transparent_index)
            args.insert(args.end(), {"--transparent", "7"});
        const RunResult run = helmtool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err,
                  std::string("helmtool: helmet 1 (200x100 scaled to 48x24): 2304 pixels, 0 "
                              "mapped to the nearest game colour, 1152 transparent (") +
                      (transparent_index ? "made colour 7" : "ignored") + ")\n");
        const FrameImage helmet = helmets_of("new.dat").images[0];
        const std::uint8_t margin = transparent_index ? 7 : 0;
        for (int y = 0; y < FRAME_SIDE; ++y)
            for (int x = 0; x < FRAME_SIDE; ++x) {
                // Where some of the pixels a helmet pixel covers are clear,
                // their colour counts for nothing.
                const std::uint8_t inside = x < 24 ? 16 : 220;
                ASSERT_EQ(helmet[FRAME_SIDE * y + x], y < 12 || y >= 36 ? margin : inside)
                    << x << "," << y;
            }
    }
}

TEST_F(ColourTest, OptionsOfColourAndSizeAreRefusedWhereTheyCannotApply)
{
    put("picture.pcx",
        pcx_test::concat({pcx_test::pcx_header(), pcx_test::test_picture_data(), Bytes(769, 12)}));
    put_fixture("exported-all.png");
    put("helmets.dat", saved_file(pattern_set()));
    const std::string import_sheet_usage =
        "usage: helmtool import-sheet dat-file sheet.png [--new] [--transparent index] "
        "[--match perceptual|dos] [--dither floyd|ordered]\n";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"import", "helmets.dat", "1", "picture.pcx", "--dither", "floyd"},
         "helmtool: picture.pcx: a PCX picture is read as pcxhelm reads it: --match, --dither and "
         "--fit are for PNG pictures\n"},
        {{"import", "helmets.dat", "1", "picture.pcx", "--fit"},
         "helmtool: picture.pcx: a PCX picture is read as pcxhelm reads it: --match, --dither and "
         "--fit are for PNG pictures\n"},
        {{"import", "helmets.dat", "1", "exported-all.png", "--match", "cie"},
         "helmtool: --match takes perceptual or dos, not cie\n"},
        {{"import", "helmets.dat", "1", "exported-all.png", "--dither", "random"},
         "helmtool: --dither takes floyd, ordered or none, not random\n"},
        {{"import-sheet", "helmets.dat", "exported-all.png", "--fit"}, import_sheet_usage},
    };
    for (const auto& c : cases) {
        const auto before = snapshot(dir.path());
        const RunResult run = helmtool(c.args);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(snapshot(dir.path()), before) << c.message;
    }
}

// ---- The ramps as files -------------------------------------------------------

TEST_F(ColourTest, RampsPictureHasARowPerRamp)
{
    const ShadeRamps& ramps = shade_ramps();
    for (const int scale : {16, 3}) {
        std::vector<std::string> args{"ramps", "ramps.png"};
        if (scale != 16)
            args.insert(args.end(), {"--scale", std::to_string(scale)});
        expect_ok(helmtool(args));
        // Each cell: a frame line, the square, a line of ground: scale + 3.
        std::size_t longest = 0;
        for (int r = 0; r < ramps.count; ++r)
            longest = std::max(longest, ramp_colours(r).size());
        const auto pitch = static_cast<std::uint32_t>(scale + 3);
        const auto width = static_cast<std::uint32_t>(pitch * longest + 1);
        const auto height = static_cast<std::uint32_t>(pitch * ramps.count + 1);
        const PngPicture picture = png("ramps.png", width, height);
        ASSERT_EQ(picture.kind, PngKind::indexed);
        const auto at = [&](std::uint32_t x, std::uint32_t y) {
            return picture.pixels[width * y + x];
        };
        for (int r = 0; r < ramps.count; ++r)
            for (std::size_t i = 0; i < longest; ++i) {
                const auto left = static_cast<std::uint32_t>(pitch * i + 1);
                const auto top = static_cast<std::uint32_t>(pitch * r + 1);
                if (i < ramp_colours(r).size()) {
                    ASSERT_EQ(at(left + pitch / 2, top + pitch / 2), ramp_colours(r)[i])
                        << r << "," << i;
                    ASSERT_EQ(at(left, top), 13) << "frame of " << r << "," << i;
                } else {
                    ASSERT_EQ(at(left + pitch / 2, top + pitch / 2), 0) << r << "," << i;
                }
            }
        // The README's picture of the ramps is what the command draws.
        if (scale == 16) {
            std::FILE* file =
                std::fopen((test_support::fixtures_dir() + "/../../docs/ramps.png").c_str(), "rb");
            ASSERT_NE(file, nullptr) << "docs/ramps.png";
            PngPicture committed;
            std::string why;
            EXPECT_EQ(read_png(file, width, height, committed, why), PngReadResult::ok)
                << "docs/ramps.png: " << why << "; make screenshots draws it again";
            std::fclose(file);
            EXPECT_EQ(committed.pixels, picture.pixels)
                << "docs/ramps.png differs from helmtool ramps; make screenshots draws it again";
        }
    }
}

TEST_F(ColourTest, RampsGimpPaletteHasACommentLinePerRamp)
{
    expect_ok(helmtool({"ramps", "shades.gpl"}));
    const Bytes bytes = get("shades.gpl");
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(text, line))
        lines.push_back(line);
    const ShadeRamps& ramps = shade_ramps();
    ASSERT_EQ(lines.size(), 4u + static_cast<std::size_t>(ramps.count) + 251u);
    EXPECT_EQ(lines[0], "GIMP Palette");
    EXPECT_EQ(lines[1], "Name: Helmet shade ramps");
    EXPECT_EQ(lines[3], "#");
    std::size_t next = 4;
    for (int r = 0; r < ramps.count; ++r) {
        const std::span<const std::uint8_t> ramp = ramp_colours(r);
        ASSERT_EQ(
            lines[next++].rfind(
                "# ramp " + std::to_string(r + 1) + ": " + std::to_string(ramp.size()) + " ", 0),
            0u);
        for (const std::uint8_t colour : ramp) {
            const Bytes c = widened(colour);
            char expected[64];
            std::snprintf(expected, sizeof expected, "%3d %3d %3d\tcolour %d", c[0], c[1], c[2],
                          colour);
            ASSERT_EQ(lines[next++], expected);
        }
    }
    // The first ramp is the neutral greys, black to white.
    EXPECT_EQ(lines[4],
              "# ramp 1: " + std::to_string(ramp_colours(0).size()) + " greys, dark to light");
    EXPECT_EQ(lines[5], "  0   0   0\tcolour 0");
}

// ---- Recolouring by ramps ---------------------------------------------------------

TEST_F(ColourTest, RecolourMovesOneRampOntoAnother)
{
    // Helmet 1: magentas (one ramp of one colour, L 0.70) beside black and
    // the blue 220; the blues end at 221 (7,7,57), L 0.44, the nearest to
    // magenta in lightness.
    Helmets set = pattern_set();
    FrameImage& helmet = set.images[0];
    helmet.fill(0);
    for (int x = 0; x < FRAME_SIDE; ++x) {
        helmet[x] = x % 2 == 0 ? 251 : 253;
        helmet[FRAME_SIDE + x] = 220;
    }
    put("team.dat", saved_file(set));
    expect_ok(helmtool({"recolour", "team.dat", "1", "--from", "252", "--to", "213"}));
    Helmets expected = set;
    for (int x = 0; x < FRAME_SIDE; ++x)
        expected.images[0][x] = 221;
    EXPECT_EQ(get("team.dat"), saved_file(expected));

    // And back: every blue becomes the one magenta, 251; all 40 helmets.
    expect_ok(helmtool({"recolour", "team.dat", "all", "--to", "255", "--from", "220"}));
    for (FrameImage& image : expected.images)
        for (std::uint8_t& pixel : image)
            if (!shade_ramps().grey[shade_ramps().ramp_of[pixel]] &&
                shade_ramps().ramp_of[pixel] == shade_ramps().ramp_of[220])
                pixel = 251;
    EXPECT_EQ(get("team.dat"), saved_file(expected));
}

TEST_F(ColourTest, RecolourRefusesHalfAnOrder)
{
    put("team.dat", saved_file(pattern_set()));
    const std::string usage =
        "usage: helmtool recolour dat-file n|all --from colour --to colour | from-row to-row\n";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"recolour", "team.dat", "1", "--from", "16"}, usage},
        {{"recolour", "team.dat", "1", "5", "4", "--from", "16", "--to", "220"}, usage},
        {{"recolour", "team.dat", "1", "--from", "16", "--to", "256"},
         "helmtool: colour index 256 is not 0 to 255\n"},
        {{"recolour", "team.dat", "0", "--from", "16", "--to", "220"},
         "helmtool: helmet number 0 is not 1 to 40 or all\n"},
    };
    for (const auto& c : cases) {
        const auto before = snapshot(dir.path());
        const RunResult run = helmtool(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

// ---- Team variants ---------------------------------------------------------------

TEST_F(ColourTest, VariantsRecolourTheMainRampOntoEveryOther)
{
    // Helmet 2: black with a band of reds 16..22 and a stripe of two greens;
    // the reds hold most of the coloured pixels.
    Helmets set = pattern_set();
    FrameImage& helmet = set.images[1];
    helmet.fill(0);
    for (int y = 10; y < 20; ++y)
        for (int x = 0; x < FRAME_SIDE; ++x)
            helmet[FRAME_SIDE * y + x] = static_cast<std::uint8_t>(16 + x % 7);
    for (int x = 0; x < FRAME_SIDE; ++x)
        helmet[FRAME_SIDE * 30 + x] = x % 2 == 0 ? 233 : 241;
    put("team.dat", saved_file(set));
    const RunResult run = helmtool({"variants", "team.dat", "2", "variants.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const ShadeRamps& ramps = shade_ramps();
    const int reds = ramps.ramp_of[16];
    const auto rows = static_cast<std::uint32_t>((ramps.count + 7) / 8);
    const PngPicture sheet = png("variants.png", 391, 49 * rows - 1);
    const auto cell = [&](int k) {
        FrameImage image{};
        for (int y = 0; y < FRAME_SIDE; ++y)
            for (int x = 0; x < FRAME_SIDE; ++x)
                image[FRAME_SIDE * y + x] =
                    sheet.pixels[391 * (49 * (k / 8) + y) + 49 * (k % 8) + x];
        return image;
    };
    EXPECT_EQ(cell(0), helmet);
    std::string listing = "cell 1: helmet 2 as it is, ramp " + std::to_string(reds + 1);
    int k = 1;
    for (int r = 0; r < ramps.count; ++r) {
        if (r == reds)
            continue;
        // Each red its own colour of ramp r: the greens and the black stay.
        const FrameImage variant = cell(k);
        for (std::size_t p = 0; p < FRAME_BYTES; ++p) {
            if (ramps.ramp_of[helmet[p]] == reds)
                ASSERT_EQ(ramps.ramp_of[variant[p]], r) << "cell " << k + 1 << ", pixel " << p;
            else
                ASSERT_EQ(variant[p], helmet[p]) << "cell " << k + 1 << ", pixel " << p;
        }
        ++k;
    }
    // The magenta ramp is one colour: that cell's band is all 251.
    const int magenta_cell =
        ramps.ramp_of[251] < reds ? ramps.ramp_of[251] + 1 : ramps.ramp_of[251];
    EXPECT_EQ(cell(magenta_cell)[FRAME_SIDE * 12 + 5], 251);
    // Cells past the last are the gaps' colour 0.
    if (ramps.count % 8 != 0) {
        EXPECT_EQ(sheet.pixels[391 * (49 * (rows - 1) + 20) + 390], 0);
    }
    EXPECT_EQ(run.out.rfind(listing, 0), 0u) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), ramps.count);
}

TEST_F(ColourTest, VariantsOfAGreyHelmetNeedARamp)
{
    Helmets set = pattern_set();
    set.images[0].fill(13);
    put("grey.dat", saved_file(set));
    const RunResult run = helmtool({"variants", "grey.dat", "1", "out.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "helmtool: helmet 1 is all greys: name the ramp to vary with --from colour\n");
    EXPECT_FALSE(test_support::file_exists(dir.file("out.png")));
    // Named, its grey becomes each ramp's colour nearest in lightness.
    EXPECT_EQ(helmtool({"variants", "grey.dat", "1", "out.png", "--from", "13"}).status, 0);
    const PngPicture sheet = png("out.png", 391, 49 * ((shade_ramps().count + 7) / 8) - 1);
    EXPECT_EQ(sheet.pixels[0], 13);
    EXPECT_NE(sheet.pixels[49], 13);
}

// ---- Repeated colours --------------------------------------------------------------

TEST_F(ColourTest, CheckListsThePixelsInRepeatedColours)
{
    Helmets set;
    for (FrameImage& image : set.images)
        image.fill(0);
    put("clean.dat", saved_file(set));
    RunResult run = helmtool({"check", "clean.dat"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "No pixel is in colour 1 or 252 to 255, which repeat colours 0 and 251: "
              "every helmet comes back from a paint program as it is.\n");

    // Helmet 2: colour 1 at x 0-4 and 9 of row 1 and at x 7 of row 5;
    // helmet 40: 252 in the bottom right corner, 255 at the top left.
    for (const int x : {0, 1, 2, 3, 4, 9})
        set.images[1][FRAME_SIDE + x] = 1;
    set.images[1][FRAME_SIDE * 5 + 7] = 1;
    set.images[39][FRAME_BYTES - 1] = 252;
    set.images[39][0] = 255;
    put("risky.dat", saved_file(set));
    run = helmtool({"check", "risky.dat"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "helmet 2: 7 pixels of colour 1 (the same as 0): y 1: x 0-4,9; y 5: x 7\n"
              "helmet 40: 1 pixel of colour 252 (the same as 251): y 47: x 47\n"
              "helmet 40: 1 pixel of colour 255 (the same as 251): y 0: x 0\n"
              "9 pixels in 2 helmets: colours 1 and 252 to 255 repeat 0 and 251, and most paint "
              "programs give them back as 0 and 251. Nothing else is at risk.\n");

    run = helmtool({"check", "missing.dat"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(
        run.err,
        "helmtool: cannot open missing.dat for reading\nhelmtool: missing.dat does not exist\n");
    EXPECT_EQ(run.out, "");
}

}  // namespace
