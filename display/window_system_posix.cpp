// The window system on Linux and other POSIX desktops: X11 or Wayland,
// found through their variables, so that SDL tries only a display system
// whose variable is set and a missing one prints no warnings.
#include <cstdio>
#include <cstdlib>

#include "display/window_system.h"

namespace display_detail {

WindowSystem find_window_system()
{
    WindowSystem system;
    // A driver the user names (kmsdrm, say) is SDL's to find.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && driver[0] != '\0') {
        system.reachable = true;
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
