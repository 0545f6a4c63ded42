// helmed: edits the 40 helmets of a helmet animation file, and switches to
// a second one when given.
#include <cstring>
#include <string>

#include "common/platform.h"
#include "common/program_info.h"
#include "display/display.h"
#include "editor_state.h"
#include "interactive.h"
#include "key_lists.h"

namespace {

constexpr const char* HELP_HEAD =
    "usage: helmed dat-file [ dat-file ]\n"
    "Edits the 40 helmets of a helmet animation file, one at a time magnified\n"
    "beside the game palette; with a second file, Altfile (A) switches to it.\n"
    "Driver names come from RIDEZIR.DAT in the current folder when it names a\n"
    "names file.\n"
    "\n";

}  // namespace

int main(int argc, char** argv)
{
    start_program(argc, argv, ProgramKind::window);
    // Options that end before any screen work. The key list is made only
    // when asked for: nothing is allocated before start-up's memory reserve.
    std::string help;
    if (argc == 2 && argv[1] != nullptr && std::strcmp(argv[1], "--help") == 0)
        help = HELP_HEAD + text_key_list();
    if (answer_info_option(argc, argv, help.c_str()))
        return 0;
    display_start(argc > 0 ? argv[0] : "helmed");
    EditorState state;
    start_up(state, argc, argv);
    run_interactive_phase(state);
}
