// The window system on Linux and other POSIX desktops: X11 or Wayland,
// found through their variables, so that SDL tries only a display system
// whose variable is set and a missing one prints no warnings.
//
// The programs read key codes and plain characters, never composed text:
// X's input method and Wayland's keymap library would parse the locale's
// compose table (some 5,700 lines, more than half of the instructions an
// SDL program runs before its first picture) for nothing. XCOMPOSEFILE
// naming an empty file leaves the table out. What that costs: a character
// typed through a dead key or the Compose key does not arrive, and no key
// of the editor or the viewer is one (their keys are letters, + and -,
// arrows, F1 and Ctrl with a letter).
#include <cstdio>
#include <cstdlib>

#include "display/window_system.h"

namespace display_detail {

WindowSystem find_window_system()
{
    WindowSystem system;
    setenv("XCOMPOSEFILE", "/dev/null", 1);
    // A driver the user names (kmsdrm, say) is SDL's to find.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && driver[0] != '\0') {
        system.reachable = true;
        system.failure_boxes = true;
        return system;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool has_x11 = x11 != nullptr && x11[0] != '\0';
    const bool has_wayland = wayland != nullptr && wayland[0] != '\0';
    if (!has_x11 && !has_wayland) {
        std::snprintf(system.reason.data(), system.reason.size(),
                      "neither DISPLAY nor WAYLAND_DISPLAY is set");
        return system;
    }
    system.reachable = true;
    system.failure_boxes = true;
    std::snprintf(system.video_drivers.data(), system.video_drivers.size(), "%s",
                  has_x11 && has_wayland ? "x11,wayland"
                  : has_x11              ? "x11"
                                         : "wayland");
    if (has_x11 && has_wayland)
        std::snprintf(system.tried.data(), system.tried.size(),
                      "DISPLAY=%.40s, WAYLAND_DISPLAY=%.40s", x11, wayland);
    else
        std::snprintf(system.tried.data(), system.tried.size(), "%s=%.80s",
                      has_x11 ? "DISPLAY" : "WAYLAND_DISPLAY", has_x11 ? x11 : wayland);
    return system;
}

}  // namespace display_detail
