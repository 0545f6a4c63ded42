#include "display/machine.h"

#include <algorithm>

namespace display_detail {

Machine& machine()
{
    static Machine state;
    return state;
}

bool pointer_visible()
{
    const Machine& m = machine();
    return m.mouse_driver && m.mouse_was_reset && m.hide_count == 0;
}

bool push_drop(std::string_view path)
{
    DropQueue& drops = machine().drops;
    if (drops.count == DROP_SLOTS || path.size() >= DROP_PATH_BYTES)
        return false;
    const std::size_t slot = (drops.first + drops.count) % DROP_SLOTS;
    std::copy(path.begin(), path.end(), drops.paths[slot].begin());
    drops.lengths[slot] = path.size();
    ++drops.count;
    return true;
}

}  // namespace display_detail
