// The console's 8 x 8 font.
#pragma once

#include <cstdint>
#include <span>

// The glyph of one character: 8 rows, top row first; in each row bit 7 is
// the leftmost pixel. Printable ASCII (0x20..0x7E) and all of code page
// 437's 0x80..0xFF (accented letters, signs, box characters, shades, Greek
// letters; 0xFF, the no-break space, is blank) have glyphs of their own;
// every other byte (0x00..0x1F, 0x7F) shows the fallback glyph, a crossed
// box.
std::span<const std::uint8_t, 8> font_glyph(std::uint8_t character);

// The fallback glyph, for telling whether a character has a glyph of its own.
std::span<const std::uint8_t, 8> font_fallback_glyph();
