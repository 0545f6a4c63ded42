#include "helmtool/game_colours.h"

#include <array>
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

void map_palette_pixels(const PngPalette& palette, std::span<const std::uint8_t> indices,
                        std::span<std::uint8_t> out, std::span<std::uint8_t> notes)
{
    assert(out.size() == indices.size() && notes.size() == indices.size());
    ColourMap map{};
    build_colour_map(palette, map);
    std::array<std::uint8_t, PALETTE_COLOURS> entry_notes{};
    for (int i = 0; i < PALETTE_COLOURS; ++i)
        if (colour_distance(palette, i, map[static_cast<std::size_t>(i)]) != 0)
            entry_notes[static_cast<std::size_t>(i)] = PIXEL_NEAREST;
    for (std::size_t p = 0; p < indices.size(); ++p) {
        out[p] = map[indices[p]];
        notes[p] = entry_notes[indices[p]];
    }
}

void map_to_game_colours(const PngPicture& picture, NearestColours& nearest,
                         std::optional<std::uint8_t> transparent_index, std::span<std::uint8_t> out,
                         std::span<std::uint8_t> notes)
{
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    assert(out.size() == count && notes.size() == count);
    if (picture.kind == PngKind::indexed) {
        assert(picture.pixels.size() == count);
        // Entries past the file's palette are never named by a pixel: read_png
        // refuses such pictures.
        map_palette_pixels(picture.palette, picture.pixels, out, notes);
    } else {
        assert(picture.pixels.size() == 3 * count);
        for (std::size_t p = 0; p < count; ++p) {
            const std::uint8_t red = picture.pixels[3 * p];
            const std::uint8_t green = picture.pixels[3 * p + 1];
            const std::uint8_t blue = picture.pixels[3 * p + 2];
            out[p] = nearest_game_colour(nearest, red, green, blue);
            notes[p] = rgb_colour_distance(red, green, blue, out[p]) != 0 ? PIXEL_NEAREST : 0;
        }
    }
    if (picture.alpha.empty())
        return;
    assert(picture.alpha.size() == count);
    for (std::size_t p = 0; p < count; ++p) {
        if (picture.alpha[p] >= TRANSPARENT_ALPHA_BELOW)
            continue;
        notes[p] |= PIXEL_TRANSPARENT;
        if (transparent_index.has_value()) {
            out[p] = *transparent_index;
            notes[p] = PIXEL_TRANSPARENT;
        }
    }
}

void count_pixel(ImportCounts& counts, std::uint8_t notes)
{
    ++counts.pixels;
    if ((notes & PIXEL_NEAREST) != 0)
        ++counts.nearest;
    if ((notes & PIXEL_TRANSPARENT) != 0)
        ++counts.transparent;
}
