// The console's 8 x 8 font and the code page 437 character names.
#pragma once

#include <cstdint>
#include <span>

// The glyph of one character: 8 rows, top row first; in each row bit 7 is
// the leftmost pixel. Printable ASCII (0x20..0x7E) and the box characters
// 0xB3 0xBF 0xC0 0xC4 0xD9 0xDA have glyphs of their own; every other byte
// shows the fallback glyph, a crossed box.
std::span<const std::uint8_t, 8> font_glyph(std::uint8_t character);

// The fallback glyph, for telling whether a character has a glyph of its own.
std::span<const std::uint8_t, 8> font_fallback_glyph();

// The Unicode code point of a code page 437 byte (0 maps to a space).
char32_t cp437_to_unicode(std::uint8_t character);
