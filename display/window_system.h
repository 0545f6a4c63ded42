// What the system the program runs on offers the window driver, asked
// before SDL starts: whether a window can be had at all, which of SDL's
// video drivers to try, whether to draw at the screen's own pixel density,
// and where the picture goes. One source file per system implements it,
// chosen by the build: window_system_posix.cpp (X11 and Wayland),
// window_system_windows.cpp, window_system_web.cpp (a browser's canvas;
// none under node); window_system_no_canvas.cpp gives the desktops' lack
// of a canvas. No SDL here: window_open.cpp and window_scaler.cpp turn the
// answer into SDL calls.
#pragma once

#include <array>
#include <cstdint>

namespace display_detail {

struct WindowSystem {
    bool reachable = false;
    std::array<char, 256> reason{};        // when not reachable: why, for the no-display line
    std::array<char, 32> video_drivers{};  // SDL's video drivers to try; empty: SDL's choice
    std::array<char, 128> tried{};         // what is tried, named when it fails; may be empty
    bool high_density = false;             // the window's pixels are the screen's own
    // The picture goes to the page's canvas at the canvas's own pixels
    // (canvas_size, show_on_canvas) instead of into SDL's window surface.
    // In a browser, SDL makes the canvas the screen's pixels (its CSS size
    // times the pixel ratio), but its window surface has the CSS size and
    // lands in the canvas's top-left corner only.
    bool own_canvas = false;
    // A failure that ends the program is shown in a window of its own when
    // nobody sees standard error (display.h's show_failure_box); false
    // where the system shows standard error itself, or the page does.
    bool failure_boxes = false;
};

// Called when the first window is to be opened, and by the failure box. SDL_VIDEODRIVER
// naming a driver that opens no window has been refused before this.
WindowSystem find_window_system();

// With own_canvas: the canvas's size in its own pixels, made the device
// pixels it covers on the screen; 0 x 0 when there is none. Elsewhere
// always 0 x 0.
void canvas_size(int* width, int* height);

// With own_canvas: shows the part x, y, w, h of a picture of width x height
// pixels, 4 bytes each in the order red, green, blue, alpha, rows packed,
// on the canvas, when the canvas still has that size. Elsewhere nothing.
void show_on_canvas(const std::uint8_t* pixels, int width, int height, int x, int y, int w, int h);

}  // namespace display_detail
