// The window system on Windows: there is always a desktop to open a window
// on, and SDL finds it by itself. The manifest (windows/toolset.manifest)
// makes the programs aware of the screen's scale, so a window's pixels are
// the screen's own without asking SDL for high density. A program that
// nobody sees the standard error of shows it in Windows' own message box
// when it ends (platform.h), so the display layer shows no failure box.
#include "display/window_system.h"

namespace display_detail {

WindowSystem find_window_system()
{
    WindowSystem system;
    system.reachable = true;
    return system;
}

}  // namespace display_detail
