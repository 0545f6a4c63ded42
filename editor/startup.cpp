// The editor's start-up: command line, buffers, the one or two helmet files
// and the driver names that the game saved. Everything here runs in text
// mode, before the interactive phase switches the screen, so a failure only
// prints its message and ends the program.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "common/driver_names.h"
#include "common/failure_reason.h"
#include "common/file_system.h"
#include "common/memory_reserve.h"
#include "display/display.h"
#include "editor_state.h"

namespace {

// The message, then the line that says why when there is one.
[[noreturn]] void fail(const char* format, const EditorState& state, const char* subject,
                       const std::string& reason = "")
{
    end_with_failure(state, message_text(format, state.program_name.c_str(), subject) + reason);
}

template <typename T>
std::unique_ptr<T> allocate(const char* message, const EditorState& state)
{
    std::unique_ptr<T> buffer(new (std::nothrow) T{});
    if (!buffer)
        fail(message, state, "");
    return buffer;
}

constexpr const char* NEAR_MESSAGE = "%s: not enough near memory\n";

void open_or_fail(const EditorState& state, const char* argument, HelmetFile& file)
{
    std::string message;
    if (open_helmet_file(state, argument, file, message))
        return;
    end_with_failure(state, message + "\n");
}

// Fills driver_names from the names file that the preferences file in the
// current folder points to, when it exists and its names flag is set;
// otherwise the names stay blank.
void load_driver_names(EditorState& state)
{
    std::string path;
    switch (find_names_file(PREFERENCES_FILE, path)) {
    case NamesFileResult::found:
        break;
    case NamesFileResult::no_preferences:
    case NamesFileResult::names_off:
        return;
    case NamesFileResult::preferences_unreadable:
        fail("%s: error reading %s\n", state, PREFERENCES_FILE);
    case NamesFileResult::no_memory:
        fail(NEAR_MESSAGE, state, "");
    }
    switch (read_driver_names(path, *state.driver_names)) {
    case NamesReadResult::ok:
        return;
    case NamesReadResult::cannot_open:
        fail("%s: cannot open %s for reading\n", state, path.c_str(),
             open_failure_reason(state.program_name.c_str(), path, path, FileUse::read));
    case NamesReadResult::too_short:
        fail("%s: error reading %s\n", state, path.c_str());
    case NamesReadResult::no_memory:
        fail(NEAR_MESSAGE, state, "");
    }
}

// Start-up in the order the editor has always taken it; every failure ends
// the program with its message.
void start_up_steps(EditorState& state, int argc, char** argv, const char* program)
{
    state.pending_button = -1;
    state.program_name = program;
    if (argc != 2 && argc != 3) {
        // Started from a desktop or Explorer without a file: how to give it one.
        const std::string name(name_of(state.program_name));
        end_with_failure(
            state, message_text("usage: %s dat-file [ dat-file ]\n", program, "") +
                       (failures_shown_in_box()
                            ? state.program_name + ": to edit a helmet file, drop it on " + name +
                                  " or open it with " + name + " (\"Open with\")\n"
                            : ""));
    }

    constexpr const char* FAR_MESSAGE = "%s: not enough far memory\n";
    state.helmets = allocate<HelmetSet>(FAR_MESSAGE, state);

    state.clipboard = allocate<FrameImage>(NEAR_MESSAGE, state);
    state.encode_buffer = allocate<CodedBuffer>(NEAR_MESSAGE, state);
    state.file_bytes.reset(new (std::nothrow) FileBytes);  // filled by each load
    if (!state.file_bytes)
        fail(NEAR_MESSAGE, state, "");
    state.frame_table = allocate<FrameTable>(NEAR_MESSAGE, state);
    state.driver_names = allocate<DriverNames>(NEAR_MESSAGE, state);
    if (!allocate_history(state.history))
        fail(NEAR_MESSAGE, state, "");

    open_or_fail(state, argv[1], state.current_file);
    if (argc == 3)
        open_or_fail(state, argv[2], state.other_file);

    load_driver_names(state);

    state.current_helmet = 0;
    state.current_colour = START_COLOUR;
    state.clipboard->fill(static_cast<std::uint8_t>(START_COLOUR));
}

}  // namespace

std::string upper_case(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

void start_up(EditorState& state, int argc, char** argv)
{
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "helmed";
    // With a reserve set aside, an allocation that fails gives its message
    // instead of ending in std::terminate (memory_reserve.h). The texts that
    // start-up copies, names and paths, may find no memory too: that ends
    // the program with the near message.
    if (!keep_memory_reserve()) {
        std::fprintf(stderr, NEAR_MESSAGE, program);
        std::exit(1);
    }
    try {
        start_up_steps(state, argc, argv, program);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, NEAR_MESSAGE, program);
        std::exit(1);
    }
}
