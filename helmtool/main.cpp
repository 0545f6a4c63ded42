// helmtool: helmet files to and from pictures for any paint program.
//
//   export        every helmet as a palette PNG, and optionally one sheet
//   import        one helmet from a PNG or PCX picture
//   import-sheet  all 40 helmets from a sheet
//   palette       the game palette as GIMP, JASC-PAL, Photoshop or PNG swatch file
//   recolour      helmets from one shade ramp of the palette grid to another
//   info          what the readers make of a helmet file
//
// Every command reads and checks all its input before it writes anything,
// and every file is replaced whole through a temporary file, so a failure
// leaves each file as it was. Helmet files are written as the editor's Save
// writes them. Failures print one "helmtool: ..." line on standard error
// and end with status 1. An import that worked says on standard error how
// many pixels it took in and how many of them were not game colours or
// were transparent.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/failure_reason.h"
#include "common/file_handle.h"
#include "common/file_system.h"
#include "common/helmet_set.h"
#include "common/memory_reserve.h"
#include "common/palette.h"
#include "common/palette_ramp.h"
#include "common/platform.h"
#include "common/program_info.h"
#include "common/replace_file.h"
#include "converter/colour_map.h"
#include "converter/pcx_reader.h"
#include "helmtool/command_support.h"
#include "helmtool/file_report.h"
#include "helmtool/game_colours.h"
#include "helmtool/palette_files.h"
#include "helmtool/png_file.h"
#include "helmtool/sheet.h"

namespace {

constexpr const char* HELP_TEXT =
    "usage: helmtool command arguments\n"
    "Helmet files to and from pictures that any paint program reads.\n"
    "\n"
    "  helmtool export dat-file dir [--sheet out.png]\n"
    "      writes helmets 1 to 40 as dir/helmet-01.png .. helmet-40.png: 48 x 48\n"
    "      pixels, 8-bit palette PNGs in the game palette, indices kept exactly.\n"
    "      A file of fewer than 40 frames gives the 40 helmets the editor shows\n"
    "      for it: the missing ones in the top-left colour of helmet 1.\n"
    "      The folder is made when missing. --sheet also writes all 40 in one\n"
    "      391 x 244 picture: 8 columns by 5 rows of 48 x 48 cells with a 1-pixel\n"
    "      gap of colour 0 between cells and no border; helmet k (1..40) has its\n"
    "      top-left pixel at x = 49 * ((k - 1) % 8), y = 49 * ((k - 1) / 8).\n"
    "  helmtool import dat-file n picture [--new] [--transparent index]\n"
    "      replaces helmet n (1..40) with a 48 x 48 picture: a palette PNG, its\n"
    "      colours mapped to the nearest game colours (a PNG in the game palette\n"
    "      keeps its indices); a full-colour or grey PNG, each pixel to the\n"
    "      nearest game colour, ties to the lowest index; or a PCX picture, read\n"
    "      as pcxhelm reads it. A dat-file that does not exist is refused unless\n"
    "      --new is given: then it is made, its other 39 helmets colour 0.\n"
    "      Pixels with alpha below 128 are transparent: --transparent makes them\n"
    "      colour index (0..255); without it they keep their colour as opaque\n"
    "      ones do. On standard error a line tells how many pixels were taken,\n"
    "      how many of them were mapped to the nearest game colour (their colour\n"
    "      is none of the game's) and how many were transparent.\n"
    "  helmtool import-sheet dat-file sheet.png [--new] [--transparent index]\n"
    "      replaces all 40 helmets from a sheet laid out as export --sheet\n"
    "      writes it; the colours, --new, --transparent and the report as for\n"
    "      import, the gaps between the cells not counted.\n"
    "  helmtool palette out.gpl|out.pal|out.act|out.png [--scale n]\n"
    "      writes the game palette by the name's ending: .gpl a GIMP palette,\n"
    "      .pal a JASC-PAL palette, .act a Photoshop colour table (768 bytes:\n"
    "      red, green, blue of each colour), all in index order; .png a 16 x 16\n"
    "      picture in the editor's palette grid order, each colour n x n pixels\n"
    "      with --scale n (1..256).\n"
    "  helmtool recolour dat-file n|all from-row to-row\n"
    "      recolours helmet n (1..40), or all 40, for another team as the\n"
    "      editor's recolour tool does: each pixel whose colour lies in row\n"
    "      from-row of the palette grid (1..16 from the top, as the editor and\n"
    "      palette out.png show it) takes the colour in the same column of\n"
    "      to-row. Rows 1 to 3 are whole shade ramps (greys, greens, oranges);\n"
    "      row 4 starts with 10 blues, row 5 with 9 reds; the others mix hues.\n"
    "  helmtool info dat-file\n"
    "      prints the frame count, where each frame lies and how long it is coded,\n"
    "      its record's offset and size against those the editor writes, and\n"
    "      whether the editor, the viewer and the game accept the file (the game\n"
    "      is taken to read files as the viewer does). The status is 0 whenever\n"
    "      the report is printed, whatever the readers make of the file.\n"
    "\n"
    "Helmet files are written as the editor's Save writes them: 40 frames.\n"
    "Every file is replaced whole or not at all: on a failure nothing changes.\n";

// The line after a picture of a kind that cannot be read here: what it is,
// and how it can be read.
std::string picture_reason(const char* path, std::FILE* stream)
{
    const FileContent content = content_of(stream);
    std::string text;
    switch (content) {
    case FileContent::unreadable:
        return open_reason(path, FileUse::read);
    case FileContent::empty:
        text = " is empty";
        break;
    case FileContent::helmet_file:
        text = " is a helmet file";
        break;
    case FileContent::png:
    case FileContent::pcx:
        text = std::string(" is ") + picture_name(content) + "; a sheet must be PNG";
        break;
    case FileContent::gif:
    case FileContent::jpeg:
    case FileContent::bmp:
        text = std::string(" is ") + picture_name(content) + "; save it as PNG to import it";
        break;
    case FileContent::other:
        return "";
    }
    return std::string(program_name) + ": " + path + text + "\n";
}

// Reads a PNG of exactly width x height into game indices, with the notes
// of map_to_game_colours; prints the message.
bool read_png_picture(std::FILE* stream, const char* path, std::uint32_t width,
                      std::uint32_t height, std::optional<std::uint8_t> transparent_index,
                      std::span<std::uint8_t> out, std::span<std::uint8_t> notes)
{
    PngPicture picture;
    std::string why;
    switch (read_png(stream, width, height, picture, why)) {
    case PngReadResult::ok:
        break;
    case PngReadResult::not_png:
        fail("%s: %s is not a PNG picture\n", path, picture_reason(path, stream));
        return false;
    case PngReadResult::no_memory:
        fail_for_memory();
        return false;
    case PngReadResult::damaged:
        std::fprintf(stderr, "%s: %s: damaged PNG picture (%s)\n", program_name, path, why.c_str());
        return false;
    case PngReadResult::wrong_size:
        std::fprintf(stderr, "%s: %s is %ux%u pixels, must be %ux%u\n", program_name, path,
                     picture.width, picture.height, width, height);
        return false;
    case PngReadResult::index_beyond_palette:
        fail("%s: %s: a pixel names a colour beyond the picture's palette\n", path);
        return false;
    }
    NearestColours nearest;
    map_to_game_colours(picture, nearest, transparent_index, out, notes);
    return true;
}

// A picture to read, open at its start. What a pipe delivers cannot be
// read twice, as telling PNG from PCX needs, so it is read whole into
// memory first, up to PIPED_PICTURE_MAX bytes: more than any picture of
// helmets takes.
struct PictureInput {
    std::vector<std::uint8_t> piped;  // a pipe's contents
    FileHandle stream;
};

constexpr std::size_t PIPED_PICTURE_MAX = std::size_t{16} << 20;  // 16 MiB

// Opens path for reading; prints the message.
bool open_picture(const char* path, PictureInput& input)
{
    input.stream.reset(std::fopen(path, "rb"));
    if (!input.stream) {
        fail_to_open(path);
        return false;
    }
    if (std::fseek(input.stream.get(), 0, SEEK_SET) == 0)
        return true;
    std::array<std::uint8_t, 16384> block{};
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), input.stream.get());
        if (input.piped.size() + got > PIPED_PICTURE_MAX) {
            fail("%s: %s is longer than 16 MiB\n", path);
            return false;
        }
        input.piped.insert(input.piped.end(), block.begin(), block.begin() + got);
        if (got < block.size())
            break;
    }
    if (std::ferror(input.stream.get())) {
        fail("%s: error reading %s\n", path);
        return false;
    }
    input.stream.reset(open_bytes(input.piped));
    if (!input.stream) {
        fail_for_memory();
        return false;
    }
    return true;
}

// The notes of map_to_game_colours for one helmet.
using HelmetNotes = std::array<std::uint8_t, FRAME_BYTES>;

// Reads one helmet picture, PNG or PCX, in game colours; prints the message.
// A PCX picture has no transparency.
bool read_helmet_picture(const char* path, std::optional<std::uint8_t> transparent_index,
                         FrameImage& helmet, HelmetNotes& notes)
{
    PictureInput input;
    if (!open_picture(path, input))
        return false;
    const FileHandle& file = input.stream;
    if (is_png_stream(file.get()))
        return read_png_picture(file.get(), path, FRAME_SIDE, FRAME_SIDE, transparent_index, helmet,
                                notes);

    // PCX pictures start with the manufacturer byte 10; pcxhelm does not test
    // it, so a name ending in .pcx is taken as PCX too.
    const int first = std::fgetc(file.get());
    std::rewind(file.get());
    if (first != 10 && !ends_with(path, ".pcx")) {
        fail("%s: %s is neither a PNG nor a PCX picture\n", path, picture_reason(path, file.get()));
        return false;
    }
    PcxImage image;
    const PcxResult read = read_pcx(image, file.get());
    if (read == PcxResult::no_memory) {
        fail_for_memory();
        return false;
    }
    if (read != PcxResult::ok) {
        std::fprintf(stderr, "%s: %s: %s", program_name, path, pcx_result_message(read));
        return false;
    }
    PcxPalette palette{};
    if (read_pcx_palette(file.get(), palette) != PaletteResult::ok) {
        fail("%s: %s: Palette read failed\n", path);
        return false;
    }
    // The picture's own indices first, then mapped as a palette PNG's are.
    ColourMap own{};
    for (std::size_t i = 0; i < own.size(); ++i)
        own[i] = static_cast<std::uint8_t>(i);
    FrameImage indices{};
    map_pcx_picture(image, own, indices);
    map_palette_pixels(palette, indices, helmet, notes);
    return true;
}

// The line that tells what an import did, on standard error: what names
// the helmets ("helmet 7"), then the counts.
void report_import(const char* what, const ImportCounts& counts,
                   std::optional<std::uint8_t> transparent_index)
{
    std::array<char, 32> fate{"ignored"};
    if (transparent_index.has_value())
        std::snprintf(fate.data(), fate.size(), "made colour %d", *transparent_index);
    std::fprintf(stderr,
                 "%s: %s: %zu pixels, %zu mapped to the nearest game colour, %zu transparent "
                 "(%s)\n",
                 program_name, what, counts.pixels, counts.nearest, counts.transparent,
                 fate.data());
}

constexpr const char* EXPORT_USAGE = "usage: %s export dat-file dir [--sheet out.png]\n";
constexpr const char* IMPORT_USAGE =
    "usage: %s import dat-file n picture [--new] [--transparent index]\n";
constexpr const char* IMPORT_SHEET_USAGE =
    "usage: %s import-sheet dat-file sheet.png [--new] [--transparent index]\n";
constexpr const char* PALETTE_USAGE =
    "usage: %s palette out.gpl|out.pal|out.act|out.png [--scale n]\n";
constexpr const char* RECOLOUR_USAGE = "usage: %s recolour dat-file n|all from-row to-row\n";
constexpr const char* INFO_USAGE = "usage: %s info dat-file\n";

// The options of both imports, after split_arguments.
struct ImportOptions {
    std::array<Option, 2> options = {{{"--new"}, {"--transparent", true}}};
    MissingFile missing() const
    {
        return options[0].given ? MissingFile::made_new : MissingFile::needs_new;
    }
};

// The index of --transparent, when given; prints the message when it is
// not a colour index.
bool transparent_option(const ImportOptions& import, std::optional<std::uint8_t>& index)
{
    const Option& option = import.options[1];
    if (!option.given)
        return true;
    int value = 0;
    if (!parse_whole_number(option.value, 0, PALETTE_COLOURS - 1, value)) {
        fail("%s: colour index %s is not 0 to 255\n", option.value);
        return false;
    }
    index = static_cast<std::uint8_t>(value);
    return true;
}

int run_export(int argc, char** argv)
{
    std::vector<const char*> words;
    std::array<Option, 1> options = {{{"--sheet", true}}};
    if (!split_arguments(argc, argv, options, words) || words.size() != 2)
        return usage(EXPORT_USAGE);
    const char* sheet_path = options[0].value;
    const char* dat_path = words[0];
    const std::string folder = words[1];

    auto set = std::make_unique<HelmetSet>();
    if (!load_set(dat_path, MissingFile::unreadable, *set))
        return 1;

    bool made_folder = false;
    switch (look_at(folder, FollowLinks::yes).kind) {
    case PathKind::folder:
        break;
    case PathKind::missing:
        if (!make_folder(folder))
            return fail("%s: cannot make folder %s\n", folder.c_str(),
                        open_reason(folder, FileUse::write));
        made_folder = true;
        break;
    case PathKind::unreachable:
        return fail("%s: cannot make folder %s\n", folder.c_str(),
                    open_reason(folder, FileUse::write));
    case PathKind::regular:
    case PathKind::link:
    case PathKind::other:
        return fail("%s: %s is not a folder\n", folder.c_str());
    }

    // All pictures go to temporary files first and are renamed into place
    // only when every one was written.
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    std::array<ReplaceFile, HELMET_COUNT> outputs;
    std::array<std::string, HELMET_COUNT> paths;
    ReplaceFile sheet_output;
    bool written = true;
    for (int k = 0; k < HELMET_COUNT && written; ++k) {
        std::array<char, 16> name{};
        std::snprintf(name.data(), name.size(), "helmet-%02d.png", k + 1);
        paths[k] = prefix + name.data();
        // Names the program makes up: whatever stands there is replaced,
        // never written through.
        written = begin_output(paths[k], outputs[k], ReplaceName::made_up) &&
                  write_png_output(outputs[k], paths[k], FRAME_SIDE, FRAME_SIDE, (*set)[k]);
    }
    if (written && sheet_path != nullptr) {
        std::vector<std::uint8_t> sheet(SHEET_PIXELS, 0);
        compose_sheet(*set, std::span<std::uint8_t, SHEET_PIXELS>(sheet.data(), SHEET_PIXELS));
        written = begin_output(sheet_path, sheet_output) &&
                  write_png_output(sheet_output, sheet_path, SHEET_WIDTH, SHEET_HEIGHT, sheet);
    }
    if (!written) {
        for (ReplaceFile& output : outputs)
            abandon_replace(output);
        abandon_replace(sheet_output);
        if (made_folder)
            remove_folder(folder);
        return 1;
    }
    for (int k = 0; k < HELMET_COUNT; ++k)
        if (!commit_output(outputs[k], paths[k], ReplaceSync::atomic_only))
            return 1;
    if (sheet_path != nullptr && !commit_output(sheet_output, sheet_path, ReplaceSync::atomic_only))
        return 1;
    return 0;
}

int run_import(int argc, char** argv)
{
    std::vector<const char*> words;
    ImportOptions import;
    if (!split_arguments(argc, argv, import.options, words) || words.size() != 3)
        return usage(IMPORT_USAGE);
    const char* dat_path = words[0];
    int number = 0;
    if (!parse_whole_number(words[1], 1, HELMET_COUNT, number))
        return fail("%s: helmet number %s is not 1 to 40\n", words[1]);
    std::optional<std::uint8_t> transparent_index;
    if (!transparent_option(import, transparent_index))
        return 1;

    auto set = std::make_unique<HelmetSet>();
    FrameImage picture{};
    HelmetNotes notes{};
    if (!load_set(dat_path, import.missing(), *set) ||
        !read_helmet_picture(words[2], transparent_index, picture, notes))
        return 1;
    (*set)[number - 1] = picture;
    if (!save_set(dat_path, *set))
        return 1;
    ImportCounts counts;
    for (const std::uint8_t pixel : notes)
        count_pixel(counts, pixel);
    const std::string what = "helmet " + std::to_string(number);
    report_import(what.c_str(), counts, transparent_index);
    return 0;
}

int run_import_sheet(int argc, char** argv)
{
    std::vector<const char*> words;
    ImportOptions import;
    if (!split_arguments(argc, argv, import.options, words) || words.size() != 2)
        return usage(IMPORT_SHEET_USAGE);
    const char* dat_path = words[0];
    const char* sheet_path = words[1];
    std::optional<std::uint8_t> transparent_index;
    if (!transparent_option(import, transparent_index))
        return 1;

    // An existing file must be a readable helmet file even though every
    // helmet is replaced: a mistyped name must not overwrite another file.
    auto set = std::make_unique<HelmetSet>();
    if (!load_set(dat_path, import.missing(), *set))
        return 1;
    PictureInput input;
    if (!open_picture(sheet_path, input))
        return 1;
    std::vector<std::uint8_t> sheet(SHEET_PIXELS, 0);
    std::vector<std::uint8_t> notes(SHEET_PIXELS, 0);
    if (!read_png_picture(input.stream.get(), sheet_path, SHEET_WIDTH, SHEET_HEIGHT,
                          transparent_index, sheet, notes))
        return 1;
    cut_sheet(std::span<const std::uint8_t, SHEET_PIXELS>(sheet.data(), SHEET_PIXELS), *set);
    if (!save_set(dat_path, *set))
        return 1;
    // The gaps between the cells are not imported, so they are not counted.
    ImportCounts counts;
    for (int y = 0; y < SHEET_HEIGHT; ++y)
        for (int x = 0; x < SHEET_WIDTH; ++x)
            if (in_sheet_cell(x, y))
                count_pixel(counts, notes[static_cast<std::size_t>(SHEET_WIDTH) * y + x]);
    report_import("helmets 1 to 40", counts, transparent_index);
    return 0;
}

int run_palette(int argc, char** argv)
{
    std::vector<const char*> words;
    std::array<Option, 1> options = {{{"--scale", true}}};
    if (!split_arguments(argc, argv, options, words) || words.size() != 1)
        return usage(PALETTE_USAGE);
    const char* scale_text = options[0].value;
    const std::string path = words[0];
    const bool gimp = ends_with(path, ".gpl");
    const bool jasc = ends_with(path, ".pal");
    const bool act = ends_with(path, ".act");
    const bool swatch = ends_with(path, ".png");
    if (!gimp && !jasc && !act && !swatch)
        return fail("%s: %s: the name must end in .gpl, .pal, .act or .png\n", path.c_str());
    int scale = 1;
    if (scale_text != nullptr) {
        if (!swatch)
            return fail("%s: %s: --scale is for .png swatches only\n", path.c_str());
        if (!parse_whole_number(scale_text, 1, SWATCH_MAX_SCALE, scale))
            return fail("%s: scale %s is not 1 to 256\n", scale_text);
    }

    ReplaceFile file;
    if (!begin_output(path, file))
        return 1;
    bool written = false;
    if (gimp) {
        written = write_gimp_palette(file.stream);
    } else if (jasc) {
        written = write_jasc_palette(file.stream);
    } else if (act) {
        written = write_act_palette(file.stream);
    } else {
        const std::vector<std::uint8_t> pixels = swatch_pixels(scale);
        const auto side = static_cast<std::uint32_t>(16 * scale);
        std::string why;
        written = write_indexed_png(file.stream, side, side, pixels, game_palette_8bit(),
                                    PngDeflateMemory::small, why) == PngWriteResult::ok;
    }
    if (!written)
        return fail("%s: error writing %s\n", path.c_str());
    return commit_output(file, path) ? 0 : 1;
}

int run_recolour(int argc, char** argv)
{
    if (argc != 6)
        return usage(RECOLOUR_USAGE);
    const char* dat_path = argv[2];
    int first = 1;
    int last = HELMET_COUNT;
    if (std::strcmp(argv[3], "all") != 0) {
        if (!parse_whole_number(argv[3], 1, HELMET_COUNT, first))
            return fail("%s: helmet number %s is not 1 to 40 or all\n", argv[3]);
        last = first;
    }
    std::array<int, 2> rows{};
    for (int i = 0; i < 2; ++i)
        if (!parse_whole_number(argv[4 + i], 1, PALETTE_GRID_ROWS, rows[i]))
            return fail("%s: palette row %s is not 1 to 16\n", argv[4 + i]);

    auto set = std::make_unique<HelmetSet>();
    if (!load_set(dat_path, MissingFile::unreadable, *set))
        return 1;
    for (int k = first; k <= last; ++k)
        recolour_ramp((*set)[k - 1], rows[0] - 1, rows[1] - 1);
    return save_set(dat_path, *set) ? 0 : 1;
}

int run_info(int argc, char** argv)
{
    if (argc != 3)
        return usage(INFO_USAGE);
    const char* path = argv[2];
    const PathFacts facts = look_at(path, FollowLinks::yes);
    if (facts.kind == PathKind::folder || facts.kind == PathKind::other)
        return fail("%s: %s is not a regular file\n", path);
    const FileHandle file(std::fopen(path, "rb"));
    if (!file)
        return fail("%s: cannot open %s for reading\n", path, open_reason(path, FileUse::read));
    FileReport report;
    report.writable = facts.writable;
    if (!analyse_helmet_file(file.get(), report))
        return fail("%s: error reading %s\n", path);
    print_file_report(stdout, path, report);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

enum class CommandId { export_pictures, import_picture, import_sheet, palette, recolour, info };

struct Command {
    const char* name;
    const char* usage;
    CommandId id;
};

constexpr std::array<Command, 6> COMMANDS = {{
    {"export", EXPORT_USAGE, CommandId::export_pictures},
    {"import", IMPORT_USAGE, CommandId::import_picture},
    {"import-sheet", IMPORT_SHEET_USAGE, CommandId::import_sheet},
    {"palette", PALETTE_USAGE, CommandId::palette},
    {"recolour", RECOLOUR_USAGE, CommandId::recolour},
    {"info", INFO_USAGE, CommandId::info},
}};

int run_command(CommandId id, int argc, char** argv)
{
    switch (id) {
    case CommandId::export_pictures:
        return run_export(argc, argv);
    case CommandId::import_picture:
        return run_import(argc, argv);
    case CommandId::import_sheet:
        return run_import_sheet(argc, argv);
    case CommandId::palette:
        return run_palette(argc, argv);
    case CommandId::recolour:
        return run_recolour(argc, argv);
    case CommandId::info:
        return run_info(argc, argv);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    start_program(argc, argv, ProgramKind::console);
    if (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0')
        program_name = argv[0];
    if (answer_info_option(argc, argv, HELP_TEXT))
        return 0;
    if (argc < 2)
        return usage(
            "usage: %s export|import|import-sheet|palette|recolour|info arguments (see --help)\n");
    for (const Command& command : COMMANDS) {
        if (std::strcmp(argv[1], command.name) != 0)
            continue;
        if (argc == 3 && std::strcmp(argv[2], "--help") == 0) {
            std::printf(command.usage, program_name);
            return 0;
        }
        // Whatever runs out of memory ends here, with its message, after the
        // temporary files made so far have been removed on the way.
        if (!keep_memory_reserve())
            return fail_for_memory();
        try {
            return run_command(command.id, argc, argv);
        } catch (const std::bad_alloc&) {
            return fail_for_memory();
        }
    }
    std::fprintf(stderr, "%s: unknown command %s\n", program_name, argv[1]);
    return usage(
        "usage: %s export|import|import-sheet|palette|recolour|info arguments (see --help)\n");
}
