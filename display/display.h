// The PC services that the editor and the viewer use: video mode, colour
// registers, text cursor and console text, the 320 x 200 frame buffer of
// mode 0x13, mouse, shift flags, tick clock and console keys.
//
// Two drivers provide them, chosen once by display_start: the window driver
// (an SDL2 window) and, when HELMET_SCRIPT names a script file, the script
// driver (no window; input from the script, screen dumps to files). Callers
// see the same results from both.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr int SCREEN_WIDTH = 320;
inline constexpr int SCREEN_HEIGHT = 200;
inline constexpr std::size_t SCREEN_BYTES = 64000;
inline constexpr std::uint8_t VGA_MODE = 0x13;
inline constexpr int TEXT_COLUMNS = 40;
inline constexpr int TEXT_ROWS = 25;

// Mouse button mask bits.
inline constexpr std::uint16_t MOUSE_LEFT = 1;
inline constexpr std::uint16_t MOUSE_RIGHT = 2;
inline constexpr std::uint16_t MOUSE_MIDDLE = 4;

// Shift flags bits: right and left Shift.
inline constexpr std::uint8_t SHIFT_RIGHT = 1;
inline constexpr std::uint8_t SHIFT_LEFT = 2;

// Picks the driver, allocates everything the layer keeps and reads the
// script, if any. Call first thing in main; program_name (argv[0]) goes in
// front of the driver's own messages. No memory for the layer ends the
// program with "PROGRAM: not enough near memory" and status 1; a script
// that cannot be read, is too large or has a bad line, with status 2.
void display_start(const char* program_name);

// Video. get_video_mode gives 3 until the program switches. set_video_mode
// with VGA_MODE gives VGA_MODE and a frame buffer of all 0, or another value
// when no screen can be had; with any other mode it ends the graphical screen.
std::uint8_t get_video_mode();
std::uint8_t set_video_mode(std::uint8_t mode);

// True after a request for mode 0x13 failed because no window could be had
// and the layer has said why on standard error, in one line ("PROGRAM: no
// display to open a window on (...)"). The program then adds nothing of its
// own: its message about the mode would say the same in the old machine's
// words.
bool screen_failure_told();

// A failure that ends a window program, for the one who started it. Where
// nobody sees standard error (platform.h: a desktop's launcher or a file
// manager started the program), no script drives the program,
// HELMET_MESSAGE_BOX is not "off" and there is a display, the failure also
// shows on the screen, with the same words: failures_shown_in_box() is then
// true, and show_failure_box(message), called once the message went to
// standard error, shows it in a window of its own, titled "PROGRAM -
// error", until a key or a request to close the window. It returns without
// a box where no window can be had, and on Windows and in the web page,
// which show standard error themselves. The screen must be in text mode.
bool failures_shown_in_box();
void show_failure_box(std::string_view message);

// Loads all 256 colour registers from red, green, blue triples of 0..63.
void load_palette(std::span<const std::uint8_t, 768> table);

// The frame buffer of mode 0x13: pixel (x, y) is byte 320 * y + x. Readable
// and writable; valid between a successful switch to mode 0x13 and the
// switch back. Each call marks the picture as changed, and the window shows
// what was written at its next polling call: a program asks for the frame
// buffer again for writes after a polling call, rather than keeping the
// span across one.
std::span<std::uint8_t, SCREEN_BYTES> frame_buffer();

// Console text. screen_print writes formatted text at the text cursor, one
// 8 x 8 cell a character, moving the cursor on (past column 39 to the next
// row). Each character writes all 64 pixels of its cell. Screen text never
// reaches the process's standard output.
void set_text_cursor(std::uint8_t column, std::uint8_t row);
void screen_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The console's characters are code page 437 bytes. CP437_FALLBACK, 0x1A
// (ASCII's substitute character), stands for a character that code page 437
// does not have: the console shows the fallback glyph (a crossed box) for it,
// and a screen dump's text shows what code page 437 has at 0x1A, U+2192.
inline constexpr std::uint8_t CP437_FALLBACK = 0x1A;

// UTF-8 text (a file name, say) as code page 437 bytes for the screen, one
// byte a character, so that a cut after N bytes is a cut after N
// characters. Each character that code page 437 has becomes its byte (é
// 0x82, ß 0xE1, printable ASCII itself); any other character, the control
// characters U+0000..U+001F and U+007F, and each byte that is not part of a
// well-formed UTF-8 character become CP437_FALLBACK. Writes at most
// out.size() bytes, no ending zero, and gives how many; characters past
// those are left out.
std::size_t utf8_to_cp437(std::string_view text, std::span<char> out);

// Mouse, in the units of mode 0x13: horizontal 0..639 (twice the pixel
// column), vertical 0..199. After a reset the pointer is hidden; it shows
// while every hide has been matched by a show.
struct MouseStatus {
    std::uint16_t buttons = 0;
    std::uint16_t horizontal = 0;
    std::uint16_t vertical = 0;
};
struct MousePress {
    std::uint16_t count = 0;  // presses since the last query of this button
    std::uint16_t horizontal = 0;
    std::uint16_t vertical = 0;
};
bool mouse_reset();
void mouse_show();
void mouse_hide();
MouseStatus mouse_status();
MousePress mouse_press_info(std::uint16_t button);  // 0 left, 1 right, 2 middle

// Keyboard and clock.
std::uint8_t shift_state();
std::uint32_t read_ticks();  // about 18.2 a second since midnight
bool key_available();
// Waits for the next key and gives it; a key without a character code of
// its own comes as 0, then its scan code; Ctrl+A..Ctrl+Z give 1..26, with
// or without Shift. Also returns, with 0, when a close request is pending
// and no key is waiting (see take_close_request).
std::uint8_t read_key();

// A request to close the window (its close button, or the script's close
// step). True once per request; the request stays pending until taken.
bool take_close_request();

// The window's title, UTF-8. Until a program sets one, the title is the
// program's name (the base name of what display_start was given). Bytes
// that are not UTF-8, and control characters, show as U+FFFD.
void set_window_title(const char* title);

// A file dropped on the window (the script's drop step): true once per
// dropped file, with its path in path. Drops wait in order until taken.
// A drop is not a key: read_key does not return for it, so a program that
// wants drops asks for them in its polling loop.
bool take_dropped_file(std::string& path);
