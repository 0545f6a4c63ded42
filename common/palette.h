// The game's fixed 256-colour palette and the editor's palette grid order.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int PALETTE_COLOURS = 256;
inline constexpr std::size_t PALETTE_BYTES = 768;

// Entry i is red, green, blue at 3i, 3i + 1, 3i + 2, each 0..63, the form the
// display's colour registers take. Black is at 0 and 1, one magenta at
// 251..255; every other colour occurs once.
extern const std::array<std::uint8_t, PALETTE_BYTES> GamePalette;

// A 6-bit colour register value (0..63) in 8 bits, as screens and picture
// files take colours: (c << 2) | (c >> 4), so that 0 gives 0, 63 gives 255
// and dropping the two low bits gives c back. Bits above the sixth are
// ignored, as the colour registers ignore them.
constexpr std::uint8_t widen_component(std::uint8_t six_bits)
{
    const unsigned c = six_bits & 0x3Fu;
    return static_cast<std::uint8_t>((c << 2) | (c >> 4));
}

// Entry 16r + c is the colour shown in row r, column c of the editor's
// 16 x 16 palette grid: a permutation of 0..255.
extern const std::array<std::uint16_t, PALETTE_COLOURS> PaletteOrder;
