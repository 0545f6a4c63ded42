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

enum class Key : std::uint8_t {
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
    Key key = Key::enter;
    std::string_view name;  // the script's name for it
    std::uint8_t code = 0;  // its one byte, or the scan code that follows the 0
    bool extended = false;  // read as 0, then code
};

// In the order of Key.
inline constexpr std::array<KeyCodes, 25> KEYS = {{
    {Key::enter, "Enter", 13, false},
    {Key::escape, "Escape", 27, false},
    {Key::space, "Space", 32, false},
    {Key::tab, "Tab", 9, false},
    {Key::backspace, "Backspace", 8, false},
    {Key::up, "Up", 0x48, true},
    {Key::down, "Down", 0x50, true},
    {Key::left, "Left", 0x4B, true},
    {Key::right, "Right", 0x4D, true},
    {Key::home, "Home", 0x47, true},
    {Key::end, "End", 0x4F, true},
    {Key::page_up, "PageUp", 0x49, true},
    {Key::page_down, "PageDown", 0x51, true},
    {Key::insert, "Insert", 0x52, true},
    {Key::del, "Delete", 0x53, true},
    {Key::f1, "F1", 0x3B, true},
    {Key::f2, "F2", 0x3C, true},
    {Key::f3, "F3", 0x3D, true},
    {Key::f4, "F4", 0x3E, true},
    {Key::f5, "F5", 0x3F, true},
    {Key::f6, "F6", 0x40, true},
    {Key::f7, "F7", 0x41, true},
    {Key::f8, "F8", 0x42, true},
    {Key::f9, "F9", 0x43, true},
    {Key::f10, "F10", 0x44, true},
}};

constexpr const KeyCodes& key_codes(Key key)
{
    return KEYS[static_cast<std::size_t>(key)];
}

constexpr bool keys_in_order()
{
    for (std::size_t i = 0; i < KEYS.size(); ++i) {
        if (static_cast<std::size_t>(KEYS[i].key) != i)
            return false;
    }
    return true;
}
static_assert(keys_in_order(), "KEYS lists the keys in the order of Key");

// Ctrl with a letter, as a DOS console gives it: Ctrl+A..Ctrl+Z are 1..26,
// with or without Shift. letter is 'a'..'z'.
constexpr std::uint8_t control_code(char letter)
{
    return static_cast<std::uint8_t>(letter - 'a' + 1);
}
