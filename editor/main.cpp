// helmed: edits the 40 helmets of a helmet animation file, and switches to
// a second one when given.
#include "common/platform.h"
#include "common/program_info.h"
#include "display/display.h"
#include "editor_state.h"
#include "interactive.h"

namespace {

// Adjacent literals join into one string, so each piece carries its own line break. draw_help_box
// keeps a separate list of the same keys, so a changed key has to be edited in both places.
constexpr const char* HELP_TEXT =
    "usage: helmed dat-file [ dat-file ]\n"
    "Edits the 40 helmets of a helmet animation file, one at a time magnified\n"
    "beside the game palette; with a second file, Altfile (A) switches to it.\n"
    "Keys: C copy, P paste, S save, Q quit, + and - or Right and Left step,\n"
    "Up and Down rotate, Ctrl+Z undo, Ctrl+Y or Ctrl+Shift+Z redo, M mirror\n"
    "painting, F fill, R replace a colour, T recolour a shade ramp (F, R, T:\n"
    "then a click on the helmet), F1 all keys. Mouse: left paints, right picks\n"
    "a colour from the helmet, middle or Shift restores a cell from the\n"
    "clipboard; any button on the palette picks a colour. A helmet file\n"
    "dropped on the window becomes the second file. Driver names come from\n"
    "RIDEZIR.DAT in the current folder when it names a names file.\n";

}  // namespace

// Returns 0 only when an information option was answered; otherwise the exit status comes from
// inside the interactive phase.
int main(int argc, char** argv)
{
    start_program(argc, argv, ProgramKind::window);
    // Options that end before any screen work.
    if (answer_info_option(argc, argv, HELP_TEXT))
        return 0;
    // With argc 0, argv[0] is a null pointer, hence the fixed name.
    display_start(argc > 0 ? argv[0] : "helmed");
    EditorState state;
    start_up(state, argc, argv);
    // Control does not come back from here, so code placed after this call, or in a destructor of
    // state, would not run on Quit.
    run_interactive_phase(state);
}
