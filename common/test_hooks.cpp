// test_hooks.h in a build with the tests.
#include <cstdlib>

#include "common/platform.h"
#include "common/test_hooks.h"

namespace {

// The variable's value, 0 to a minute; -1 when it is not set or no number.
int milliseconds_in(const char* variable)
{
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0')
        return -1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value >= 0 && value <= 60000 ? static_cast<int>(value) : -1;
}

}  // namespace

void pause_in_write()
{
    const int pause = milliseconds_in("HELMET_TEST_WRITE_PAUSE_MS");
    if (pause > 0)
        sleep_milliseconds(pause);
}

int lock_wait_milliseconds(int standard)
{
    const int wait = milliseconds_in("HELMET_TEST_LOCK_WAIT_MS");
    return wait >= 0 ? wait : standard;
}
