// The services of display.h on the machine (machine.h) that the two drivers
// feed. The driver is picked once, in display_start; every polling service
// (key_available, read_key, mouse_status, mouse_press_info, shift_state,
// read_ticks) lets the driver take its input first.
//
// The pointer rule: a program must not change the frame buffer while the
// pointer is shown (on the PC the driver draws the pointer into the same
// memory). Under the script driver every polling call and every mouse_hide
// compares the frame buffer with a copy taken when the pointer was last
// shown or last checked, when the program may have written to it since
// (Machine::frame_writes), and the first change found is reported once on
// standard error. The window driver draws its pointer outside the frame
// buffer and needs no such check.
#include "display/display.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "common/file_system.h"
#include "display/machine.h"
#include "display/script_driver.h"
#include "display/window_driver.h"
#include "display/font.h"
#include "common/utf8.h"

namespace {

using display_detail::Driver;
using display_detail::machine;
using display_detail::Machine;

// The light grey of the game palette (60, 60, 60) in which the console draws.
constexpr std::uint8_t TEXT_COLOUR = 15;

// What a request for mode 0x13 gives when no screen can be had.
constexpr std::uint8_t NO_SCREEN = 3;

// The frame buffer as it was when the pointer was last shown or checked.
// Kept under the script driver only (see the pointer rule above).
struct PointerWatch {
    std::array<std::uint8_t, SCREEN_BYTES> seen{};
    std::uint64_t seen_writes = 0;  // Machine::frame_writes when seen was taken
    bool warned = false;            // the warning is given once per run
};

PointerWatch* pointer_watch = nullptr;  // allocated by display_start, never freed

bool failure_told = false;  // the window driver said why no screen could be had

void remember_screen()
{
    const Machine& m = machine();
    if (pointer_watch == nullptr || pointer_watch->seen_writes == m.frame_writes)
        return;
    pointer_watch->seen = m.frame;
    pointer_watch->seen_writes = m.frame_writes;
}

// Reports a change of the frame buffer made while the pointer is shown.
// Without a write since the last look there is nothing to compare.
void check_pointer_rule()
{
    const Machine& m = machine();
    if (pointer_watch == nullptr || m.video_mode != VGA_MODE)
        return;
    if (!display_detail::pointer_visible() || pointer_watch->seen_writes == m.frame_writes)
        return;
    PointerWatch& watch = *pointer_watch;
    if (watch.seen != m.frame && !watch.warned) {
        std::fprintf(stderr, "%s: screen changed while the pointer was shown\n", m.program_name);
        watch.warned = true;
    }
    watch.seen = m.frame;
    watch.seen_writes = m.frame_writes;
}

// Lets the driver take its input (and, for the script driver, move the
// virtual clock on by 1 ms). wait_for_input: read_key with an empty buffer.
void driver_poll(bool wait_for_input)
{
    check_pointer_rule();
    if (machine().driver == Driver::script) {
        display_detail::script_poll(wait_for_input);
    } else {
        display_detail::window_poll(wait_for_input);
    }
}

// Draws one character into text cell (column, row) and records it.
void put_cell(int column, int row, std::uint8_t character)
{
    Machine& m = machine();
    const auto glyph = font_glyph(character);
    const std::size_t cell = static_cast<std::size_t>(row * TEXT_COLUMNS + column);
    auto& written = m.cell_pixels[cell];
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool ink = (glyph[static_cast<std::size_t>(y)] & (0x80u >> x)) != 0;
            const std::uint8_t colour = ink ? TEXT_COLOUR : 0;
            const int offset = (8 * row + y) * SCREEN_WIDTH + 8 * column + x;
            m.frame[static_cast<std::size_t>(offset)] = colour;
            written[static_cast<std::size_t>(8 * y + x)] = colour;
        }
    }
    m.cell_char[cell] = character;
}

// Stores a title as well-formed UTF-8 without control characters, cut at
// the last whole character that fits.
void store_title(std::string_view title)
{
    auto& stored = machine().title;
    std::size_t used = 0;
    for (std::size_t pos = 0; pos < title.size();) {
        char32_t code = next_utf8_character(title, pos);
        if (code < 0x20 || code == 0x7F)
            code = REPLACEMENT_CHARACTER;
        std::array<char, 4> bytes{};
        const std::size_t length = encode_utf8(code, bytes);
        if (used + length >= stored.size())
            break;
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length),
                  stored.begin() + static_cast<std::ptrdiff_t>(used));
        used += length;
    }
    stored[used] = '\0';
}

// The program's name as the window's first title: without its folders, or
// "helmet" when that leaves nothing.
void store_first_title(std::string_view program_name)
{
    const std::string_view name = name_of(program_name);
    store_title(name.empty() ? std::string_view("helmet") : name);
}

}  // namespace

void display_start(const char* program_name)
{
    // Everything the layer keeps is allocated here, before anything else.
    const char* name = program_name != nullptr ? program_name : "";
    const char* script = std::getenv("HELMET_SCRIPT");
    const bool scripted = script != nullptr && script[0] != '\0';
    if (!display_detail::machine_start() ||
        (scripted && (pointer_watch = display_detail::allocate_block<PointerWatch>()) == nullptr) ||
        (!scripted && !display_detail::window_start())) {
        std::fprintf(stderr, "%s: not enough near memory\n", name);
        std::exit(1);
    }
    Machine& m = machine();
    m.program_name = name;
    store_first_title(name);
    if (scripted) {
        m.driver = Driver::script;
        display_detail::script_load(script);
    } else {
        m.driver = Driver::window;
    }
}

std::uint8_t get_video_mode()
{
    return machine().video_mode;
}

std::uint8_t set_video_mode(std::uint8_t mode)
{
    Machine& m = machine();
    if (mode == VGA_MODE) {
        // A screen that cannot be had leaves the mode as it was and gives 3,
        // what the BIOS leaves when it has no such mode.
        if (m.driver == Driver::script && !display_detail::script_vga_available())
            return NO_SCREEN;
        const bool was_open = m.video_mode == VGA_MODE;
        m.frame.fill(0);
        ++m.frame_writes;
        m.cell_char.fill(0);
        if (m.driver == Driver::window && !was_open && !display_detail::window_open()) {
            failure_told = !m.open_quietly;  // window_open printed why
            return NO_SCREEN;
        }
        m.video_mode = VGA_MODE;
        // The mode switch clears the screen; that is not the program drawing
        // under the pointer.
        remember_screen();
        return VGA_MODE;
    }
    const bool was_open = m.video_mode == VGA_MODE;
    m.video_mode = mode;
    if (m.driver == Driver::window && was_open)
        display_detail::window_close();
    return mode;
}

bool screen_failure_told()
{
    return failure_told;
}

void load_palette(std::span<const std::uint8_t, 768> table)
{
    Machine& m = machine();
    std::copy(table.begin(), table.end(), m.palette.begin());
    m.palette_changed = true;
}

std::span<std::uint8_t, SCREEN_BYTES> frame_buffer()
{
    Machine& m = machine();
    ++m.frame_writes;
    return m.frame;
}

void set_text_cursor(std::uint8_t column, std::uint8_t row)
{
    Machine& m = machine();
    m.cursor_column = column;
    m.cursor_row = row;
}

void screen_print(const char* format, ...)
{
    // No text goes past the last cell, so the first 1,000 characters are
    // all that can show.
    std::array<char, TEXT_COLUMNS * TEXT_ROWS + 1> text{};
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    if (length <= 0)
        return;
    const int shown = std::min(length, TEXT_COLUMNS * TEXT_ROWS);
    ++machine().frame_writes;

    // A cursor placed past column 39 counts on into the next rows, as text
    // written there would. Characters that would fall below row 24 are
    // dropped: the screen does not scroll.
    Machine& m = machine();
    int cell = m.cursor_row * TEXT_COLUMNS + m.cursor_column;
    for (int i = 0; i < shown; ++i, ++cell) {
        if (cell >= TEXT_COLUMNS * TEXT_ROWS)
            break;
        put_cell(cell % TEXT_COLUMNS, cell / TEXT_COLUMNS, static_cast<std::uint8_t>(text[i]));
    }
    m.cursor_column = cell % TEXT_COLUMNS;
    m.cursor_row = cell / TEXT_COLUMNS;
}

bool mouse_reset()
{
    Machine& m = machine();
    if (!m.mouse_driver)
        return false;
    m.mouse_was_reset = true;
    m.hide_count = 1;
    return true;
}

void mouse_show()
{
    Machine& m = machine();
    if (!m.mouse_driver)
        return;
    // A show while the pointer is already shown must not hide a change made
    // under it since the last check.
    check_pointer_rule();
    if (m.hide_count > 0)
        --m.hide_count;
    if (display_detail::pointer_visible())
        remember_screen();
}

void mouse_hide()
{
    Machine& m = machine();
    if (!m.mouse_driver)
        return;
    // A change made just before this hide was made under the pointer.
    check_pointer_rule();
    ++m.hide_count;
}

MouseStatus mouse_status()
{
    driver_poll(false);
    Machine& m = machine();
    ++m.status_reads;
    if (!m.mouse_driver)
        return {};
    return {m.buttons, m.horizontal, m.vertical};
}

MousePress mouse_press_info(std::uint16_t button)
{
    driver_poll(false);
    Machine& m = machine();
    if (!m.mouse_driver || button >= m.presses.size())
        return {};
    auto& presses = m.presses[button];
    const MousePress result{presses.count, presses.horizontal, presses.vertical};
    presses.count = 0;
    return result;
}

std::uint8_t shift_state()
{
    driver_poll(false);
    return machine().shift_flags;
}

std::uint32_t read_ticks()
{
    machine().polls_since_ticks_read = 0;
    driver_poll(false);
    return machine().driver == Driver::script ? display_detail::script_ticks()
                                              : display_detail::window_ticks();
}

bool key_available()
{
    driver_poll(false);
    return display_detail::key_waiting();
}

std::uint8_t read_key()
{
    const Machine& m = machine();
    driver_poll(!display_detail::key_waiting() && !m.close_pending);
    while (!display_detail::key_waiting()) {
        if (m.close_pending)
            return 0;
        driver_poll(true);
    }
    return display_detail::pop_key();
}

bool take_close_request()
{
    Machine& m = machine();
    const bool pending = m.close_pending;
    m.close_pending = false;
    return pending;
}

void set_window_title(const char* title)
{
    store_title(title != nullptr ? title : "");
    if (machine().driver == Driver::window)
        display_detail::window_show_title();
}

bool take_dropped_file(std::string& path)
{
    display_detail::DropQueue& drops = machine().drops;
    if (drops.count == 0)
        return false;
    path.assign(drops.paths[drops.first].data(), drops.lengths[drops.first]);
    drops.first = (drops.first + 1) % display_detail::DROP_SLOTS;
    --drops.count;
    return true;
}
