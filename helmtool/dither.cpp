#include "helmtool/dither.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

namespace {

// The 8 x 8 Bayer matrix: each threshold 0..63 once, spread so that every
// 2 x 2, 4 x 4 and 8 x 8 part of a pattern is as even as it can be.
constexpr std::array<std::array<int, 8>, 8> BAYER = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

double clamp_unit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

void floyd_steinberg(int width, int height, std::span<const std::uint8_t> rgb,
                     std::span<const std::uint8_t> active, MatchRule rule, NearestColours& nearest,
                     std::span<std::uint8_t> out)
{
    // The error that reaches each pixel of this row and the next, three
    // components each, with a column of room on either side.
    const std::size_t row_length = 3 * (static_cast<std::size_t>(width) + 2);
    std::vector<double> here(row_length, 0);
    std::vector<double> below(row_length, 0);
    for (int y = 0; y < height; ++y) {
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        for (int i = 0; i < width; ++i) {
            const int x = forward ? i : width - 1 - i;
            const std::size_t p = static_cast<std::size_t>(width) * y + x;
            if (active[p] == 0)
                continue;
            const std::size_t at = 3 * (static_cast<std::size_t>(x) + 1);
            const LinearRgb own = linear_of_rgb(rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]);
            const LinearRgb wanted = {clamp_unit(own.red + here[at]),
                                      clamp_unit(own.green + here[at + 1]),
                                      clamp_unit(own.blue + here[at + 2])};
            out[p] = match_linear(rule, wanted, nearest);
            const LinearRgb& got = game_colour_linear(out[p]);
            const std::array<double, 3> error = {wanted.red - got.red, wanted.green - got.green,
                                                 wanted.blue - got.blue};
            // 7/16 ahead, 3/16 behind below, 5/16 below, 1/16 ahead below, to
            // the pixels that take error.
            const auto pass = [&](std::vector<double>& row, int dx, int dy, double share) {
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx < 0 || nx >= width || ny >= height ||
                    active[static_cast<std::size_t>(width) * ny + nx] == 0)
                    return;
                const std::size_t to = 3 * (static_cast<std::size_t>(nx) + 1);
                for (std::size_t c = 0; c < 3; ++c)
                    row[to + c] += error[c] * share;
            };
            pass(here, step, 0, 7.0 / 16);
            pass(below, -step, 1, 3.0 / 16);
            pass(below, 0, 1, 5.0 / 16);
            pass(below, step, 1, 1.0 / 16);
        }
        here.swap(below);
        std::fill(below.begin(), below.end(), 0.0);
    }
}

// Pattern dithering: for each colour a plan of PLAN_COLOURS game colours
// whose mixture in linear light comes near it, found one at a time, each
// the nearest to the colour with the error of those before it made good,
// then ordered by lightness; the pixel takes the plan's colour that its
// threshold in the Bayer matrix picks, so that a patch of one colour shows
// the plan's colours side by side in their shares.
constexpr int PLAN_COLOURS = 16;

void ordered(int width, int height, std::span<const std::uint8_t> rgb,
             std::span<const std::uint8_t> active, MatchRule rule, NearestColours& nearest,
             std::span<std::uint8_t> out)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t p = static_cast<std::size_t>(width) * y + x;
            if (active[p] == 0)
                continue;
            const LinearRgb goal = linear_of_rgb(rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]);
            std::array<std::uint8_t, PLAN_COLOURS> plan{};
            LinearRgb error{};
            for (std::uint8_t& colour : plan) {
                const LinearRgb wanted = {clamp_unit(goal.red + error.red),
                                          clamp_unit(goal.green + error.green),
                                          clamp_unit(goal.blue + error.blue)};
                colour = match_linear(rule, wanted, nearest);
                const LinearRgb& got = game_colour_linear(colour);
                error.red += goal.red - got.red;
                error.green += goal.green - got.green;
                error.blue += goal.blue - got.blue;
            }
            std::stable_sort(plan.begin(), plan.end(), [](std::uint8_t first, std::uint8_t second) {
                return game_colour_oklab(first).l < game_colour_oklab(second).l;
            });
            out[p] = plan[static_cast<std::size_t>(BAYER[y % 8][x % 8] * PLAN_COLOURS / 64)];
        }
}

}  // namespace

std::uint8_t match_linear(MatchRule rule, const LinearRgb& colour, NearestColours& nearest)
{
    if (rule == MatchRule::perceptual)
        return nearest_game_colour_oklab(oklab_of_linear(colour));
    return nearest_game_colour(nearest, component_of_linear(colour.red),
                               component_of_linear(colour.green), component_of_linear(colour.blue));
}

void dither_pixels(int width, int height, std::span<const std::uint8_t> rgb,
                   std::span<const std::uint8_t> active, MatchRule rule, Dither dither,
                   NearestColours& nearest, std::span<std::uint8_t> out)
{
    assert(active.size() == static_cast<std::size_t>(width) * height);
    assert(rgb.size() == 3 * active.size() && out.size() == active.size());
    switch (dither) {
    case Dither::none:
        break;
    case Dither::floyd:
        floyd_steinberg(width, height, rgb, active, rule, nearest, out);
        break;
    case Dither::ordered:
        ordered(width, height, rgb, active, rule, nearest, out);
        break;
    }
}
