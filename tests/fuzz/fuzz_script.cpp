// Any bytes as a script for the script driver: read as display_start reads
// HELMET_SCRIPT, without ending the process on a bad line. The driver's
// own interface is used here on purpose: nothing but the driver reads
// scripts.
#include <string>
#include <string_view>

#include "display/script_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int line = 0;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!display_detail::script_parse(text, line, error) && (line < 1 || error.empty()))
        __builtin_trap();  // a refusal always names its line and reason
    return 0;
}
