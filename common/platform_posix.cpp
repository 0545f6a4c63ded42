// platform.h on POSIX systems (Linux, and the web build's emulated system).
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <ctime>

#include "common/platform.h"

namespace {

constexpr std::array<int, 3> INTERRUPTS = {SIGINT, SIGTERM, SIGHUP};

// The files to remove when an interruption ends the program. A slot is set
// whole or cleared whole, so that the handler, which may come between any
// two instructions, sees a path or nothing.
std::array<std::atomic<const char*>, 64> to_remove{};
bool handlers_set = false;
int holds = 0;
sigset_t mask_before_hold;

// Removes the files, then lets the signal end the program as it would
// have: its default action, taken once this handler returns (the signal
// is blocked while it runs), gives the status that the signal's name says.
void end_on_interrupt(int signal_number)
{
    for (std::atomic<const char*>& slot : to_remove) {
        const char* path = slot.load();
        if (path != nullptr)
            unlink(path);
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal_number, &standard, nullptr);
    raise(signal_number);
}

// Once, when the first file is named: a handler for each interruption that
// would end the program. SDL turns SIGINT and SIGTERM into a request to
// close the window, which the editor asks about; those stay SDL's.
void set_handlers()
{
    if (handlers_set)
        return;
    handlers_set = true;
    for (const int signal_number : INTERRUPTS) {
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) != 0 ||
            (current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction handler {};
        handler.sa_handler = end_on_interrupt;
        sigemptyset(&handler.sa_mask);
        for (const int other : INTERRUPTS)
            sigaddset(&handler.sa_mask, other);
        sigaction(signal_number, &handler, nullptr);
    }
}

}  // namespace

void start_program(int, char**, ProgramKind)
{
    signal(SIGXFSZ, SIG_IGN);
}

bool standard_error_is_seen()
{
    return isatty(STDERR_FILENO) == 1;
}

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

void remove_on_interrupt(const char* path)
{
    set_handlers();
    for (std::atomic<const char*>& slot : to_remove) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, path))
            return;
    }
}

void forget_on_interrupt(const char* path)
{
    for (std::atomic<const char*>& slot : to_remove) {
        const char* named = path;
        if (slot.compare_exchange_strong(named, nullptr))
            return;
    }
}

void hold_interrupts()
{
    if (holds++ > 0)
        return;
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (const int signal_number : INTERRUPTS)
        sigaddset(&interrupts, signal_number);
    sigprocmask(SIG_BLOCK, &interrupts, &mask_before_hold);
}

void release_interrupts()
{
    if (holds == 0 || --holds > 0)
        return;
    sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}
