// What helmtool's tests share: helmet sets, helmet files written as the
// editor saves them, PNG files of every kind written here through libpng,
// and folder snapshots for "nothing changed" checks.
#pragma once

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/anim_file.h"
#include "common/frame_codec.h"
#include "common/helmet_set.h"
#include "helmet_builder.h"
#include "test_support.h"

namespace tool_test {

using test_support::Bytes;

struct Helmets {
    HelmetSet images{};
};

// Helmet k: a wedge of one colour on the left that widens down the picture
// (repeat runs, and a flipped picture shows) beside a gradient through all
// indices that shifts with k, so every helmet differs and the 40 together
// hold every index, the duplicate blacks and magentas included.
inline FrameImage pattern_helmet(int k)
{
    FrameImage image{};
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int x = 0; x < FRAME_SIDE; ++x) {
            const bool wedge = x < 2 + y / 3;
            const int value =
                wedge ? (k * 37 + 5) % 256 : ((FRAME_SIDE * y + x) * 9 + 11 * k) % 256;
            image[FRAME_SIDE * y + x] = static_cast<std::uint8_t>(value);
        }
    return image;
}

inline Helmets pattern_set()
{
    Helmets set;
    for (int k = 0; k < HELMET_COUNT; ++k)
        set.images[k] = pattern_helmet(k);
    return set;
}

// The file the editor's Save writes for these helmets, laid out from the
// file format.
inline Bytes saved_file(const Helmets& set)
{
    return helmet_builder::helmet_file(
        std::vector<FrameImage>(set.images.begin(), set.images.end()));
}

// A file of one frame laid out as the converter writes it: count 1,
// data_offset 24, data_size 2304.
inline Bytes one_frame_file(const FrameImage& image)
{
    return helmet_builder::helmet_file({image}, helmet_builder::Records::converter);
}

inline LoadResult read_set(const std::string& path, Helmets& set, AnimHeader* header = nullptr)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return LoadResult::header_unreadable;
    AnimHeader read_header;
    FrameTable table{};
    const auto bytes = std::make_unique<FileBytes>();
    const LoadResult result = read_helmet_set(file, read_header, table, set.images, *bytes);
    std::fclose(file);
    if (header != nullptr)
        *header = read_header;
    return result;
}

// Every entry of a folder (dot files too) with its bytes; folders as "/".
inline std::map<std::string, Bytes> snapshot(const std::string& folder)
{
    std::map<std::string, Bytes> entries;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const bool folder_entry = std::filesystem::is_directory(entry.symlink_status(error));
        entries[name] = folder_entry ? Bytes{'/'} : test_support::read_file(folder + "/" + name);
    }
    return entries;
}

// A PNG as libpng writes it from raw rows: colour type, bit depth and
// interlacing as given; rows already packed at that depth.
struct PngLayout {
    int width = FRAME_SIDE;
    int height = FRAME_SIDE;
    int colour_type = PNG_COLOR_TYPE_PALETTE;
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;  // palette pictures only
    std::vector<Bytes> rows;         // height rows of packed samples
    // A tRNS chunk: the first palette entries' alpha (palette pictures), or
    // the one colour that is transparent (grey and full colour without alpha).
    Bytes entry_alpha;
    std::optional<png_color_16> clear_colour;
};

inline bool write_png(const std::string& path, const PngLayout& layout)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    for (const Bytes& row : layout.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    volatile bool ok = false;  // set after setjmp, read after a possible longjmp
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, layout.width, layout.height, layout.bit_depth, layout.colour_type,
                     layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (!layout.palette.empty())
            png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
        if (!layout.entry_alpha.empty())
            png_set_tRNS(png, info, layout.entry_alpha.data(),
                         static_cast<int>(layout.entry_alpha.size()), nullptr);
        if (layout.clear_colour.has_value()) {
            png_color_16 colour = *layout.clear_colour;
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
        // Some pictures name entries past their palette on purpose.
        png_set_check_for_invalid_index(png, 0);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ok;
}

// An 8-bit palette or full-colour layout of the given size, every row a copy
// of the bytes that fill(x, y) gives for one pixel.
template <typename Fill>
PngLayout png_of(int colour_type, int channels, int width, int height, Fill fill)
{
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colour_type = colour_type;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        for (int x = 0; x < width; ++x) {
            const Bytes pixel = fill(x, y);
            row.insert(row.end(), pixel.begin(), pixel.begin() + channels);
        }
        layout.rows.push_back(row);
    }
    return layout;
}

}  // namespace tool_test
