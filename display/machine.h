// The display layer's machine: the state of the PC that the services of
// display.h read and change (video mode, frame buffer, colour registers,
// console text, mouse driver, keyboard buffer, shift flags, close requests,
// title, dropped files). display.cpp implements display.h on it; the two
// drivers feed their input into it (keys, mouse, close requests, drops)
// and show or dump it, and call nothing of display.cpp. Nothing outside
// display/ includes this.
//
// The machine is one block of fixed size, allocated by machine_start when
// the program starts; nothing in it grows afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>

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
// at most DROP_PATH_BYTES - 1 bytes (the system's longest path).
inline constexpr std::size_t DROP_PATH_BYTES = 4096;
inline constexpr std::size_t DROP_SLOTS = 16;

struct DropQueue {
    std::array<std::array<char, DROP_PATH_BYTES>, DROP_SLOTS> paths{};
    std::array<std::size_t, DROP_SLOTS> lengths{};
    std::size_t first = 0;  // slot of the oldest drop
    std::size_t count = 0;
};

// The keyboard buffer: key bytes not yet read, oldest first. The window
// driver keeps it to the PC's 32 bytes; the script driver's type step may
// put up to KEY_BUFFER_BYTES keys at once.
inline constexpr std::size_t KEY_BUFFER_BYTES = 4096;

struct KeyBuffer {
    std::array<std::uint8_t, KEY_BUFFER_BYTES> bytes{};
    std::size_t first = 0;  // index of the oldest key
    std::size_t count = 0;
};

struct Machine {
    Driver driver = Driver::window;
    const char* program_name = "";  // argv[0], for messages
    // A window that cannot be had is not reported while this is set: the
    // failure box tries one, after the program has said what failed.
    bool open_quietly = false;

    std::uint8_t video_mode = 3;
    std::array<std::uint8_t, SCREEN_BYTES> frame{};
    // Grows at every call that may change the frame buffer (frame_buffer,
    // screen_print, the switch to mode 0x13): the window and the pointer
    // rule look at the pixels again only when it has grown.
    std::uint64_t frame_writes = 0;
    std::array<std::uint8_t, 768> palette{};  // as loaded, 6-bit components
    bool palette_changed = false;             // loaded since the window last showed it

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
    // Polling calls since the program last read the tick count (or
    // started): one that read it lately may be waiting for time to pass
    // (read_ticks sets 0, the window driver counts up).
    std::uint32_t polls_since_ticks_read = 0;
    KeyBuffer keys;
    bool close_pending = false;

    // The window's title, well-formed UTF-8 ending in a zero byte.
    std::array<char, TITLE_BYTES> title{};

    DropQueue drops;
};

// A block of count values of T, each as T{} makes it, from std::calloc:
// nullptr when there is no memory. Not operator new: libstdc++'s nothrow
// new throws and catches a bad_alloc inside, and ends the program when
// memory is so short that even that exception cannot be made. T must be
// trivially destructible; the block goes back with std::free (FreeBlock).
template <typename T>
T* allocate_block(std::size_t count = 1)
{
    static_assert(std::is_trivially_destructible_v<T> &&
                  std::is_nothrow_default_constructible_v<T>);
    void* memory = std::calloc(count, sizeof(T));
    if (memory == nullptr)
        return nullptr;
    T* values = static_cast<T*>(memory);
    if constexpr (!std::is_trivially_default_constructible_v<T>) {
        for (std::size_t i = 0; i < count; ++i)
            new (values + i) T{};
    }
    return values;  // for a trivial T, T{} is all zero bytes, as calloc gives them
}

struct FreeBlock {
    void operator()(void* block) const { std::free(block); }
};

// Allocates the machine; false when there is no memory for it. Called once,
// first thing in display_start.
bool machine_start();

// The machine. Allocated by machine_start, or at the first use when nothing
// called that (code that draws without display_start, as unit tests do).
Machine& machine();

bool pointer_visible();

// Puts keys at the end of the keyboard buffer, all or none: false, with
// nothing put, when they do not fit in its KEY_BUFFER_BYTES.
bool push_keys(std::span<const std::uint8_t> codes);
bool key_waiting();
std::uint8_t pop_key();  // the oldest key; only while key_waiting

// Queues a dropped file; false, with nothing queued, when the queue is full
// or the path longer than DROP_PATH_BYTES - 1.
bool push_drop(std::string_view path);

}  // namespace display_detail
