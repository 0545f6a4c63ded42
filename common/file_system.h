// The file system calls that differ between platforms, behind one small
// interface; one source file per platform implements it
// (file_system_posix.cpp, file_system_windows.cpp). Streams are the
// standard library's; the rules of replacing a file whole live in
// replace_file.cpp, which only calls these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What stands at a path.
enum class PathKind {
    missing,      // nothing: no such file, or no such folder on the way
    unreachable,  // what stands there cannot be looked at: a folder on the way
                  // may not be searched or is a file, a loop of links, ...
    regular,      // a regular file
    folder,
    link,   // a symbolic link (only when links are not followed)
    other,  // a device, a pipe, a socket
};

struct PathFacts {
    PathKind kind = PathKind::missing;
    bool writable = false;    // the user may write the file
    std::uint64_t links = 0;  // the names the file has
    std::uint32_t owner = 0;  // user and group, as the platform numbers them
    std::uint32_t group = 0;
    std::uint32_t mode = 0;  // permission bits
};

enum class FollowLinks { yes, no };

// The folder a path names a file in ("." for a bare name) and the file's
// own name, as the platform separates them: after the last "/" on POSIX
// systems, after the last "/", "\\" or drive colon on Windows. name_of is
// the one rule for a base name in the toolset: the file names on the
// screen and in titles, and the programs' own names. It gives a view into
// path, which it never copies.
std::string folder_of(const std::string& path);
std::string_view name_of(std::string_view path);
// The path of the file name in folder.
std::string path_in(const std::string& folder, const std::string& name);

PathFacts look_at(const std::string& path, FollowLinks follow);

// The length in bytes of the file the stream is open on; false when the
// system cannot tell it.
bool file_length(std::FILE* file, std::uint64_t& length);

// The file that symbolic links from path lead to, which may not exist yet;
// path itself when it is no link.
std::string resolve_links(const std::string& path);

// The permission bits a newly created file gets (0666 less the umask).
std::uint32_t new_file_mode();

// The longest file name (one path component) the platform takes.
inline constexpr std::size_t FILE_NAME_MAX = 255;

enum class CreateFailure {
    none,
    folder_takes_no_file,  // the folder may not or cannot hold a new file
    name_too_long,
    other,  // no descriptors left, disk full, no such folder, ...
};

// Creates a new file from pattern, whose last six characters are "XXXXXX"
// and are replaced by the name chosen. Gives the file open for update
// ("w+b"), readable and writable by its owner only, or nullptr and why.
std::FILE* create_unique_file(std::string& pattern, CreateFailure& failure);

// Gives the open file this owner and group; true also when it has them
// already, false when the platform refuses.
bool give_owner(std::FILE* file, std::uint32_t owner, std::uint32_t group);

// Sets the permission bits of the open file; false when refused.
bool give_mode(std::FILE* file, std::uint32_t mode);

// Flushes the stream and waits until the file's contents are on the disk.
bool sync_file(std::FILE* file);

// Waits until the names in the folder are on the disk; failures ignored.
void sync_folder(const std::string& folder);

enum class RenameFailure {
    none,
    refused,  // the target may not be replaced by a rename (a sticky folder, a
              // file mounted there, another file system), though it may be written
    taken,    // rename_to_new only: something stands at the new name already
    other,
};

// Renames from over to, which it replaces.
RenameFailure rename_over(const std::string& from, const std::string& to);

// Gives the file from the name to, which must be free: whatever stands
// there (a file, a link or a folder that someone else put there) stays as
// it is, and taken is given. The file appears under to only whole.
RenameFailure rename_to_new(const std::string& from, const std::string& to);

enum class LockKind {
    shared,     // readers: any number at once, while no writer holds it
    exclusive,  // a writer: alone
};

enum class LockResult {
    locked,
    busy,         // another program holds a lock that this one must wait for
    unsupported,  // the file system keeps no locks: nothing is held
};

// Takes a lock on the open file without waiting, held until unlock_file or
// until the stream is closed. The locks are advisory: they keep out only the
// programs that ask for them, as the toolset's readers and writers in place
// do (replace_file.h).
LockResult try_lock_file(std::FILE* file, LockKind kind);
void unlock_file(std::FILE* file);

// True when both paths lead to one existing regular file, links followed:
// the same file whatever its names. (A device or a folder is none.)
bool same_file_at(const std::string& one, const std::string& other);

// The names in the folder, "." and ".." left out; empty when the folder
// cannot be read.
std::vector<std::string> names_in_folder(const std::string& folder);

// Cuts the open file to length bytes.
bool cut_file(std::FILE* file, std::uint64_t length);

bool remove_file(const std::string& path);

// Makes the folder path (one level, 0777 less the umask); false when it
// cannot be made.
bool make_folder(const std::string& path);

// Removes the folder path, which must be empty; false when it cannot.
bool remove_folder(const std::string& path);

// True when both streams are open on the same file.
bool same_file(std::FILE* one, std::FILE* other);

// The folder for temporary files: $TMPDIR when it is set, else /tmp.
std::string temporary_folder();

enum class OpenFailure {
    none,
    not_a_file,  // a pipe or a socket, which reading would wait on
    no_memory,
    other,
};

// Opens an existing file with mode "rb" or "rb+" without waiting for a
// writer at a named pipe; a pipe or a socket is refused.
std::FILE* open_existing(const char* path, const char* mode, OpenFailure& failure);

// What a program wanted to do with a file it could not open.
enum class FileUse {
    read,    // read an existing file
    update,  // read an existing file and write it again
    write,   // write a file, new or over the one there
};

// What keeps a file from its use, as far as the system tells; the programs
// say it on the line after the one that a failure gives.
enum class PathTrouble {
    none,            // nothing that the system tells explains the failure
    missing,         // nothing stands at the path (read, update)
    folder_missing,  // the folder that would hold the new file does not exist (write)
    folder_closed,   // a folder on the way may not be looked into
    folder,          // a folder stands at the path
    not_a_file,      // a device, a pipe or a socket stands at the path
    no_reading,      // the user may not read the file
    no_writing,      // the user may not write the file (update: but may read it)
    no_access,       // the user may neither read nor write the file (update)
    no_new_file,     // the folder takes no new file from the user (write)
};

// Looks at what stands at path after opening it for use failed.
PathTrouble path_trouble(const std::string& path, FileUse use);

// What keeps an existing regular file from its use, from whether the user
// may read and write it: the part of path_trouble that every system shares.
inline PathTrouble access_trouble(FileUse use, bool readable, bool writable)
{
    switch (use) {
    case FileUse::read:
        return readable ? PathTrouble::none : PathTrouble::no_reading;
    case FileUse::update:
        if (!readable)
            return writable ? PathTrouble::no_reading : PathTrouble::no_access;
        return writable ? PathTrouble::none : PathTrouble::no_writing;
    case FileUse::write:
        break;
    }
    return writable ? PathTrouble::none : PathTrouble::no_writing;
}

// A stream that reads the bytes given, which must outlive it.
std::FILE* open_bytes(std::span<const std::uint8_t> bytes);

// A stream whose writes are kept in memory; memory_bytes gives them.
struct MemoryStream {
    std::FILE* stream = nullptr;
    char* data = nullptr;  // owned by the stream until it is closed
    std::size_t size = 0;
};
bool open_memory_stream(MemoryStream& memory);
// The bytes written so far; valid until the next write or the close.
std::span<const std::uint8_t> memory_bytes(MemoryStream& memory);
void close_memory_stream(MemoryStream& memory);
