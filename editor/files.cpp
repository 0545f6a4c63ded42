// Loading the current helmet file, saving the 40 helmets over it, and
// switching to the other file named on the command line.
//
// Save writes the complete new file beside the old one and renames it over
// it, so a failed write, a full disk or a killed editor leaves the old file
// whole. Only where no file can be made in that folder does it rewrite the
// file in place through the open stream.
#include <unistd.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/platform.h"
#include "common/replace_file.h"
#include "display/display.h"
#include "editor_state.h"
#include "screen.h"

namespace {

// Back to text mode, the message naming current_path, status 1.
[[noreturn]] void fail_with(const EditorState& state, const char* format,
                            const std::string& subject)
{
    set_video_mode(state.saved_video_mode);
    std::fprintf(stderr, format, state.program_name.c_str(), subject.c_str());
    std::exit(1);
}

[[noreturn]] void fail_save(const EditorState& state, SaveResult result)
{
    fail_with(
        state,
        result == SaveResult::header_failed ? "%s: can't write to %s\n" : "%s: error writing %s\n",
        state.current_path);
}

SaveResult write_set(EditorState& state, std::FILE* stream)
{
    return write_helmet_set(stream, state.header.magic, *state.frame_table, *state.helmets,
                            *state.encode_buffer);
}

// The fallback: the file is written from its start through current_file and
// cut behind the last frame. A failure here leaves the file half written.
void rewrite_in_place(EditorState& state)
{
    std::FILE* stream = state.current_file.get();
    std::rewind(stream);  // also ends the stream's reading phase
    const SaveResult result = write_set(state, stream);
    if (result != SaveResult::ok)
        fail_save(state, result);
    // write_helmet_set has flushed every part. A failed cut leaves the old
    // tail behind the last frame, where no reader looks; a device cannot be
    // cut at all. Neither is a failure of the save.
    std::fflush(stream);
    const off_t end = ftello(stream);
    if (end >= 0) {
        [[maybe_unused]] const int cut = ftruncate(fileno(stream), end);
    }
}

}  // namespace

LoadResult load_helmets(EditorState& state)
{
    const LoadResult result =
        read_helmet_set(state.current_file.get(), state.header, *state.frame_table, *state.helmets,
                        *state.coded_buffer);
    if (result == LoadResult::ok)
        state.modified = false;
    return result;
}

void fail_load(const EditorState& state, LoadResult result)
{
    fail_with(state, load_message(result), state.current_path);
}

void save_helmets(EditorState& state)
{
    // The table goes in front of the frames, so every frame is coded once
    // here for its length and once more as it is written.
    build_save_records(*state.helmets, *state.encode_buffer, *state.frame_table);
    state.header.frame_count = HELMET_COUNT;

    ReplaceFile replacement;
    switch (begin_replace(state.current_argument, replacement)) {
    case ReplaceResult::ok: {
        const SaveResult result = write_set(state, replacement.stream);
        if (result != SaveResult::ok) {
            abandon_replace(replacement);  // the program ends without unwinding
            fail_save(state, result);
        }
        // Every byte was handed over; what fails now is getting it onto the
        // disk and in place of the old file. The streams on the old file go
        // first, the other file's too when both name this one: Windows
        // replaces no file that a stream is open on.
        const bool other_is_current =
            state.other_file && same_file(state.other_file.get(), state.current_file.get());
        state.current_file.reset();
        if (other_is_current)
            state.other_file.reset();
        if (commit_replace(replacement) != ReplaceResult::ok)
            fail_save(state, SaveResult::frame_failed);
        // From now on the current file is the new one, standing at its end.
        state.current_file.reset(replacement.take_stream());
        if (other_is_current)
            state.other_file.reset(std::fopen(state.other_argument.c_str(), "rb+"));
        break;
    }
    case ReplaceResult::no_temp_file:
    case ReplaceResult::not_regular_file:
        rewrite_in_place(state);
        break;
    case ReplaceResult::target_not_writable:
    case ReplaceResult::failed:
        fail_save(state, SaveResult::header_failed);
    }
    state.modified = false;
}

void switch_file(EditorState& state)
{
    assert(state.other_file && !state.other_argument.empty());
    std::swap(state.current_file, state.other_file);
    std::swap(state.current_argument, state.other_argument);
    std::swap(state.current_path, state.other_path);
    std::swap(state.current_name, state.other_name);
    if (state.mouse_present)
        mouse_hide();

    // The stream kept since start-up may refer to a file that a save has
    // since replaced (both arguments may even name the same file): open the
    // file again by its name, so what is loaded is what is on disk now.
    FileHandle reopened(std::fopen(state.current_argument.c_str(), "rb+"));
    if (!reopened)
        fail_with(state, "%s: cannot open %s for update\n", state.current_argument);
    state.current_file = std::move(reopened);

    const LoadResult result = load_helmets(state);
    if (result != LoadResult::ok)
        fail_load(state, result);
    draw_file_name(state);
}
