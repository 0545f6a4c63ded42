#include "common/program_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/file_system.h"

namespace {

// The program's name without the folders it was called through: "helmed"
// for "./build/bin/helmed"; "helmet" when that leaves nothing.
std::string_view program_base_name(const char* argv0)
{
    const std::string_view name = name_of(argv0 != nullptr ? argv0 : "");
    return name.empty() ? "helmet" : name;
}

}  // namespace

bool answer_info_option(int argc, char** argv, const char* help_text)
{
    if (argc != 2 || argv == nullptr || argv[1] == nullptr)
        return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        const char* text = help_text != nullptr ? help_text : "";
        std::fputs(text, stdout);
        const std::size_t length = std::strlen(text);
        if (length == 0 || text[length - 1] != '\n')
            std::fputc('\n', stdout);
        std::fflush(stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        const std::string_view name = program_base_name(argv[0]);
        std::printf("%.*s (helmet toolset) %s\n", static_cast<int>(name.size()), name.data(),
                    TOOLSET_VERSION);
        std::fflush(stdout);
        return true;
    }
    return false;
}

bool message_boxes_off()
{
    const char* setting = std::getenv("HELMET_MESSAGE_BOX");
    return setting != nullptr && std::strcmp(setting, "off") == 0;
}

bool parse_whole_number(const char* text, int min, int max, int& value)
{
    if (text[0] == '\0' || std::strlen(text) > 6)
        return false;
    int number = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        number = 10 * number + (*c - '0');
    }
    if (number < min || number > max)
        return false;
    value = number;
    return true;
}
