#include "common/driver_names.h"

#include <cstdio>
#include <cstring>

#include "common/file_handle.h"
#include "common/file_system.h"

namespace {

bool read_field(std::FILE* stream, long offset, void* field, std::size_t bytes)
{
    return std::fseek(stream, offset, SEEK_SET) == 0 &&
           std::fread(field, 1, bytes, stream) == bytes;
}

// Whether the game's path names the file from the root of a drive or a
// file system rather than from the game's folder: "\GAME\NAMES.DAT",
// "C:\GAME\NAMES.DAT", "C:NAMES.DAT" or "/games/names.dat".
bool names_from_root(const std::string& path)
{
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() >= 2 && path[1] == ':');
}

}  // namespace

NamesFileResult find_names_file(const std::string& preferences_path, std::string& names_path)
{
    std::array<char, NAMES_PATH_BYTES + 1> path{};  // one more for the zero when all 32 are used
    unsigned char names_flag = 0;
    {
        // A preferences file that is a pipe counts as one that cannot be
        // opened, as a missing one does.
        OpenFailure failure = OpenFailure::none;
        const FileHandle preferences(open_existing(preferences_path.c_str(), "r", failure));
        if (failure == OpenFailure::no_memory)
            return NamesFileResult::no_memory;
        if (!preferences)
            return NamesFileResult::no_preferences;
        if (!read_field(preferences.get(), NAMES_PATH_OFFSET, path.data(), NAMES_PATH_BYTES) ||
            !read_field(preferences.get(), NAMES_FLAG_OFFSET, &names_flag, 1))
            return NamesFileResult::preferences_unreadable;
    }
    if (names_flag == 0)
        return NamesFileResult::names_off;
    names_path = path.data();
    if (name_of(preferences_path) != preferences_path && !names_from_root(names_path))
        names_path = path_in(folder_of(preferences_path), names_path);
    return NamesFileResult::found;
}

NamesReadResult read_driver_names(const std::string& path, DriverNames& names)
{
    OpenFailure failure = OpenFailure::none;
    const FileHandle file(open_existing(path.c_str(), "r", failure));
    if (failure == OpenFailure::no_memory)
        return NamesReadResult::no_memory;
    if (!file)
        return NamesReadResult::cannot_open;
    if (std::fread(names.data(), 1, DRIVER_NAMES_BYTES, file.get()) != DRIVER_NAMES_BYTES)
        return NamesReadResult::too_short;
    return NamesReadResult::ok;
}

std::string_view driver_name(const DriverNames& names, int k)
{
    const char* entry = names.data() + static_cast<std::size_t>(DRIVER_NAME_BYTES) * k;
    const void* zero = std::memchr(entry, 0, DRIVER_NAME_BYTES);
    const std::size_t length =
        zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - entry)
                        : DRIVER_NAME_BYTES;
    return {entry, length};
}
