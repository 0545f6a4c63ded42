// The script driver: input from a script file, a virtual clock, no window.
//
// The script
//   One line is one moment; steps on the same line, separated by ';', take
//   place together. Blank lines and lines whose first non-blank character is
//   '#' are skipped. Words are separated by spaces or tabs; a trailing '\r'
//   is ignored. Numbers are decimal or 0x-prefixed hexadecimal.
//
//   Set-up lines, applied when the script is read, wherever they stand:
//     no-vga       set_video_mode(0x13) fails and gives 3
//     no-mouse     mouse_reset gives false; no button is ever down or counted
//
//   Steps:
//     key K        one key. K is one character ("key ;" and "key #" work
//                  too); a number of two or more digits, 0..255 ("key 05",
//                  "key 27", "key 0x1b"), for a one-byte code; or a name:
//                  Enter 13, Escape 27, Space 32, Tab 9, Backspace 8, and the
//                  extended keys, which give 0 then the scan code: Up 0x48,
//                  Down 0x50, Left 0x4B, Right 0x4D, Home 0x47, End 0x4F,
//                  PageUp 0x49, PageDown 0x51, Insert 0x52, Delete 0x53,
//                  F1..F10 0x3B..0x44. A single digit is the character.
//     type TEXT    every byte after "type " up to the end of the line, ';'
//                  included, goes into the keyboard buffer at once
//     move H V     mouse position, H 0..639, V 0..199
//     press B      B (left, right, middle) goes down at the current position;
//                  its press count grows by one and the position is kept
//     release B    B goes up
//     click B H V  stands for "move H V", "press B" and "release B" as three
//                  moments in a row: whatever comes before the click on its
//                  line joins the move, whatever follows joins the release
//     shift on|off the left Shift key held or not
//     ticks N      the tick count becomes N (0..1,573,039) and grows from there
//     wait N       the next moment comes N ticks later than it would have
//                  (the ticks are turned into whole milliseconds, rounded up,
//                  so that at least N ticks pass); waits add up
//     gap MS       moments after it follow each other MS ms apart (200 at
//                  first; 0 allowed)
//     close        a request to close the window
//     drop PATH    a file dropped on the window: every byte after "drop "
//                  up to the end of the line, ';' and blanks included, is
//                  its path (at most 4,095 bytes, no zero byte)
//     dump NAME    writes NAME.png, NAME.txt and NAME.title (the window's
//                  title and a newline), NAME (one word, no ';')
//                  relative to the current folder, folders included; a dump
//                  that cannot be written ends the program with
//                  status 2, so that no test mistakes a missing dump for a pass
//
// Time
//   The clock counts virtual milliseconds from 0 and moves on by 1 ms at
//   every polling call. Moment i takes place at a fixed time: the first one
//   gap ms after the start, each later one gap ms (plus its waits) after the
//   one before, with the gap in force when it begins. A polling call that
//   reaches a moment's time applies that moment, and at most one moment a
//   call: moments that fall due together follow in the next calls.
//   read_key with an empty buffer (no close pending) sets the clock straight
//   to the next moment's time when that is still ahead.
//   Ticks: 655,360 at the start (about ten in the morning), growing at
//   1,193,180 / 65,536 a second of virtual time, back to 0 at midnight, the
//   1,573,040th tick of the day.
//
// The end
//   When no moment is left, the program ends with "PROGRAM: script ended" and
//   status 3 at the first polling call 10 s (virtual) after the last moment,
//   or at once when read_key would wait. A script that cannot be read, or a
//   line that is none of the above, ends the program in display_start with
//   status 2 and a message naming the file and the line.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "display/machine.h"
#include "display/script_driver.h"
#include "display/screen_dump.h"

namespace display_detail {
namespace {

constexpr std::int64_t DEFAULT_GAP_MS = 200;
constexpr std::int64_t END_AFTER_MS = 10000;
constexpr std::uint32_t START_TICKS = 655360;
constexpr std::uint32_t TICKS_PER_DAY = 1573040;
constexpr std::int64_t TICK_HZ_NUMERATOR = 1193180;  // ticks per 65,536 s
constexpr std::int64_t TICK_MS_DENOMINATOR = 65536LL * 1000;

enum class StepKind { keys, move, press, release, shift, ticks, close, drop, dump };

struct Step {
    StepKind kind = StepKind::keys;
    std::vector<std::uint8_t> keys;  // keys
    std::uint16_t horizontal = 0;    // move
    std::uint16_t vertical = 0;
    std::size_t button = 0;   // press, release: 0 left, 1 right, 2 middle
    bool on = false;          // shift
    std::uint32_t ticks = 0;  // ticks
    std::string name;         // dump; drop: the path
};

struct Moment {
    std::int64_t time_ms = 0;
    std::vector<Step> steps;
};

struct Script {
    bool vga = true;
    std::vector<Moment> moments;
    std::size_t next = 0;  // the next moment to apply
    std::int64_t clock_ms = 0;
    std::int64_t last_moment_ms = 0;  // when the last moment was applied
    std::uint32_t tick_base = START_TICKS;
    std::int64_t tick_base_ms = 0;  // the clock when tick_base held
};

Script& script()
{
    static Script state;
    return state;
}

struct KeyName {
    std::string_view name;
    std::uint8_t code = 0;
    bool extended = false;  // 0 first, then code as the scan code
};

constexpr KeyName KEY_NAMES[] = {
    {"Enter", 13, false},     {"Escape", 27, false},   {"Space", 32, false},
    {"Tab", 9, false},        {"Backspace", 8, false}, {"Up", 0x48, true},
    {"Down", 0x50, true},     {"Left", 0x4B, true},    {"Right", 0x4D, true},
    {"Home", 0x47, true},     {"End", 0x4F, true},     {"PageUp", 0x49, true},
    {"PageDown", 0x51, true}, {"Insert", 0x52, true},  {"Delete", 0x53, true},
    {"F1", 0x3B, true},       {"F2", 0x3C, true},      {"F3", 0x3D, true},
    {"F4", 0x3E, true},       {"F5", 0x3F, true},      {"F6", 0x40, true},
    {"F7", 0x41, true},       {"F8", 0x42, true},      {"F9", 0x43, true},
    {"F10", 0x44, true},
};

constexpr std::string_view BUTTON_NAMES[] = {"left", "right", "middle"};

bool parse_number(std::string_view text, std::uint64_t max, std::uint64_t& value)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty())
        return false;
    std::uint64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, base);
    if (error != std::errc() || end != text.data() + text.size() || parsed > max)
        return false;
    value = parsed;
    return true;
}

bool parse_key(std::string_view text, std::vector<std::uint8_t>& keys)
{
    if (text.size() == 1) {
        keys.push_back(static_cast<std::uint8_t>(text[0]));
        return true;
    }
    for (const KeyName& key : KEY_NAMES) {
        if (key.name == text) {
            if (key.extended)
                keys.push_back(0);
            keys.push_back(key.code);
            return true;
        }
    }
    std::uint64_t code = 0;
    if (!parse_number(text, 255, code))
        return false;
    keys.push_back(static_cast<std::uint8_t>(code));
    return true;
}

bool parse_button(std::string_view text, std::size_t& button)
{
    for (std::size_t i = 0; i < std::size(BUTTON_NAMES); ++i) {
        if (BUTTON_NAMES[i] == text) {
            button = i;
            return true;
        }
    }
    return false;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// A cursor over one line of the script.
struct LineReader {
    std::string_view line;
    std::size_t pos = 0;

    void skip_blanks()
    {
        while (pos < line.size() && is_blank(line[pos]))
            ++pos;
    }
    bool at_item_end()
    {
        skip_blanks();
        return pos >= line.size() || line[pos] == ';';
    }
    // The next word: up to a blank, a ';' or the end of the line.
    std::string_view word()
    {
        skip_blanks();
        const std::size_t start = pos;
        while (pos < line.size() && !is_blank(line[pos]) && line[pos] != ';')
            ++pos;
        return line.substr(start, pos - start);
    }
};

// Gives each moment its time while the lines are read.
struct Schedule {
    std::int64_t gap_ms = DEFAULT_GAP_MS;
    std::int64_t wait_ms = 0;  // waits for the next moment
    std::int64_t last_ms = 0;  // the time of the last moment begun
    bool moment_open = false;  // the current line has begun a moment
};

void begin_moment(Script& s, Schedule& schedule)
{
    Moment moment;
    moment.time_ms = schedule.last_ms + schedule.gap_ms + schedule.wait_ms;
    schedule.last_ms = moment.time_ms;
    schedule.wait_ms = 0;
    schedule.moment_open = true;
    s.moments.push_back(std::move(moment));
}

void add_step(Script& s, Schedule& schedule, Step step)
{
    if (!schedule.moment_open)
        begin_moment(s, schedule);
    s.moments.back().steps.push_back(std::move(step));
}

// Reads one line into the script; false, with the reason, on anything it
// does not know.
bool read_line(Script& s, Schedule& schedule, std::string_view text, std::string& error)
{
    LineReader in{text, 0};
    in.skip_blanks();
    if (in.pos >= text.size() || text[in.pos] == '#')
        return true;
    schedule.moment_open = false;
    auto fail = [&](const std::string& reason) {
        error = reason;
        return false;
    };

    while (true) {
        in.skip_blanks();
        if (in.pos >= text.size())
            break;
        if (text[in.pos] == ';') {
            ++in.pos;
            continue;
        }
        const std::string word(in.word());
        if (word.empty())
            return fail("unexpected '" + std::string(1, text[in.pos]) + "'");
        Step step;
        if (word == "no-vga") {
            s.vga = false;
        } else if (word == "no-mouse") {
            machine().mouse_driver = false;
        } else if (word == "type") {
            // The rest of the line after one separating blank, ';' and all.
            if (in.pos < text.size())
                ++in.pos;
            const std::string_view rest = text.substr(std::min(in.pos, text.size()));
            if (rest.empty())
                return fail("type needs text");
            step.kind = StepKind::keys;
            step.keys.assign(rest.begin(), rest.end());
            add_step(s, schedule, std::move(step));
            in.pos = text.size();
            continue;
        } else if (word == "key") {
            in.skip_blanks();
            std::string_view key;
            if (in.pos < text.size() && text[in.pos] == ';') {
                key = text.substr(in.pos, 1);
                ++in.pos;
            } else {
                key = in.word();
            }
            if (key.empty())
                return fail("key needs a key");
            step.kind = StepKind::keys;
            if (!parse_key(key, step.keys))
                return fail("unknown key '" + std::string(key) + "'");
            add_step(s, schedule, std::move(step));
        } else if (word == "move" || word == "click") {
            std::size_t button = 0;
            if (word == "click") {
                const std::string_view name = in.word();
                if (!parse_button(name, button))
                    return fail("unknown button '" + std::string(name) +
                                "' (left, right or middle)");
            }
            std::uint64_t h = 0;
            std::uint64_t v = 0;
            const std::string_view h_text = in.word();
            const std::string_view v_text = in.word();
            if (!parse_number(h_text, 639, h) || !parse_number(v_text, 199, v))
                return fail(word + " needs a position H 0..639 and V 0..199");
            step.kind = StepKind::move;
            step.horizontal = static_cast<std::uint16_t>(h);
            step.vertical = static_cast<std::uint16_t>(v);
            add_step(s, schedule, std::move(step));
            if (word == "click") {
                Step press;
                press.kind = StepKind::press;
                press.button = button;
                begin_moment(s, schedule);
                add_step(s, schedule, std::move(press));
                Step release;
                release.kind = StepKind::release;
                release.button = button;
                begin_moment(s, schedule);
                add_step(s, schedule, std::move(release));
            }
        } else if (word == "press" || word == "release") {
            const std::string_view name = in.word();
            if (!parse_button(name, step.button))
                return fail("unknown button '" + std::string(name) + "' (left, right or middle)");
            step.kind = word == "press" ? StepKind::press : StepKind::release;
            add_step(s, schedule, std::move(step));
        } else if (word == "shift") {
            const std::string_view state = in.word();
            if (state != "on" && state != "off")
                return fail("shift needs on or off");
            step.kind = StepKind::shift;
            step.on = state == "on";
            add_step(s, schedule, std::move(step));
        } else if (word == "ticks") {
            std::uint64_t ticks = 0;
            if (!parse_number(in.word(), TICKS_PER_DAY - 1, ticks))
                return fail("ticks needs a tick count 0..1573039");
            step.kind = StepKind::ticks;
            step.ticks = static_cast<std::uint32_t>(ticks);
            add_step(s, schedule, std::move(step));
        } else if (word == "wait") {
            std::uint64_t ticks = 0;
            if (!parse_number(in.word(), 0xFFFFFFFFu, ticks))
                return fail("wait needs a tick count");
            const auto ticks64 = static_cast<std::int64_t>(ticks);
            schedule.wait_ms +=
                (ticks64 * TICK_MS_DENOMINATOR + TICK_HZ_NUMERATOR - 1) / TICK_HZ_NUMERATOR;
        } else if (word == "gap") {
            std::uint64_t ms = 0;
            if (!parse_number(in.word(), 86400000, ms))
                return fail("gap needs milliseconds");
            schedule.gap_ms = static_cast<std::int64_t>(ms);
        } else if (word == "drop") {
            // The rest of the line after one separating blank, as written.
            if (in.pos < text.size())
                ++in.pos;
            const std::string_view rest = text.substr(std::min(in.pos, text.size()));
            if (rest.empty())
                return fail("drop needs a path");
            if (rest.find('\0') != std::string_view::npos)
                return fail("a path has no zero byte");
            if (rest.size() >= DROP_PATH_BYTES)
                return fail("drop path longer than " + std::to_string(DROP_PATH_BYTES - 1) +
                            " bytes");
            step.kind = StepKind::drop;
            step.name = std::string(rest);
            add_step(s, schedule, std::move(step));
            in.pos = text.size();
            continue;
        } else if (word == "close") {
            step.kind = StepKind::close;
            add_step(s, schedule, std::move(step));
        } else if (word == "dump") {
            const std::string_view name = in.word();
            if (name.empty())
                return fail("dump needs a name");
            step.kind = StepKind::dump;
            step.name = std::string(name);
            add_step(s, schedule, std::move(step));
        } else {
            return fail("unknown step '" + word + "'");
        }
        if (!in.at_item_end())
            return fail("unexpected '" + std::string(in.word()) + "' after " + word);
    }
    schedule.moment_open = false;
    return true;
}

[[noreturn]] void script_ended()
{
    std::fprintf(stderr, "%s: script ended\n", machine().program_name.c_str());
    std::exit(3);
}

void apply_step(const Step& step)
{
    Machine& m = machine();
    Script& s = script();
    switch (step.kind) {
    case StepKind::keys:
        m.keys.insert(m.keys.end(), step.keys.begin(), step.keys.end());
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
        push_drop(step.name);
        break;
    case StepKind::dump: {
        std::string failed;
        if (!write_screen_dump(step.name, &failed)) {
            std::fprintf(stderr, "%s: cannot write %s\n", m.program_name.c_str(), failed.c_str());
            std::exit(2);
        }
        break;
    }
    }
}

}  // namespace

void script_load(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    std::string text;
    bool read_failed = file == nullptr;
    if (file != nullptr) {
        std::array<char, 4096> buffer{};
        std::size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
            text.append(buffer.data(), n);
        read_failed = std::ferror(file) != 0;
        std::fclose(file);
    }
    if (read_failed) {
        std::fprintf(stderr, "%s: cannot read script %s\n", machine().program_name.c_str(), path);
        std::exit(2);
    }

    int line = 0;
    std::string reason;
    if (!script_parse(text, line, reason)) {
        std::fprintf(stderr, "%s: %s:%d: %s\n", machine().program_name.c_str(), path, line,
                     reason.c_str());
        std::exit(2);
    }
}

bool script_parse(std::string_view text, int& line, std::string& error)
{
    Script& s = script();
    s = Script{};
    Schedule schedule;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view one(text.data() + start, end - start);
        if (!one.empty() && one.back() == '\r')
            one.remove_suffix(1);
        if (!read_line(s, schedule, one, error)) {
            line = number + 1;
            return false;
        }
        ++number;
        start = end + 1;
    }
    return true;
}

void script_poll(bool wait_for_input)
{
    Script& s = script();
    const Machine& m = machine();
    ++s.clock_ms;
    const bool has_next = s.next < s.moments.size();
    const bool would_wait = wait_for_input && m.keys.empty() && !m.close_pending;
    if (would_wait && has_next && s.moments[s.next].time_ms > s.clock_ms)
        s.clock_ms = s.moments[s.next].time_ms;
    if (has_next && s.moments[s.next].time_ms <= s.clock_ms) {
        const Moment& moment = s.moments[s.next];
        ++s.next;
        s.last_moment_ms = s.clock_ms;
        for (const Step& step : moment.steps)
            apply_step(step);
        return;
    }
    if (!has_next && (would_wait || s.clock_ms - s.last_moment_ms >= END_AFTER_MS))
        script_ended();
}

std::uint32_t script_ticks()
{
    const Script& s = script();
    const std::int64_t elapsed_ms = s.clock_ms - s.tick_base_ms;
    const std::int64_t grown = elapsed_ms * TICK_HZ_NUMERATOR / TICK_MS_DENOMINATOR;
    const std::int64_t ticks = static_cast<std::int64_t>(s.tick_base) + grown;
    return static_cast<std::uint32_t>(ticks % TICKS_PER_DAY);
}

bool script_vga_available()
{
    return script().vga;
}

}  // namespace display_detail
