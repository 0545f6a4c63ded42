// The game's text is in code page 437, the character set of the PC's
// console: its driver names, and what the editor's screen shows. Terminals
// and files of today take UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point of a code page 437 byte (0 maps to a space). The
// bytes below 0x20 and 0x7F give the pictures that the console shows for
// them (0x01 a smiling face, 0x1B an arrow), never a control character.
char32_t cp437_to_unicode(std::uint8_t character);

// The bytes as UTF-8 text, each byte one character as cp437_to_unicode
// gives it, so that nothing of the text can act on a terminal.
std::string cp437_to_utf8(std::string_view bytes);
