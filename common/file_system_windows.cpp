// file_system.h on Windows. Paths are UTF-8, the programs' code page (see
// windows/toolset.manifest), and go to the wide calls; both separators
// count, and a drive letter's colon ends a folder too ("C:name").
//
// Every file is opened with FILE_SHARE_DELETE, so that a file may be
// renamed while it is open: MoveFileExW refuses to move a file that a
// handle without it is open on, which is how fopen opens files. A file
// that is replaced must still have no handle open on it (Windows replaces
// no open file); the editor closes its streams on the file first.
// Windows has no owner numbers or permission bits that a new file could
// take over: a read-only file counts as one the user may not write, and a
// replaced file gets the attributes of a new one.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "common/file_system.h"
#include "common/wide_text_windows.h"

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

HANDLE handle_of(std::FILE* file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

// A stream with mode on an open handle, which it takes over; nullptr, with
// the handle closed, when none can be made.
std::FILE* stream_on(HANDLE handle, bool update, const char* mode)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                   (update ? _O_RDWR : _O_RDONLY) | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, mode);
    if (stream == nullptr)
        _close(fd);
    return stream;
}

// A file of no lasting name for scratch use, open for update ("w+b"): in
// the temporary folder, and gone with its last handle.
std::FILE* open_scratch_stream()
{
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t path[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"hlm", 0, path) == 0)
        return nullptr;
    const HANDLE handle =
        CreateFileW(path, GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, TRUNCATE_EXISTING,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileW(path);
        return nullptr;
    }
    return stream_on(handle, true, "w+b");
}

// What stands at path, opened only to look at it: with follow no, a
// symbolic link itself.
HANDLE open_to_look(const std::string& path, FollowLinks follow)
{
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (follow == FollowLinks::no ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    return CreateFileW(widened(path).c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

// Whether the user may write the file: its attribute, then its access rules.
bool may_write(const std::string& path, DWORD attributes)
{
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return false;
    const HANDLE handle = CreateFileW(widened(path).c_str(), FILE_WRITE_DATA, SHARE_ALL, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_ACCESS_DENIED;
    CloseHandle(handle);
    return true;
}

}  // namespace

std::string folder_of(const std::string& path)
{
    const std::size_t end = path.find_last_of("/\\:");
    if (end == std::string::npos)
        return ".";
    // "C:name" lies in the drive's current folder, "C:\name" and "\name"
    // in a root, which keeps its separator.
    const bool root = end == 0 || (end == 2 && path[1] == ':');
    return path.substr(0, path[end] == ':' || root ? end + 1 : end);
}

std::string_view name_of(std::string_view path)
{
    const std::size_t end = path.find_last_of("/\\:");
    return end == std::string_view::npos ? path : path.substr(end + 1);
}

std::string path_in(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && (is_separator(folder.back()) || folder.back() == ':'))
        return folder + name;
    // The separator that the folder uses; a backslash where it shows none.
    const bool slashes =
        folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos;
    return folder + (slashes ? "/" : "\\") + name;
}

PathFacts look_at(const std::string& path, FollowLinks follow)
{
    PathFacts facts;
    const HANDLE handle = open_to_look(path, follow);
    if (handle == INVALID_HANDLE_VALUE) {
        switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_PATHNAME:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            facts.kind = PathKind::missing;
            break;
        default:
            facts.kind = PathKind::unreachable;
            break;
        }
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool on_disk =
        GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    // Devices (NUL, CON) and pipes are written directly, as on POSIX systems.
    facts.kind = PathKind::other;
    if (!on_disk)
        return facts;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        facts.kind = PathKind::folder;
        return facts;
    }
    if (follow == FollowLinks::no && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        facts.kind = PathKind::link;
        return facts;
    }
    facts.kind = PathKind::regular;
    facts.writable = may_write(path, info.dwFileAttributes);
    facts.links = info.nNumberOfLinks;
    facts.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    return facts;
}

bool file_length(std::FILE* file, std::uint64_t& length)
{
    LARGE_INTEGER size{};
    if (GetFileSizeEx(handle_of(file), &size) == 0 || size.QuadPart < 0)
        return false;
    length = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

std::string resolve_links(const std::string& start)
{
    if (look_at(start, FollowLinks::no).kind != PathKind::link)
        return start;
    // Opened through the links, the file tells its own full name. A link to
    // nothing is left as it is.
    const HANDLE handle = open_to_look(start, FollowLinks::yes);
    if (handle == INVALID_HANDLE_VALUE)
        return start;
    std::wstring wide(32768, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(handle, wide.data(), 32768, FILE_NAME_NORMALIZED);
    CloseHandle(handle);
    if (length == 0 || length >= 32768)
        return start;
    wide.resize(length);
    // "\\?\C:\folder\name" and "\\?\UNC\server\share\name" as users write them.
    if (wide.rfind(L"\\\\?\\UNC\\", 0) == 0)
        wide = L"\\\\" + wide.substr(8);
    else if (wide.rfind(L"\\\\?\\", 0) == 0)
        wide = wide.substr(4);
    return narrowed(wide);
}

std::uint32_t new_file_mode()
{
    return 0666;
}

std::FILE* create_unique_file(std::string& pattern, CreateFailure& failure)
{
    static constexpr char LETTERS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::uint32_t calls = 0;
    std::uint64_t state = (std::uint64_t{GetCurrentProcessId()} << 32) ^ GetTickCount64() ^
                          (std::uint64_t{++calls} << 48);
    const std::size_t at = pattern.size() - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = 0; i < 6; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            pattern[at + i] = LETTERS[(state >> 33) % 62];
        }
        const HANDLE handle =
            CreateFileW(widened(pattern).c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            std::FILE* stream = stream_on(handle, true, "w+b");
            failure = stream != nullptr ? CreateFailure::none : CreateFailure::other;
            if (stream == nullptr)
                DeleteFileW(widened(pattern).c_str());
            return stream;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            continue;
        const bool long_name =
            error == ERROR_FILENAME_EXCED_RANGE ||
            (error == ERROR_INVALID_NAME && name_of(pattern).size() > FILE_NAME_MAX);
        failure = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT
                      ? CreateFailure::folder_takes_no_file
                  : long_name ? CreateFailure::name_too_long
                              : CreateFailure::other;
        return nullptr;
    }
    failure = CreateFailure::other;
    return nullptr;
}

bool give_owner(std::FILE*, std::uint32_t, std::uint32_t)
{
    return true;
}

bool give_mode(std::FILE*, std::uint32_t)
{
    return true;
}

bool sync_file(std::FILE* file)
{
    return std::fflush(file) == 0 && !std::ferror(file) && FlushFileBuffers(handle_of(file)) != 0;
}

void sync_folder(const std::string&)
{
    // The rename is written through (rename_over), names and all.
}

RenameFailure rename_over(const std::string& from, const std::string& to)
{
    if (MoveFileExW(widened(from).c_str(), widened(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
        return RenameFailure::none;
    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:      // another program holds the target open, or a rule forbids it
    case ERROR_SHARING_VIOLATION:  // another program holds the target open
    case ERROR_LOCK_VIOLATION:     // part of it is locked
    case ERROR_NOT_SAME_DEVICE:    // the name leads onto another drive
        return RenameFailure::refused;
    default:
        return RenameFailure::other;
    }
}

RenameFailure rename_to_new(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_REPLACE_EXISTING, a name that is taken stays.
    if (MoveFileExW(widened(from).c_str(), widened(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0)
        return RenameFailure::none;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? RenameFailure::taken
                                                                       : RenameFailure::other;
}

namespace {

// A lock covers one byte far beyond the end of any file. Windows bars other
// handles from reading and writing the bytes a lock covers; this one must
// only keep out the other programs that ask for it, as the advisory locks
// of POSIX systems do.
OVERLAPPED lock_place()
{
    OVERLAPPED place{};
    place.Offset = 0xFFFFFFFE;
    place.OffsetHigh = 0x7FFFFFFF;
    return place;
}

}  // namespace

LockResult try_lock_file(std::FILE* file, LockKind kind)
{
    OVERLAPPED place = lock_place();
    const DWORD flags =
        LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(handle_of(file), flags, 0, 1, 0, &place) != 0)
        return LockResult::locked;
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockResult::busy
                                                                      : LockResult::unsupported;
}

void unlock_file(std::FILE* file)
{
    OVERLAPPED place = lock_place();
    UnlockFileEx(handle_of(file), 0, 1, 0, &place);
}

bool same_file_at(const std::string& one, const std::string& other)
{
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    const auto facts_of = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        const HANDLE handle = open_to_look(path, FollowLinks::yes);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        const bool known = GetFileType(handle) == FILE_TYPE_DISK &&
                           GetFileInformationByHandle(handle, &info) != 0 &&
                           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        CloseHandle(handle);
        return known;
    };
    return facts_of(one, first) && facts_of(other, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

std::vector<std::string> names_in_folder(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(widened(path_in(folder, "*")).c_str(), FindExInfoBasic,
                                           &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = narrowed(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return names;
}

bool cut_file(std::FILE* file, std::uint64_t length)
{
    return std::fflush(file) == 0 && _chsize_s(_fileno(file), static_cast<long long>(length)) == 0;
}

bool remove_file(const std::string& path)
{
    return DeleteFileW(widened(path).c_str()) != 0;
}

bool make_folder(const std::string& path)
{
    return CreateDirectoryW(widened(path).c_str(), nullptr) != 0;
}

bool remove_folder(const std::string& path)
{
    return RemoveDirectoryW(widened(path).c_str()) != 0;
}

bool same_file(std::FILE* one, std::FILE* other)
{
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return GetFileInformationByHandle(handle_of(one), &first) != 0 &&
           GetFileInformationByHandle(handle_of(other), &second) != 0 &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

std::string temporary_folder()
{
    std::wstring folder(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder.data());
    if (length == 0 || length > MAX_PATH)
        return ".";
    folder.resize(length);
    // Without its last backslash, unless that is a root's ("C:\").
    if (folder.size() > 3 && is_separator(static_cast<char>(folder.back())))
        folder.pop_back();
    return narrowed(folder);
}

std::FILE* open_existing(const char* path, const char* mode, OpenFailure& failure)
{
    const bool update = std::strchr(mode, '+') != nullptr;
    // Windows refuses to write a read-only file; Wine run by the superuser
    // would let it be opened for writing all the same.
    const DWORD attributes = GetFileAttributesW(widened(path).c_str());
    if (update && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        failure = OpenFailure::other;
        return nullptr;
    }
    const HANDLE handle =
        CreateFileW(widened(path).c_str(), GENERIC_READ | (update ? GENERIC_WRITE : 0), SHARE_ALL,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        failure = error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY
                      ? OpenFailure::no_memory
                      : OpenFailure::other;
        return nullptr;
    }
    // A pipe would keep a reader waiting for its writer.
    if (GetFileType(handle) == FILE_TYPE_PIPE) {
        CloseHandle(handle);
        failure = OpenFailure::not_a_file;
        return nullptr;
    }
    std::FILE* stream = stream_on(handle, update, mode);
    failure = stream != nullptr ? OpenFailure::none : OpenFailure::other;
    return stream;
}

namespace {

// Whether the user may open the file or folder with these rights; a
// refusal for any other reason than access counts as allowed.
bool may_open(const std::string& path, DWORD rights)
{
    const HANDLE handle = CreateFileW(widened(path).c_str(), rights, SHARE_ALL, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_ACCESS_DENIED;
    CloseHandle(handle);
    return true;
}

}  // namespace

PathTrouble path_trouble(const std::string& path, FileUse use)
{
    // A pipe or a device has no file attributes to ask for; its type tells.
    const HANDLE handle = open_to_look(path, FollowLinks::yes);
    if (handle != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(handle);
        CloseHandle(handle);
        if (type != FILE_TYPE_DISK)
            return PathTrouble::not_a_file;
    }
    const DWORD attributes = GetFileAttributesW(widened(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED)
            return PathTrouble::folder_closed;
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            return PathTrouble::none;
        if (use != FileUse::write)
            return PathTrouble::missing;
        // A new file: the folder it would go in decides.
        const std::string folder = folder_of(path);
        const DWORD folder_attributes = GetFileAttributesW(widened(folder).c_str());
        if (folder_attributes == INVALID_FILE_ATTRIBUTES ||
            (folder_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return PathTrouble::folder_missing;
        return may_open(folder, FILE_ADD_FILE) ? PathTrouble::none : PathTrouble::no_new_file;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return PathTrouble::folder;
    const bool readable = may_open(path, GENERIC_READ);
    const bool writable = may_write(path, attributes);
    return access_trouble(use, readable, writable);
}

// Windows has no stream on memory: a scratch file stands in.
std::FILE* open_bytes(std::span<const std::uint8_t> bytes)
{
    std::FILE* stream = open_scratch_stream();
    if (stream == nullptr)
        return nullptr;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
        std::fflush(stream) != 0) {
        std::fclose(stream);
        return nullptr;
    }
    std::rewind(stream);
    return stream;
}

bool open_memory_stream(MemoryStream& memory)
{
    memory = MemoryStream{};
    memory.stream = open_scratch_stream();
    return memory.stream != nullptr;
}

// The scratch file's bytes, read into memory that the next call or the
// close frees; the stream stays where it was.
std::span<const std::uint8_t> memory_bytes(MemoryStream& memory)
{
    std::free(memory.data);
    memory.data = nullptr;
    memory.size = 0;
    if (memory.stream == nullptr || std::fflush(memory.stream) != 0)
        return {};
    const long long length = _filelengthi64(_fileno(memory.stream));
    const long long position = _ftelli64(memory.stream);
    if (length <= 0 || position < 0)
        return {};
    memory.data = static_cast<char*>(std::malloc(static_cast<std::size_t>(length)));
    if (memory.data == nullptr)
        return {};
    std::rewind(memory.stream);
    memory.size = std::fread(memory.data, 1, static_cast<std::size_t>(length), memory.stream);
    _fseeki64(memory.stream, position, SEEK_SET);
    return {reinterpret_cast<const std::uint8_t*>(memory.data), memory.size};
}

void close_memory_stream(MemoryStream& memory)
{
    if (memory.stream != nullptr)
        std::fclose(memory.stream);
    std::free(memory.data);
    memory = MemoryStream{};
}
