// test_hooks.h in a build without the tests: no hooks.
#include "common/test_hooks.h"

void pause_in_write() {}

int lock_wait_milliseconds(int standard)
{
    return standard;
}
