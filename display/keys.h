// The keys that have a name rather than a character of their own: the
// control keys that give one byte, and the extended keys, which a program
// reads as two bytes, 0 and then the key's PC scan code. This table is the
// one place their codes are written: the script driver reads its key names
// from it, the window driver the codes of the keys it maps, and the editor
// its cursor and function keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

enum class NamedKey : std::uint8_t {
    enter,
    escape,
    space,
    tab,
    backspace,
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    insert,
    del,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
};

struct KeyCodes {
    NamedKey key = NamedKey::enter;
    std::string_view name;  // the script's name for it
    std::uint8_t code = 0;  // its one byte, or the scan code that follows the 0
    bool extended = false;  // read as 0, then code
};

// In the order of NamedKey.
inline constexpr std::array<KeyCodes, 25> NAMED_KEYS = {{
    {NamedKey::enter, "Enter", 13, false},
    {NamedKey::escape, "Escape", 27, false},
    {NamedKey::space, "Space", 32, false},
    {NamedKey::tab, "Tab", 9, false},
    {NamedKey::backspace, "Backspace", 8, false},
    {NamedKey::up, "Up", 0x48, true},
    {NamedKey::down, "Down", 0x50, true},
    {NamedKey::left, "Left", 0x4B, true},
    {NamedKey::right, "Right", 0x4D, true},
    {NamedKey::home, "Home", 0x47, true},
    {NamedKey::end, "End", 0x4F, true},
    {NamedKey::page_up, "PageUp", 0x49, true},
    {NamedKey::page_down, "PageDown", 0x51, true},
    {NamedKey::insert, "Insert", 0x52, true},
    {NamedKey::del, "Delete", 0x53, true},
    {NamedKey::f1, "F1", 0x3B, true},
    {NamedKey::f2, "F2", 0x3C, true},
    {NamedKey::f3, "F3", 0x3D, true},
    {NamedKey::f4, "F4", 0x3E, true},
    {NamedKey::f5, "F5", 0x3F, true},
    {NamedKey::f6, "F6", 0x40, true},
    {NamedKey::f7, "F7", 0x41, true},
    {NamedKey::f8, "F8", 0x42, true},
    {NamedKey::f9, "F9", 0x43, true},
    {NamedKey::f10, "F10", 0x44, true},
}};

constexpr const KeyCodes& key_codes(NamedKey key)
{
    return NAMED_KEYS[static_cast<std::size_t>(key)];
}

constexpr bool keys_in_order()
{
    for (std::size_t i = 0; i < NAMED_KEYS.size(); ++i) {
        if (static_cast<std::size_t>(NAMED_KEYS[i].key) != i)
            return false;
    }
    return true;
}
static_assert(keys_in_order(), "NAMED_KEYS lists the keys in the order of NamedKey");

// Ctrl with a letter, as a DOS console gives it: Ctrl+A..Ctrl+Z are 1..26,
// with or without Shift. letter is 'a'..'z'.
constexpr std::uint8_t control_code(char letter)
{
    return static_cast<std::uint8_t>(letter - 'a' + 1);
}

// A key as one number, for a program that reads the two bytes of an
// extended key together: its byte 0..255, or EXTENDED_KEY + its scan code.
inline constexpr int EXTENDED_KEY = 256;

constexpr int key_number(NamedKey key)
{
    const KeyCodes& codes = key_codes(key);
    return codes.extended ? EXTENDED_KEY + codes.code : codes.code;
}
