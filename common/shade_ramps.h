// The game palette's shade ramps: its distinct colours grouped by hue and
// chroma, each group ordered from dark to light, so that a painter can make
// a colour a shade lighter or darker, or move a helmet from one team's
// colours to another's, without setting up ramps by hand.
//
// They are worked out from the palette, the same on every system (see
// oklab.h), once per program:
// - Each distinct colour counts once, as its lowest index: 1 is 0, and
//   252..255 are 251.
// - A colour whose OKLab chroma (the distance from the grey axis) is below
//   RAMP_GREY_CHROMA is a grey. Greys and coloured colours never share a
//   ramp.
// - Colours are grouped by complete linkage: starting from one group per
//   colour, the two groups whose farthest members are nearest join, as
//   long as every two members of a group stay within a distance of each
//   other and no two have the same lightness. For greys the distance is
//   taken between their (a, b) tints, within RAMP_GREY_TINT. For coloured
//   colours it is taken between their chromaticities (a / L, b / L), which
//   stay the same when a colour is made darker or lighter in linear light,
//   within RAMP_CHROMATICITY; and every two of them must lie within
//   RAMP_HUE_SPREAD_DEGREES of hue of each other.
// - Each group, ordered by lightness, is a ramp. The grey ramps come first,
//   the most neutral first; then the coloured ones by hue, from red through
//   yellow, green and blue to magenta.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "anim_file.h"
#include "palette.h"

inline constexpr double RAMP_GREY_CHROMA = 0.035;
inline constexpr double RAMP_GREY_TINT = 0.025;
inline constexpr double RAMP_CHROMATICITY = 0.14;
inline constexpr double RAMP_HUE_SPREAD_DEGREES = 30;

struct ShadeRamps {
    int count = 0;
    // Every distinct colour once, ramp after ramp, each dark to light.
    std::array<std::uint8_t, PALETTE_COLOURS> colours{};
    // Ramp r holds colours[starts[r]] up to, not including, colours[starts[r + 1]].
    std::array<std::uint16_t, PALETTE_COLOURS + 1> starts{};
    std::array<bool, PALETTE_COLOURS> grey{};  // of each ramp
    // Of each colour index, the repeated ones included: its ramp and its
    // place in it (0 the darkest).
    std::array<std::uint8_t, PALETTE_COLOURS> ramp_of{};
    std::array<std::uint8_t, PALETTE_COLOURS> place_of{};
};

const ShadeRamps& shade_ramps();

// The colours of ramp 0..count - 1, dark to light.
std::span<const std::uint8_t> ramp_colours(int ramp);

// The colour one step lighter (steps 1) or darker (-1) along the colour's
// ramp, or more steps; at the end of the ramp the colour itself, its index
// unchanged.
std::uint8_t shade_colour(std::uint8_t colour, int steps);

// What recolouring from one ramp to another does to each colour index: each
// colour of from_ramp becomes the colour of to_ramp nearest to it in OKLab
// lightness, among equally near ones the lower index; every other index,
// and an index whose colour that already is, stays.
std::array<std::uint8_t, PALETTE_COLOURS> ramp_recolour_map(int from_ramp, int to_ramp);

// Recolours the picture through ramp_recolour_map; gives the number of
// pixels that changed.
int recolour_by_ramps(FrameImage& image, int from_ramp, int to_ramp);
