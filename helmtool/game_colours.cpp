#include "helmtool/game_colours.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "common/oklab.h"
#include "common/palette.h"
#include "converter/colour_map.h"
#include "helmtool/dither.h"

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
    if (nearest.index.empty())
        nearest.index.assign(64 * 64 * 64, -1);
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

void map_to_game_colours(const PngPicture& picture, const MatchOptions& options,
                         std::span<std::uint8_t> out, std::span<std::uint8_t> notes,
                         std::span<float> errors)
{
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    assert(out.size() == count && notes.size() == count && errors.size() == count);
    assert(picture.alpha.empty() || picture.alpha.size() == count);
    const bool indexed = picture.kind == PngKind::indexed;
    assert(picture.pixels.size() == (indexed ? count : 3 * count));

    // A palette picture's entries, as build_colour_map maps them, and which
    // of them are game colours. Entries past the file's palette are never
    // named by a pixel: read_png refuses such pictures.
    ColourMap entry_map{};
    std::array<bool, PALETTE_COLOURS> entry_exact{};
    if (indexed) {
        build_colour_map(picture.palette, entry_map);
        for (std::size_t i = 0; i < entry_map.size(); ++i)
            entry_exact[i] =
                colour_distance(picture.palette, static_cast<int>(i), entry_map[i]) == 0;
    }

    // The colour of pixel p, red, green, blue.
    const auto colour_of = [&](std::size_t p) {
        return indexed ? &picture.palette[3 * static_cast<std::size_t>(picture.pixels[p])]
                       : &picture.pixels[3 * p];
    };
    NearestColours nearest;
    // The pixels to dither, marked; the table stays empty without dithering.
    std::vector<std::uint8_t> dithered;
    if (options.dither != Dither::none)
        dithered.assign(count, 0);
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint8_t* colour = colour_of(p);
        const bool transparent =
            !picture.alpha.empty() && picture.alpha[p] < TRANSPARENT_ALPHA_BELOW;
        notes[p] = transparent ? PIXEL_TRANSPARENT : 0;
        if (transparent && options.transparent_index.has_value()) {
            out[p] = *options.transparent_index;
            continue;
        }
        const std::uint8_t dos =
            indexed ? entry_map[picture.pixels[p]]
                    : nearest_game_colour(nearest, colour[0], colour[1], colour[2]);
        const bool exact = indexed ? entry_exact[picture.pixels[p]]
                                   : rgb_colour_distance(colour[0], colour[1], colour[2], dos) == 0;
        if (exact) {
            out[p] = dos;
            continue;
        }
        notes[p] |= PIXEL_NEAREST;
        if (!dithered.empty() && !transparent)
            dithered[p] = 1;
        else if (options.rule == MatchRule::dos)
            out[p] = dos;
        else
            out[p] = nearest_game_colour_oklab(oklab_of_rgb(colour[0], colour[1], colour[2]));
    }
    if (!dithered.empty()) {
        std::vector<std::uint8_t> rgb(3 * count);
        for (std::size_t p = 0; p < count; ++p)
            std::copy_n(colour_of(p), 3, &rgb[3 * p]);
        dither_pixels(static_cast<int>(picture.width), static_cast<int>(picture.height), rgb,
                      dithered, options.rule, options.dither, nearest, out);
    }
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint8_t* colour = colour_of(p);
        errors[p] =
            (notes[p] & PIXEL_NEAREST) == 0
                ? 0.0f
                : static_cast<float>(oklab_distance(oklab_of_rgb(colour[0], colour[1], colour[2]),
                                                    game_colour_oklab(out[p])));
    }
}

void count_pixel(ImportCounts& counts, std::uint8_t notes, float error)
{
    ++counts.pixels;
    if ((notes & PIXEL_NEAREST) != 0) {
        ++counts.nearest;
        counts.error_sum += error;
        counts.error_max = std::max(counts.error_max, static_cast<double>(error));
    }
    if ((notes & PIXEL_TRANSPARENT) != 0)
        ++counts.transparent;
}
