// helmtool diff: two helmet files compared helmet by helmet, with the exit
// status of cmp and diff.
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/code_page_437.h"
#include "helmtool/command_support.h"
#include "helmtool/commands.h"
#include "helmtool/compare.h"
#include "helmtool/names_files.h"

namespace {

constexpr int SAME = 0;
constexpr int DIFFERENT = 1;
constexpr int TROUBLE = 2;

// The names for the listing: from --names, or found as the editor finds
// them; none without a preferences file or with its names flag 0.
bool names_for_listing(const char* names_option, DriverNames& names, bool& have_names)
{
    have_names = false;
    std::string names_path;
    std::string preferences;
    if (names_option != nullptr) {
        names_path = names_option;
    } else {
        preferences = PREFERENCES_FILE;
        // Fills names_path when names are found. With --names this search is skipped and
        // preferences stays empty.
        const NamesFound found = find_names(preferences, false, false, names_path);
        if (found == NamesFound::none)
            return true;
        if (found == NamesFound::failed)
            return false;
    }
    have_names = read_names(names_path, preferences, names);
    return have_names;
}

// "helmets 2, 7 and 19": the numbers of the helmets on the sheet.
std::string helmet_list(const std::vector<int>& helmets)
{
    std::string text = helmets.size() == 1 ? "helmet " : "helmets ";
    for (std::size_t i = 0; i < helmets.size(); ++i) {
        // The separator goes before each number but the first, " and " before the last. The
        // numbers shown count from 1, the indices from 0.
        if (i > 0)
            text += i + 1 == helmets.size() ? " and " : ", ";
        text += std::to_string(helmets[i] + 1);
    }
    return text;
}

// helmets must not be empty, as draw_diff_sheet asserts. The sheet is drawn in full before the
// output file is begun.
bool write_sheet(const char* path, const HelmetSet& a, const HelmetSet& b,
                 const std::vector<int>& helmets)
{
    const DiffSheet sheet = draw_diff_sheet(a, b, helmets);
    ReplaceFile file;
    return begin_output(path, file) &&
           write_png_output(file, path, static_cast<std::uint32_t>(sheet.width),
                            static_cast<std::uint32_t>(sheet.height), sheet.pixels) &&
           commit_output(file, path, ReplaceSync::atomic_only);
}

// Does the whole comparison and gives the exit status. Everything that can fail with a message,
// from the arguments to the sheet, comes before the first line of the listing, so trouble there
// leaves stdout empty.
int compare_files(int argc, char** argv)
{
    std::vector<const char*> words;
    // The entries are read back by position below, options[0] for the sheet and options[1] for the
    // names, so their order matters.
    std::array<Option, 2> options = {{{"--sheet", true}, {"--names", true}}};
    if (!split_arguments(argc, argv, options, words) || words.size() != 2) {
        // usage gives 1, which here would mean that the helmets differ; its result is dropped and
        // TROUBLE returned instead.
        usage(DIFF_USAGE);
        return TROUBLE;
    }
    const char* sheet_path = options[0].value;
    const char* first = words[0];
    const char* second = words[1];

    auto a = std::make_unique<HelmetSet>();
    auto b = std::make_unique<HelmetSet>();
    AnimHeader a_header;
    AnimHeader b_header;
    // The second file is not tried when the first fails, so there is one message.
    if (!load_set(first, MissingFile::unreadable, *a, a_header) ||
        !load_set(second, MissingFile::unreadable, *b, b_header))
        return TROUBLE;
    DriverNames names{};
    bool have_names = false;
    if (!names_for_listing(options[1].value, names, have_names))
        return TROUBLE;

    const CellCounts cells = count_differing_cells(*a, *b);
    std::vector<int> differing;
    // Gathered in rising order, which becomes the order of the sheet's rows and of the numbers in
    // helmet_list.
    for (int k = 0; k < HELMET_COUNT; ++k)
        if (cells[k] != 0)
            differing.push_back(k);
    // The sheet first: when it cannot be written, the one message is all.
    if (sheet_path != nullptr && !differing.empty() && !write_sheet(sheet_path, *a, *b, differing))
        return TROUBLE;

    if (a_header.frame_count != b_header.frame_count)
        std::printf("frame count: %d in %s, %d in %s\n", a_header.frame_count, first,
                    b_header.frame_count, second);
    for (int k = 0; k < HELMET_COUNT; ++k) {
        std::printf("helmet %2d  ", k + 1);
        if (have_names) {
            // Padded by characters: each byte of the name is one.
            const std::string_view name = driver_name(names, k);
            // The padding is a separate empty string, its width taken from the name before
            // conversion. A letter beyond ASCII is one byte in code page 437 but several in UTF-8,
            // so a width on the converted name would count bytes and pad too little.
            std::printf("%s%*s  ", cp437_to_utf8(name).c_str(),
                        DRIVER_NAME_BYTES - static_cast<int>(name.size()), "");
        }
        if (cells[k] == 0)
            std::printf("same\n");
        else
            std::printf(cells[k] == 1 ? "%d cell differs\n" : "%d cells differ\n", cells[k]);
    }
    const int count = static_cast<int>(differing.size());
    if (count == 0)
        std::printf("the 40 helmets are the same\n");
    else
        std::printf(count == 1 ? "%d of 40 helmets differs\n" : "%d of 40 helmets differ\n", count);
    // With no difference write_sheet was not called, so a file already at sheet_path is left
    // alone; this line says why no picture appeared.
    if (sheet_path != nullptr && count == 0)
        std::printf("no sheet written: no helmet differs\n");
    else if (sheet_path != nullptr)
        std::printf("%s: %s, %s at the left, %s at the right, the differing cells outlined\n",
                    sheet_path, helmet_list(differing).c_str(), first, second);
    // Buffered text may fail to reach its destination as late as this, and a status of same or
    // different should not stand for a listing that was lost.
    if (std::fflush(stdout) != 0)
        return TROUBLE;
    // The frame counts matter too: with 40 equal helmets but different counts the status is 1,
    // although the listing says that the helmets are the same.
    return count == 0 && a_header.frame_count == b_header.frame_count ? SAME : DIFFERENT;
}

}  // namespace

int run_diff(int argc, char** argv)
{
    // Running out of memory is trouble too, not a difference.
    try {
        // The sets, vectors and strings inside are released as the exception leaves compare_files,
        // before the message is printed.
        return compare_files(argc, argv);
    } catch (const std::bad_alloc&) {
        fail_for_memory();
        return TROUBLE;
    }
}
