// sRGB, linear light and OKLab without the C library's pow and cbrt (see
// oklab.h): the powers come from exact multiplications and roots found by
// Newton's method.
#include "oklab.h"

#include <cassert>
#include <cmath>

namespace {

// The n-th root of x > 0 by Newton's method from above: each step lands
// nearer the root, so the first step that does not go down ends it. frexp
// and ldexp only move the exponent, exactly, on every system.
double nth_root(double x, int n)
{
    assert(n >= 2);
    if (!(x > 0))
        return 0;
    int exponent = 0;
    std::frexp(x, &exponent);  // x < 2^exponent
    // 2 to the exponent / n, rounded up: a start above the root (C++
    // division rounds toward zero, so up for a negative exponent).
    const int start = exponent >= 0 ? (exponent + n - 1) / n : exponent / n;
    double root = std::ldexp(1.0, start);
    for (;;) {
        double power = 1;
        for (int i = 1; i < n; ++i)
            power *= root;
        const double next = ((n - 1) * root + x / power) / n;
        if (!(next < root))
            return root;
        root = next;
    }
}

double cube_root(double x)
{
    return x < 0 ? -nth_root(-x, 3) : nth_root(x, 3);
}

// The sRGB transfer function and its inverse, on 0..1. Its exponent 2.4 is
// 12 / 5: x^2.4 = x^2 * (x^2)^(1/5), and x^(1/2.4) = (x * x^(1/4))^(1/3).
double decode_srgb(double encoded)
{
    if (encoded <= 0.04045)
        return encoded / 12.92;
    const double x = (encoded + 0.055) / 1.055;
    return x * x * nth_root(x * x, 5);
}

double encode_srgb(double linear)
{
    if (linear <= 0.0031308)
        return 12.92 * linear;
    return 1.055 * cube_root(linear * std::sqrt(std::sqrt(linear))) - 0.055;
}

struct Tables {
    std::array<double, 256> linear{};  // of each 8-bit component
    std::array<OkLab, PALETTE_COLOURS> game_oklab{};
    std::array<LinearRgb, PALETTE_COLOURS> game_linear{};
};

Tables make_tables()
{
    Tables tables;
    for (int c = 0; c < 256; ++c)
        tables.linear[static_cast<std::size_t>(c)] = decode_srgb(c / 255.0);
    for (std::size_t i = 0; i < PALETTE_COLOURS; ++i) {
        const std::uint8_t* entry = &GamePalette[3 * i];
        const auto component = [&](int c) { return tables.linear[widen_component(entry[c])]; };
        tables.game_linear[i] = {component(0), component(1), component(2)};
        tables.game_oklab[i] = oklab_of_linear(tables.game_linear[i]);
    }
    return tables;
}

const Tables& tables()
{
    static const Tables made = make_tables();
    return made;
}

}  // namespace

double linear_of_component(std::uint8_t component)
{
    return tables().linear[component];
}

std::uint8_t component_of_linear(double linear)
{
    if (!(linear > 0))
        return 0;
    if (linear >= 1)
        return 255;
    return static_cast<std::uint8_t>(std::floor(255 * encode_srgb(linear) + 0.5));
}

LinearRgb linear_of_rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return {linear_of_component(red), linear_of_component(green), linear_of_component(blue)};
}

// The matrices of the colour space's definition: linear sRGB to the cone
// responses, whose cube roots give L, a, b.
OkLab oklab_of_linear(const LinearRgb& colour)
{
    const double r = colour.red;
    const double g = colour.green;
    const double b = colour.blue;
    const double l = cube_root(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = cube_root(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = cube_root(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

OkLab oklab_of_rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return oklab_of_linear(linear_of_rgb(red, green, blue));
}

double oklab_distance_squared(const OkLab& first, const OkLab& second)
{
    const double dl = first.l - second.l;
    const double da = first.a - second.a;
    const double db = first.b - second.b;
    return dl * dl + da * da + db * db;
}

double oklab_distance(const OkLab& first, const OkLab& second)
{
    return std::sqrt(oklab_distance_squared(first, second));
}

const OkLab& game_colour_oklab(std::uint8_t index)
{
    return tables().game_oklab[index];
}

const LinearRgb& game_colour_linear(std::uint8_t index)
{
    return tables().game_linear[index];
}

std::uint8_t nearest_game_colour_oklab(const OkLab& colour)
{
    const std::array<OkLab, PALETTE_COLOURS>& game = tables().game_oklab;
    std::size_t best_index = 0;
    double best = oklab_distance_squared(colour, game[0]);
    for (std::size_t i = 1; i < game.size(); ++i) {
        const double distance = oklab_distance_squared(colour, game[i]);
        if (distance < best) {
            best = distance;
            best_index = i;
        }
    }
    return static_cast<std::uint8_t>(best_index);
}
