// helmed: edits the 40 helmets of a helmet animation file, and switches to
// a second one when given.
#include "display/display.h"
#include "editor_state.h"
#include "interactive.h"

int main(int argc, char** argv)
{
    // Options that end before any screen work (--help, --version) are
    // handled here, ahead of the display.

    display_start(argc > 0 ? argv[0] : "helmed");
    EditorState state;
    start_up(state, argc, argv);
    run_interactive_phase(state);
}
