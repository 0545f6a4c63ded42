// replace_file.h on Windows. The same promises as on POSIX systems: the new
// contents go to a temporary file beside the target, which is flushed to
// the disk (FlushFileBuffers) and moved over the target in one step
// (MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
//
// Windows refuses to move a file while a handle without FILE_SHARE_DELETE
// is open on it, which fopen's handles are. So the temporary file is made
// with CreateFileW and shared for deletion, and a caller must close its
// own streams on the target before the commit.
#include "common/replace_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

// <windows.h> names ReplaceFileW ReplaceFile; here it is the toolset's type.
#undef ReplaceFile

#include <cstdint>

#include "common/wide_text_windows.h"

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The temporary file's path: ".NAME.XXXXXX" in the target's folder, as on
// POSIX systems. A drive letter counts as a folder ("C:name").
std::string temp_path_for(const std::string& target, std::uint32_t number)
{
    const std::size_t folder_end = target.find_last_of("/\\:");
    const std::size_t name_start = folder_end == std::string::npos ? 0 : folder_end + 1;
    static constexpr char LETTERS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 6; ++i, number /= 62)
        suffix += LETTERS[number % 62];
    return target.substr(0, name_start) + "." + target.substr(name_start) + "." + suffix;
}

// Creates a new file under a name that no file has yet.
HANDLE create_temp_file(const std::string& target, std::string& path)
{
    static std::uint32_t counter = 0;
    std::uint32_t seed = GetCurrentProcessId() * 2654435761u ^
                         static_cast<std::uint32_t>(GetTickCount64()) ^ (++counter << 20);
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 1664525u + 1013904223u;
        path = temp_path_for(target, seed);
        const HANDLE handle =
            CreateFileW(widened(path).c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return handle;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    path.clear();
    return INVALID_HANDLE_VALUE;
}

// The file a symbolic link or junction at path leads to, by its full name.
std::string final_path(HANDLE handle, const std::string& path)
{
    std::wstring wide(32768, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(handle, wide.data(), 32768, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= 32768)
        return path;
    wide.resize(length);
    return narrowed(wide);
}

}  // namespace

ReplaceFile::~ReplaceFile()
{
    abandon_replace(*this);
}

std::FILE* ReplaceFile::take_stream()
{
    std::FILE* taken = stream;
    stream = nullptr;
    return taken;
}

ReplaceResult begin_replace(const std::string& path, ReplaceFile& file)
{
    abandon_replace(file);
    file.target = path;
    // What stands at path now: nothing, a file on a disk, or something that
    // is written directly (a device such as NUL or CON, a pipe, a folder).
    const HANDLE existing = CreateFileW(widened(path).c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info{};
        const bool on_disk = GetFileType(existing) == FILE_TYPE_DISK &&
                             GetFileInformationByHandle(existing, &info) != 0 &&
                             (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        if (on_disk && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            file.target = final_path(existing, path);
        CloseHandle(existing);
        if (!on_disk)
            return ReplaceResult::not_regular_file;
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
            return ReplaceResult::target_not_writable;
        // The file's access rules may forbid writing even so.
        const HANDLE writable = CreateFileW(widened(file.target).c_str(), FILE_WRITE_DATA,
                                            SHARE_ALL, nullptr, OPEN_EXISTING, 0, nullptr);
        if (writable == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
            return ReplaceResult::target_not_writable;
        if (writable != INVALID_HANDLE_VALUE)
            CloseHandle(writable);
    }

    const HANDLE handle = create_temp_file(file.target, file.temp_path);
    if (handle == INVALID_HANDLE_VALUE)
        return ReplaceResult::no_temp_file;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0)
        CloseHandle(handle);
    else if ((file.stream = _fdopen(fd, "w+b")) == nullptr)
        _close(fd);
    if (file.stream == nullptr) {
        DeleteFileW(widened(file.temp_path).c_str());
        file.temp_path.clear();
        return ReplaceResult::no_temp_file;
    }
    return ReplaceResult::ok;
}

ReplaceResult commit_replace(ReplaceFile& file, ReplaceSync sync)
{
    if (file.stream == nullptr || file.temp_path.empty())
        return ReplaceResult::failed;
    const bool durable = sync == ReplaceSync::durable;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file.stream)));
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
    if (std::fflush(file.stream) != 0 || std::ferror(file.stream) ||
        (durable && FlushFileBuffers(handle) == 0) ||
        MoveFileExW(widened(file.temp_path).c_str(), widened(file.target).c_str(), flags) == 0) {
        abandon_replace(file);
        return ReplaceResult::failed;
    }
    file.temp_path.clear();
    return ReplaceResult::ok;
}

void abandon_replace(ReplaceFile& file)
{
    if (file.stream != nullptr) {
        std::fclose(file.stream);
        file.stream = nullptr;
    }
    if (!file.temp_path.empty()) {
        DeleteFileW(widened(file.temp_path).c_str());
        file.temp_path.clear();
    }
}
