// helmed: edits the 40 helmets of a helmet animation file, and switches to
// a second one when given.
#include "common/platform.h"
#include "common/program_info.h"
#include "display/display.h"
#include "editor_state.h"
#include "interactive.h"

namespace {

constexpr const char* HELP_TEXT =
    "usage: helmed dat-file [ dat-file ]\n"
    "Edits the 40 helmets of a helmet animation file, one at a time magnified\n"
    "beside the game palette; with a second file, Altfile (A) switches to it.\n"
    "Keys: C copy, P paste, S save, Q quit, + and - or Right and Left step,\n"
    "Up and Down rotate. Mouse: left paints, right picks a colour from the\n"
    "helmet, middle or Shift restores a cell from the clipboard; any button\n"
    "on the palette picks a colour. Driver names come from RIDEZIR.DAT in the\n"
    "current folder when it names a names file.\n";

}  // namespace

int main(int argc, char** argv)
{
    start_program(argc, argv, ProgramKind::window);
    // Options that end before any screen work.
    if (answer_info_option(argc, argv, HELP_TEXT))
        return 0;
    display_start(argc > 0 ? argv[0] : "helmed");
    EditorState state;
    start_up(state, argc, argv);
    run_interactive_phase(state);
}
