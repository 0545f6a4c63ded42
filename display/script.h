// The script driver's two halves and what they share: script_reader.cpp
// reads a script's text into moments and steps, script_driver.cpp plays
// them on the virtual clock. Nothing outside them includes this; the rest
// of the layer calls script_driver.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "display/machine.h"

namespace display_detail {

inline constexpr std::uint32_t START_TICKS = 655360;
inline constexpr std::uint32_t TICKS_PER_DAY = 1573040;
// 1,193,180 ticks take exactly 65,536,000 ms.
inline constexpr std::int64_t TICKS_PER_PERIOD = 1193180;
inline constexpr std::int64_t MS_PER_PERIOD = 65536000;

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

// The one script of the run, read by script_reader.cpp and played by
// script_driver.cpp.
Script& script();

// The reason a line is refused, for its message.
struct Refusal {
    std::array<char, 160> text{};
};

enum class ParseResult { ok, bad_line, no_memory };

// Reads the script's text into script(), in place of what it held; on a
// bad line, gives its number (from 1) and the reason. The steps point into
// text, which must outlive them.
ParseResult parse_script(std::string_view text, int& line, Refusal& refusal);

}  // namespace display_detail
