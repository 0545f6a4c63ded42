// The script driver's reader: a script's text into moments and steps.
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
//                  "key 27", "key 0x1b"), for a one-byte code; or a name of
//                  the table in keys.h: Enter, Escape, Space, Tab and
//                  Backspace give their byte; Up, Down, Left, Right, Home,
//                  End, PageUp, PageDown, Insert, Delete and F1..F10 give 0,
//                  then their scan code. A single digit is the character.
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
// Memory
//   The script's text is kept whole; its steps are counted in a first
//   reading and stored in one block in a second, pointing into the text.
#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string_view>

#include "display/keys.h"
#include "display/machine.h"
#include "display/script.h"

namespace display_detail {
namespace {

constexpr std::int64_t DEFAULT_GAP_MS = 200;
constexpr std::size_t LINE_MAX_BYTES = 1u << 20;
// Moment times stop here (about 146 million years) instead of overflowing.
constexpr std::int64_t LATEST_MS = std::numeric_limits<std::int64_t>::max() / 2;

std::int64_t add_ms(std::int64_t a, std::int64_t b)
{
    return std::min(a, LATEST_MS - std::min(b, LATEST_MS)) + std::min(b, LATEST_MS);
}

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
    for (const KeyCodes& key : NAMED_KEYS) {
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

// Fills the refusal's reason; gives false, for the parser to return.
bool refuse(Refusal& refusal, const char* format, ...) __attribute__((format(printf, 2, 3)));

bool refuse(Refusal& refusal, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(refusal.text.data(), refusal.text.size(), format, args);
    va_end(args);
    return false;
}

// Words quoted in messages are cut to this many bytes.
constexpr int QUOTED = 40;

int quoted_length(std::string_view word)
{
    return static_cast<int>(std::min<std::size_t>(word.size(), QUOTED));
}

// What the parser of one step works on: the line, read up to the end of
// the step's name; the script it adds to; and the reason when it refuses.
struct StepLine {
    Script& script;
    Schedule& schedule;
    LineReader& in;
    Refusal& refusal;
    std::string_view name;  // the step's name, as written
};

// Counts a step's keys into its line's: at most the keyboard buffer's
// worth a line.
bool count_keys(StepLine& line, std::size_t keys)
{
    line.schedule.line_keys += keys;
    if (line.schedule.line_keys > KEY_BUFFER_BYTES)
        return refuse(line.refusal, "more than %u keys at once",
                      static_cast<unsigned>(KEY_BUFFER_BYTES));
    return true;
}

bool button_named(StepLine& line, std::size_t& button)
{
    const std::string_view name = line.in.word();
    if (!parse_button(name, button))
        return refuse(line.refusal, "unknown button '%.*s' (left, right or middle)",
                      quoted_length(name), name.data());
    return true;
}

// The parsers. Each reads what follows its step's name into step, whose
// kind is set already; the table says whether step is then added.

bool no_vga_line(StepLine& line, Step&)
{
    line.script.vga = false;
    return true;
}

bool no_mouse_line(StepLine& line, Step&)
{
    line.script.mouse = false;
    return true;
}

bool type_step(StepLine& line, Step& step)
{
    step.text = line.in.rest();
    if (step.text.empty())
        return refuse(line.refusal, "type needs text");
    return count_keys(line, step.text.size());
}

bool key_step(StepLine& line, Step& step)
{
    LineReader& in = line.in;
    in.skip_blanks();
    std::string_view key;
    if (in.pos < in.line.size() && in.line[in.pos] == ';') {
        key = in.line.substr(in.pos, 1);  // "key ;" is the key ';'
        ++in.pos;
    } else {
        key = in.word();
    }
    if (key.empty())
        return refuse(line.refusal, "key needs a key");
    if (!parse_key(key, step))
        return refuse(line.refusal, "unknown key '%.*s'", quoted_length(key), key.data());
    return count_keys(line, step.code_count);
}

// The mouse position H V of a move or a click.
bool move_step(StepLine& line, Step& step)
{
    std::uint64_t h = 0;
    std::uint64_t v = 0;
    const std::string_view h_text = line.in.word();
    const std::string_view v_text = line.in.word();
    if (!parse_number(h_text, 639, h) || !parse_number(v_text, 199, v))
        return refuse(line.refusal, "%.*s needs a position H 0..639 and V 0..199",
                      static_cast<int>(line.name.size()), line.name.data());
    step.horizontal = static_cast<std::uint16_t>(h);
    step.vertical = static_cast<std::uint16_t>(v);
    return true;
}

// A move, then the press and the release as the two moments after it.
bool click_step(StepLine& line, Step& step)
{
    std::size_t button = 0;
    if (!button_named(line, button) || !move_step(line, step))
        return false;
    add_step(line.script, line.schedule, step);
    for (const StepKind kind : {StepKind::press, StepKind::release}) {
        Step press;
        press.kind = kind;
        press.button = button;
        begin_moment(line.script, line.schedule);
        add_step(line.script, line.schedule, press);
    }
    return true;
}

bool button_step(StepLine& line, Step& step)
{
    return button_named(line, step.button);
}

bool shift_step(StepLine& line, Step& step)
{
    const std::string_view state = line.in.word();
    if (state != "on" && state != "off")
        return refuse(line.refusal, "shift needs on or off");
    step.on = state == "on";
    return true;
}

bool ticks_step(StepLine& line, Step& step)
{
    std::uint64_t ticks = 0;
    if (!parse_number(line.in.word(), TICKS_PER_DAY - 1, ticks))
        return refuse(line.refusal, "ticks needs a tick count 0..1573039");
    step.ticks = static_cast<std::uint32_t>(ticks);
    return true;
}

bool wait_step(StepLine& line, Step&)
{
    std::uint64_t ticks = 0;
    if (!parse_number(line.in.word(), 0xFFFFFFFFu, ticks))
        return refuse(line.refusal, "wait needs a tick count 0..4294967295");
    // At most 2.4e11 ms each: no overflow before the sum is capped.
    const auto ticks64 = static_cast<std::int64_t>(ticks);
    const std::int64_t ms = (ticks64 * MS_PER_PERIOD + TICKS_PER_PERIOD - 1) / TICKS_PER_PERIOD;
    line.schedule.wait_ms = add_ms(line.schedule.wait_ms, ms);
    return true;
}

bool gap_step(StepLine& line, Step&)
{
    std::uint64_t ms = 0;
    if (!parse_number(line.in.word(), 86400000, ms))
        return refuse(line.refusal, "gap needs milliseconds 0..86400000");
    line.schedule.gap_ms = static_cast<std::int64_t>(ms);
    return true;
}

bool close_step(StepLine&, Step&)
{
    return true;  // nothing follows the name
}

bool drop_step(StepLine& line, Step& step)
{
    step.text = line.in.rest();
    if (step.text.empty())
        return refuse(line.refusal, "drop needs a path");
    if (step.text.find('\0') != std::string_view::npos)
        return refuse(line.refusal, "a path has no zero byte");
    if (step.text.size() >= DROP_PATH_BYTES)
        return refuse(line.refusal, "drop path longer than %u bytes",
                      static_cast<unsigned>(DROP_PATH_BYTES - 1));
    return true;
}

bool dump_step(StepLine& line, Step& step)
{
    step.text = line.in.word();
    if (step.text.empty())
        return refuse(line.refusal, "dump needs a name");
    return true;
}

// Every word a line may hold, with the parser that reads what follows it.
// A step of kind is added when adds says so; the set-up lines, wait and gap
// (which time the moments) and click (three steps) add none themselves.
struct StepParser {
    std::string_view name;
    bool (*read)(StepLine& line, Step& step);
    StepKind kind = StepKind::key;
    bool adds = true;
};

constexpr StepParser STEP_PARSERS[] = {
    {"no-vga", no_vga_line, StepKind::key, false},
    {"no-mouse", no_mouse_line, StepKind::key, false},
    {"type", type_step, StepKind::type},
    {"key", key_step, StepKind::key},
    {"move", move_step, StepKind::move},
    {"click", click_step, StepKind::move, false},
    {"press", button_step, StepKind::press},
    {"release", button_step, StepKind::release},
    {"shift", shift_step, StepKind::shift},
    {"ticks", ticks_step, StepKind::ticks},
    {"wait", wait_step, StepKind::key, false},
    {"gap", gap_step, StepKind::key, false},
    {"close", close_step, StepKind::close},
    {"drop", drop_step, StepKind::drop},
    {"dump", dump_step, StepKind::dump},
};

const StepParser* parser_of(std::string_view name)
{
    for (const StepParser& parser : STEP_PARSERS) {
        if (parser.name == name)
            return &parser;
    }
    return nullptr;
}

// Reads one line into the script; false, with the reason, on anything it
// does not know.
bool read_line(Script& s, Schedule& schedule, std::string_view text, Refusal& refusal)
{
    if (text.size() > LINE_MAX_BYTES)
        return refuse(refusal, "line longer than 1 MiB");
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
        const std::string_view name = in.word();
        if (name.empty())
            return refuse(refusal, "unexpected '%c'", text[in.pos]);
        const StepParser* parser = parser_of(name);
        if (parser == nullptr)
            return refuse(refusal, "unknown step '%.*s'", quoted_length(name), name.data());
        StepLine line{s, schedule, in, refusal, name};
        Step step;
        step.kind = parser->kind;
        if (!parser->read(line, step))
            return false;
        if (parser->adds)
            add_step(s, schedule, step);
        if (!in.at_item_end()) {
            const std::string_view extra = in.word();
            return refuse(refusal, "unexpected '%.*s' after %.*s", quoted_length(extra),
                          extra.data(), static_cast<int>(name.size()), name.data());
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

}  // namespace

// Reads the script twice: counting, then into blocks of the counted size.
ParseResult parse_script(std::string_view text, int& line, Refusal& refusal)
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

}  // namespace display_detail
