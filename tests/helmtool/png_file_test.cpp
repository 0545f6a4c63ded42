// Reading PNGs of every colour type and depth into game indices, and the
// pictures read_png refuses.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <string>

#include "test_support.h"
#include "helmtool/game_colours.h"
#include "helmtool/png_file.h"
#include "tool_helpers.h"

namespace {

using test_support::Bytes;
using test_support::ScratchDir;
using namespace tool_test;

// Packs 48 samples of the given bit depth (1, 2 or 4) into a row, first
// sample in the high bits.
Bytes packed_row(int bit_depth, int (*sample)(int x))
{
    // The size is rounded up to whole bytes: 48 one-bit samples take 6 bytes, two-bit ones 12. The
    // row must start as zeros because the samples are ORed in.
    Bytes row((FRAME_SIDE * bit_depth + 7) / 8, 0);
    for (int x = 0; x < FRAME_SIDE; ++x) {
        const int bit = x * bit_depth;
        // At depth 2, sample 1 starts at bit 2 and is shifted left by 8 - 2 - 2 = 4, next to
        // sample 0 in the top two bits. A sample must fit in bit_depth bits, or it would spill
        // into its neighbour.
        row[bit / 8] |= static_cast<std::uint8_t>(sample(x) << (8 - bit_depth - bit % 8));
    }
    return row;
}

// Every third column is white, starting at column 0; grey_one_bit_key later names that same white
// as its transparent colour.
PngLayout grey_one_bit()
{
    PngLayout layout;
    layout.colour_type = PNG_COLOR_TYPE_GRAY;
    layout.bit_depth = 1;
    for (int y = 0; y < FRAME_SIDE; ++y)
        layout.rows.push_back(packed_row(1, [](int x) { return x % 3 == 0 ? 1 : 0; }));
    return layout;
}

// Two flat halves, so one picture checks two greys against different game colours: 17 on the left,
// 64 from column 24.
PngLayout grey_eight_bit()
{
    return png_of(PNG_COLOR_TYPE_GRAY, 1, 48, 48,
                  [](int x, int) { return Bytes{x < 24 ? std::uint8_t{17} : std::uint8_t{64}}; });
}

PngLayout grey_sixteen_bit()
{
    // The high byte counts: 0xC8 is grey 200.
    PngLayout layout = png_of(PNG_COLOR_TYPE_GRAY, 2, 48, 48, [](int, int) {
        // The low byte is 0xFF so that mixing up the two bytes shows: grey 255 would map to the
        // white entry 211 instead of 40.
        return Bytes{0xC8, 0xFF};
    });
    // png_of is told only the bytes per pixel, here 2 for one grey sample, so the depth has to be
    // set on the layout afterwards.
    layout.bit_depth = 16;
    return layout;
}

// Grey 64 under alpha 0. The expected index is 132, the same as for the opaque 64 in
// grey_eight_bit: the stored colour is mapped whatever its alpha.
PngLayout grey_alpha()
{
    return png_of(PNG_COLOR_TYPE_GRAY_ALPHA, 2, 48, 48, [](int, int) { return Bytes{64, 0}; });
}

PngLayout rgb_sixteen_bit()
{
    // The samples are 0xFF00, 0x03FF and 0xFF12. Their high bytes give (255, 3, 255), which
    // becomes (63, 0, 63) in the game's range and so index 251.
    PngLayout layout = png_of(PNG_COLOR_TYPE_RGB, 6, 48, 48,
                              [](int, int) { return Bytes{0xFF, 0x00, 0x03, 0xFF, 0xFF, 0x12}; });
    layout.bit_depth = 16;
    return layout;
}

// Blue 224 under alpha 0, expected at index 220 like the opaque (0, 0, 224) entry in
// palette_two_bit.
PngLayout rgba_transparent()
{
    return png_of(PNG_COLOR_TYPE_RGB_ALPHA, 4, 48, 48, [](int, int) {
        return Bytes{0, 0, 224, 0};
    });
}

PngLayout palette_interlaced()
{
    PngLayout layout = png_of(PNG_COLOR_TYPE_PALETTE, 1, 48, 48, [](int x, int y) {
        // Since 9 is odd, any 256 pixels in a row run through all 256 indices once. Each picture
        // row starts 48 * 9 % 256 = 176 further on than the one before, so neighbouring rows
        // differ and a row put in the wrong place by the interlacing passes would be noticed.
        return Bytes{static_cast<std::uint8_t>((48 * y + x) * 9 % 256)};
    });
    // The file carries the game's own palette in its own order, so each index is expected to come
    // back unchanged from the mapping.
    const PngPalette game = game_palette_8bit();
    for (int i = 0; i < 256; ++i)
        layout.palette.push_back(png_color{game[3 * i], game[3 * i + 1], game[3 * i + 2]});
    layout.interlaced = true;
    return layout;
}

PngLayout palette_two_bit()
{
    PngLayout layout;
    layout.bit_depth = 2;
    // These four colours map to the game indices 0, 211, 220 and 251, none of which past the first
    // equals its own position. A reader that passed the file's indices straight through would
    // therefore fail.
    layout.palette = {{0, 0, 0}, {255, 255, 255}, {0, 0, 224}, {255, 3, 255}};
    for (int y = 0; y < FRAME_SIDE; ++y)
        layout.rows.push_back(packed_row(2, [](int x) { return x % 4; }));
    return layout;
}

// One picture and what it should turn into. Both functions are plain pointers, so the lambdas
// given for them can't capture anything.
struct KindCase {
    const char* name;
    PngLayout (*layout)();
    PngKind kind;
    // The game index wanted at a pixel after map_to_game_colours, not the value stored in the
    // file.
    std::uint8_t (*expected)(int x, int y);
};
// Test names show the case, not its bytes.
void PrintTo(const KindCase& c, std::ostream* out)
{
    *out << c.name;
}

class PngKinds : public ::testing::TestWithParam<KindCase> {};

// The layout written to a scratch file and read back by read_png as a 48 x
// 48 picture, which must work.
PngPicture written_and_read(const PngLayout& layout)
{
    ScratchDir dir;
    PngPicture picture;
    // The checks here are EXPECT because the ASSERT macros return without a value, which a
    // function returning a picture can't do. After a failed open the picture comes back empty, and
    // the size assertion in the calling test stops it there.
    EXPECT_TRUE(write_png(dir.file("picture.png"), layout));
    std::FILE* file = std::fopen(dir.file("picture.png").c_str(), "rb");
    EXPECT_NE(file, nullptr);
    if (file == nullptr)
        return picture;
    std::string why;
    EXPECT_EQ(read_png(file, 48, 48, picture, why), PngReadResult::ok) << why;
    std::fclose(file);
    return picture;
}

TEST_P(PngKinds, MapToTheExpectedGameColours)
{
    const KindCase& c = GetParam();
    const PngPicture picture = written_and_read(c.layout());
    ASSERT_EQ(picture.pixels.size(), c.kind == PngKind::indexed ? 2304u : 6912u);
    EXPECT_EQ(picture.kind, c.kind);

    // By the converter's rule, which the expectations are worked out with.
    FrameImage helmet{};
    std::array<std::uint8_t, FRAME_BYTES> notes{};
    std::array<float, FRAME_BYTES> errors{};
    MatchOptions options;
    options.rule = MatchRule::dos;
    map_to_game_colours(picture, options, helmet, notes, errors);
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int x = 0; x < FRAME_SIDE; ++x)
            ASSERT_EQ(helmet[48 * y + x], c.expected(x, y)) << x << "," << y;
}

// Expected indices worked out from the game palette: grey 17 -> (4,4,4) is
// nearest 212 (4,3,4); grey 64 -> (16,16,16) nearest 132 (19,20,24)... at 5;
// grey 200 -> (50,50,50) nearest 40 (49,50,49); (63,0,63) is 251.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PngKinds,
    ::testing::Values(KindCase{"grey_1bit", grey_one_bit, PngKind::full_colour,
                               [](int x, int) -> std::uint8_t { return x % 3 == 0 ? 211 : 0; }},
                      KindCase{"grey_8bit", grey_eight_bit, PngKind::full_colour,
                               [](int x, int) -> std::uint8_t { return x < 24 ? 212 : 132; }},
                      KindCase{"grey_16bit", grey_sixteen_bit, PngKind::full_colour,
                               [](int, int) -> std::uint8_t { return 40; }},
                      KindCase{"grey_alpha", grey_alpha, PngKind::full_colour,
                               [](int, int) -> std::uint8_t { return 132; }},
                      KindCase{"rgb_16bit", rgb_sixteen_bit, PngKind::full_colour,
                               [](int, int) -> std::uint8_t { return 251; }},
                      KindCase{"rgba_transparent", rgba_transparent, PngKind::full_colour,
                               [](int, int) -> std::uint8_t { return 220; }},
                      KindCase{"palette_interlaced", palette_interlaced, PngKind::indexed,
                               [](int x, int y) -> std::uint8_t {
                                   return static_cast<std::uint8_t>((48 * y + x) * 9 % 256);
                               }},
                      KindCase{"palette_2bit", palette_two_bit, PngKind::indexed,
                               [](int x, int) -> std::uint8_t {
                                   // Indexed by the file's palette entry: black, white, (0, 0,
                                   // 224) and (255, 3, 255).
                                   constexpr std::uint8_t mapped[] = {0, 211, 220, 251};
                                   return mapped[x % 4];
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Opacity -----------------------------------------------------------------

// 16-bit grey and alpha: the alpha's high byte counts, 0x7F is below 128.
PngLayout grey_alpha_sixteen_bit()
{
    PngLayout layout = png_of(PNG_COLOR_TYPE_GRAY_ALPHA, 4, 48, 48, [](int x, int) {
        // 0x7FFF and 0x8000 are neighbouring 16-bit values, yet their high bytes fall on either
        // side of 128. Taking the low bytes would give 0xFF and 0x00, the opposite way round.
        return x < 10 ? Bytes{0xC8, 0x00, 0x7F, 0xFF} : Bytes{0xC8, 0x00, 0x80, 0x00};
    });
    layout.bit_depth = 16;
    return layout;
}

// 1-bit grey whose tRNS names grey 1 (white) transparent: every third pixel.
PngLayout grey_one_bit_key()
{
    PngLayout layout = grey_one_bit();
    png_color_16 white{};
    // The key is given in the file's own sample range, so white is 1 here, not the 255 it is
    // widened to when read.
    white.gray = 1;
    layout.clear_colour = white;
    return layout;
}

// 16-bit colour whose tRNS names (0xFF00, 0x0000, 0x0300): the key compares
// all 16 bits, so (0xFF00, 0x0000, 0x0301) stays opaque.
PngLayout rgb_sixteen_bit_key()
{
    PngLayout layout = png_of(PNG_COLOR_TYPE_RGB, 6, 48, 48, [](int, int y) {
        // Only the lowest bit of blue separates the rows: even ones match the key and odd ones
        // don't. If the samples were cut to 8 bits before the comparison, all rows would turn
        // transparent.
        return Bytes{0xFF, 0x00, 0x00, 0x00, 0x03, static_cast<std::uint8_t>(y % 2)};
    });
    layout.bit_depth = 16;
    // Green is left at the zero set here and is part of the key.
    png_color_16 key{};
    key.red = 0xFF00;
    key.blue = 0x0300;
    layout.clear_colour = key;
    return layout;
}

// A palette of 4 entries of which tRNS lists 2: entries 2 and 3 opaque.
PngLayout palette_short_trns()
{
    PngLayout layout = palette_two_bit();
    // Pixels go through the entries by x % 4, so the expected alphas repeat as 0, 100, 255, 255.
    layout.entry_alpha = {0, 100};
    return layout;
}

// One picture with the opacity read_png should deliver beside its colours.
struct AlphaCase {
    const char* name;
    PngLayout (*layout)();
    std::uint8_t (*alpha)(int x, int y);  // nullptr: no opacity delivered
    std::uint8_t colour_pixel_0;          // the stored colour's red (full colour) or index
};
void PrintTo(const AlphaCase& c, std::ostream* out)
{
    *out << c.name;
}

class PngAlpha : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(PngAlpha, ComesBesideTheStoredColour)
{
    const AlphaCase& c = GetParam();
    const PngPicture picture = written_and_read(c.layout());
    ASSERT_EQ(picture.pixels.size(), picture.kind == PngKind::indexed ? 2304u : 6912u);
    // The colour must survive even where the pixel is fully transparent: in grey_1bit_key, pixel 0
    // has alpha 0 and still reads 255.
    EXPECT_EQ(picture.pixels[0], c.colour_pixel_0);
    // A picture without any opacity has an empty alpha list, not one full of 255. The return also
    // keeps the null pointer from being called below.
    if (c.alpha == nullptr) {
        EXPECT_TRUE(picture.alpha.empty());
        return;
    }
    // The loop indexes alpha by pixel, so a wrong size has to end the test first.
    ASSERT_EQ(picture.alpha.size(), 2304u);
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int x = 0; x < FRAME_SIDE; ++x)
            ASSERT_EQ(picture.alpha[48 * y + x], c.alpha(x, y)) << x << "," << y;
}

// The first two cases have neither an alpha channel nor a tRNS chunk; the others cover both
// sources of opacity, with tRNS as a colour key and as a list of palette alphas.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PngAlpha,
    ::testing::Values(
        AlphaCase{"rgb_without_alpha", rgb_sixteen_bit, nullptr, 0xFF},
        AlphaCase{"palette_without_trns", palette_two_bit, nullptr, 0},
        AlphaCase{"rgba", rgba_transparent, [](int, int) -> std::uint8_t { return 0; }, 0},
        AlphaCase{"grey_alpha_16bit", grey_alpha_sixteen_bit,
                  [](int x, int) -> std::uint8_t { return x < 10 ? 0x7F : 0x80; }, 0xC8},
        AlphaCase{"grey_1bit_key", grey_one_bit_key,
                  [](int x, int) -> std::uint8_t { return x % 3 == 0 ? 0 : 255; }, 255},
        AlphaCase{"rgb_16bit_key", rgb_sixteen_bit_key,
                  [](int, int y) -> std::uint8_t { return y % 2 == 0 ? 0 : 255; }, 0xFF},
        AlphaCase{"palette_short_trns", palette_short_trns,
                  [](int x, int) -> std::uint8_t {
                      constexpr std::uint8_t alpha[] = {0, 100, 255, 255};
                      return alpha[x % 4];
                  },
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture is one column too wide but otherwise sound, so the size is the only reason to refuse
// it.
TEST(PngRead, WrongSizeIsToldBeforeAnythingIsDecoded)
{
    ScratchDir dir;
    ASSERT_TRUE(write_png(dir.file("wide.png"), png_of(PNG_COLOR_TYPE_RGB, 3, 49, 48, [](int, int) {
                              return Bytes{1, 2, 3};
                          })));
    std::FILE* file = std::fopen(dir.file("wide.png").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    PngPicture picture;
    std::string why;
    EXPECT_EQ(read_png(file, 48, 48, picture, why), PngReadResult::wrong_size);
    std::fclose(file);
    // The size found in the file is still reported on refusal, while the pixels stay empty.
    EXPECT_EQ(picture.width, 49u);
    EXPECT_EQ(picture.height, 48u);
    EXPECT_TRUE(picture.pixels.empty());
}

TEST(PngRead, EveryCutOfAPictureIsRefused)
{
    // Cut after the signature, inside IHDR, inside PLTE, inside IDAT, and
    // with only the closing IEND chunk missing.
    ScratchDir dir;
    const Bytes whole =
        test_support::read_file(test_support::fixtures_dir() + "/helmtool/exported-all.png");
    // Keeps the fixed cut at 900 inside the file, so that it really removes something.
    ASSERT_GT(whole.size(), 900u);
    // The signature takes 8 bytes and the IHDR chunk's length and type 8 more, so 20 falls inside
    // its data. An IEND chunk is 12 bytes: length, type and CRC, with no data.
    for (const std::size_t length :
         {std::size_t{8}, std::size_t{20}, std::size_t{100}, std::size_t{900}, whole.size() - 12}) {
        test_support::write_file(dir.file("cut.png"),
                                 Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
        std::FILE* file = std::fopen(dir.file("cut.png").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        PngPicture picture;
        std::string why;
        EXPECT_EQ(read_png(file, 48, 48, picture, why), PngReadResult::damaged) << length;
        // A refusal must also come with a reason in words.
        EXPECT_FALSE(why.empty()) << length;
        std::fclose(file);
    }
}

}  // namespace

namespace {

// Every byte of a valid picture changed in turn, and the file cut at every
// length: read_png refuses each without touching memory it does not own
// (the tests run under AddressSanitizer).
TEST(PngRead, ChangedAndCutPicturesGiveAResult)
{
    ScratchDir dir;
    const Bytes whole = test_support::read_file(test_support::fixtures_dir() +
                                                "/helmtool/pillow-few-shortened.png");
    ASSERT_FALSE(whole.empty());
    // Writes the bytes out, reads them back and returns the result, so that changes and cuts go
    // through the same steps.
    const auto read = [&dir](const Bytes& bytes) {
        test_support::write_file(dir.file("picture.png"), bytes);
        std::FILE* file = std::fopen(dir.file("picture.png").c_str(), "rb");
        PngPicture picture;
        std::string why;
        const PngReadResult result = read_png(file, 48, 48, picture, why);
        std::fclose(file);
        // Should a picture be accepted, it must at least be consistent: the right number of bytes,
        // and no index beyond the palette, since an index is used to look up an entry.
        if (result == PngReadResult::ok) {
            EXPECT_EQ(picture.pixels.size(), picture.kind == PngKind::indexed ? 2304u : 6912u);
            if (picture.kind == PngKind::indexed) {
                for (const std::uint8_t index : picture.pixels)
                    EXPECT_LT(index, picture.palette_entries);
            }
        }
        return result;
    };
    // The file holds only critical chunks (IHDR, PLTE, IDAT, IEND), each
    // under its CRC, so every change and every cut is refused.
    for (std::size_t at = 0; at < whole.size(); ++at) {
        // A fresh copy each time, so exactly one byte differs from the valid file.
        Bytes changed = whole;
        // XOR with a nonzero value changes the byte whatever it held.
        changed[at] ^= 0xA5;
        EXPECT_NE(read(changed), PngReadResult::ok) << "changed byte " << at;
        // The cuts run from an empty file to one lacking only its last byte; the whole file is not
        // among them. Which refusal comes back is left open, as long as it isn't ok.
        EXPECT_NE(read(Bytes(whole.begin(), whole.begin() + static_cast<long>(at))),
                  PngReadResult::ok)
            << "cut at " << at;
    }
}

}  // namespace
