#include "common/program_info.h"

#include <cstdio>
#include <cstring>

namespace {

// The program's name without the folders it was called through: "helmed"
// for "./build/bin/helmed".
const char* program_base_name(const char* argv0)
{
    if (argv0 == nullptr || argv0[0] == '\0')
        return "helmet";
    const char* slash = std::strrchr(argv0, '/');
    if (slash == nullptr)
        return argv0;
    return slash[1] != '\0' ? slash + 1 : argv0;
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
        std::printf("%s (helmet toolset) %s\n", program_base_name(argv[0]), TOOLSET_VERSION);
        std::fflush(stdout);
        return true;
    }
    return false;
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
