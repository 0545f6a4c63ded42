// The colour commands of helmtool (colour_commands.h).
#include "helmtool/colour_commands.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/helmet_set.h"
#include "common/palette.h"
#include "common/palette_ramp.h"
#include "common/program_info.h"
#include "common/replace_file.h"
#include "common/shade_ramps.h"
#include "helmtool/colour_tools.h"
#include "helmtool/command_support.h"

namespace {

// The helmets a command works on: n (1..40) or all; prints the message.
bool helmet_range(const char* text, int& first, int& last)
{
    // The defaults already cover "all", so that case returns with 1 to 40 untouched; a single
    // number such as "7" gives 7 and 7. Both ends are inclusive and counted from 1.
    first = 1;
    last = HELMET_COUNT;
    if (std::strcmp(text, "all") == 0)
        return true;
    if (!parse_whole_number(text, 1, HELMET_COUNT, first)) {
        fail("%s: helmet number %s is not 1 to 40 or all\n", text);
        return false;
    }
    last = first;
    return true;
}

// The colour index of an option's value; prints the message.
bool colour_index(const char* text, std::uint8_t& colour)
{
    // Parsed as an int against 0 to 255 first, so the narrowing cast cannot turn a number out of
    // range into some other valid colour.
    int value = 0;
    if (!parse_whole_number(text, 0, PALETTE_COLOURS - 1, value)) {
        fail("%s: colour index %s is not 0 to 255\n", text);
        return false;
    }
    colour = static_cast<std::uint8_t>(value);
    return true;
}

// Ramp number r (0..) as people count them, with its darkest and lightest
// colour: "ramp 9 (85 ... 22)".
std::string ramp_name(int ramp)
{
    // The ramp must hold at least one colour, as front() needs one. A ramp of a single colour
    // prints just that one, as in "ramp 3 (7)".
    const std::span<const std::uint8_t> colours = ramp_colours(ramp);
    std::string name = "ramp " + std::to_string(ramp + 1) + " (" + std::to_string(colours.front());
    if (colours.size() > 1)
        name += " ... " + std::to_string(colours.back());
    return name + ")";
}

}  // namespace

// The ending of the output name picks between picture and GIMP palette. Name and scale are checked
// before the output is begun, and commit_output is reached only once the whole content has been
// written.
int run_ramps(int argc, char** argv)
{
    std::vector<const char*> words;
    std::array<Option, 1> options = {{{"--scale", true}}};
    if (!split_arguments(argc, argv, options, words) || words.size() != 1)
        return usage(RAMPS_USAGE);
    const std::string path = words[0];
    const bool gimp = ends_with(path, ".gpl");
    const bool picture = ends_with(path, ".png");
    if (!gimp && !picture)
        return fail("%s: %s: the name must end in .png or .gpl\n", path.c_str());
    int scale = RAMP_PICTURE_DEFAULT_SCALE;
    if (options[0].given) {
        if (!picture)
            return fail("%s: %s: --scale is for .png pictures only\n", path.c_str());
        if (!parse_whole_number(options[0].value, 1, RAMP_PICTURE_MAX_SCALE, scale))
            return fail("%s: scale %s is not 1 to 64\n", options[0].value);
    }

    ReplaceFile file;
    if (!begin_output(path, file))
        return 1;
    if (gimp) {
        if (!write_ramps_gimp_palette(file.stream))
            return fail("%s: error writing %s\n", path.c_str());
    } else {
        const IndexedPicture ramps = ramps_picture(scale);
        if (!write_png_output(file, path, ramps.width, ramps.height, ramps.pixels))
            return 1;
    }
    return commit_output(file, path) ? 0 : 1;
}

int run_recolour(int argc, char** argv)
{
    std::vector<const char*> words;
    std::array<Option, 2> options = {{{"--from", true}, {"--to", true}}};
    if (!split_arguments(argc, argv, options, words))
        return usage(RECOLOUR_USAGE);
    // Either option selects the ramp form, which then needs both options and exactly two words;
    // without them four words are needed. So "f.dat all --from 20" gets the usage line because
    // --to is missing, while "f.dat 3 6 4" recolours helmet 3 from row 6 to row 4.
    const bool by_ramps = options[0].given || options[1].given;
    if (by_ramps ? !(options[0].given && options[1].given && words.size() == 2) : words.size() != 4)
        return usage(RECOLOUR_USAGE);
    const char* dat_path = words[0];
    int first = 1;
    int last = HELMET_COUNT;
    if (!helmet_range(words[1], first, last))
        return 1;
    // From one shade ramp to another, each named by a colour of it; or, as
    // the first versions did, from one palette grid row to another.
    std::array<int, 2> from_to{};
    // What from_to holds depends on the form: ramp numbers counted from 0 here, grid rows counted
    // from 1 in the other branch.
    if (by_ramps) {
        for (std::size_t i = 0; i < 2; ++i) {
            std::uint8_t colour = 0;
            if (!colour_index(options[i].value, colour))
                return 1;
            from_to[i] = shade_ramps().ramp_of[colour];
        }
    } else {
        for (std::size_t i = 0; i < 2; ++i)
            if (!parse_whole_number(words[2 + i], 1, PALETTE_GRID_ROWS, from_to[i]))
                return fail("%s: palette row %s is not 1 to 16\n", words[2 + i]);
    }

    auto set = std::make_unique<HelmetSet>();
    if (!load_set(dat_path, MissingFile::unreadable, *set))
        return 1;
    // k counts helmets from 1 while the set is indexed from 0. Only the row form takes 1 off its
    // two numbers, since ramps are already counted from 0: rows 6 and 4 go in as 5 and 3. The
    // changes stay in memory until the one save after the loop.
    for (int k = first; k <= last; ++k) {
        FrameImage& helmet = (*set)[static_cast<std::size_t>(k - 1)];
        if (by_ramps)
            recolour_by_ramps(helmet, from_to[0], from_to[1]);
        else
            recolour_ramp(helmet, from_to[0] - 1, from_to[1] - 1);
    }
    return save_set(dat_path, *set) ? 0 : 1;
}

int run_variants(int argc, char** argv)
{
    std::vector<const char*> words;
    std::array<Option, 1> options = {{{"--from", true}}};
    if (!split_arguments(argc, argv, options, words) || words.size() != 3)
        return usage(VARIANTS_USAGE);
    const char* dat_path = words[0];
    const std::string out_path = words[2];
    int number = 0;
    if (!parse_whole_number(words[1], 1, HELMET_COUNT, number))
        return fail("%s: helmet number %s is not 1 to 40\n", words[1]);
    std::optional<int> from;
    if (options[0].given) {
        std::uint8_t colour = 0;
        if (!colour_index(options[0].value, colour))
            return 1;
        from = shade_ramps().ramp_of[colour];
    }

    auto set = std::make_unique<HelmetSet>();
    if (!load_set(dat_path, MissingFile::unreadable, *set))
        return 1;
    const FrameImage& helmet = (*set)[static_cast<std::size_t>(number - 1)];
    if (!from.has_value())
        from = main_ramp(helmet);
    // Still empty means that the helmet has no coloured pixel to choose by. An explicit --from
    // never gets here, even when it names a grey.
    if (!from.has_value()) {
        std::fprintf(stderr,
                     "%s: helmet %d is all greys: name the ramp to vary with --from colour\n",
                     program_name, number);
        return 1;
    }
    const std::vector<FrameImage> variants = team_variants(helmet, *from);
    const IndexedPicture sheet = helmet_rows(variants);
    ReplaceFile file;
    if (!begin_output(out_path, file) ||
        !write_png_output(file, out_path, sheet.width, sheet.height, sheet.pixels) ||
        !commit_output(file, out_path))
        return 1;

    // Which ramp each cell shows, in the order of helmtool ramps.
    std::printf("cell 1: helmet %d as it is, %s\n", number, ramp_name(*from).c_str());
    // The numbering repeats the order of team_variants: the original first, then each other ramp
    // upwards. Varying from ramp 3, cells 2, 3 and 4 are ramps 1, 2 and 4. A change of order must
    // be made in both places, or the list names the wrong cells.
    int cell = 2;
    for (int r = 0; r < shade_ramps().count; ++r)
        if (r != *from)
            std::printf("cell %d: %s\n", cell++, ramp_name(r).c_str());
    // The picture is already committed by now, so status 1 from here means only that the list
    // could not be written.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The status tells whether the report could be made, not what it found: pixels at risk still give
// 0.
int run_check(int argc, char** argv)
{
    if (argc != 3)
        return usage(CHECK_USAGE);
    auto set = std::make_unique<HelmetSet>();
    if (!load_set(argv[2], MissingFile::unreadable, *set))
        return 1;
    if (!write_repeated_colour_report(stdout, *set) || std::fflush(stdout) != 0)
        return 1;
    return 0;
}
