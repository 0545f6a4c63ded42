#include "helmtool/game_colours.h"

#include <cassert>

#include "common/palette.h"
#include "converter/colour_map.h"

PngPalette game_palette_8bit()
{
    PngPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = widen_component(GamePalette[i]);
    return palette;
}

std::uint8_t nearest_game_colour(NearestColours& nearest, std::uint8_t red, std::uint8_t green,
                                 std::uint8_t blue)
{
    const std::size_t key = static_cast<std::size_t>(red >> 2) << 12 |
                            static_cast<std::size_t>(green >> 2) << 6 |
                            static_cast<std::size_t>(blue >> 2);
    std::int16_t& known = nearest.index[key];
    if (known < 0) {
        int best_index = 0;
        int best = rgb_colour_distance(red, green, blue, 0);
        for (int j = 1; j < PALETTE_COLOURS && best != 0; ++j) {
            const int distance = rgb_colour_distance(red, green, blue, j);
            if (distance < best) {
                best = distance;
                best_index = j;
            }
        }
        known = static_cast<std::int16_t>(best_index);
    }
    return static_cast<std::uint8_t>(known);
}

void map_to_game_colours(const PngPicture& picture, NearestColours& nearest,
                         std::span<std::uint8_t> out)
{
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    assert(out.size() == count);
    if (picture.kind == PngKind::indexed) {
        assert(picture.pixels.size() == count);
        // Entries past the file's palette are never named by a pixel: read_png
        // refuses such pictures.
        ColourMap map{};
        build_colour_map(picture.palette, map);
        for (std::size_t p = 0; p < count; ++p)
            out[p] = map[picture.pixels[p]];
        return;
    }
    assert(picture.pixels.size() == 3 * count);
    for (std::size_t p = 0; p < count; ++p)
        out[p] = nearest_game_colour(nearest, picture.pixels[3 * p], picture.pixels[3 * p + 1],
                                     picture.pixels[3 * p + 2]);
}
