#include "converter/colour_map.h"

#include <cstdlib>

#include "common/palette.h"

PaletteResult read_pcx_palette(std::FILE* stream, PcxPalette& palette)
{
    // The byte between the picture data and the palette is skipped unseen,
    // end of file included: a missing one shows as a short palette.
    std::fgetc(stream);
    if (std::fread(palette.data(), 1, palette.size(), stream) != palette.size())
        return PaletteResult::short_read;
    return PaletteResult::ok;
}

int rgb_colour_distance(std::uint8_t red, std::uint8_t green, std::uint8_t blue, int game_index)
{
    const std::uint8_t* game = &GamePalette[3 * static_cast<std::size_t>(game_index)];
    return std::abs((red >> 2) - game[0]) + std::abs((green >> 2) - game[1]) +
           std::abs((blue >> 2) - game[2]);
}

int colour_distance(const PcxPalette& palette, int pcx_index, int game_index)
{
    const std::uint8_t* pcx = &palette[3 * static_cast<std::size_t>(pcx_index)];
    return rgb_colour_distance(pcx[0], pcx[1], pcx[2], game_index);
}

void build_colour_map(const PcxPalette& palette, ColourMap& map)
{
    for (int i = 0; i < PALETTE_COLOURS; ++i) {
        int candidate = i;
        int best = colour_distance(palette, i, i);
        for (int j = 0; j < PALETTE_COLOURS && best != 0; ++j) {
            const int distance = colour_distance(palette, i, j);
            if (distance < best) {
                candidate = j;
                best = distance;
            }
        }
        map[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(candidate);
    }
}

void map_pcx_picture(const PcxImage& image, const ColourMap& map, FrameImage& picture)
{
    const PcxLineTable& lines = image.lines.at(0);
    for (int row = 0; row < FRAME_SIDE; ++row) {
        for (int column = 0; column < FRAME_SIDE; ++column)
            picture[static_cast<std::size_t>(FRAME_SIDE * row + column)] =
                map[lines[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]];
    }
}
