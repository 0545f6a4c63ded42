// helmtool copy and swap: helmets into other places, of another file or of
// their own, and with --names their drivers' names with them.
//
// The names live in the one names file that RIDEZIR.DAT in the current
// folder names, entry k for helmet k of the game's helmet file, so the
// entries move as the helmets' places do: swap trades two entries, copy
// writes entries n..m over entries k.. . With names, both files are
// replaced or neither: both new files are written whole before either
// takes its name, and should the helmet file then fail, the names file is
// put back as it was.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/file_handle.h"
#include "common/file_system.h"
#include "common/program_info.h"
#include "helmtool/command_support.h"
#include "helmtool/commands.h"
#include "helmtool/names_files.h"

namespace {

// "n" or "n-m", 1 <= n <= m <= 40.
bool parse_range(const char* text, int& first, int& last)
{
    const char* dash = std::strchr(text, '-');
    if (dash == nullptr) {
        if (!parse_whole_number(text, 1, HELMET_COUNT, first))
            return false;
        last = first;
        return true;
    }
    const std::string start(text, dash);
    return parse_whole_number(start.c_str(), 1, HELMET_COUNT, first) &&
           parse_whole_number(dash + 1, first, HELMET_COUNT, last);
}

bool parse_helmet(const char* text, int& number)
{
    if (parse_whole_number(text, 1, HELMET_COUNT, number))
        return true;
    fail("%s: helmet number %s is not 1 to 40\n", text);
    return false;
}

// The names file must not be the helmet file that is written too.
bool names_apart(const NamesFile& names, const char* dat_path)
{
    const FileHandle dat(std::fopen(dat_path, "rb"));
    const FileHandle names_stream(std::fopen(names.path.c_str(), "rb"));
    if (dat && names_stream && same_file(dat.get(), names_stream.get())) {
        std::fprintf(stderr, "%s: %s is the names file that %s names\n", program_name, dat_path,
                     PREFERENCES_FILE);
        return false;
    }
    return true;
}

bool write_bytes(ReplaceFile& file, const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream) != bytes.size() ||
        std::fflush(file.stream) != 0) {
        if (replace_out_of_memory(file))
            fail_for_memory();
        else
            fail("%s: error writing %s\n", path.c_str());
        return false;
    }
    return true;
}

bool replace_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    ReplaceFile file;
    return begin_output(path, file) && write_bytes(file, path, bytes) && commit_output(file, path);
}

// Writes the helmets as the editor's Save does and, with names, the names
// file with its new bytes: both or neither.
bool save_with_names(const char* dat_path, const HelmetSet& set, const NamesFile* names,
                     const std::vector<std::uint8_t>& new_names)
{
    if (names == nullptr)
        return save_set(dat_path, set);
    ReplaceFile names_file;
    ReplaceFile helmet_file;
    if (!begin_output(names->path, names_file) ||
        !write_bytes(names_file, names->path, new_names) || !begin_output(dat_path, helmet_file) ||
        !write_set(helmet_file, dat_path, set))
        return false;
    // The helmet file goes to the disk before the names take their new
    // place, so that little is left to do between the two renames.
    if (!helmet_file.in_place && !sync_file(helmet_file.stream)) {
        fail("%s: error writing %s\n", dat_path);
        return false;
    }
    if (!commit_output(names_file, names->path))
        return false;
    if (commit_output(helmet_file, dat_path))
        return true;
    if (replace_bytes(names->path, names->bytes))
        fail("%s: the names in %s are as they were\n", names->path.c_str());
    else
        std::fprintf(stderr,
                     "%s: %s holds the names moved, though the helmets of %s did not move\n",
                     program_name, names->path.c_str(), dat_path);
    return false;
}

// The names of the --names option, read before anything is written.
struct NamesOption {
    std::array<Option, 1> options = {{{"--names"}}};
    std::unique_ptr<NamesFile> file;

    bool load(const char* dat_path)
    {
        if (!options[0].given)
            return true;
        file = std::make_unique<NamesFile>();
        return load_names_file(*file) && names_apart(*file, dat_path);
    }
    std::vector<std::uint8_t> bytes() const
    {
        return file ? file->bytes : std::vector<std::uint8_t>{};
    }
};

std::uint8_t* entry(std::vector<std::uint8_t>& names, int k)
{
    return names.data() + static_cast<std::size_t>(DRIVER_NAME_BYTES) * k;
}

}  // namespace

int run_copy(int argc, char** argv)
{
    std::vector<const char*> words;
    NamesOption names;
    if (!split_arguments(argc, argv, names.options, words) || words.size() != 4)
        return usage(COPY_USAGE);
    const char* from_path = words[0];
    const char* to_path = words[2];
    int first = 0;
    int last = 0;
    if (!parse_range(words[1], first, last))
        return fail("%s: %s is not a helmet number or range n-m (1 to 40, n no more than m)\n",
                    words[1]);
    int slot = 0;
    if (!parse_helmet(words[3], slot))
        return 1;
    const int count = last - first + 1;
    if (slot + count - 1 > HELMET_COUNT) {
        std::fprintf(stderr, "%s: %d helmets from helmet %d would go past helmet 40\n",
                     program_name, count, slot);
        return 1;
    }

    // Both sets are read whole before anything moves, so that a copy within
    // one file takes the helmets as they were: its ranges may overlap.
    auto from = std::make_unique<HelmetSet>();
    auto to = std::make_unique<HelmetSet>();
    if (!load_set(from_path, MissingFile::unreadable, *from) ||
        !load_set(to_path, MissingFile::unreadable, *to) || !names.load(to_path))
        return 1;
    std::vector<std::uint8_t> new_names = names.bytes();
    for (int i = 0; i < count; ++i) {
        (*to)[slot - 1 + i] = (*from)[first - 1 + i];
        if (names.file)
            std::memcpy(entry(new_names, slot - 1 + i), entry(names.file->bytes, first - 1 + i),
                        DRIVER_NAME_BYTES);
    }
    return save_with_names(to_path, *to, names.file.get(), new_names) ? 0 : 1;
}

int run_swap(int argc, char** argv)
{
    std::vector<const char*> words;
    NamesOption names;
    if (!split_arguments(argc, argv, names.options, words) || words.size() != 3)
        return usage(SWAP_USAGE);
    const char* dat_path = words[0];
    int one = 0;
    int other = 0;
    if (!parse_helmet(words[1], one) || !parse_helmet(words[2], other))
        return 1;

    auto set = std::make_unique<HelmetSet>();
    if (!load_set(dat_path, MissingFile::unreadable, *set) || !names.load(dat_path))
        return 1;
    std::swap((*set)[one - 1], (*set)[other - 1]);
    std::vector<std::uint8_t> new_names = names.bytes();
    if (names.file)
        std::swap_ranges(entry(new_names, one - 1), entry(new_names, one - 1) + DRIVER_NAME_BYTES,
                         entry(new_names, other - 1));
    return save_with_names(dat_path, *set, names.file.get(), new_names) ? 0 : 1;
}
