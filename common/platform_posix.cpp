// platform.h on POSIX systems (Linux, and the web build's emulated system).
#include <ctime>

#include "common/platform.h"

void start_program(int, char**, ProgramKind) {}

std::int64_t microseconds_since_midnight()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const std::int64_t seconds = local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
    return seconds * 1000000LL + now.tv_nsec / 1000;
}

void sleep_milliseconds(int milliseconds)
{
    const timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}
