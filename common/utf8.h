// UTF-8 one character at a time, for window titles, screen text dumps, the
// conversion of file names to the console's code page and of the game's
// code page 437 text to what terminals show.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// U+FFFD, what a byte that is not part of a well-formed character becomes.
inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The character that starts at text[pos], moving pos past it. A byte that
// does not start a well-formed character (a stray continuation byte, a
// cut-off sequence, an overlong form, a surrogate, a value past U+10FFFF)
// gives REPLACEMENT_CHARACTER and moves pos on by that one byte alone.
// pos must be below text.size().
char32_t next_utf8_character(std::string_view text, std::size_t& pos);

// Writes code (at most U+10FFFF) in UTF-8 into out; gives the number of
// bytes written, 1 to 4.
std::size_t encode_utf8(char32_t code, std::span<char, 4> out);

// The same, appended to a string.
void append_utf8(std::string& out, char32_t code);
