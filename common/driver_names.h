// The driver names that the game saved. Its preferences file, RIDEZIR.DAT,
// holds at byte 1034 the path of a names file (32 bytes, up to the first
// zero byte) and at byte 1130 a flag that says whether to read it. The
// names file's first 960 bytes are 40 names of 24 bytes: name k belongs to
// helmet k, as text in code page 437 up to its first zero byte.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/helmet_set.h"

// The game's preferences file, looked for in the current folder.
inline constexpr const char* PREFERENCES_FILE = "RIDEZIR.DAT";
inline constexpr long NAMES_PATH_OFFSET = 1034;
inline constexpr std::size_t NAMES_PATH_BYTES = 32;
inline constexpr long NAMES_FLAG_OFFSET = 1130;

inline constexpr int DRIVER_NAME_BYTES = 24;
inline constexpr std::size_t DRIVER_NAMES_BYTES = DRIVER_NAME_BYTES * HELMET_COUNT;  // 960
using DriverNames = std::array<char, DRIVER_NAMES_BYTES>;

enum class NamesFileResult {
    found,
    no_preferences,          // it cannot be opened, or it is a pipe: there are no names
    preferences_unreadable,  // too short to hold both fields, or a read failed
    names_off,               // its names flag is 0
    no_memory,
};

// Reads the names file's path from the preferences file at
// preferences_path, as the editor does with PREFERENCES_FILE. A path that
// the game gave relative to its folder is taken relative to the folder of
// preferences_path when that names one, so that the preferences file of a
// game elsewhere finds that game's names file.
NamesFileResult find_names_file(const std::string& preferences_path, std::string& names_path);

enum class NamesReadResult {
    ok,
    cannot_open,  // missing, unreadable, or a pipe
    too_short,    // fewer than 960 bytes
    no_memory,
};

// Reads the first 960 bytes of the names file at path into names, opened
// as the editor opens it.
NamesReadResult read_driver_names(const std::string& path, DriverNames& names);

// The name of helmet k (0..39): its entry up to the first zero byte, at
// most 24 bytes, in code page 437.
std::string_view driver_name(const DriverNames& names, int k);
