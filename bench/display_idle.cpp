// The program that display_idle_bench.sh measures: mode 0x13 in the window
// driver, polling every pass as the editor does (keys, mouse status and
// presses, shift flags, ticks) with nothing to do. Each key turns the
// screen to the next colour; q or a close request ends it.
//
// Standard output, one line each: "ready" once the first picture is shown,
// then for every key "key READ_US SHOWN_US": the wall-clock time
// (CLOCK_REALTIME, microseconds) when read_key gave the key, and when the
// poll that follows the redraw, and so presents it, returned. Each key
// changes the whole screen, so that is a full conversion, scaling and
// present.
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "display/display.h"

namespace {

long long now_us()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

}  // namespace

int main(int, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    display_start(argv[0]);
    const std::uint8_t saved_mode = get_video_mode();
    if (set_video_mode(VGA_MODE) != VGA_MODE) {
        std::fprintf(stderr, "%s: can't set VGA mode 0x13\n", argv[0]);
        return 1;
    }
    // Colours 1..4: grey, red, green, blue.
    std::array<std::uint8_t, 768> palette{};
    const std::array<std::array<std::uint8_t, 3>, 4> colours{
        {{32, 32, 32}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}}};
    for (std::size_t i = 0; i < colours.size(); ++i)
        std::copy(colours[i].begin(), colours[i].end(), palette.begin() + 3 * (i + 1));
    load_palette(palette);
    std::uint8_t colour = 1;
    std::ranges::fill(frame_buffer(), colour);
    const bool mouse = mouse_reset();
    if (mouse)
        mouse_show();
    key_available();  // shows the first picture
    std::printf("ready\n");

    for (;;) {
        if (take_close_request())
            break;
        if (key_available()) {
            const std::uint8_t key = read_key();
            const long long read_us = now_us();
            if (key == 'q')
                break;
            if (mouse)
                mouse_hide();
            colour = static_cast<std::uint8_t>(colour % 4 + 1);
            std::ranges::fill(frame_buffer(), colour);
            if (mouse)
                mouse_show();
            key_available();
            std::printf("key %lld %lld\n", read_us, now_us());
            continue;
        }
        mouse_status();
        mouse_press_info(0);
        shift_state();
        read_ticks();
    }
    set_video_mode(saved_mode);
    return 0;
}
