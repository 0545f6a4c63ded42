// The script driver: input from a script file, a virtual clock, no window.
//
// The script
//   One line is one moment; steps on the same line, separated by ';', take
//   place together. Blank lines and lines whose first non-blank character is
//   '#' are skipped. Words are separated by spaces or tabs; a trailing '\r'
//   is ignored. Numbers are decimal or 0x-prefixed hexadecimal; a number
//   outside the range its step names makes the line a bad one.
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
//                  included, goes into the keyboard buffer at once (at most
//                  4,096 keys a line, with the line's key steps)
//     move H V     mouse position, H 0..639, V 0..199
//     press B      B (left, right, middle) goes down at the current position;
//                  its press count grows by one and the position is kept
//     release B    B goes up
//     click B H V  stands for "move H V", "press B" and "release B" as three
//                  moments in a row: whatever comes before the click on its
//                  line joins the move, whatever follows joins the release
//     shift on|off the left Shift key held or not
//     ticks N      the tick count becomes N (0..1,573,039) and grows from there
//     wait N       the next moment comes N ticks (0..4,294,967,295) later
//                  than it would have (the ticks are turned into whole
//                  milliseconds, rounded up, so that at least N ticks pass);
//                  waits add up, and the times they give stop at about 146
//                  million years instead of going round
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
//
// Memory
//   The script's text is kept whole; its steps are counted in a first
//   reading and stored in one block in a second, pointing into the text.
#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "display/machine.h"
#include "display/screen_dump.h"
#include "display/script_driver.h"

namespace display_detail {
namespace {

constexpr std::int64_t DEFAULT_GAP_MS = 200;
constexpr std::int64_t END_AFTER_MS = 10000;
constexpr std::int64_t JUMP_AFTER_MS = 60000;  // idle polling before the clock jumps
constexpr std::uint32_t START_TICKS = 655360;
constexpr std::uint32_t TICKS_PER_DAY = 1573040;
// 1,193,180 ticks take exactly 65,536,000 ms.
constexpr std::int64_t TICKS_PER_PERIOD = 1193180;
constexpr std::int64_t MS_PER_PERIOD = 65536000;
// Moment times stop here (about 146 million years) instead of overflowing.
constexpr std::int64_t LATEST_MS = std::numeric_limits<std::int64_t>::max() / 2;

constexpr std::size_t SCRIPT_MAX_BYTES = 16u << 20;
constexpr std::size_t LINE_MAX_BYTES = 1u << 20;

enum class StepKind { key, type, move, press, release, shift, ticks, close, drop, dump };

struct Step {
    StepKind kind = StepKind::key;
    std::array<std::uint8_t, 2> codes{};  // key: one code, or 0 and a scan code
    std::size_t code_count = 0;
    std::string_view text;         // type: its keys; drop: the path; dump: the name
    std::uint16_t horizontal = 0;  // move
    std::uint16_t vertical = 0;
    std::size_t button = 0;   // press, release: 0 left, 1 right, 2 middle
    bool on = false;          // shift
    std::uint32_t ticks = 0;  // ticks
};

struct Moment {
    std::int64_t time_ms = 0;
    std::size_t first_step = 0;
    std::size_t step_count = 0;
    int line = 0;  // from 1, for messages
};

// The script read: while counting, moments and steps are null and only the
// counts grow.
struct Script {
    const char* path = "";  // for messages
    bool vga = true;
    bool mouse = true;
    std::unique_ptr<Moment[], FreeBlock> moments;
    std::size_t moment_count = 0;
    std::unique_ptr<Step[], FreeBlock> steps;
    std::size_t step_count = 0;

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

std::int64_t add_ms(std::int64_t a, std::int64_t b)
{
    return std::min(a, LATEST_MS - std::min(b, LATEST_MS)) + std::min(b, LATEST_MS);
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

bool parse_key(std::string_view text, Step& step)
{
    if (text.size() == 1) {
        step.codes[0] = static_cast<std::uint8_t>(text[0]);
        step.code_count = 1;
        return true;
    }
    for (const KeyName& key : KEY_NAMES) {
        if (key.name == text) {
            step.codes = {key.extended ? std::uint8_t{0} : key.code, key.code};
            step.code_count = key.extended ? 2 : 1;
            return true;
        }
    }
    std::uint64_t code = 0;
    if (!parse_number(text, 255, code))
        return false;
    step.codes[0] = static_cast<std::uint8_t>(code);
    step.code_count = 1;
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
    // The rest of the line after one separating blank, ';' and all.
    std::string_view rest()
    {
        if (pos < line.size())
            ++pos;
        const std::string_view text = line.substr(std::min(pos, line.size()));
        pos = line.size();
        return text;
    }
};

// The reason a line is refused, for its message.
struct Refusal {
    std::array<char, 160> text{};
};

// Gives each moment its time while the lines are read.
struct Schedule {
    std::int64_t gap_ms = DEFAULT_GAP_MS;
    std::int64_t wait_ms = 0;   // waits for the next moment
    std::int64_t last_ms = 0;   // the time of the last moment begun
    bool moment_open = false;   // the current line has begun a moment
    int line = 0;               // the line being read, from 1
    std::size_t line_keys = 0;  // keys the current line puts in
};

void begin_moment(Script& s, Schedule& schedule)
{
    const std::int64_t time_ms =
        add_ms(add_ms(schedule.last_ms, schedule.gap_ms), schedule.wait_ms);
    if (s.moments)
        s.moments[s.moment_count] = Moment{time_ms, s.step_count, 0, schedule.line};
    ++s.moment_count;
    schedule.last_ms = time_ms;
    schedule.wait_ms = 0;
    schedule.moment_open = true;
}

void add_step(Script& s, Schedule& schedule, const Step& step)
{
    if (!schedule.moment_open)
        begin_moment(s, schedule);
    if (s.steps) {
        s.steps[s.step_count] = step;
        ++s.moments[s.moment_count - 1].step_count;
    }
    ++s.step_count;
}

// Reads one line into the script; false, with the reason, on anything it
// does not know.
bool read_line(Script& s, Schedule& schedule, std::string_view text, Refusal& refusal)
{
    auto fail = [&](const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(refusal.text.data(), refusal.text.size(), format, args);
        va_end(args);
        return false;
    };
    // Words quoted in messages are cut to this many bytes.
    constexpr int QUOTED = 40;
    auto quoted_length = [](std::string_view word) {
        return static_cast<int>(std::min<std::size_t>(word.size(), QUOTED));
    };

    if (text.size() > LINE_MAX_BYTES)
        return fail("line longer than 1 MiB");
    LineReader in{text, 0};
    in.skip_blanks();
    if (in.pos >= text.size() || text[in.pos] == '#')
        return true;
    schedule.moment_open = false;
    schedule.line_keys = 0;

    while (true) {
        in.skip_blanks();
        if (in.pos >= text.size())
            break;
        if (text[in.pos] == ';') {
            ++in.pos;
            continue;
        }
        const std::string_view word = in.word();
        if (word.empty())
            return fail("unexpected '%c'", text[in.pos]);
        Step step;
        if (word == "no-vga") {
            s.vga = false;
        } else if (word == "no-mouse") {
            s.mouse = false;
        } else if (word == "type") {
            step.kind = StepKind::type;
            step.text = in.rest();
            if (step.text.empty())
                return fail("type needs text");
            schedule.line_keys += step.text.size();
            if (schedule.line_keys > KEY_BUFFER_BYTES)
                return fail("more than %u keys at once", static_cast<unsigned>(KEY_BUFFER_BYTES));
            add_step(s, schedule, step);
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
            step.kind = StepKind::key;
            if (!parse_key(key, step))
                return fail("unknown key '%.*s'", quoted_length(key), key.data());
            schedule.line_keys += step.code_count;
            if (schedule.line_keys > KEY_BUFFER_BYTES)
                return fail("more than %u keys at once", static_cast<unsigned>(KEY_BUFFER_BYTES));
            add_step(s, schedule, step);
        } else if (word == "move" || word == "click") {
            std::size_t button = 0;
            if (word == "click") {
                const std::string_view name = in.word();
                if (!parse_button(name, button))
                    return fail("unknown button '%.*s' (left, right or middle)",
                                quoted_length(name), name.data());
            }
            std::uint64_t h = 0;
            std::uint64_t v = 0;
            const std::string_view h_text = in.word();
            const std::string_view v_text = in.word();
            if (!parse_number(h_text, 639, h) || !parse_number(v_text, 199, v))
                return fail("%.*s needs a position H 0..639 and V 0..199",
                            static_cast<int>(word.size()), word.data());
            step.kind = StepKind::move;
            step.horizontal = static_cast<std::uint16_t>(h);
            step.vertical = static_cast<std::uint16_t>(v);
            add_step(s, schedule, step);
            if (word == "click") {
                Step press;
                press.kind = StepKind::press;
                press.button = button;
                begin_moment(s, schedule);
                add_step(s, schedule, press);
                Step release;
                release.kind = StepKind::release;
                release.button = button;
                begin_moment(s, schedule);
                add_step(s, schedule, release);
            }
        } else if (word == "press" || word == "release") {
            const std::string_view name = in.word();
            if (!parse_button(name, step.button))
                return fail("unknown button '%.*s' (left, right or middle)", quoted_length(name),
                            name.data());
            step.kind = word == "press" ? StepKind::press : StepKind::release;
            add_step(s, schedule, step);
        } else if (word == "shift") {
            const std::string_view state = in.word();
            if (state != "on" && state != "off")
                return fail("shift needs on or off");
            step.kind = StepKind::shift;
            step.on = state == "on";
            add_step(s, schedule, step);
        } else if (word == "ticks") {
            std::uint64_t ticks = 0;
            if (!parse_number(in.word(), TICKS_PER_DAY - 1, ticks))
                return fail("ticks needs a tick count 0..1573039");
            step.kind = StepKind::ticks;
            step.ticks = static_cast<std::uint32_t>(ticks);
            add_step(s, schedule, step);
        } else if (word == "wait") {
            std::uint64_t ticks = 0;
            if (!parse_number(in.word(), 0xFFFFFFFFu, ticks))
                return fail("wait needs a tick count 0..4294967295");
            // At most 2.4e11 ms each: no overflow before the sum is capped.
            const auto ticks64 = static_cast<std::int64_t>(ticks);
            const std::int64_t ms =
                (ticks64 * MS_PER_PERIOD + TICKS_PER_PERIOD - 1) / TICKS_PER_PERIOD;
            schedule.wait_ms = add_ms(schedule.wait_ms, ms);
        } else if (word == "gap") {
            std::uint64_t ms = 0;
            if (!parse_number(in.word(), 86400000, ms))
                return fail("gap needs milliseconds 0..86400000");
            schedule.gap_ms = static_cast<std::int64_t>(ms);
        } else if (word == "close") {
            step.kind = StepKind::close;
            add_step(s, schedule, step);
        } else if (word == "drop") {
            step.kind = StepKind::drop;
            step.text = in.rest();
            if (step.text.empty())
                return fail("drop needs a path");
            if (step.text.find('\0') != std::string_view::npos)
                return fail("a path has no zero byte");
            if (step.text.size() >= DROP_PATH_BYTES)
                return fail("drop path longer than %u bytes",
                            static_cast<unsigned>(DROP_PATH_BYTES - 1));
            add_step(s, schedule, step);
            continue;
        } else if (word == "dump") {
            step.kind = StepKind::dump;
            step.text = in.word();
            if (step.text.empty())
                return fail("dump needs a name");
            add_step(s, schedule, step);
        } else {
            return fail("unknown step '%.*s'", quoted_length(word), word.data());
        }
        if (!in.at_item_end()) {
            const std::string_view extra = in.word();
            return fail("unexpected '%.*s' after %.*s", quoted_length(extra), extra.data(),
                        static_cast<int>(word.size()), word.data());
        }
    }
    schedule.moment_open = false;
    return true;
}

// Reads every line into s; false, with the line and the reason, at the
// first one it refuses.
bool read_lines(Script& s, std::string_view text, int& line, Refusal& refusal)
{
    Schedule schedule;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view one = text.substr(start, end - start);
        if (!one.empty() && one.back() == '\r')
            one.remove_suffix(1);
        ++schedule.line;
        if (!read_line(s, schedule, one, refusal)) {
            line = schedule.line;
            return false;
        }
        start = end + 1;
    }
    return true;
}

enum class ParseResult { ok, bad_line, no_memory };

// Reads the script twice: counting, then into blocks of the counted size.
ParseResult parse(std::string_view text, int& line, Refusal& refusal)
{
    Script& s = script();
    s = Script{};
    if (!read_lines(s, text, line, refusal))
        return ParseResult::bad_line;
    const std::size_t moments = s.moment_count;
    const std::size_t steps = s.step_count;
    s = Script{};
    s.moments.reset(allocate_block<Moment>(std::max<std::size_t>(moments, 1)));
    s.steps.reset(allocate_block<Step>(std::max<std::size_t>(steps, 1)));
    if (!s.moments || !s.steps)
        return ParseResult::no_memory;
    const bool read = read_lines(s, text, line, refusal);
    assert(read && s.moment_count == moments && s.step_count == steps);
    return read ? ParseResult::ok : ParseResult::bad_line;
}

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
    switch (parse(text, line, refusal)) {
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
    switch (parse(text, line, refusal)) {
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
