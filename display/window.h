// The window driver's parts, one file a job, and what they share;
// window_driver.h is what display.cpp calls of them. Only these files know
// SDL; what each system offers them is asked through window_system.h.
//
//   window_open.cpp      finds a display, opens and closes the window, sets its title
//   window_input.cpp     SDL's events into the machine: keys, mouse, close requests, drops
//   window_present.cpp   when the picture is shown and where it lies in the window,
//                        through one of two presenters:
//   window_scaler.cpp      the driver's own scaling into the window's framebuffer
//   window_renderer.cpp    an SDL renderer (HELMET_RENDERER=gpu, or a framebuffer
//                          that is not 32 bits a pixel)
//   window_pacing.cpp    window_poll: when a poll sleeps and for how long; the tick clock
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

#include "display/display.h"

namespace display_detail {

inline constexpr Uint32 FOREVER = 0xFFFFFFFF;  // a wait with no time limit

// The open window and what it shows. Made by window_open, emptied by
// window_close.
struct WindowState {
    SDL_Window* window = nullptr;
    bool square = false;        // HELMET_ASPECT=square
    bool high_density = false;  // the window's pixels are the screen's own (window_system.h)
    bool own_canvas = false;    // the picture goes to the system's canvas (window_system.h)
    // The area the picture was last laid out in, in the pixels it was drawn
    // at (window surface, canvas or renderer output); 0 before the first
    // present. Mouse positions are mapped through it.
    int drawn_w = 0;
    int drawn_h = 0;

    // What the window shows: the frame buffer as it was when frame_writes
    // was shown_writes, through colours, the palette last loaded in the
    // presenter's pixel format.
    std::uint64_t shown_writes = 0;
    std::array<Uint32, 256> colours{};
    bool picture_stale = true;   // the whole picture must be made again
    bool present_due = true;     // the window must be drawn again
    bool presented = false;      // since the window opened
    Uint64 last_present_ms = 0;  // SDL_GetTicks64 at the last present

    std::uint32_t quiet_polls = 0;  // polls since a wake, an input or a present (window_pacing.cpp)
};

WindowState& window_state();

// Where the picture lies in an area of width x height (window coordinates
// or renderer output pixels).
struct PictureRect {
    int x = 0;
    int y = 0;
    int w = SCREEN_WIDTH;
    int h = SCREEN_HEIGHT;
};

// ---- window_input.cpp ----
// Takes every event, first reading the display connection when pump is set
// (SDL_WaitEventTimeout has just read it otherwise); true when any was input.
bool take_events(bool pump);
// Applies one event to the machine; true when it was input or the window
// needs drawing again.
bool handle_event(const SDL_Event& event);
void update_shift_flags();
void update_cursor();  // shows or hides the pointer as the machine says
// A quick click's release, held back until the program has seen the button
// down (or until nobody asked for a while).
void apply_held_releases();
bool releases_held();
Uint32 ms_to_held_release();  // until a held release goes unasked; FOREVER when none
void reset_input();           // forgets what the closed window's input left

// ---- window_present.cpp ----
PictureRect picture_rect(int width, int height, bool square);
// True when the program may have changed the frame buffer or loaded a
// palette since the window last showed them.
bool picture_changed();
// Presents when something changed and the last present is old enough.
// Gives true when it presented, and in *wait_ms how long a sleep may last
// before a deferred present is due.
bool show_changes(Uint32* wait_ms);
void picture_exposed();  // the window must be drawn again, bars included

// ---- window_scaler.cpp ----
bool scaler_start();  // false: no memory for its tables
void scaler_present();
void reset_scaler();  // forgets the closed window's framebuffer

// ---- window_renderer.cpp ----
// Makes the renderer (flags as SDL_CreateRenderer takes them) and its
// texture; false when either cannot be had.
bool renderer_open(SDL_Window* window, Uint32 flags);
bool renderer_in_use();
void renderer_present();
void renderer_reset();  // the renderer lost its textures (a graphics device reset)
void renderer_close();

}  // namespace display_detail
