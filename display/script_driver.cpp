// The script driver: input from a script file, a virtual clock, no window.
// The script's language is described where it is read, in script_reader.cpp.
//
// Time
//   The clock counts virtual milliseconds from 0 and moves on by 1 ms at
//   every polling call. Moment i takes place at a fixed time: the first one
//   gap ms after the start, each later one gap ms (plus its waits) after the
//   one before, with the gap in force when it begins. A polling call that
//   reaches a moment's time applies that moment, and at most one moment a
//   call: moments that fall due together follow in the next calls.
//   read_key with an empty buffer (no close pending) sets the clock straight
//   to the next moment's time when that is still ahead. A program that
//   polls a minute of virtual time without a moment, while the next one is
//   more than a minute ahead (a long wait), finds the clock moved on to a
//   minute before it: the minute before and after each moment pass 1 ms a
//   poll, and a wait of days costs no more polls than one of minutes.
//   Ticks: 655,360 at the start (about ten in the morning), growing at
//   1,193,180 / 65,536 a second of virtual time, back to 0 at midnight, the
//   1,573,040th tick of the day.
//
// The end
//   When no moment is left, the program ends with "PROGRAM: script ended" and
//   status 3 at the first polling call 10 s (virtual) after the last moment,
//   or at once when read_key would wait. A script that cannot be read, is
//   larger than 16 MiB, or has a line longer than 1 MiB or that is none of
//   the above, ends the program in display_start with status 2 and a
//   message naming the file (and the line). So does a moment whose keys no
//   longer fit in the keyboard buffer (4,096 keys not read) or whose drop
//   finds 16 drops not taken, when it takes place: a test must not lose
//   input silently. No memory for the script ends the program with
//   "PROGRAM: not enough near memory" and status 1.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "display/machine.h"
#include "display/screen_dump.h"
#include "display/script.h"
#include "display/script_driver.h"

namespace display_detail {
namespace {

constexpr std::int64_t END_AFTER_MS = 10000;
constexpr std::int64_t JUMP_AFTER_MS = 60000;  // idle polling before the clock jumps
constexpr std::size_t SCRIPT_MAX_BYTES = 16u << 20;

[[noreturn]] void script_ended()
{
    std::fprintf(stderr, "%s: script ended\n", machine().program_name);
    std::exit(3);
}

// A moment that cannot take place as written ends the program, as a bad
// line does.
[[noreturn]] void moment_failed(const Moment& moment, const char* reason)
{
    std::fprintf(stderr, "%s: %s:%d: %s\n", machine().program_name, script().path, moment.line,
                 reason);
    std::exit(2);
}

void apply_step(const Moment& moment, const Step& step)
{
    Machine& m = machine();
    Script& s = script();
    switch (step.kind) {
    case StepKind::key:
        if (!push_keys(std::span<const std::uint8_t>(step.codes.data(), step.code_count)))
            moment_failed(moment, "the keyboard buffer is full (4096 keys not read)");
        break;
    case StepKind::type:
        if (!push_keys(std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(step.text.data()), step.text.size())))
            moment_failed(moment, "the keyboard buffer is full (4096 keys not read)");
        break;
    case StepKind::move:
        m.horizontal = step.horizontal;
        m.vertical = step.vertical;
        break;
    case StepKind::press:
        if (m.mouse_driver) {
            auto& presses = m.presses[step.button];
            m.buttons = static_cast<std::uint16_t>(m.buttons | (1u << step.button));
            if (presses.count < 0xFFFF)
                ++presses.count;
            presses.horizontal = m.horizontal;
            presses.vertical = m.vertical;
        }
        break;
    case StepKind::release:
        m.buttons = static_cast<std::uint16_t>(m.buttons & ~(1u << step.button));
        break;
    case StepKind::shift:
        m.shift_flags = step.on ? static_cast<std::uint8_t>(m.shift_flags | SHIFT_LEFT)
                                : static_cast<std::uint8_t>(m.shift_flags & ~SHIFT_LEFT);
        break;
    case StepKind::ticks:
        s.tick_base = step.ticks;
        s.tick_base_ms = s.clock_ms;
        break;
    case StepKind::close:
        m.close_pending = true;
        break;
    case StepKind::drop:
        if (!push_drop(step.text))
            moment_failed(moment, "16 dropped files not taken");
        break;
    case StepKind::dump: {
        std::string failed;
        if (!write_screen_dump(std::string(step.text), &failed)) {
            std::fprintf(stderr, "%s: cannot write %s\n", m.program_name, failed.c_str());
            std::exit(2);
        }
        break;
    }
    }
}

// The whole file, at most SCRIPT_MAX_BYTES, kept for the program's run
// (the steps point into it).
enum class ReadResult { ok, unreadable, too_large, no_memory };

std::unique_ptr<char[], FreeBlock> loaded_text;

ReadResult read_script_file(const char* path, std::string_view& text)
{
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    const std::unique_ptr<std::FILE, Closer> file(std::fopen(path, "rb"));
    if (!file)
        return ReadResult::unreadable;
    // Grows by doubling up to one byte past the limit, which tells a file
    // that is too large.
    std::unique_ptr<char[], FreeBlock> buffer;
    std::size_t room = 0;
    std::size_t size = 0;
    for (;;) {
        if (size == room) {
            if (room > SCRIPT_MAX_BYTES)
                return ReadResult::too_large;
            const std::size_t grown =
                std::min(std::max<std::size_t>(2 * room, 64 << 10), SCRIPT_MAX_BYTES + 1);
            std::unique_ptr<char[], FreeBlock> bigger(allocate_block<char>(grown));
            if (!bigger)
                return ReadResult::no_memory;
            std::copy(buffer.get(), buffer.get() + size, bigger.get());
            buffer = std::move(bigger);
            room = grown;
        }
        const std::size_t got = std::fread(buffer.get() + size, 1, room - size, file.get());
        size += got;
        if (got == 0)
            break;
    }
    if (std::ferror(file.get()) != 0)
        return ReadResult::unreadable;
    if (size > SCRIPT_MAX_BYTES)
        return ReadResult::too_large;
    loaded_text = std::move(buffer);
    text = std::string_view(loaded_text.get(), size);
    return ReadResult::ok;
}

}  // namespace

Script& script()
{
    static Script state;
    return state;
}

void script_load(const char* path)
{
    const char* program = machine().program_name;
    std::string_view text;
    switch (read_script_file(path, text)) {
    case ReadResult::ok:
        break;
    case ReadResult::unreadable:
        std::fprintf(stderr, "%s: cannot read script %s\n", program, path);
        std::exit(2);
    case ReadResult::too_large:
        std::fprintf(stderr, "%s: script %s is larger than 16 MiB\n", program, path);
        std::exit(2);
    case ReadResult::no_memory:
        std::fprintf(stderr, "%s: not enough near memory\n", program);
        std::exit(1);
    }

    int line = 0;
    Refusal refusal;
    switch (parse_script(text, line, refusal)) {
    case ParseResult::ok:
        break;
    case ParseResult::bad_line:
        std::fprintf(stderr, "%s: %s:%d: %s\n", program, path, line, refusal.text.data());
        std::exit(2);
    case ParseResult::no_memory:
        std::fprintf(stderr, "%s: not enough near memory\n", program);
        std::exit(1);
    }
    Script& s = script();
    s.path = path;
    machine().mouse_driver = s.mouse;
}

bool script_parse(std::string_view text, int& line, std::string& error)
{
    Refusal refusal;
    switch (parse_script(text, line, refusal)) {
    case ParseResult::ok:
        return true;
    case ParseResult::bad_line:
        error = refusal.text.data();
        return false;
    case ParseResult::no_memory:
        line = 0;
        error = "not enough memory";
        return false;
    }
    return false;
}

void script_poll(bool wait_for_input)
{
    Script& s = script();
    const Machine& m = machine();
    ++s.clock_ms;
    const bool has_next = s.next < s.moment_count;
    const bool would_wait = wait_for_input && !key_waiting() && !m.close_pending;
    if (has_next) {
        const std::int64_t next_ms = s.moments[s.next].time_ms;
        if (would_wait && next_ms > s.clock_ms)
            s.clock_ms = next_ms;
        else if (s.clock_ms - s.last_moment_ms >= JUMP_AFTER_MS &&
                 next_ms - s.clock_ms > JUMP_AFTER_MS)
            s.clock_ms = next_ms - JUMP_AFTER_MS;
    }
    if (has_next && s.moments[s.next].time_ms <= s.clock_ms) {
        const Moment& moment = s.moments[s.next];
        ++s.next;
        s.last_moment_ms = s.clock_ms;
        for (std::size_t i = 0; i < moment.step_count; ++i)
            apply_step(moment, s.steps[moment.first_step + i]);
        return;
    }
    if (!has_next && (would_wait || s.clock_ms - s.last_moment_ms >= END_AFTER_MS))
        script_ended();
}

std::uint32_t script_ticks()
{
    const Script& s = script();
    // Whole periods of 65,536 s first, so that no product overflows.
    const std::int64_t elapsed_ms = s.clock_ms - s.tick_base_ms;
    const std::int64_t periods = elapsed_ms / MS_PER_PERIOD;
    const std::int64_t rest_ms = elapsed_ms % MS_PER_PERIOD;
    const std::int64_t grown = (periods % TICKS_PER_DAY) * (TICKS_PER_PERIOD % TICKS_PER_DAY) +
                               rest_ms * TICKS_PER_PERIOD / MS_PER_PERIOD;
    return static_cast<std::uint32_t>((s.tick_base + grown % TICKS_PER_DAY) % TICKS_PER_DAY);
}

bool script_vga_available()
{
    return script().vga;
}

}  // namespace display_detail
