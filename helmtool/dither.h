// Dithering a picture into game colours: patterns of nearby game colours
// whose mixture, seen from a little way off, is nearer the picture's colours
// than any one game colour, so that gradients and photographs keep their
// shading instead of breaking into flat bands. Colours mix in linear light,
// as light from neighbouring pixels does.
//
// Floyd-Steinberg passes each pixel's error on to the pixels after it, so
// the pattern follows the picture. Ordered dithering gives each colour a
// fixed plan of game colours and lays it out by the Bayer matrix, so that
// a flat area shows an even, repeating pattern that does not crawl when the
// picture next to it changes (the way Thomas Knoll's pattern dithering
// works for a palette of any colours).
#pragma once

#include <cstdint>
#include <span>

#include "common/oklab.h"
#include "helmtool/game_colours.h"

// The game colour that a colour in linear light becomes by the rule.
// nearest serves the dos rule, which compares 8-bit colours.
std::uint8_t match_linear(MatchRule rule, const LinearRgb& colour, NearestColours& nearest);

// Chooses a game colour for each pixel of a width x height picture (rgb:
// red, green, blue per pixel, row by row) that active marks non-zero, into
// out, by the rule and the dithering (floyd or ordered). The other pixels
// neither take nor pass on error, and their entries of out stay.
void dither_pixels(int width, int height, std::span<const std::uint8_t> rgb,
                   std::span<const std::uint8_t> active, MatchRule rule, Dither dither,
                   NearestColours& nearest, std::span<std::uint8_t> out);
