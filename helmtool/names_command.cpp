// helmtool names: the 40 driver names as the editor shows them.
#include <cstdio>
#include <string>
#include <vector>

#include "common/code_page_437.h"
#include "helmtool/command_support.h"
#include "helmtool/commands.h"
#include "helmtool/names_files.h"

int run_names(int argc, char** argv)
{
    std::vector<const char*> words;
    if (!split_arguments(argc, argv, {}, words) || words.size() > 1)
        return usage(NAMES_USAGE);
    const bool named = words.size() == 1;
    const std::string preferences = named ? words[0] : PREFERENCES_FILE;
    std::string names_path;
    if (find_names(preferences, named, true, names_path) != NamesFound::found)
        return 1;
    DriverNames names{};
    if (!read_names(names_path, preferences, names))
        return 1;
    // The editor's screen shows the names in code page 437; a terminal is
    // given the same characters in UTF-8, control bytes as the console's
    // pictures for them, so that a name cannot act on the terminal.
    for (int k = 0; k < HELMET_COUNT; ++k) {
        const std::string name = cp437_to_utf8(driver_name(names, k));
        if (name.empty())
            std::printf("%2d\n", k + 1);
        else
            std::printf("%2d %s\n", k + 1, name.c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
