// What the system the program runs on offers the window driver, asked
// before SDL starts: whether a window can be had at all, which of SDL's
// video drivers to try, and whether to draw at the screen's own pixel
// density. One source file per system implements it, chosen by the build:
// window_system_posix.cpp (X11 and Wayland), window_system_windows.cpp,
// window_system_web.cpp (a browser's canvas; none under node). No SDL here:
// window_open.cpp turns the answer into SDL calls.
#pragma once

#include <array>

namespace display_detail {

struct WindowSystem {
    bool reachable = false;
    std::array<char, 256> reason{};        // when not reachable: why, for the no-display line
    std::array<char, 32> video_drivers{};  // SDL's video drivers to try; empty: SDL's choice
    std::array<char, 128> tried{};         // what is tried, named when it fails; may be empty
    bool high_density = false;             // the window's pixels are the screen's own
    // A failure that ends the program is shown in a window of its own when
    // nobody sees standard error (display.h's show_failure_box); false
    // where the system shows standard error itself, or the page does.
    bool failure_boxes = false;
};

// Called when the first window is to be opened, and by the failure box. SDL_VIDEODRIVER
// naming a driver that opens no window has been refused before this.
WindowSystem find_window_system();

}  // namespace display_detail
