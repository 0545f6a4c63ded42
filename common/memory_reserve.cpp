#include "common/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace {

// Room for the exception and what the program does on its way out, which
// prints one line and closes its files.
constexpr std::size_t RESERVE_BYTES = 64 * 1024;

void* reserve = nullptr;

void give_back_reserve()
{
    std::free(reserve);
    reserve = nullptr;
    throw std::bad_alloc();
}

}  // namespace

bool keep_memory_reserve()
{
    if (reserve == nullptr)
        reserve = std::malloc(RESERVE_BYTES);
    if (reserve == nullptr)
        return false;
    std::set_new_handler(give_back_reserve);
    return true;
}
