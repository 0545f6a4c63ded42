#include "helmtool/palette_files.h"

#include <cassert>

#include "common/palette.h"
#include "helmtool/game_colours.h"

bool write_gimp_palette(std::FILE* stream)
{
    const PngPalette palette = game_palette_8bit();
    bool ok = std::fputs("GIMP Palette\nName: Helmet palette\nColumns: 16\n#\n", stream) >= 0;
    for (int i = 0; i < PALETTE_COLOURS && ok; ++i) {
        const std::size_t at = 3 * static_cast<std::size_t>(i);
        ok = std::fprintf(stream, "%3d %3d %3d\tcolour %d\n", palette[at], palette[at + 1],
                          palette[at + 2], i) > 0;
    }
    return ok;
}

bool write_jasc_palette(std::FILE* stream)
{
    const PngPalette palette = game_palette_8bit();
    bool ok = std::fputs("JASC-PAL\r\n0100\r\n256\r\n", stream) >= 0;
    for (int i = 0; i < PALETTE_COLOURS && ok; ++i) {
        const std::size_t at = 3 * static_cast<std::size_t>(i);
        ok =
            std::fprintf(stream, "%d %d %d\r\n", palette[at], palette[at + 1], palette[at + 2]) > 0;
    }
    return ok;
}

bool write_act_palette(std::FILE* stream)
{
    const PngPalette palette = game_palette_8bit();
    return std::fwrite(palette.data(), 1, palette.size(), stream) == palette.size();
}

std::vector<std::uint8_t> swatch_pixels(int scale)
{
    assert(scale >= 1 && scale <= SWATCH_MAX_SCALE);
    const std::size_t side = 16 * static_cast<std::size_t>(scale);
    std::vector<std::uint8_t> pixels(side * side, 0);
    for (std::size_t y = 0; y < side; ++y)
        for (std::size_t x = 0; x < side; ++x)
            pixels[side * y + x] =
                static_cast<std::uint8_t>(PaletteOrder[16 * (y / scale) + x / scale]);
    return pixels;
}
