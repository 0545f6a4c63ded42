// How near helmtool's colours come to a picture's, and what it costs.
//
//   the grid        every colour of a grid of 33 levels a component (0, 8,
//                   ..., 248, 255: 35,937 colours) mapped as helmtool import
//                   maps a full-colour picture, by the converter's rule
//                   (--match dos) and by the nearest colour in OKLab (the
//                   default): the mean, the 95th percentile and the share
//                   above 0.15 of the OKLab distance to the colour taken,
//                   and the time per colour, the converter's rule the floor
//   a photograph    a picture drawn here like a photograph (sky, sun, hills,
//                   grass, a shaded ball, a face), scaled to 48 x 48 as
//                   --fit scales it, then mapped without dithering and with
//                   each dithering: the mean OKLab error per pixel, the
//                   mean error of the 36 blocks of 8 x 8 pixels (what the eye
//                   sees from a little way off) and the colours used
//
//   colour_bench [--sheet out.png]
//
// --sheet also writes the photograph and its three helmets side by side,
// four times their size (docs/dithering.png).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/anim_file.h"
#include "common/oklab.h"
#include "helmtool/game_colours.h"
#include "helmtool/picture_fit.h"
#include "png/indexed_png.h"

namespace {

double clamp_unit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// A photograph-like picture, width x height, sRGB: smooth light and shade
// with a little grain, as a camera gives it.
PngPicture photograph(std::uint32_t width, std::uint32_t height)
{
    PngPicture picture;
    picture.kind = PngKind::full_colour;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(3 * static_cast<std::size_t>(width) * height);
    std::uint32_t seed = 12345;
    const auto grain = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 16) & 0x7FFF) / 32767.0 - 0.5;
    };
    for (std::uint32_t py = 0; py < height; ++py)
        for (std::uint32_t px = 0; px < width; ++px) {
            const double u = (px + 0.5) / width;
            const double v = (py + 0.5) / height;
            double r = 0;
            double g = 0;
            double b = 0;
            const double hills = 0.42 + 0.05 * std::sin(u * 7.0) + 0.03 * std::sin(u * 17.0 + 1);
            if (v < hills) {
                // Sky, paler to the horizon, and the sun's glow.
                r = 0.30 + 0.45 * v;
                g = 0.50 + 0.35 * v;
                b = 0.92 - 0.15 * v;
                const double d = std::hypot(u - 0.8, v - 0.15);
                const double glow = std::exp(-d * d * 30);
                r += 0.6 * glow;
                g += 0.5 * glow;
                b += 0.2 * glow;
            } else if (v < hills + 0.08) {
                // Distant hills in haze.
                r = 0.35;
                g = 0.45 + 0.3 * (v - hills);
                b = 0.55;
            } else {
                // Grass, darker near, with stripes of mowing.
                const double near = (v - hills) / (1 - hills);
                r = 0.22 - 0.08 * near;
                g = 0.55 - 0.2 * near + 0.06 * std::sin(u * 40 + v * 9);
                b = 0.10;
            }
            // A red ball lit from the upper left.
            const double bx = u - 0.32;
            const double by = v - 0.62;
            if (bx * bx + by * by < 0.03) {
                const double z = std::sqrt(1 - (bx * bx + by * by) / 0.03);
                const double lit = clamp_unit(0.15 + 0.85 * (-bx * 3 - by * 3 + z) / 1.8);
                const double shine = std::pow(lit, 24);
                r = 0.80 * lit + 0.05 + 0.5 * shine;
                g = 0.10 * lit + 0.02 + 0.6 * shine;
                b = 0.08 * lit + 0.03 + 0.6 * shine;
            }
            // A face: skin in soft light, darker at its right side.
            const double fx = (u - 0.70) / 0.13;
            const double fy = (v - 0.60) / 0.19;
            if (fx * fx + fy * fy < 1) {
                const double lit = clamp_unit(0.5 + 0.5 * (1 - fx * fx - fy * fy) - 0.3 * fx);
                r = 0.95 * lit + 0.03;
                g = 0.70 * lit + 0.02;
                b = 0.55 * lit + 0.02;
            }
            const double noise = 0.03 * grain();
            const std::size_t at = 3 * (static_cast<std::size_t>(width) * py + px);
            picture.pixels[at] =
                static_cast<std::uint8_t>(std::lround(255 * clamp_unit(r + noise)));
            picture.pixels[at + 1] =
                static_cast<std::uint8_t>(std::lround(255 * clamp_unit(g + noise)));
            picture.pixels[at + 2] =
                static_cast<std::uint8_t>(std::lround(255 * clamp_unit(b + noise)));
        }
    return picture;
}

struct Mapping {
    std::vector<std::uint8_t> indices;
    std::vector<float> errors;
};

Mapping map_picture(const PngPicture& picture, MatchRule rule, Dither dither)
{
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    Mapping mapping{std::vector<std::uint8_t>(count), std::vector<float>(count)};
    std::vector<std::uint8_t> notes(count);
    MatchOptions options;
    options.rule = rule;
    options.dither = dither;
    map_to_game_colours(picture, options, mapping.indices, notes, mapping.errors);
    return mapping;
}

void grid_figures()
{
    PngPicture grid;
    grid.kind = PngKind::full_colour;
    grid.width = 33 * 33;
    grid.height = 33;
    for (int r = 0; r <= 256; r += 8)
        for (int g = 0; g <= 256; g += 8)
            for (int b = 0; b <= 256; b += 8)
                for (const int level : {r, g, b})
                    grid.pixels.push_back(static_cast<std::uint8_t>(std::min(level, 255)));
    std::printf("the grid: %zu colours, OKLab distance to the colour taken\n",
                grid.pixels.size() / 3);
    std::printf("  %-28s %8s %8s %8s %12s\n", "rule", "mean", "p95", "> 0.15", "ns a colour");
    double floor_ns = 0;
    for (const MatchRule rule : {MatchRule::dos, MatchRule::perceptual}) {
        // Medians of five runs.
        std::vector<double> times;
        Mapping mapping;
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            mapping = map_picture(grid, rule, Dither::none);
            times.push_back(
                std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        std::sort(times.begin(), times.end());
        const double ns = times[2] / static_cast<double>(mapping.errors.size());
        if (rule == MatchRule::dos)
            floor_ns = ns;
        std::vector<float> errors = mapping.errors;
        std::sort(errors.begin(), errors.end());
        double sum = 0;
        std::size_t far = 0;
        for (const float error : errors) {
            sum += error;
            if (error > 0.15f)
                ++far;
        }
        const double n = static_cast<double>(errors.size());
        std::printf("  %-28s %8.4f %8.4f %7.1f%% %12.1f",
                    rule == MatchRule::dos ? "--match dos" : "nearest in OKLab (default)", sum / n,
                    static_cast<double>(errors[static_cast<std::size_t>(0.95 * n)]),
                    100.0 * static_cast<double>(far) / n, ns);
        if (rule == MatchRule::perceptual)
            std::printf("  (%.1f x the converter's rule)", ns / floor_ns);
        std::printf("\n");
    }
}

// The mean OKLab distance over 8 x 8 blocks between the picture's mean
// colour and the helmet's, in linear light.
double block_error(const PngPicture& picture, const std::vector<std::uint8_t>& indices)
{
    double sum = 0;
    int blocks = 0;
    for (std::uint32_t by = 0; by + 8 <= picture.height; by += 8)
        for (std::uint32_t bx = 0; bx + 8 <= picture.width; bx += 8) {
            LinearRgb wanted{};
            LinearRgb got{};
            for (std::uint32_t y = by; y < by + 8; ++y)
                for (std::uint32_t x = bx; x < bx + 8; ++x) {
                    const std::size_t p = static_cast<std::size_t>(picture.width) * y + x;
                    const LinearRgb own =
                        linear_of_rgb(picture.pixels[3 * p], picture.pixels[3 * p + 1],
                                      picture.pixels[3 * p + 2]);
                    const LinearRgb& game = game_colour_linear(indices[p]);
                    wanted = {wanted.red + own.red, wanted.green + own.green,
                              wanted.blue + own.blue};
                    got = {got.red + game.red, got.green + game.green, got.blue + game.blue};
                }
            wanted = {wanted.red / 64, wanted.green / 64, wanted.blue / 64};
            got = {got.red / 64, got.green / 64, got.blue / 64};
            sum += oklab_distance(oklab_of_linear(wanted), oklab_of_linear(got));
            ++blocks;
        }
    return sum / blocks;
}

// The photograph and its helmets side by side, each four times its size, on
// a dark ground, as a full-colour PNG.
bool write_sheet(const char* path, const PngPicture& photo, const std::vector<Mapping>& helmets)
{
    constexpr int ZOOM = 4;
    constexpr int GAP = 8;
    const int cell = FRAME_SIDE * ZOOM;
    const int width = GAP + static_cast<int>(1 + helmets.size()) * (cell + GAP);
    const int height = cell + 2 * GAP;
    std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(width) * height, 32);
    for (std::size_t panel = 0; panel <= helmets.size(); ++panel)
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                const std::size_t p = static_cast<std::size_t>(FRAME_SIDE) * (y / ZOOM) + x / ZOOM;
                std::uint8_t colour[3];
                if (panel == 0) {
                    std::memcpy(colour, &photo.pixels[3 * p], 3);
                } else {
                    const std::uint8_t index = helmets[panel - 1].indices[p];
                    for (int c = 0; c < 3; ++c)
                        colour[c] =
                            widen_component(GamePalette[3 * index + static_cast<std::size_t>(c)]);
                }
                const std::size_t at = 3 * (static_cast<std::size_t>(width) * (GAP + y) + GAP +
                                            panel * static_cast<std::size_t>(cell + GAP) + x);
                std::memcpy(&rgb[at], colour, 3);
            }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    std::string why;
    const bool written =
        write_rgb_png(file, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                      rgb, why) == PngWriteResult::ok;
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* sheet = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--sheet") == 0) {
        sheet = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--sheet out.png]\n", argv[0]);
        return 1;
    }
    grid_figures();

    // Scaled from 480 x 480 as --fit scales it, so that the helmet gets the
    // averaged grain of a real photograph.
    const PngPicture photo = fit_picture(photograph(480, 480));
    std::printf("\na photograph, 480 x 480 scaled to 48 x 48, nearest in OKLab\n");
    std::printf("  %-10s %14s %16s %14s\n", "dithering", "pixel error", "8 x 8 block error",
                "colours used");
    std::vector<Mapping> helmets;
    for (const Dither dither : {Dither::none, Dither::floyd, Dither::ordered}) {
        helmets.push_back(map_picture(photo, MatchRule::perceptual, dither));
        const Mapping& helmet = helmets.back();
        double sum = 0;
        for (const float error : helmet.errors)
            sum += error;
        const std::set<std::uint8_t> used(helmet.indices.begin(), helmet.indices.end());
        std::printf("  %-10s %14.4f %16.4f %14zu\n",
                    dither == Dither::none    ? "none"
                    : dither == Dither::floyd ? "floyd"
                                              : "ordered",
                    sum / static_cast<double>(helmet.errors.size()),
                    block_error(photo, helmet.indices), used.size());
    }
    if (sheet != nullptr) {
        if (!write_sheet(sheet, photo, helmets)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], sheet);
            return 1;
        }
        std::printf("\nwrote %s: the photograph, then none, floyd and ordered\n", sheet);
    }
    return 0;
}
