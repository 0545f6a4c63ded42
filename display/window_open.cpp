// The window driver's window: found, opened at its first size, titled and
// closed. It never runs without a visible window: where none can be had,
// the switch to mode 0x13 fails and one line says why.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/machine.h"
#include "display/window.h"
#include "display/window_driver.h"
#include "display/window_system.h"

namespace display_detail {

namespace {

WindowState shown;

// Room for the reason in the line that says why no window can be had.
using Reason = std::array<char, 256>;

// What is tried, for the line when SDL cannot open it.
std::array<char, 128> tried_display{};

// The first window size: the largest whole multiple of the picture's
// shape that leaves room for the desktop around it.
void first_size(int* width, int* height)
{
    const int unit_w = SCREEN_WIDTH;
    const int unit_h = shown.square ? SCREEN_HEIGHT : 240;
    int scale = 2;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // At most 85 % of the usable area each way, for borders and panels.
        scale = std::max(1, std::min(usable.w * 85 / 100 / unit_w, usable.h * 85 / 100 / unit_h));
    }
    *width = unit_w * scale;
    *height = unit_h * scale;
}

void destroy_window()
{
    renderer_close();
    if (shown.window != nullptr)
        SDL_DestroyWindow(shown.window);
    shown = WindowState{};
    reset_input();
    reset_scaler();
    // SDL's video stays up until the process ends: shutting it down would
    // unload the libraries it opened (X11, the GL drivers), and the blocks
    // they keep for the process's life would then show in the sanitizer
    // build as leaks of no known origin, which no suppression can name.
}

// SDL's dummy and offscreen video drivers open no window anyone can see.
bool is_hidden_driver(const char* name)
{
    return name != nullptr &&
           (SDL_strcasecmp(name, "dummy") == 0 || SDL_strcasecmp(name, "offscreen") == 0);
}

// Whether a display may be had before SDL is asked: false, with the reason,
// when SDL_VIDEODRIVER names a driver without windows, or when the system
// offers none (window_system.h).
bool display_reachable(Reason& reason)
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (is_hidden_driver(driver)) {
        std::snprintf(reason.data(), reason.size(), "SDL_VIDEODRIVER=%.64s opens no window",
                      driver);
        return false;
    }
    const WindowSystem system = find_window_system();
    if (!system.reachable) {
        std::snprintf(reason.data(), reason.size(), "%s", system.reason.data());
        return false;
    }
    if (system.video_drivers[0] != '\0')
        SDL_SetHint(SDL_HINT_VIDEODRIVER, system.video_drivers.data());
    tried_display = system.tried;
    shown.high_density = system.high_density;
    shown.own_canvas = system.own_canvas;
    return true;
}

bool start_video(Reason& reason)
{
    // A helmet editor has no reason to keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Closing the window is a request the program answers (the editor asks
    // about unsaved changes); only SIGINT and SIGTERM come as SDL_QUIT.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (tried_display[0] != '\0')
            std::snprintf(reason.data(), reason.size(), "%s cannot be opened, SDL: %s",
                          tried_display.data(), SDL_GetError());
        else
            std::snprintf(reason.data(), reason.size(), "SDL: %s", SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (is_hidden_driver(driver)) {
        std::snprintf(reason.data(), reason.size(), "SDL offers only its %s video driver", driver);
        return false;
    }
    return true;
}

// The window, and the way its picture is presented: into its framebuffer
// by the driver's own scaler where that has 32 bits a pixel, else through
// an SDL renderer.
bool make_window(Reason& reason)
{
    const char* aspect = std::getenv("HELMET_ASPECT");
    shown.square = aspect != nullptr && std::strcmp(aspect, "square") == 0;

    int width = 0;
    int height = 0;
    first_size(&width, &height);
    // Files dropped on the window come as SDL_DROPFILE; the window must be
    // made after this so that it takes drops.
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    shown.window = SDL_CreateWindow(
        machine().title.data(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_RESIZABLE | (shown.high_density ? SDL_WINDOW_ALLOW_HIGHDPI : 0));
    bool presenter = false;
    if (shown.window != nullptr) {
        SDL_SetWindowMinimumSize(shown.window, SCREEN_WIDTH, shown.square ? SCREEN_HEIGHT : 240);
        const char* renderer = std::getenv("HELMET_RENDERER");
        if (renderer != nullptr && std::strcmp(renderer, "gpu") == 0) {
            presenter = renderer_open(shown.window, 0);
        } else if (shown.own_canvas) {
            presenter = true;  // the scaler draws a surface of the canvas's own
        } else {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            const SDL_Surface* surface = SDL_GetWindowSurface(shown.window);
            presenter = (surface != nullptr && surface->format->BytesPerPixel == 4) ||
                        renderer_open(shown.window, SDL_RENDERER_SOFTWARE);
        }
    }
    if (!presenter)
        std::snprintf(reason.data(), reason.size(), "SDL cannot make a window: %s", SDL_GetError());
    return presenter;
}

}  // namespace

WindowState& window_state()
{
    return shown;
}

bool window_start()
{
    return scaler_start();
}

bool window_open()
{
    if (shown.window != nullptr) {
        shown.present_due = true;
        return true;
    }
    Reason reason{};
    if (!scaler_start()) {
        std::fprintf(stderr, "%s: not enough near memory\n", machine().program_name);
        return false;
    }
    if (!display_reachable(reason) || !start_video(reason) || !make_window(reason)) {
        destroy_window();
        if (!machine().open_quietly)
            std::fprintf(
                stderr, "%s: no display to open a window on (%s); HELMET_SCRIPT runs without one\n",
                machine().program_name, reason.data());
        return false;
    }
    SDL_StartTextInput();
    shown.picture_stale = true;
    shown.present_due = true;
    return true;
}

void window_show_title()
{
    if (shown.window != nullptr)
        SDL_SetWindowTitle(shown.window, machine().title.data());
}

void window_close()
{
    if (shown.window != nullptr)
        destroy_window();
}

}  // namespace display_detail
