// file_system.h on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/file_system.h"

std::string folder_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string_view name_of(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string path_in(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

PathFacts look_at(const std::string& path, FollowLinks follow)
{
    PathFacts facts;
    struct stat info {};
    const int found =
        follow == FollowLinks::yes ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
    if (found != 0) {
        facts.kind = errno == ENOENT ? PathKind::missing : PathKind::unreachable;
        return facts;
    }
    if (S_ISREG(info.st_mode))
        facts.kind = PathKind::regular;
    else if (S_ISDIR(info.st_mode))
        facts.kind = PathKind::folder;
    else if (S_ISLNK(info.st_mode))
        facts.kind = PathKind::link;
    else
        facts.kind = PathKind::other;
    facts.writable = access(path.c_str(), W_OK) == 0;
    facts.links = info.st_nlink;
    facts.owner = info.st_uid;
    facts.group = info.st_gid;
    facts.mode = info.st_mode & 07777;
    return facts;
}

bool file_length(std::FILE* file, std::uint64_t& length)
{
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || info.st_size < 0)
        return false;
    length = static_cast<std::uint64_t>(info.st_size);
    return true;
}

std::string resolve_links(const std::string& start)
{
    std::string path = start;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::vector<char> link(PATH_MAX + 1, '\0');
        const ssize_t length = readlink(path.c_str(), link.data(), PATH_MAX);
        if (length <= 0)
            return path;
        std::string next(link.data(), static_cast<std::size_t>(length));
        if (next[0] != '/')
            next = path_in(folder_of(path), next);
        path = next;
    }
    return path;
}

std::uint32_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::FILE* create_unique_file(std::string& pattern, CreateFailure& failure)
{
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        switch (errno) {
        case EACCES:
        case EROFS:
        case EPERM:
            failure = CreateFailure::folder_takes_no_file;
            break;
        case ENAMETOOLONG:
            failure = CreateFailure::name_too_long;
            break;
        default:
            failure = CreateFailure::other;
            break;
        }
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, "w+b");
    if (stream == nullptr) {
        close(fd);
        unlink(pattern.c_str());
        failure = CreateFailure::other;
        return nullptr;
    }
    failure = CreateFailure::none;
    return stream;
}

bool give_owner(std::FILE* file, std::uint32_t owner, std::uint32_t group)
{
    struct stat info {};
    if (fstat(fileno(file), &info) != 0)
        return false;
    if (info.st_uid == owner && info.st_gid == group)
        return true;
    return fchown(fileno(file), owner, group) == 0;
}

bool give_mode(std::FILE* file, std::uint32_t mode)
{
    return fchmod(fileno(file), static_cast<mode_t>(mode)) == 0;
}

bool sync_file(std::FILE* file)
{
    return std::fflush(file) == 0 && !std::ferror(file) && fsync(fileno(file)) == 0;
}

void sync_folder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

RenameFailure rename_over(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return RenameFailure::none;
    switch (errno) {
    case EPERM:   // a sticky folder, a file marked immutable
    case EBUSY:   // a file mounted over the target's name
    case EXDEV:   // the name leads onto another file system
    case EACCES:  // a security module's rule
        return RenameFailure::refused;
    default:
        return RenameFailure::other;
    }
}

RenameFailure rename_to_new(const std::string& from, const std::string& to)
{
    // A second name that link makes only where none stands, then the first
    // removed. A file system without hard links (FAT, node's for the web
    // build) gets a look at the name and a rename, which is the same but
    // for a name taken in the moment between.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return RenameFailure::none;
    }
    if (errno == EEXIST)
        return RenameFailure::taken;
    struct stat info {};
    if (lstat(to.c_str(), &info) == 0)
        return RenameFailure::taken;
    return std::rename(from.c_str(), to.c_str()) == 0 ? RenameFailure::none : RenameFailure::other;
}

LockResult try_lock_file(std::FILE* file, LockKind kind)
{
    // flock's locks belong to the open file, not to the process as fcntl's
    // do, so that closing another stream on the same file keeps them.
    const int operation = (kind == LockKind::shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (flock(fileno(file), operation) == 0)
        return LockResult::locked;
    return errno == EWOULDBLOCK ? LockResult::busy : LockResult::unsupported;
}

void unlock_file(std::FILE* file)
{
    flock(fileno(file), LOCK_UN);
}

bool same_file_at(const std::string& one, const std::string& other)
{
    struct stat first {};
    struct stat second {};
    return stat(one.c_str(), &first) == 0 && stat(other.c_str(), &second) == 0 &&
           S_ISREG(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::vector<std::string> names_in_folder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(listing);
    return names;
}

bool cut_file(std::FILE* file, std::uint64_t length)
{
    return std::fflush(file) == 0 && ftruncate(fileno(file), static_cast<off_t>(length)) == 0;
}

bool remove_file(const std::string& path)
{
    return unlink(path.c_str()) == 0;
}

bool make_folder(const std::string& path)
{
    return mkdir(path.c_str(), 0777) == 0;
}

bool remove_folder(const std::string& path)
{
    return rmdir(path.c_str()) == 0;
}

bool same_file(std::FILE* one, std::FILE* other)
{
    struct stat first {};
    struct stat second {};
    return fstat(fileno(one), &first) == 0 && fstat(fileno(other), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string temporary_folder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

std::FILE* open_existing(const char* path, const char* mode, OpenFailure& failure)
{
    const bool update = std::strchr(mode, '+') != nullptr;
    // Opening a named pipe for reading waits for a writer; without blocking
    // it returns at once, and the look at what was opened refuses it.
    const int fd = open(path, (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        failure = errno == ENOMEM  ? OpenFailure::no_memory
                  : errno == ENXIO ? OpenFailure::not_a_file  // a socket
                                   : OpenFailure::other;
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
        close(fd);
        failure = OpenFailure::not_a_file;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        failure = OpenFailure::other;
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) {
        failure = errno == ENOMEM ? OpenFailure::no_memory : OpenFailure::other;
        close(fd);
        return nullptr;
    }
    failure = OpenFailure::none;
    return stream;
}

PathTrouble path_trouble(const std::string& path, FileUse use)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (errno == EACCES)
            return PathTrouble::folder_closed;
        // A name too long for the system names no file that exists.
        if (errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG)
            return PathTrouble::none;
        if (use != FileUse::write)
            return PathTrouble::missing;
        // A new file: the folder it would go in decides.
        const std::string folder = folder_of(path);
        struct stat folder_info {};
        if (stat(folder.c_str(), &folder_info) != 0)
            return errno == EACCES ? PathTrouble::folder_closed : PathTrouble::folder_missing;
        if (!S_ISDIR(folder_info.st_mode))
            return PathTrouble::folder_missing;
        return access(folder.c_str(), W_OK | X_OK) != 0 ? PathTrouble::no_new_file
                                                        : PathTrouble::none;
    }
    if (S_ISDIR(info.st_mode))
        return PathTrouble::folder;
    if (!S_ISREG(info.st_mode))
        return PathTrouble::not_a_file;
    // access() asks with the real user's rights, as the programs run.
    const bool readable = access(path.c_str(), R_OK) == 0;
    const bool writable = access(path.c_str(), W_OK) == 0;
    return access_trouble(use, readable, writable);
}

std::FILE* open_bytes(std::span<const std::uint8_t> bytes)
{
    // Only read from: fmemopen's buffer is not const, but "rb" never writes.
    static std::uint8_t nothing = 0;
    auto* data = bytes.empty() ? &nothing : const_cast<std::uint8_t*>(bytes.data());
    return fmemopen(data, bytes.size(), "rb");
}

bool open_memory_stream(MemoryStream& memory)
{
    memory.stream = open_memstream(&memory.data, &memory.size);
    return memory.stream != nullptr;
}

std::span<const std::uint8_t> memory_bytes(MemoryStream& memory)
{
    if (memory.stream == nullptr || std::fflush(memory.stream) != 0 || memory.data == nullptr)
        return {};
    return {reinterpret_cast<const std::uint8_t*>(memory.data), memory.size};
}

void close_memory_stream(MemoryStream& memory)
{
    if (memory.stream != nullptr)
        std::fclose(memory.stream);
    std::free(memory.data);
    memory = MemoryStream{};
}
