// The script driver's screen dumps: NAME.png, NAME.txt and NAME.title.
#pragma once

#include <string>

// Writes the screen as NAME.png (320 x 200, 8-bit palette: the frame buffer's
// bytes, the loaded colour registers widened from 6 to 8 bits), NAME.txt
// (25 lines of 40 UTF-8 characters: the character last written into each
// text cell, or a space where none was written or the cell has been drawn
// over since) and NAME.title (the window's title, UTF-8, and a newline).
// Gives false and the path that could not be written in *failed_path when
// a file cannot be written.
bool write_screen_dump(const std::string& name, std::string* failed_path);

// The text part alone: 25 lines of 40 characters, each ending in '\n'.
std::string screen_text();
