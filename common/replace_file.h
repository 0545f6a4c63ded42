// Replacing a file whole or not at all. The new contents go to a temporary
// file in the target's folder, which is flushed, synced and renamed over the
// target, so that a failed write, a full disk or a killed process leaves
// either the complete old file or the complete new one.
//
// Some files must keep their identity instead: one with more than one name
// (a hard link), one whose owner or group the new file cannot take, one
// that may not be renamed over (a sticky folder, a file mounted there), and
// an existing file in a folder that takes no new file. Those are rewritten
// in place: the new contents are collected in memory, a complete, synced
// copy of the old file is written beside it (or, where the folder takes no
// new file, in the temporary folder) as NAME.old-XXXXXX, the file is
// rewritten and synced, and the copy is removed. A failure or a crash in
// the middle leaves that copy behind.
//
// A rewrite in place holds the file's exclusive lock from the copy to the
// end, and the readers of helmet files take its shared lock while they
// read (wait_for_lock), so that two writers never mix their contents and
// no reader sees a file half rewritten. The new length is reached first,
// the part beyond the old file's end written and synced before any old
// byte is overwritten, so that a full disk or a file size limit shows while
// the old file is still whole. Interruptions (platform.h) wait until the
// rewrite is done; a temporary file of the rename is removed by them.
//
// Allocation failures throw std::bad_alloc before anything is changed or
// while the temporary file is in the ReplaceFile, whose destructor removes
// it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/file_system.h"

enum class ReplaceResult {
    ok,
    target_not_writable,  // the target exists and may not be written by the user
    not_regular_file,     // the target is a device, pipe, folder or the like
    no_temp_file,         // no file can be made in the target's folder and no old one rewritten
    failed,               // creating, writing, syncing, renaming or rewriting failed
};

// Whose name the target is, which decides how links are treated.
enum class ReplaceName {
    // Named by the user: symbolic links are followed and stay links, and a
    // file of several names or another owner is rewritten in place.
    user_named,
    // Built by the program (an exported picture's name): whatever stands at
    // the name, a symbolic link or a file of several names, is replaced by
    // the new file, so that nothing outside the folder is written.
    made_up,
};

struct ReplaceFile {
    std::string target;           // the file that is replaced
    std::string temp_path;        // the temporary file; empty once renamed or removed, or in place
    std::string kept_copy;        // after a failed rewrite in place: the copy of the old file
    bool locked_out = false;      // after a failed commit: another program held the file all along
    bool target_existed = false;  // a file stood at the target when the replacement began
    bool user_named = true;
    bool in_place = false;        // the new contents are written over the target at commit
    std::FILE* stream = nullptr;  // where the caller writes the new contents
    MemoryStream memory;          // in place: holds what was written to stream

    ReplaceFile() = default;
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;
    // Removes a temporary file that was never renamed, and closes the stream.
    ~ReplaceFile();

    // Hands the open stream to the caller, who closes it.
    std::FILE* take_stream();
};

// Opens the stream that the new contents of path are written to: a new,
// empty temporary file beside the target, or for a rewrite in place a
// memory stream. A user-named target reached through symbolic links is the
// file they lead to, so the links stay. The new file takes the permission
// bits, owner and group of an existing target (where the bits cannot be
// set it keeps those the platform gives a new file), or those of a newly
// created file (0666 less the umask).
ReplaceResult begin_replace(const std::string& path, ReplaceFile& file,
                            ReplaceName name = ReplaceName::user_named);

enum class ReplaceSync {
    durable,      // the new contents and the rename reach the disk before commit returns
    atomic_only,  // no sync: a killed process still leaves old or new whole, but a power
                  // loss soon after may lose the new file; for files made again easily
};

// Flushes the contents written so far to the temporary file, and syncs
// them when durable, without renaming it yet: a write that fails shows
// here, so that a caller replacing several files can find out before the
// first of them is replaced. Nothing to do for a rewrite in place, whose
// contents are in memory until the commit.
ReplaceResult finish_writing(ReplaceFile& file, ReplaceSync sync);

// Makes the contents written the target: flushes and syncs the temporary
// file and renames it over the target, or rewrites the target in place
// (also when the rename is refused). The stream stays open and now belongs
// to the target, positioned at its end. On failure the temporary file is
// removed; the target is left as it was, unless a rewrite in place had
// begun: then kept_copy names the copy of the old file. A rewrite in place
// is always synced.
ReplaceResult commit_replace(ReplaceFile& file, ReplaceSync sync = ReplaceSync::durable);

// Closes and removes the temporary file; the target is left as it was.
void abandon_replace(ReplaceFile& file);

// True when writing the contents failed because memory ran out (possible
// only for a rewrite in place, whose contents are held in memory).
bool replace_out_of_memory(const ReplaceFile& file);

// After a failed commit: prints the second line of the failure's message,
// "<program>: the old file is kept in <copy>" when a copy was kept, or
// "<program>: another program is writing the file; it was left as it was"
// when the lock was not had in time; nothing otherwise.
void report_kept_copy(const char* program, const ReplaceFile& file);
// That line, without its newline; empty when there is none.
std::string kept_copy_line(const char* program, const ReplaceFile& file);

// Waits until the lock is had, up to 10 seconds, and takes it. busy after
// that time, with nothing held; unsupported where the file system keeps no
// locks. A reader of a helmet file takes the shared lock while it reads, so
// that a rewrite in place does not change the file under it; a writer in
// place takes the exclusive one.
LockResult wait_for_lock(std::FILE* file, LockKind kind);

// The copies that rewrites in place which did not finish left beside the
// file that path leads to, NAME.old-XXXXXX, named as the message of a
// failed rewrite names them ("./a.dat.old-Xb3kQ9"), in name order.
std::vector<std::string> kept_copies_of(const std::string& path);

// For a file being opened: one line for each such copy, "<program>:
// <copy> holds <shown> as it was before a save that did not finish", each
// ending in a newline; empty when there is none. Both files are left as
// they are: only the user can tell which one to keep. Asked while the
// file's shared lock is held, it names no copy of a rewrite still under
// way, which holds the exclusive lock until its copy is gone.
std::string kept_copies_notice(const char* program, const std::string& path,
                               const std::string& shown);
