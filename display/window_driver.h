// The window driver: mode 0x13 in an SDL2 window, in the files that
// window.h lists, the one place that knows SDL. It reads and feeds the
// machine (machine.h); this is what display.cpp calls of it.
#pragma once

#include <cstdint>

namespace display_detail {

bool window_start();  // allocates the driver's state, in display_start; false: no memory
bool window_open();   // on the switch to mode 0x13; false when no window can be had
void window_close();  // on the switch back
// Takes the window's events into machine(). With wait_for_input, blocks
// until input arrives (read_key with an empty buffer); otherwise it may
// sleep briefly when nothing happened since the last poll, so that an idle
// polling loop does not burn a core. Shows frame buffer changes.
void window_poll(bool wait_for_input);
std::uint32_t window_ticks();
void window_show_title();  // gives machine().title to the open window
// A key that the window system gives outside the window's own events (the
// web page's buttons): code 1..255 is a character code, 256 + s the
// extended key of scan code s (0, then s). It reaches the program as if
// typed, and wakes a driver that waits for input; without a window it is
// dropped.
void window_type_key(int code);

}  // namespace display_detail
