/*
 * Locates the driver names file through a preferences file and reads it, turning failures into
 * messages and simple results. A caller either runs find_names and hands the path it fills in to
 * read_names, which gives decoded names, or calls load_names_file, which does both steps itself
 * and keeps the raw bytes, including those after the 960 of the names. When a read fails, the
 * message has already been given, so the caller only has to stop.
 */
#include "helmtool/names_files.h"

#include <cstdio>

#include "common/file_handle.h"
#include "common/file_system.h"
#include "helmtool/command_support.h"

namespace {

// A names file is 960 bytes; the game's may carry more behind them, but
// never this much.
constexpr std::size_t NAMES_FILE_MAX = std::size_t{1} << 20;

void fail_names_file(const std::string& names_path, const std::string& preferences_path)
{
    // An empty preferences path means there is no file to blame for the name, so the message
    // mentions the names file alone.
    if (preferences_path.empty())
        fail("%s: cannot open %s for reading\n", names_path.c_str());
    else
        std::fprintf(stderr, "%s: %s names %s, which cannot be opened for reading\n", program_name,
                     preferences_path.c_str(), names_path.c_str());
}

void fail_short_names(const std::string& names_path)
{
    fail("%s: %s holds fewer than 960 bytes (40 names of 24)\n", names_path.c_str());
}

}  // namespace

NamesFound find_names(const std::string& preferences_path, bool named, bool explain,
                      std::string& names_path)
{
    switch (find_names_file(preferences_path, names_path)) {
    case NamesFileResult::found:
        return NamesFound::found;
    case NamesFileResult::no_preferences:
        // A missing file is an error only if the caller asked for it by name; otherwise it just
        // means there are no names, and explain decides whether that is said.
        if (named) {
            fail("%s: cannot open %s for reading\n", preferences_path.c_str());
            return NamesFound::failed;
        }
        if (explain)
            fail("%s: no driver names: there is no %s in the current folder\n",
                 preferences_path.c_str());
        return NamesFound::none;
    case NamesFileResult::names_off:
        if (explain)
            fail("%s: no driver names: %s says not to read them (its byte 1130 is 0)\n",
                 preferences_path.c_str());
        return NamesFound::none;
    case NamesFileResult::preferences_unreadable:
        fail("%s: error reading %s\n", preferences_path.c_str());
        return NamesFound::failed;
    case NamesFileResult::no_memory:
        fail_for_memory();
        return NamesFound::failed;
    }
    return NamesFound::failed;
}

bool read_names(const std::string& names_path, const std::string& preferences_path,
                DriverNames& names)
{
    switch (read_driver_names(names_path, names)) {
    case NamesReadResult::ok:
        return true;
    case NamesReadResult::cannot_open:
        fail_names_file(names_path, preferences_path);
        return false;
    case NamesReadResult::too_short:
        fail_short_names(names_path);
        return false;
    case NamesReadResult::no_memory:
        fail_for_memory();
        return false;
    }
    return false;
}

bool load_names_file(NamesFile& file)
{
    if (find_names(PREFERENCES_FILE, false, true, file.path) != NamesFound::found)
        return false;
    OpenFailure failure = OpenFailure::none;
    const FileHandle stream(open_existing(file.path.c_str(), "rb", failure));
    // Tested before the null stream, or running out of memory would be reported as a file that
    // cannot be opened.
    if (failure == OpenFailure::no_memory) {
        fail_for_memory();
        return false;
    }
    if (!stream) {
        fail_names_file(file.path, PREFERENCES_FILE);
        return false;
    }
    // One more byte than may be there tells a file that is too long.
    file.bytes.resize(NAMES_FILE_MAX + 1);
    // The second resize cuts the buffer to the count really read: a 960-byte file leaves 960,
    // while 1048577 means the file passes the limit.
    file.bytes.resize(std::fread(file.bytes.data(), 1, file.bytes.size(), stream.get()));
    if (file.bytes.size() > NAMES_FILE_MAX) {
        fail("%s: %s is longer than 1 MiB: no names file\n", file.path.c_str());
        return false;
    }
    // Must come before the length test, since a read error also leaves too few bytes and would
    // pass for a short file.
    if (std::ferror(stream.get())) {
        fail("%s: error reading %s\n", file.path.c_str());
        return false;
    }
    if (file.bytes.size() < DRIVER_NAMES_BYTES) {
        fail_short_names(file.path);
        return false;
    }
    return true;
}
