// Loading the current helmet file, saving the 40 helmets over it, and
// switching to the other file named on the command line.
//
// Save writes the complete new file beside the old one and renames it over
// it, so a failed write, a full disk or a killed editor leaves the old file
// whole. A file that must keep its identity (several names, an owner the
// new file cannot take, a name that may not be renamed over, a folder that
// takes no new file) is rewritten in place once the whole new file is
// ready, with a copy of the old one kept until that is done (replace_file.h).
// A name that now stands for something other than a regular file (a pipe
// or a folder put there since the file was loaded) is not written at all.
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "common/failure_reason.h"
#include "common/file_system.h"
#include "common/frame_reader.h"
#include "common/replace_file.h"
#include "display/display.h"
#include "editor_state.h"

namespace {

// One message line: the format with the program's name and the subject,
// without its newline.
std::string message_line(const EditorState& state, const char* format, const std::string& subject)
{
    std::string line = message_text(format, state.program_name.c_str(), subject);
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

// The message's lines without the newline behind the last.
void drop_last_newline(std::string& message)
{
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
}

// What a save came to.
enum class SaveOutcome {
    saved,
    cannot_write,  // nothing written: "can't write to"
    write_failed,  // the new file did not get written whole: "error writing"
    no_memory,
};

// The message of a failed save, as standard error gets it: the failure,
// then the copy of the old file when one was kept. Each line begins with
// the program's name and ends in a newline.
std::string save_failure_message(const EditorState& state, SaveOutcome outcome,
                                 const ReplaceFile& replacement)
{
    const char* format = outcome == SaveOutcome::cannot_write ? "%s: can't write to %s\n"
                         : outcome == SaveOutcome::no_memory  ? "%s: not enough near memory\n"
                                                              : "%s: error writing %s\n";
    std::string message = message_line(state, format, state.current_file.path) + "\n";
    if (outcome == SaveOutcome::cannot_write)
        message += open_failure_reason(state.program_name.c_str(), state.current_file.path,
                                       state.current_file.argument, FileUse::write);
    const std::string second_line = kept_copy_line(state.program_name.c_str(), replacement);
    if (!second_line.empty())
        message += second_line + "\n";
    return message;
}

SaveOutcome outcome_of(SaveResult result, const ReplaceFile& replacement)
{
    if (replace_out_of_memory(replacement))
        return SaveOutcome::no_memory;
    return result == SaveResult::header_failed ? SaveOutcome::cannot_write
                                               : SaveOutcome::write_failed;
}

// The file opened again by its name; without a handle when it cannot be
// (it is then opened again, with its message, at the next switch).
void reopen(const EditorState& state, HelmetFile& file)
{
    HelmetFile again;
    std::string message;
    open_helmet_file(state, file.argument, again, message);
    file.handle = std::move(again.handle);
}

// Writes the 40 helmets as the current file. On success the current file
// is the new one, standing at its end, and modified is clear; on failure
// the old file is as it was (or, after a failed rewrite in place, kept in
// the copy that replacement names), and the helmets, modified and the
// current file are unchanged.
SaveOutcome write_current_file(EditorState& state, ReplaceFile& replacement)
{
    // The table goes in front of the frames, so every frame is coded once
    // here for its length and once more as it is written.
    build_save_records(*state.helmets, *state.encode_buffer, *state.frame_table);
    state.header.frame_count = HELMET_COUNT;

    switch (begin_replace(state.current_file.argument, replacement)) {
    case ReplaceResult::ok:
        break;
    case ReplaceResult::not_regular_file:  // a pipe, a device or a folder under the name
    case ReplaceResult::no_temp_file:
    case ReplaceResult::target_not_writable:
    case ReplaceResult::failed:
        return SaveOutcome::cannot_write;
    }
    const SaveResult result =
        write_helmet_set(replacement.stream, state.header.magic, *state.frame_table, *state.helmets,
                         *state.encode_buffer);
    if (result != SaveResult::ok) {
        const SaveOutcome outcome = outcome_of(result, replacement);
        abandon_replace(replacement);
        return outcome;
    }
    // Every byte was handed over; what fails now is getting it onto the
    // disk and in place of the old file. Windows replaces no file that a
    // stream is open on: the editor's own streams on it close first (the
    // other file's too when both name this one), and are opened again by
    // their names when the file stays as it was.
    HelmetFile& current = state.current_file;
    HelmetFile& other = state.other_file;
    const bool other_is_current =
        other.handle && same_file(other.handle.get(), current.handle.get());
    current.handle.reset();
    if (other_is_current)
        other.handle.reset();
    const bool committed = commit_replace(replacement) == ReplaceResult::ok;
    // The current file is now the one just written, at its end, or again
    // the old one.
    if (committed)
        current.handle.reset(replacement.take_stream());
    else
        reopen(state, current);
    if (other_is_current)
        reopen(state, other);
    if (!committed)
        return SaveOutcome::write_failed;
    state.modified = false;
    mark_saved(state.history);  // undo and redo may come back to these helmets
    return SaveOutcome::saved;
}

}  // namespace

LoadResult load_helmets(EditorState& state)
{
    // No rewrite in place may change the file while it is read.
    std::FILE* stream = state.current_file.handle.get();
    wait_for_lock(stream, LockKind::shared);
    const LoadResult result = read_helmet_set(stream, state.header, *state.frame_table,
                                              *state.helmets, *state.file_bytes);
    state.kept_copies = kept_copies_notice(state.program_name.c_str(), state.current_file.argument,
                                           state.current_file.path);
    unlock_file(stream);
    if (result == LoadResult::ok)
        state.modified = false;
    // Steps of the file that was there before must not reach these helmets.
    clear_history(state.history);
    return result;
}

void end_with_failure(const EditorState& state, const std::string& message)
{
    set_video_mode(state.saved_video_mode);
    std::fputs(message.c_str(), stderr);
    show_failure_box(message);
    std::exit(1);
}

void fail_load(const EditorState& state, LoadResult result)
{
    const HelmetFile& file = state.current_file;
    end_with_failure(state,
                     message_text(load_message(result), state.program_name.c_str(), file.path) +
                         helmet_file_reason(state.program_name.c_str(), file.path, file.argument,
                                            file.handle.get(), result));
}

bool save_helmets(EditorState& state, std::string& message)
{
    ReplaceFile replacement;
    SaveOutcome outcome = SaveOutcome::no_memory;
    try {
        outcome = write_current_file(state, replacement);
    } catch (const std::bad_alloc&) {
        abandon_replace(replacement);
    }
    state.last_save_failed = outcome != SaveOutcome::saved;
    if (outcome == SaveOutcome::saved)
        return true;
    message = save_failure_message(state, outcome, replacement);
    std::fputs(message.c_str(), stderr);
    state.last_save_message = message;
    return false;
}

bool open_helmet_file(const EditorState& state, const std::string& argument, HelmetFile& file,
                      std::string& message)
{
    OpenFailure failure = OpenFailure::none;
    FileHandle handle(open_existing(argument.c_str(), "rb+", failure));
    if (failure == OpenFailure::no_memory) {
        message = message_line(state, "%s: not enough near memory\n", argument);
        return false;
    }
    if (!handle) {
        message =
            message_line(state, "%s: cannot open %s for update\n", argument) + "\n" +
            open_failure_reason(state.program_name.c_str(), argument, argument, FileUse::update);
        drop_last_newline(message);
        return false;
    }
    HelmetFile opened{std::move(handle), argument, upper_case(argument), ""};
    opened.name = name_of(opened.path);
    file = std::move(opened);
    return true;
}

bool open_dropped_file(EditorState& state, const std::string& path, DroppedFile& dropped,
                       std::string& message)
{
    HelmetFile opened;
    if (!open_helmet_file(state, path, opened, message))
        return false;
    // Read whole now, as load_helmets reads a file: what is checked is what
    // the editor switches to, whatever becomes of the file while the user
    // is asked about unsaved changes.
    std::unique_ptr<HelmetSet> helmets(new (std::nothrow) HelmetSet{});
    if (!helmets) {
        message = message_line(state, "%s: not enough far memory\n", path);
        return false;
    }
    FrameTable table{};
    std::FILE* stream = opened.handle.get();
    wait_for_lock(stream, LockKind::shared);
    const LoadResult result =
        read_helmet_set(stream, dropped.header, table, *helmets, *state.file_bytes);
    dropped.kept_copies = kept_copies_notice(state.program_name.c_str(), path, opened.path);
    unlock_file(stream);
    if (result != LoadResult::ok) {
        message = message_line(state, load_message(result), opened.path) + "\n" +
                  helmet_file_reason(state.program_name.c_str(), opened.path, path,
                                     opened.handle.get(), result);
        drop_last_newline(message);
        return false;
    }
    dropped.file = std::move(opened);
    dropped.helmets = std::move(helmets);
    return true;
}

void switch_to_dropped(EditorState& state, DroppedFile dropped)
{
    state.other_file = std::move(dropped.file);  // the one before, if any, is closed
    std::swap(state.current_file, state.other_file);
    std::swap(state.helmets, dropped.helmets);
    state.header = dropped.header;
    state.kept_copies = std::move(dropped.kept_copies);
    state.modified = false;
    clear_history(state.history);
}

void switch_file(EditorState& state)
{
    assert(state.other_file.handle && !state.other_file.argument.empty());
    std::swap(state.current_file, state.other_file);

    // The stream kept since start-up may refer to a file that a save has
    // since replaced (both arguments may even name the same file): open the
    // file again by its name, so what is loaded is what is on disk now.
    HelmetFile reopened;
    std::string message;
    if (!open_helmet_file(state, state.current_file.argument, reopened, message))
        end_with_failure(state, message + "\n");
    state.current_file = std::move(reopened);

    const LoadResult result = load_helmets(state);
    if (result != LoadResult::ok)
        fail_load(state, result);
}
