// The driver names for helmtool's commands, found as the editor finds them
// (common/driver_names.h), with the messages that say why there are none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/driver_names.h"

enum class NamesFound {
    found,
    none,    // no preferences file, or its names flag is 0
    failed,  // the message is printed
};

// The names file that the preferences file at preferences_path names.
// named: the user gave preferences_path, so that its absence is a failure.
// explain: a missing file or a names flag of 0 prints why there are no
// names too (and still gives none).
NamesFound find_names(const std::string& preferences_path, bool named, bool explain,
                      std::string& names_path);

// Reads the names of the names file at names_path, which the preferences
// file at preferences_path named (empty: the user named it); prints the
// message.
bool read_names(const std::string& names_path, const std::string& preferences_path,
                DriverNames& names);

// The whole names file, to write it back with some names moved: bytes past
// the 40 names stay as they are.
struct NamesFile {
    std::string path;
    std::vector<std::uint8_t> bytes;  // at least DRIVER_NAMES_BYTES
};

// The names file that RIDEZIR.DAT in the current folder names, read whole;
// prints the message, also when there is none to move names in.
bool load_names_file(NamesFile& file);
