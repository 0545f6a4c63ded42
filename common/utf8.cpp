/*
 * Converts between UTF-8 bytes and code points with one bit layout for both directions: the lead
 * byte holds the top bits, each later byte six more. The decoder moves pos past the whole sequence
 * only after its last test.
 */
#include "common/utf8.h"

#include <array>

char32_t next_utf8_character(std::string_view text, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The sequence length and the smallest value it may carry (shorter
    // forms of a smaller value are overlong).
    std::size_t length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        smallest = 0x10000;
    } else {
        ++pos;  // a continuation byte, 0xC0, 0xC1 or 0xF5..0xFF
        return REPLACEMENT_CHARACTER;
    }
    // pos is below the size, so the subtraction cannot wrap, and the loop stays inside the text.
    if (text.size() - pos < length) {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if ((byte & 0xC0u) != 0x80u) {
            // Stepping over the lead alone keeps the offending byte for the next call: after C3
            // 41, the 41 still reads as A.
            ++pos;
            return REPLACEMENT_CHARACTER;
        }
        // E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (byte & 0x3Fu);
    }
    // Lead and continuation tests still let through E0 80 80 (0, below 0x800) and F4 90 80 80
    // (0x110000).
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    pos += length;
    return code;
}

std::size_t encode_utf8(char32_t code, std::span<char, 4> out)
{
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    // Up to 0x10FFFF, code >> 18 is at most 4, so the lead stays within 0xF4.
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

void append_utf8(std::string& out, char32_t code)
{
    std::array<char, 4> bytes{};
    // The argument order does not matter: append reads the bytes only after encode_utf8 has filled
    // them.
    out.append(bytes.data(), encode_utf8(code, bytes));
}
