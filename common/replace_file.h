// Replacing a file whole or not at all. The new contents go to a temporary
// file in the target's folder, which is flushed, synced and renamed over the
// target, so that a failed write, a full disk or a killed process leaves
// either the complete old file or the complete new one.
#pragma once

#include <cstdio>
#include <string>

enum class ReplaceResult {
    ok,
    target_not_writable,  // the target exists and may not be written by the user
    not_regular_file,     // the target is a device, pipe or the like: write it directly
    no_temp_file,         // no file can be made in the target's folder
    failed,               // writing, syncing or renaming failed
};

struct ReplaceFile {
    std::string target;     // the file that is replaced: the path with symbolic links followed
    std::string temp_path;  // the temporary file; empty once renamed or removed
    std::FILE* stream = nullptr;  // open for update on the temporary file ("w+b")

    ReplaceFile() = default;
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;
    // Removes a temporary file that was never renamed, and closes the stream.
    ~ReplaceFile();

    // Hands the open stream to the caller, who closes it.
    std::FILE* take_stream();
};

// Opens a new, empty temporary file beside the target of path. A target
// reached through symbolic links is the file they lead to, so the links
// stay. The new file takes the permission bits of an existing target, or
// those of a newly created file (0666 less the umask).
ReplaceResult begin_replace(const std::string& path, ReplaceFile& file);

enum class ReplaceSync {
    durable,      // the new contents and the rename reach the disk before commit returns
    atomic_only,  // no sync: a killed process still leaves old or new whole, but a power
                  // loss soon after may lose the new file; for files made again easily
};

// Flushes and syncs the temporary file and renames it over the target. The
// stream stays open and now belongs to the target. On failure the temporary
// file is removed and the target is left as it was. With atomic_only the
// file and its folder are not synced.
ReplaceResult commit_replace(ReplaceFile& file, ReplaceSync sync = ReplaceSync::durable);

// Closes and removes the temporary file; the target is left as it was.
void abandon_replace(ReplaceFile& file);
