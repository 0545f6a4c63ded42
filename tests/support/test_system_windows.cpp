// test_system.h on Windows, which has no file size limits, no user ids
// (the read-only attribute holds for every user) and no full device.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>

#include "test_system.h"

namespace test_support {

namespace {

std::uint64_t identity_of(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &info) == 0)
        return 0;
    return (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
}

}  // namespace

bool limit_file_size(std::uint64_t)
{
    return false;
}

void end_file_size_limit() {}

bool is_superuser()
{
    return false;
}

bool become_ordinary_user()
{
    return true;
}

std::uint64_t file_identity(const std::string& path)
{
    const HANDLE handle =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const std::uint64_t identity = identity_of(handle);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    return identity;
}

std::uint64_t file_identity(std::FILE* stream)
{
    return identity_of(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

std::FILE* scratch_file()
{
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t path[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"hlt", 0, path) == 0)
        return nullptr;
    const HANDLE handle = CreateFileW(
        path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileW(path);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "w+b");
    if (stream == nullptr)
        _close(fd);
    return stream;
}

bool built_for_windows()
{
    return true;
}

std::string null_device()
{
    return "NUL";
}

std::string full_device()
{
    return "";
}

void set_environment(const char* name, const char* value)
{
    _putenv_s(name, value);  // an empty value removes it
}

}  // namespace test_support
