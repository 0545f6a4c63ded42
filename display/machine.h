// The display layer's machine: the state of the PC that the services of
// display.h read and change (video mode, frame buffer, colour registers,
// console text, mouse driver, keyboard buffer, shift flags, close requests,
// title, dropped files). display.cpp implements display.h on it; the two
// drivers feed their input into it (keys, mouse, close requests, drops)
// and show or dump it, and call nothing of display.cpp. Nothing outside
// display/ includes this.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "display/display.h"

namespace display_detail {

enum class Driver { window, script };

struct ButtonPresses {
    std::uint16_t count = 0;
    std::uint16_t horizontal = 0;
    std::uint16_t vertical = 0;
};

// Room for the window's title, its ending zero included; a longer title
// is cut at the last whole character that fits.
inline constexpr std::size_t TITLE_BYTES = 1024;

// Files dropped on the window and not yet taken, oldest first. A path has
// at most DROP_PATH_BYTES - 1 bytes (the system's longest path); a drop
// that finds the queue full, or a longer path, is lost, as a key is when
// the keyboard buffer is full.
inline constexpr std::size_t DROP_PATH_BYTES = 4096;
inline constexpr std::size_t DROP_SLOTS = 16;

struct DropQueue {
    std::array<std::array<char, DROP_PATH_BYTES>, DROP_SLOTS> paths{};
    std::array<std::size_t, DROP_SLOTS> lengths{};
    std::size_t first = 0;  // slot of the oldest drop
    std::size_t count = 0;
};

struct Machine {
    Driver driver = Driver::window;
    std::string program_name;

    std::uint8_t video_mode = 3;
    std::array<std::uint8_t, SCREEN_BYTES> frame{};
    std::array<std::uint8_t, 768> palette{};  // as loaded, 6-bit components
    bool palette_changed = false;

    // Console: cursor and, per text cell, the character last written there
    // and the 64 pixels it wrote (to tell whether the cell was drawn over).
    int cursor_column = 0;
    int cursor_row = 0;
    std::array<std::uint8_t, TEXT_COLUMNS * TEXT_ROWS> cell_char{};  // 0: none written
    std::array<std::array<std::uint8_t, 64>, TEXT_COLUMNS * TEXT_ROWS> cell_pixels{};

    // Mouse driver state.
    bool mouse_driver = true;  // false: no mouse driver installed
    bool mouse_was_reset = false;
    int hide_count = 1;  // pointer visible while 0 (after a reset)
    std::uint16_t buttons = 0;
    std::uint16_t horizontal = 0;  // 0..639
    std::uint16_t vertical = 0;    // 0..199
    std::array<ButtonPresses, 3> presses{};
    std::uint32_t status_reads = 0;  // mouse_status answers given so far

    std::uint8_t shift_flags = 0;
    std::deque<std::uint8_t> keys;
    bool close_pending = false;

    // The window's title, well-formed UTF-8 ending in a zero byte.
    std::array<char, TITLE_BYTES> title{};

    DropQueue drops;
};

Machine& machine();

bool pointer_visible();

// Queues a dropped file; false when it is lost (see DropQueue).
bool push_drop(std::string_view path);

}  // namespace display_detail
