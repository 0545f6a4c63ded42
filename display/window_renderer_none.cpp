// The window driver of the web build has no SDL renderer: the picture goes
// onto the page's canvas through the driver's own scaler, at the canvas's
// own pixels (window_system_web.cpp), and SDL's renderers (OpenGL ES and
// software, with their blitters) would only add about 190 KB to the
// WebAssembly that every visitor of the page fetches. HELMET_RENDERER=gpu
// then opens no window and says why.
#include "display/window.h"

namespace display_detail {

bool renderer_open(SDL_Window*, Uint32)
{
    SDL_SetError("this build draws without SDL's renderer (HELMET_RENDERER=gpu)");
    return false;
}

bool renderer_in_use()
{
    return false;
}

void renderer_present() {}

void renderer_reset() {}

void renderer_close() {}

}  // namespace display_detail
