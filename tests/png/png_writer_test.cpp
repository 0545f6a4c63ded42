// The one PNG writer: palette pictures that libpng reads back exactly.
#include <gtest/gtest.h>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "png/indexed_png.h"
#include "test_system.h"

// Test names and messages show the setting's name rather than its bytes.
void PrintTo(PngDeflateMemory memory, std::ostream* out)
{
    *out << (memory == PngDeflateMemory::small ? "SmallTables" : "StandardTables");
}

namespace {

struct ReadBack {
    bool ok = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    std::vector<png_color> palette;
    std::vector<std::uint8_t> trans;  // the tRNS chunk's entries; empty without one
    std::vector<std::uint8_t> pixels;
};

// Reads the stream from its start with libpng's plain reading functions;
// nothing of the writer is used.
ReadBack read_back(std::FILE* stream)
{
    std::rewind(stream);
    ReadBack result;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return ReadBack{};
    }
    png_init_io(png, stream);
    png_read_info(png, info);
    result.width = png_get_image_width(png, info);
    result.height = png_get_image_height(png, info);
    result.bit_depth = png_get_bit_depth(png, info);
    result.colour_type = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    result.palette.assign(colours, colours + count);
    png_bytep trans = nullptr;
    int trans_count = 0;
    if (png_get_tRNS(png, info, &trans, &trans_count, nullptr) != 0)
        result.trans.assign(trans, trans + trans_count);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    result.pixels.assign(row_bytes * result.height, 0);
    rows.resize(result.height);
    for (png_uint_32 y = 0; y < result.height; ++y)
        rows[y] = result.pixels.data() + row_bytes * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    result.ok = true;
    return result;
}

// Five by three, every pixel its own index, so a swapped row or column, or
// a row written twice, shows.
const std::vector<std::uint8_t> PIXELS = {
    0,  1,   2,  3,   4,    //
    10, 20,  30, 40,  50,   //
    99, 255, 7,  128, 254,  //
};

// Entry i is (i, 255 - i, i ^ 0x5A): red, green and blue all differ.
PngPalette distinct_palette()
{
    PngPalette palette{};
    for (int i = 0; i < PNG_PALETTE_ENTRIES; ++i) {
        palette[3 * i] = static_cast<std::uint8_t>(i);
        palette[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
        palette[3 * i + 2] = static_cast<std::uint8_t>(i ^ 0x5A);
    }
    return palette;
}

class PngWriter : public ::testing::TestWithParam<PngDeflateMemory> {};

TEST_P(PngWriter, WritesAnEightBitPaletteWithEveryIndexKept)
{
    std::FILE* file = test_support::scratch_file();
    ASSERT_NE(file, nullptr);
    std::string why = "left over";
    ASSERT_EQ(write_indexed_png(file, 5, 3, PIXELS, distinct_palette(), GetParam(), why),
              PngWriteResult::ok);
    EXPECT_EQ(why, "");
    const ReadBack back = read_back(file);
    std::fclose(file);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.width, 5u);
    EXPECT_EQ(back.height, 3u);
    EXPECT_EQ(back.bit_depth, 8);
    EXPECT_EQ(back.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(back.pixels, PIXELS);
    ASSERT_EQ(back.palette.size(), 256u);
    for (const int i : {0, 1, 90, 200, 255}) {
        EXPECT_EQ(back.palette[i].red, i) << i;
        EXPECT_EQ(back.palette[i].green, 255 - i) << i;
        EXPECT_EQ(back.palette[i].blue, i ^ 0x5A) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Memory, PngWriter,
                         ::testing::Values(PngDeflateMemory::standard, PngDeflateMemory::small),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

// The chunks of a PNG in the stream, each as its type and its data.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> chunks_of(std::FILE* stream)
{
    std::rewind(stream);
    std::vector<std::uint8_t> bytes;
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream))
        bytes.push_back(static_cast<std::uint8_t>(c));
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> chunks;
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::size_t length = static_cast<std::size_t>(bytes[at]) << 24 |
                                   static_cast<std::size_t>(bytes[at + 1]) << 16 |
                                   static_cast<std::size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        const auto data = bytes.begin() + static_cast<long>(at + 8);
        chunks.emplace_back(std::string(bytes.begin() + static_cast<long>(at + 4), data),
                            std::vector<std::uint8_t>(data, data + static_cast<long>(length)));
        at += 12 + length;
    }
    return chunks;
}

TEST(PngWriterTransparency, MakesOneEntryClearAndChangesNothingElse)
{
    for (const int index : {0, 99, 255}) {
        std::FILE* plain = test_support::scratch_file();
        std::FILE* clear = test_support::scratch_file();
        std::string why;
        ASSERT_EQ(write_indexed_png(plain, 5, 3, PIXELS, distinct_palette(),
                                    PngDeflateMemory::standard, why),
                  PngWriteResult::ok);
        ASSERT_EQ(
            write_indexed_png(clear, 5, 3, PIXELS, distinct_palette(), PngDeflateMemory::standard,
                              why, static_cast<std::uint8_t>(index)),
            PngWriteResult::ok);
        const ReadBack back = read_back(clear);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.pixels, PIXELS);
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(index) + 1, 255);
        expected.back() = 0;
        EXPECT_EQ(back.trans, expected) << index;
        EXPECT_TRUE(read_back(plain).trans.empty());

        // The same chunks with the same bytes, and tRNS after PLTE.
        auto plain_chunks = chunks_of(plain);
        const auto clear_chunks = chunks_of(clear);
        ASSERT_GE(plain_chunks.size(), 4u);
        EXPECT_EQ(plain_chunks[0].first, "IHDR");
        EXPECT_EQ(plain_chunks[1].first, "PLTE");
        plain_chunks.insert(plain_chunks.begin() + 2, {"tRNS", expected});
        EXPECT_EQ(clear_chunks, plain_chunks) << index;
        std::fclose(plain);
        std::fclose(clear);
    }
}

TEST(PngWriterFullColour, KeepsEveryComponentOfEveryPixel)
{
    // Pixel p of PIXELS is distinct_palette's entry PIXELS[p], as red, green, blue.
    const PngPalette palette = distinct_palette();
    std::vector<std::uint8_t> rgb;
    for (const std::uint8_t index : PIXELS)
        rgb.insert(rgb.end(), &palette[3 * index], &palette[3 * index + 3]);
    std::FILE* file = test_support::scratch_file();
    std::string why;
    ASSERT_EQ(write_rgb_png(file, 5, 3, rgb, why), PngWriteResult::ok) << why;
    const ReadBack back = read_back(file);
    std::fclose(file);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.width, 5u);
    EXPECT_EQ(back.height, 3u);
    EXPECT_EQ(back.bit_depth, 8);
    EXPECT_EQ(back.colour_type, PNG_COLOR_TYPE_RGB);
    EXPECT_TRUE(back.palette.empty());
    EXPECT_EQ(back.pixels, rgb);

    // Three bytes a pixel or nothing.
    file = test_support::scratch_file();
    rgb.pop_back();
    EXPECT_EQ(write_rgb_png(file, 5, 3, rgb, why), PngWriteResult::failed);
    EXPECT_EQ(why, "picture size and pixel count differ");
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);
}

TEST(PngWriterRefuses, APixelCountThatIsNotTheSizeWritesNothing)
{
    std::FILE* file = test_support::scratch_file();
    std::string why;
    EXPECT_EQ(
        write_indexed_png(file, 4, 3, PIXELS, distinct_palette(), PngDeflateMemory::standard, why),
        PngWriteResult::failed);
    EXPECT_EQ(why, "picture size and pixel count differ");
    EXPECT_EQ(
        write_indexed_png(file, 0, 0, {}, distinct_palette(), PngDeflateMemory::standard, why),
        PngWriteResult::failed);
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);
}

TEST(PngWriterRefuses, AStreamThatTakesNoBytesIsAFailureWithLibpngsReason)
{
    // A stream open for reading only: every write comes up short.
    std::FILE* file = std::fopen(test_support::null_device().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string why;
    EXPECT_EQ(
        write_indexed_png(file, 5, 3, PIXELS, distinct_palette(), PngDeflateMemory::standard, why),
        PngWriteResult::failed);
    EXPECT_FALSE(why.empty());
    std::fclose(file);
}

}  // namespace
