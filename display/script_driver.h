// The script driver (script_driver.cpp): input from a script file, a
// virtual clock, screen dumps instead of a window. It reads and feeds the
// machine (machine.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace display_detail {

void script_load(const char* path);  // exits 2 on a bad script
// Reads a script's text in place of the one loaded before; false, with the
// line (from 1) and the reason, at the first line it does not know.
bool script_parse(std::string_view text, int& line, std::string& error);
void script_poll(bool wait_for_input);  // exits 3 when the script has ended
std::uint32_t script_ticks();
bool script_vga_available();

}  // namespace display_detail
