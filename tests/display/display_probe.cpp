// Makes the display service calls named on its command line, in order, and
// prints what they give, one line a call, so that the end-to-end tests can
// drive the display layer through the script driver.
//
//   vga | leave | mode     set_video_mode(0x13) | set_video_mode(3) | get_video_mode
//   text M                 set_video_mode(M)
//   palette                load the test palette (see test_palette below)
//   picture                fill the frame buffer with the test picture
//   pixel X Y C            one pixel
//   print C R TEXT         set_text_cursor(C, R), then screen_print("%s", TEXT)
//   print-utf8 C R TEXT    the same with TEXT turned by utf8_to_cp437
//   reset | show | hide    the mouse driver calls
//   status | press B       mouse_status | mouse_press_info(B)
//   shift | ticks | avail  shift_state | read_ticks | key_available
//   key | keys N           read_key once | N times
//   drain                  read_key while key_available says a key is waiting
//   poll N                 N calls of key_available, printing nothing
//   until-key              key_available until a key waits; prints the calls
//   close                  take_close_request
//   title TEXT             set_window_title(TEXT)
//   drops                  take_dropped_file until it gives false: one line
//                          "drop PATH" a file, then "drops end"
//   idle                   key_available for ever; the call count is printed
//                          when the program is ended (by the script driver)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/platform.h"
#include "display/display.h"

namespace {

unsigned long idle_polls = 0;

void print_idle_polls()
{
    std::printf("polls %lu\n", idle_polls);
}

std::array<std::uint8_t, 768> test_palette()
{
    std::array<std::uint8_t, 768> table{};
    for (int i = 0; i < 256; ++i) {
        table[3 * i] = static_cast<std::uint8_t>(i & 63);
        table[3 * i + 1] = static_cast<std::uint8_t>((i >> 2) & 63);
        table[3 * i + 2] = static_cast<std::uint8_t>(63 - (i & 63));
    }
    return table;
}

int number(int argc, char** argv, int i)
{
    if (i >= argc) {
        std::fprintf(stderr, "display_probe: missing number\n");
        std::exit(64);
    }
    return static_cast<int>(std::strtol(argv[i], nullptr, 0));
}

}  // namespace

int main(int argc, char** argv)
{
    start_program(argc, argv, ProgramKind::window);
    display_start(argv[0]);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (int i = 1; i < argc; ++i) {
        const std::string command = argv[i];
        if (command == "vga") {
            std::printf("mode %d\n", set_video_mode(VGA_MODE));
        } else if (command == "leave") {
            std::printf("mode %d\n", set_video_mode(3));
        } else if (command == "text") {
            const int mode = number(argc, argv, ++i);
            std::printf("mode %d\n", set_video_mode(static_cast<std::uint8_t>(mode)));
        } else if (command == "mode") {
            std::printf("mode %d\n", get_video_mode());
        } else if (command == "palette") {
            const auto table = test_palette();
            load_palette(table);
        } else if (command == "picture") {
            auto frame = frame_buffer();
            for (int y = 0; y < SCREEN_HEIGHT; ++y)
                for (int x = 0; x < SCREEN_WIDTH; ++x)
                    frame[static_cast<std::size_t>(y * SCREEN_WIDTH + x)] =
                        static_cast<std::uint8_t>(x + 3 * y);
        } else if (command == "pixel") {
            const int x = number(argc, argv, ++i);
            const int y = number(argc, argv, ++i);
            const int colour = number(argc, argv, ++i);
            frame_buffer()[static_cast<std::size_t>(y * SCREEN_WIDTH + x)] =
                static_cast<std::uint8_t>(colour);
        } else if (command == "print") {
            const int column = number(argc, argv, ++i);
            const int row = number(argc, argv, ++i);
            const char* text = ++i < argc ? argv[i] : "";
            set_text_cursor(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
            screen_print("%s", text);
        } else if (command == "print-utf8") {
            const int column = number(argc, argv, ++i);
            const int row = number(argc, argv, ++i);
            const char* text = ++i < argc ? argv[i] : "";
            std::array<char, TEXT_COLUMNS * TEXT_ROWS + 1> bytes{};
            utf8_to_cp437(text, std::span<char>(bytes.data(), bytes.size() - 1));
            set_text_cursor(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
            screen_print("%s", bytes.data());
        } else if (command == "reset") {
            std::printf("reset %d\n", mouse_reset() ? 1 : 0);
        } else if (command == "show") {
            mouse_show();
        } else if (command == "hide") {
            mouse_hide();
        } else if (command == "status") {
            const MouseStatus status = mouse_status();
            std::printf("status %d %d %d\n", status.buttons, status.horizontal, status.vertical);
        } else if (command == "press") {
            const int button = number(argc, argv, ++i);
            const MousePress press = mouse_press_info(static_cast<std::uint16_t>(button));
            std::printf("press %d %d %d %d\n", button, press.count, press.horizontal,
                        press.vertical);
        } else if (command == "shift") {
            std::printf("shift %d\n", shift_state());
        } else if (command == "ticks") {
            std::printf("ticks %u\n", static_cast<unsigned>(read_ticks()));
        } else if (command == "avail") {
            std::printf("avail %d\n", key_available() ? 1 : 0);
        } else if (command == "key") {
            std::printf("key %d\n", read_key());
        } else if (command == "keys") {
            const int count = number(argc, argv, ++i);
            std::string line = "keys";
            for (int k = 0; k < count; ++k)
                line += " " + std::to_string(read_key());
            std::printf("%s\n", line.c_str());
        } else if (command == "drain") {
            std::string line = "drain";
            while (key_available())
                line += " " + std::to_string(read_key());
            std::printf("%s\n", line.c_str());
        } else if (command == "poll") {
            const int count = number(argc, argv, ++i);
            for (int k = 0; k < count; ++k)
                key_available();
        } else if (command == "until-key") {
            unsigned long polls = 1;
            while (!key_available())
                ++polls;
            std::printf("polls %lu\n", polls);
        } else if (command == "close") {
            std::printf("close %d\n", take_close_request() ? 1 : 0);
        } else if (command == "title") {
            set_window_title(++i < argc ? argv[i] : "");
        } else if (command == "drops") {
            std::string path;
            while (take_dropped_file(path))
                std::printf("drop %s\n", path.c_str());
            std::printf("drops end\n");
        } else if (command == "idle") {
            std::atexit(print_idle_polls);
            for (;;) {
                ++idle_polls;
                key_available();
            }
        } else {
            std::fprintf(stderr, "display_probe: unknown command %s\n", command.c_str());
            return 64;
        }
    }
    return 0;
}
