// Boxes of console text in mode 0x13: a frame of code page 437 lines round
// lines of text, and a message wrapped into the lines of a box. The
// editor's dialogs and the failure box share them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 text as the console's code page 437 bytes, one a character (those
// the code page lacks as its fallback byte), so that cutting bytes cuts
// characters.
std::string in_code_page_437(std::string_view utf8);

// Draws the frame with its top-left corner at text cell (column, row) and
// the lines inside it, each padded with blanks to inner_width. The box
// must fit the screen, and no line be longer than inner_width.
void draw_text_box(int column, int row, int inner_width, std::span<const std::string_view> lines);

// The UTF-8 message as lines of code page 437 of at most width characters:
// wrapped at blanks, a word longer than a line cut across lines, a new
// line at each line break. At most most_lines; the last of them ends in
// "~" when there is more.
std::vector<std::string> wrap_message(std::string_view utf8_message, std::size_t width,
                                      std::size_t most_lines);
