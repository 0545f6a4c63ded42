// The window system of the WebAssembly build: in a browser, the page's
// canvas through SDL's emscripten video driver; under node there is no
// screen (SDL's emscripten driver would fail on the missing browser
// objects), so HELMET_SCRIPT runs are the only graphical runs there.
//
// In a browser the canvas takes the screen's own pixel density: the
// picture rule (whole-number scale, then smooth) then works on the
// screen's pixels, and the browser does not stretch the canvas again. The
// page shows what the programs write to standard error under the canvas:
// no failure box.
#include <emscripten.h>

#include <cstdio>

#include "display/window_system.h"

namespace display_detail {

namespace {

EM_JS(int, has_document, (), { return typeof document != 'undefined' ? 1 : 0; });

}  // namespace

WindowSystem find_window_system()
{
    WindowSystem system;
    if (has_document() == 0) {
        std::snprintf(system.reason.data(), system.reason.size(),
                      "node has no screen; the web page runs the programs in a browser");
        return system;
    }
    system.reachable = true;
    system.high_density = true;
    std::snprintf(system.video_drivers.data(), system.video_drivers.size(), "emscripten");
    return system;
}

}  // namespace display_detail
