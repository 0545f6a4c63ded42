// The window driver's pacing: what a polling call does besides taking the
// input, and when it sleeps.
//
// A poll that finds nothing new sleeps until input arrives or the tick
// count next changes, since a polling program's state can change only
// then; a program that has not read the tick count in its last
// TICK_INTEREST_POLLS polls cannot be waiting for it, and sleeps until
// input alone (an idle editor wakes for nothing). A present put off or a
// release held back shortens the sleep. After a wake, an input or a
// present, the program's next QUIET_POLLS polls do not sleep, so that each
// of its polling calls sees what changed. read_key with an empty buffer
// sleeps until input arrives.
#include <algorithm>
#include <cstdint>

#include "common/platform.h"
#include "display/machine.h"
#include "display/window.h"
#include "display/window_driver.h"

namespace display_detail {

namespace {

constexpr int NO_WINDOW_SLEEP_MS = 100;  // one sleep of read_key without a window
// Polls after a read_ticks (or the start) that still wake at each tick: a
// few passes of a polling loop (the editor's has four polling calls).
constexpr std::uint32_t TICK_INTEREST_POLLS = 16;
// Polls after a wake, an input or a present that do not sleep, so that the
// program sees what changed before the driver waits again.
constexpr std::uint32_t QUIET_POLLS = 8;

// 1,193,180 ticks take exactly 65,536 s.
constexpr long long TICKS_PER_PERIOD = 1193180;
constexpr long long US_PER_PERIOD = 65536LL * 1000000;

// Milliseconds until the tick count next changes, rounded up, so that the
// new tick has come when a sleep of that long ends.
Uint32 ms_to_next_tick()
{
    const long long now_us = microseconds_since_midnight();
    const long long tick = now_us * TICKS_PER_PERIOD / US_PER_PERIOD;
    const long long next_us =
        ((tick + 1) * US_PER_PERIOD + TICKS_PER_PERIOD - 1) / TICKS_PER_PERIOD;
    return static_cast<Uint32>(std::max(1LL, (next_us - now_us + 999) / 1000));
}

// Waits in SDL until something calls for the program: input, a close
// request, or (unless it waits for input) the time it was waiting for.
void sleep_until_due(bool wait_for_input, bool watching_ticks, Uint32 wait_ms)
{
    for (;;) {
        wait_ms = std::min(wait_ms, ms_to_held_release());
        SDL_Event event{};
        const int got = wait_ms == FOREVER
                            ? SDL_WaitEvent(&event)
                            : SDL_WaitEventTimeout(&event, static_cast<int>(wait_ms));
        bool input = false;
        if (got != 0) {
            input = handle_event(event);
            input = take_events(false) || input;
            update_shift_flags();
        }
        apply_held_releases();
        update_cursor();
        wait_ms = watching_ticks ? ms_to_next_tick() : FOREVER;
        // The program has not run since the poll looked, so the picture
        // can only need a present that was put off or an expose.
        if (window_state().present_due)
            show_changes(&wait_ms);
        if (!wait_for_input || input || machine().close_pending)
            return;
    }
}

}  // namespace

void window_poll(bool wait_for_input)
{
    if (window_state().window == nullptr) {
        // No window, no input: a wait must not spin.
        if (wait_for_input)
            sleep_milliseconds(NO_WINDOW_SLEEP_MS);
        return;
    }
    Machine& m = machine();
    apply_held_releases();
    const bool input = take_events(true);
    update_shift_flags();
    const bool watching_ticks = !wait_for_input && m.polls_since_ticks_read < TICK_INTEREST_POLLS;
    if (m.polls_since_ticks_read < TICK_INTEREST_POLLS)
        ++m.polls_since_ticks_read;
    Uint32 wait_ms = watching_ticks ? ms_to_next_tick() : FOREVER;
    const bool presented = show_changes(&wait_ms);
    // After the picture: the first hide of the pointer makes a blank
    // cursor, which costs the window system a search of its cursor themes.
    update_cursor();
    // Something to do: the program gets control back at once. A release
    // held back waits for the program's next mouse_status, which must not
    // come a sleep later.
    const bool release_held = releases_held() && !wait_for_input;
    std::uint32_t& quiet_polls = window_state().quiet_polls;
    if (input || presented || key_waiting() || m.close_pending || release_held) {
        quiet_polls = 0;
        return;
    }
    // What the last wake brought is looked at over the program's next
    // polls: a pass of the editor's loop asks for keys, then for the mouse.
    // Were the second to sleep, it would answer with the state of the
    // input after next, and a stroke would miss every other cell.
    if (!wait_for_input && quiet_polls < QUIET_POLLS) {
        ++quiet_polls;
        return;
    }
    quiet_polls = 0;
    sleep_until_due(wait_for_input, watching_ticks, wait_ms);
}

std::uint32_t window_ticks()
{
    // 1,193,180 / 65,536 ticks a second; below 1,573,040 a day.
    return static_cast<std::uint32_t>(microseconds_since_midnight() * TICKS_PER_PERIOD /
                                      US_PER_PERIOD);
}

}  // namespace display_detail
