// Colours as people see them: sRGB components, linear light and the OKLab
// colour space (Bjorn Ottosson's, 2020), in which the straight distance
// between two colours follows how different they look. The game colours are
// taken as the PNG writer shows them, each 6-bit component widened to 8
// bits (widen_component).
//
// Everything here is worked out with the four basic operations and square
// roots alone, whose results IEEE 754 fixes to the last bit, and never with
// the C library's pow or cbrt, which differ in their last bits from one
// system's library to another's. So every build (Linux, Windows, the web)
// maps every colour to the same game colour, bit for bit, ties and all.
#pragma once

#include <array>
#include <cstdint>

#include "palette.h"

// Red, green and blue in linear light, 0..1 each.
struct LinearRgb {
    double red = 0;
    double green = 0;
    double blue = 0;
};

// l is the lightness, 0 (black) to 1 (white); a runs from green to red, b
// from blue to yellow, both about -0.3..0.3 for colours a screen shows.
struct OkLab {
    double l = 0;
    double a = 0;
    double b = 0;
};

// An 8-bit sRGB component (0..255) in linear light, 0..1.
double linear_of_component(std::uint8_t component);
// A linear-light value back to the nearest 8-bit sRGB component; values
// below 0 give 0 and above 1 give 255.
std::uint8_t component_of_linear(double linear);

LinearRgb linear_of_rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
OkLab oklab_of_linear(const LinearRgb& colour);
OkLab oklab_of_rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The square of the distance between two colours, and the distance itself:
// about 0.02 is a difference that one just sees side by side, 0.1 a plain
// one; black to white is 1.
double oklab_distance_squared(const OkLab& first, const OkLab& second);
double oklab_distance(const OkLab& first, const OkLab& second);

// Game colour index in OKLab and in linear light, from its widened 8-bit
// components.
const OkLab& game_colour_oklab(std::uint8_t index);
const LinearRgb& game_colour_linear(std::uint8_t index);

// The game colour nearest to the colour in OKLab; among equally near ones
// the lowest index, so the repeated entries 1 (= 0) and 252..255 (= 251)
// are never the answer.
std::uint8_t nearest_game_colour_oklab(const OkLab& colour);
