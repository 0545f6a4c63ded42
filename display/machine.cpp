#include "display/machine.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

namespace display_detail {

namespace {

Machine* the_machine = nullptr;  // allocated once, never freed

}  // namespace

bool machine_start()
{
    if (the_machine == nullptr)
        the_machine = allocate_block<Machine>();
    return the_machine != nullptr;
}

Machine& machine()
{
    // The programs allocate it in display_start; code that uses the
    // services without it (unit tests of drawing) gets it here.
    if (the_machine == nullptr && !machine_start()) {
        std::fputs("not enough near memory\n", stderr);
        std::exit(1);
    }
    return *the_machine;
}

bool pointer_visible()
{
    const Machine& m = machine();
    return m.mouse_driver && m.mouse_was_reset && m.hide_count == 0;
}

bool push_keys(std::span<const std::uint8_t> codes)
{
    KeyBuffer& keys = machine().keys;
    if (codes.size() > KEY_BUFFER_BYTES - keys.count)
        return false;
    for (const std::uint8_t code : codes) {
        keys.bytes[(keys.first + keys.count) % KEY_BUFFER_BYTES] = code;
        ++keys.count;
    }
    return true;
}

bool key_waiting()
{
    return machine().keys.count != 0;
}

std::uint8_t pop_key()
{
    KeyBuffer& keys = machine().keys;
    assert(keys.count != 0);
    const std::uint8_t key = keys.bytes[keys.first];
    keys.first = (keys.first + 1) % KEY_BUFFER_BYTES;
    --keys.count;
    return key;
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
