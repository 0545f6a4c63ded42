// The systems whose windows SDL draws itself (the desktops): the picture
// goes into SDL's window surface, and there is no canvas of the window
// system's own (window_system.h).
#include "display/window_system.h"

namespace display_detail {

void canvas_size(int* width, int* height)
{
    *width = 0;
    *height = 0;
}

void show_on_canvas(const std::uint8_t*, int, int, int, int, int, int) {}

}  // namespace display_detail
