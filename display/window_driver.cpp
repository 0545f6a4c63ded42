// The window driver: being written. Until then no window can be had, and a
// switch to mode 0x13 fails as it does on a machine without a display.
#include "display_internal.h"

namespace display_detail {

bool window_open() { return false; }
void window_close() {}
void window_poll(bool) {}
std::uint32_t window_ticks() { return 0; }

}  // namespace display_detail
