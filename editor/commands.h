// The editor's commands and the keys that give them. The buttons that give
// commands are in screen_layout.h.
#pragma once

#include <array>

enum class Command {
    copy,
    paste,
    save,
    quit,
    previous,
    next,
    altfile,
    rotate_up,
    rotate_down,
    undo,
    redo,
    help,
    mirror,
    fill,
    replace,
    recolour,
};

// Key codes: a character code 0..255, or 256 + the scan code of a key that
// comes as 0 and then its scan code. Ctrl+A..Ctrl+Z come as 1..26, as in a
// DOS console.
inline constexpr int EXTENDED_KEY = 256;
inline constexpr int KEY_CTRL_Y = 25;
inline constexpr int KEY_CTRL_Z = 26;
inline constexpr int KEY_F1 = EXTENDED_KEY + 0x3B;
inline constexpr int KEY_UP = EXTENDED_KEY + 0x48;
inline constexpr int KEY_LEFT = EXTENDED_KEY + 0x4B;
inline constexpr int KEY_RIGHT = EXTENDED_KEY + 0x4D;
inline constexpr int KEY_DOWN = EXTENDED_KEY + 0x50;

struct KeyBinding {
    int key = 0;
    Command command = Command::copy;
};
// Every key that means something; all others are ignored. Ctrl+Z with
// Shift held redoes (the dispatch looks at the shift flags).
// clang-format off
inline constexpr std::array<KeyBinding, 27> KEY_BINDINGS = {{
    {'C', Command::copy},       {'c', Command::copy},
    {'P', Command::paste},      {'p', Command::paste},
    {'S', Command::save},       {'s', Command::save},
    {'Q', Command::quit},       {'q', Command::quit},
    {'-', Command::previous},   {KEY_LEFT, Command::previous},
    {'+', Command::next},       {KEY_RIGHT, Command::next},
    {'A', Command::altfile},    {'a', Command::altfile},
    {KEY_UP, Command::rotate_up}, {KEY_DOWN, Command::rotate_down},
    {KEY_CTRL_Z, Command::undo}, {KEY_CTRL_Y, Command::redo},
    {KEY_F1, Command::help},
    {'M', Command::mirror},     {'m', Command::mirror},
    {'F', Command::fill},       {'f', Command::fill},
    {'R', Command::replace},    {'r', Command::replace},
    {'T', Command::recolour},   {'t', Command::recolour},
}};
// clang-format on
