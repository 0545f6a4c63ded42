// A program for the real-window tests: switches to mode 0x13, draws a known
// picture and reports on standard output, one line each, what the display
// services give it:
//   ready                 after the first poll in mode 0x13
//   key N                 every byte read_key gives
//   mouse BUTTONS H V     mouse_status, whenever it changes
//   shift FLAGS           shift_state, whenever it changes
//   press B COUNT H V     mouse_press_info(B) for B = 0, 1, 2 on "presses"
//   ticks N               read_ticks on "ticks"
//   stopped               on "stop"
//   titled                on "title TEXT", once set_window_title(TEXT) is done
//   drop PATH             each file take_dropped_file gives
//   close                 a close request; then it ends with status 0
// Commands on standard input, one a line: "presses", "ticks",
// "fill C" (paints the centre block with colour C), "fill-and-wait C" (the
// same, then waits in read_key as the viewer does), "fill-and-wait C D"
// (C, one poll, D, then read_key), "stop" and "go" (stop
// and go on reading keys, so that they pile up in the keyboard buffer),
// "title TEXT" (the rest of the line as the window's title), "busy MS"
// (answers "busy", then for MS milliseconds polls the clock and the keys
// but asks for no button, as the editor does while a press shows), "quit".
// End of input ends it too.
//
// The picture: four quadrants of colours 1..4, a centre block of colour 5
// (pixels 140..179, rows 80..119), and colour 0 nowhere.
#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "display/display.h"

namespace {

// 6-bit red, green, blue of colours 0..5: every channel different, so
// that a swapped channel or colour shows.
constexpr std::array<std::array<std::uint8_t, 3>, 6> PROBE_COLOURS{{
    {0, 0, 0},
    {63, 32, 1},
    {10, 20, 30},
    {45, 5, 60},
    {0, 63, 33},
    {21, 42, 12},
}};

void fill_rect(int x0, int y0, int w, int h, std::uint8_t colour)
{
    auto frame = frame_buffer();
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            frame[static_cast<std::size_t>(y * SCREEN_WIDTH + x)] = colour;
}

void draw_picture()
{
    std::array<std::uint8_t, 768> palette{};
    for (std::size_t i = 0; i < PROBE_COLOURS.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c)
            palette[3 * i + c] = PROBE_COLOURS[i][c];
    load_palette(palette);
    fill_rect(0, 0, 160, 100, 1);
    fill_rect(160, 0, 160, 100, 2);
    fill_rect(0, 100, 160, 100, 3);
    fill_rect(160, 100, 160, 100, 4);
    fill_rect(140, 80, 40, 40, 5);
}

// Reads what standard input has without blocking; false at its end.
bool read_commands(std::string& pending, std::string& line_out)
{
    line_out.clear();
    const std::size_t newline = pending.find('\n');
    if (newline != std::string::npos) {
        line_out = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        return true;
    }
    pollfd input{0, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0)
        return true;
    std::array<char, 256> buffer{};
    const ssize_t got = read(0, buffer.data(), buffer.size());
    if (got <= 0)
        return false;
    pending.append(buffer.data(), static_cast<std::size_t>(got));
    return true;
}

}  // namespace

int main(int, char** argv)
{
    // One line at a time, also into a pipe: the test reads them as they come.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    display_start(argv[0]);
    const std::uint8_t saved_mode = get_video_mode();
    if (set_video_mode(VGA_MODE) != VGA_MODE) {
        if (!screen_failure_told())  // as the programs do
            std::fprintf(stderr, "%s: can't set VGA mode 0x13\n", argv[0]);
        return 1;
    }
    draw_picture();
    mouse_reset();
    mouse_show();

    MouseStatus last_mouse{0xFFFF, 0xFFFF, 0xFFFF};
    int last_shift = -1;
    bool ready = false;
    bool reading_keys = true;
    std::string pending;
    std::string line;
    for (;;) {
        // Commands come on standard input, which the display layer does not
        // watch: reading the clock in every pass keeps its idle sleeps to
        // one tick, so that a command is seen within one.
        read_ticks();
        if (!read_commands(pending, line))
            break;
        if (line == "quit") {
            break;
        } else if (line == "presses") {
            for (std::uint16_t b = 0; b < 3; ++b) {
                const MousePress p = mouse_press_info(b);
                std::printf("press %u %u %u %u\n", unsigned{b}, unsigned{p.count},
                            unsigned{p.horizontal}, unsigned{p.vertical});
            }
        } else if (line == "ticks") {
            std::printf("ticks %u\n", static_cast<unsigned>(read_ticks()));
        } else if (line.rfind("fill ", 0) == 0) {
            mouse_hide();
            fill_rect(140, 80, 40, 40, static_cast<std::uint8_t>(std::stoi(line.substr(5))));
            mouse_show();
            std::printf("filled\n");
        } else if (line.rfind("fill-and-wait ", 0) == 0) {
            // "fill-and-wait C" or "fill-and-wait C D": C, shown by one
            // poll, then at once D, then read_key.
            std::stringstream colours(line.substr(14));
            int first = 0;
            int second = -1;
            colours >> first >> second;
            fill_rect(140, 80, 40, 40, static_cast<std::uint8_t>(first));
            if (second >= 0) {
                key_available();
                fill_rect(140, 80, 40, 40, static_cast<std::uint8_t>(second));
            }
            std::printf("waiting\n");
            std::printf("key %u\n", unsigned{read_key()});
        } else if (line.rfind("title ", 0) == 0) {
            set_window_title(line.c_str() + 6);
            std::printf("titled\n");
        } else if (line.rfind("busy ", 0) == 0) {
            std::printf("busy\n");
            const auto until = std::chrono::steady_clock::now() +
                               std::chrono::milliseconds(std::stoi(line.substr(5)));
            while (std::chrono::steady_clock::now() < until) {
                read_ticks();
                key_available();
            }
        } else if (line == "stop") {
            reading_keys = false;
            std::printf("stopped\n");
        } else if (line == "go") {
            reading_keys = true;
        }

        while (reading_keys && key_available())
            std::printf("key %u\n", unsigned{read_key()});
        for (std::string path; take_dropped_file(path);)
            std::printf("drop %s\n", path.c_str());
        const MouseStatus mouse = mouse_status();
        if (mouse.buttons != last_mouse.buttons || mouse.horizontal != last_mouse.horizontal ||
            mouse.vertical != last_mouse.vertical) {
            std::printf("mouse %u %u %u\n", unsigned{mouse.buttons}, unsigned{mouse.horizontal},
                        unsigned{mouse.vertical});
            last_mouse = mouse;
        }
        const int shift = shift_state();
        if (shift != last_shift) {
            std::printf("shift %d\n", shift);
            last_shift = shift;
        }

        if (take_close_request()) {
            set_video_mode(saved_mode);
            std::printf("close\n");
            return 0;
        }
        if (!ready) {
            std::printf("ready\n");
            ready = true;
        }
    }
    set_video_mode(saved_mode);
    return 0;
}
