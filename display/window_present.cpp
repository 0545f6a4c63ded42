// The window driver's picture: when it is shown and where it lies.
//
// The program's 8-bit frame buffer stays the truth. It is shown scaled by a
// whole number per axis (each frame buffer pixel repeated), then stretched
// linearly to the picture rectangle: every source row and column gets the
// same share of window pixels, with at most one blended pixel at each edge.
// The picture rectangle is the largest 4:3 one that fits the window (each
// pixel 1.2 times as tall as wide), or with HELMET_ASPECT=square the
// largest whole-number multiple of 320 x 200; black bars fill the rest.
//
// By default the driver does that scaling itself (window_scaler.cpp); with
// HELMET_RENDERER=gpu, or a framebuffer that is not 32 bits a pixel, an SDL
// renderer does it (window_renderer.cpp).
//
// A poll presents only when something changed (the machine's frame_writes
// grew, a palette was loaded, the window was exposed), at most once per
// PRESENT_INTERVAL_MS (a later poll presents the rest), and never waits for
// vertical sync.
#include <algorithm>

#include "display/machine.h"
#include "display/window.h"

namespace display_detail {

namespace {

constexpr Uint64 PRESENT_INTERVAL_MS = 8;  // half a frame at 60 Hz

void present()
{
    WindowState& window = window_state();
    window.present_due = false;
    window.presented = true;
    window.last_present_ms = SDL_GetTicks64();
    if (renderer_in_use())
        renderer_present();
    else
        scaler_present();
}

}  // namespace

PictureRect picture_rect(int width, int height, bool square)
{
    PictureRect r;
    if (width <= 0 || height <= 0)
        return r;
    if (square) {
        const int scale = std::min(width / SCREEN_WIDTH, height / SCREEN_HEIGHT);
        if (scale >= 1) {
            r.w = SCREEN_WIDTH * scale;
            r.h = SCREEN_HEIGHT * scale;
        } else if (width * SCREEN_HEIGHT <= height * SCREEN_WIDTH) {
            r.w = width;  // smaller than one pixel a pixel: fit 16:10
            r.h = std::max(1, width * SCREEN_HEIGHT / SCREEN_WIDTH);
        } else {
            r.h = height;
            r.w = std::max(1, height * SCREEN_WIDTH / SCREEN_HEIGHT);
        }
    } else if (width * 3 <= height * 4) {
        r.w = width;
        r.h = std::max(1, width * 3 / 4);
    } else {
        r.h = height;
        r.w = std::max(1, height * 4 / 3);
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

bool picture_changed()
{
    const Machine& m = machine();
    const WindowState& window = window_state();
    return m.palette_changed || window.picture_stale || m.frame_writes != window.shown_writes;
}

bool show_changes(Uint32* wait_ms)
{
    WindowState& window = window_state();
    if (!window.present_due && !picture_changed())
        return false;
    // The first picture goes out at once: SDL's clock starts with SDL, so
    // a last present at 0 would hold it back until 8 ms after that.
    const Uint64 now = SDL_GetTicks64();
    const Uint64 due = window.presented ? window.last_present_ms + PRESENT_INTERVAL_MS : now;
    if (now >= due) {
        present();
        return true;
    }
    window.present_due = true;
    *wait_ms = std::min<Uint32>(*wait_ms, static_cast<Uint32>(due - now));
    return false;
}

void picture_exposed()
{
    WindowState& window = window_state();
    window.present_due = true;
    if (!renderer_in_use())
        window.picture_stale = true;  // the framebuffer is drawn whole
}

}  // namespace display_detail
