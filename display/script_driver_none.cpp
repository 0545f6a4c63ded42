// The script driver's place in the web page's programs (display/CMakeLists.txt):
// the page starts them with no HELMET_SCRIPT, and the driver, with libpng
// and zlib for its screen dumps, would be a fifth of the editor's module.
// A run that names a script is told where scripts run and ends as one whose
// script cannot be read.
#include <cstdio>
#include <cstdlib>

#include "display/machine.h"
#include "display/script_driver.h"

namespace display_detail {

void script_load(const char* path)
{
    std::fprintf(
        stderr,
        "%s: cannot run script %s: scripts run in the programs for node and on the desktop\n",
        machine().program_name, path);
    std::exit(2);
}

bool script_parse(std::string_view /*text*/, int& line, std::string& error)
{
    line = 1;
    error = "no script driver in this build";
    return false;
}

void script_poll(bool /*wait_for_input*/) {}

std::uint32_t script_ticks()
{
    return 0;
}

bool script_vga_available()
{
    return false;
}

}  // namespace display_detail
