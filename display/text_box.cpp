/*
 * Turns UTF-8 text into code page 437 bytes, breaks messages into lines of limited width and draws
 * framed boxes at the text cursor. Wrapping converts first, so widths count one byte per screen
 * cell, and its lines are ready for the box, which converts nothing itself. The box takes views,
 * so the wrapped strings must outlive the call that draws them.
 */
#include "display/text_box.h"

#include <algorithm>
#include <cassert>

#include "display/display.h"

std::string in_code_page_437(std::string_view utf8)
{
    std::string bytes(utf8.size(), '\0');  // never more bytes than the UTF-8 has
    bytes.resize(utf8_to_cp437(utf8, bytes));
    return bytes;
}

void draw_text_box(int column, int row, int inner_width, std::span<const std::string_view> lines)
{
    // Code page 437: 0xDA 0xBF 0xC0 0xD9 the corners, 0xC4 and 0xB3 the lines.
    assert(column >= 0 && column + inner_width + 2 <= TEXT_COLUMNS);
    // The frame adds two rows and two columns to the text, and the whole box must fit on the
    // screen.
    assert(row >= 0 && row + static_cast<int>(lines.size()) + 2 <= TEXT_ROWS);
    const std::string rule(static_cast<std::size_t>(inner_width), '\xC4');
    auto put_line = [&](int line_row, const std::string& text) {
        set_text_cursor(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(line_row));
        // Printing through "%s" keeps a percent sign in the text from being read as a format.
        screen_print("%s", text.c_str());
    };
    put_line(row, "\xDA" + rule + "\xBF");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        assert(lines[i].size() <= static_cast<std::size_t>(inner_width));
        std::string text(lines[i].substr(0, static_cast<std::size_t>(inner_width)));
        // Padding with blanks lines up the right edge and overwrites what stood inside the box.
        text.resize(static_cast<std::size_t>(inner_width), ' ');
        put_line(row + 1 + static_cast<int>(i), "\xB3" + text + "\xB3");
    }
    put_line(row + 1 + static_cast<int>(lines.size()), "\xC0" + rule + "\xD9");
}

// Needs width and most_lines of at least 1. Runs of spaces shrink to one; empty lines between line
// breaks are kept, but a final line break adds none.
std::vector<std::string> wrap_message(std::string_view utf8_message, std::size_t width,
                                      std::size_t most_lines)
{
    // In code page 437 line by line: the conversion gives a control
    // character such as a line break its fallback byte.
    std::string message;
    for (std::size_t start = 0; start <= utf8_message.size();) {
        const std::size_t end = std::min(utf8_message.find('\n', start), utf8_message.size());
        if (start > 0)
            message += '\n';
        message += in_code_page_437(utf8_message.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> wrapped;
    std::string line;
    std::size_t pos = 0;
    const std::string_view text = message;
    while (pos < text.size()) {
        if (text[pos] == '\n') {
            wrapped.push_back(std::move(line));
            line.clear();
            ++pos;
            continue;
        }
        const std::size_t end = text.find_first_of(" \n", pos);
        std::string_view word = text.substr(pos, end == std::string_view::npos ? end : end - pos);
        // A space is consumed here, a line break is left for the next pass to end the line.
        pos = end == std::string_view::npos ? text.size() : end + (text[end] == ' ' ? 1 : 0);
        while (!word.empty()) {
            // Room left after the joining space: with width 10 and 6 bytes in the line, 3.
            const std::size_t room = line.empty()               ? width
                                     : line.size() + 1 >= width ? 0
                                                                : width - line.size() - 1;
            if (word.size() <= room) {
                if (!line.empty())
                    line += ' ';
                line += word;
                break;
            }
            if (line.empty()) {
                // A word longer than a whole line: as much as fits.
                line = word.substr(0, width);
                word.remove_prefix(width);
            }
            wrapped.push_back(std::move(line));
            line.clear();
        }
    }
    if (!line.empty())
        wrapped.push_back(std::move(line));
    if (wrapped.size() > most_lines) {
        wrapped.resize(most_lines);
        std::string& last = wrapped.back();
        // Makes way for the '~' so that a full last line still keeps to width.
        last.resize(std::min(last.size(), width - 1));
        last += '~';
    }

    return wrapped;
}
