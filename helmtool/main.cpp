// helmtool: helmet files to and from pictures for any paint program.
//
//   export        every helmet as a palette PNG, and optionally one sheet
//   import        one helmet from a PNG or PCX picture
//   import-sheet  all 40 helmets from a sheet
//   palette       the game palette as GIMP, JASC-PAL or PNG swatch file
//   info          what the readers make of a helmet file
//
// Every command reads and checks all its input before it writes anything,
// and every file is replaced whole through a temporary file, so a failure
// leaves each file as it was. Helmet files are written as the editor's Save
// writes them. Failures print one "helmtool: ..." line on standard error
// and end with status 1.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/file_handle.h"
#include "common/helmet_set.h"
#include "common/platform.h"
#include "common/program_info.h"
#include "common/replace_file.h"
#include "converter/colour_map.h"
#include "converter/pcx_reader.h"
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
    "  helmtool import dat-file n picture\n"
    "      replaces helmet n (1..40) with a 48 x 48 picture: a palette PNG, its\n"
    "      colours mapped to the nearest game colours (a PNG in the game palette\n"
    "      keeps its indices); a full-colour or grey PNG, each pixel to the\n"
    "      nearest game colour, ties to the lowest index, alpha ignored; or a PCX\n"
    "      picture, read as pcxhelm reads it. A missing dat-file is made, its\n"
    "      other 39 helmets colour 0.\n"
    "  helmtool import-sheet dat-file sheet.png\n"
    "      replaces all 40 helmets from a sheet laid out as export --sheet\n"
    "      writes it; the colours are mapped as import maps them.\n"
    "  helmtool palette out.gpl|out.pal|out.png [--scale n]\n"
    "      writes the game palette by the name's ending: .gpl a GIMP palette,\n"
    "      .pal a JASC-PAL palette, both in index order; .png a 16 x 16 picture\n"
    "      in the editor's palette grid order, each colour n x n pixels with\n"
    "      --scale n (1..256).\n"
    "  helmtool info dat-file\n"
    "      prints the frame count, where each frame lies and how long it is coded,\n"
    "      its record's offset and size against those the editor writes, and\n"
    "      whether the editor, the viewer and the game accept the file (the game\n"
    "      is taken to read files as the viewer does). The status is 0 whenever\n"
    "      the report is printed, whatever the readers make of the file.\n"
    "\n"
    "Helmet files are written as the editor's Save writes them: 40 frames.\n"
    "Every file is replaced whole or not at all: on a failure nothing changes.\n";

const char* program_name = "helmtool";

int usage(const char* line)
{
    std::fprintf(stderr, line, program_name);
    return 1;
}

int fail(const char* format, const char* name)
{
    std::fprintf(stderr, format, program_name, name);
    return 1;
}

// Whole decimal numbers min..max, nothing else: no sign, space or suffix.
bool parse_number(const char* text, int min, int max, int& value)
{
    if (text[0] == '\0' || std::strlen(text) > 6)
        return false;
    int number = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        number = 10 * number + (*c - '0');
    }
    if (number < min || number > max)
        return false;
    value = number;
    return true;
}

bool ends_with(const std::string& text, const char* ending)
{
    const std::size_t length = std::strlen(ending);
    if (text.size() < length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[text.size() - length + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i])
            return false;
    }
    return true;
}

// Reads the helmet file as the editor loads it. A missing file is no
// failure when create_missing is set: all 40 helmets are then colour 0.
bool load_set(const char* path, bool create_missing, HelmetSet& set)
{
    struct stat info {};
    if (stat(path, &info) != 0) {
        if (errno == ENOENT && create_missing) {
            for (FrameImage& image : set)
                image.fill(0);
            return true;
        }
        fail("%s: cannot open %s for reading\n", path);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        fail("%s: %s is not a regular file\n", path);
        return false;
    }
    const FileHandle file(std::fopen(path, "rb"));
    if (!file) {
        fail("%s: cannot open %s for reading\n", path);
        return false;
    }
    AnimHeader header;
    FrameTable table{};
    CodedBuffer coded{};
    const LoadResult result = read_helmet_set(file.get(), header, table, set, coded);
    if (result != LoadResult::ok) {
        fail(load_message(result), path);
        return false;
    }
    return true;
}

// Opens the temporary file that will replace path; prints the message.
bool begin_output(const std::string& path, ReplaceFile& file)
{
    switch (begin_replace(path, file)) {
    case ReplaceResult::ok:
        return true;
    case ReplaceResult::not_regular_file:
        fail("%s: %s is not a regular file\n", path.c_str());
        return false;
    case ReplaceResult::target_not_writable:
    case ReplaceResult::no_temp_file:
    case ReplaceResult::failed:
        fail("%s: cannot open %s for writing\n", path.c_str());
        return false;
    }
    return false;
}

// Helmet files and palettes are synced to the disk before they replace the
// old file, as the editor's Save does. Exported pictures are renamed into
// place without a sync each: they are made again from the helmet file at
// any time, and 41 syncs would make an export several times slower.
bool commit_output(ReplaceFile& file, const std::string& path,
                   ReplaceSync sync = ReplaceSync::durable)
{
    if (commit_replace(file, sync) != ReplaceResult::ok) {
        fail("%s: error writing %s\n", path.c_str());
        return false;
    }
    std::fclose(file.take_stream());
    return true;
}

// Writes the 40 helmets as the editor's Save does, replacing path whole.
bool save_set(const std::string& path, const HelmetSet& set)
{
    ReplaceFile file;
    if (!begin_output(path, file))
        return false;
    CodedBuffer scratch{};
    FrameTable records{};
    build_save_records(set, scratch, records);
    switch (write_helmet_set(file.stream, ANIM_MAGIC, records, set, scratch)) {
    case SaveResult::ok:
        break;
    case SaveResult::header_failed:
        fail("%s: can't write to %s\n", path.c_str());
        return false;
    case SaveResult::frame_failed:
        fail("%s: error writing %s\n", path.c_str());
        return false;
    }
    return commit_output(file, path);
}

bool write_png_output(ReplaceFile& file, const std::string& path, std::uint32_t width,
                      std::uint32_t height, std::span<const std::uint8_t> pixels)
{
    std::string why;
    if (write_indexed_png(file.stream, width, height, pixels, game_palette_8bit(),
                          PngDeflateMemory::small, why) != PngWriteResult::ok) {
        fail("%s: error writing %s\n", path.c_str());
        return false;
    }
    return true;
}

// Reads a PNG of exactly width x height into game indices; prints the message.
bool read_png_picture(std::FILE* stream, const char* path, std::uint32_t width,
                      std::uint32_t height, std::span<std::uint8_t> out)
{
    PngPicture picture;
    std::string why;
    switch (read_png(stream, width, height, picture, why)) {
    case PngReadResult::ok:
        break;
    case PngReadResult::not_png:
        fail("%s: %s is not a PNG picture\n", path);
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
    map_to_game_colours(picture, nearest, out);
    return true;
}

// Reads one helmet picture, PNG or PCX, in game colours; prints the message.
bool read_helmet_picture(const char* path, FrameImage& helmet)
{
    const FileHandle file(std::fopen(path, "rb"));
    if (!file) {
        fail("%s: cannot open %s for reading\n", path);
        return false;
    }
    if (is_png_stream(file.get()))
        return read_png_picture(file.get(), path, FRAME_SIDE, FRAME_SIDE, helmet);

    // PCX pictures start with the manufacturer byte 10; pcxhelm does not test
    // it, so a name ending in .pcx is taken as PCX too.
    const int first = std::fgetc(file.get());
    std::rewind(file.get());
    if (first != 10 && !ends_with(path, ".pcx")) {
        fail("%s: %s is neither a PNG nor a PCX picture\n", path);
        return false;
    }
    PcxImage image;
    const PcxResult read = read_pcx(image, file.get());
    if (read != PcxResult::ok) {
        std::fprintf(stderr, "%s: %s: %s", program_name, path, pcx_result_message(read));
        return false;
    }
    PcxPalette palette{};
    if (read_pcx_palette(file.get(), palette) != PaletteResult::ok) {
        fail("%s: %s: Palette read failed\n", path);
        return false;
    }
    ColourMap map{};
    build_colour_map(palette, map);
    map_pcx_picture(image, map, helmet);
    return true;
}

constexpr const char* EXPORT_USAGE = "usage: %s export dat-file dir [--sheet out.png]\n";
constexpr const char* IMPORT_USAGE = "usage: %s import dat-file n picture\n";
constexpr const char* IMPORT_SHEET_USAGE = "usage: %s import-sheet dat-file sheet.png\n";
constexpr const char* PALETTE_USAGE = "usage: %s palette out.gpl|out.pal|out.png [--scale n]\n";
constexpr const char* INFO_USAGE = "usage: %s info dat-file\n";

// The command's arguments split into the words in order and the value of
// its one option; false when an unknown option or a missing value is met.
bool split_arguments(int argc, char** argv, const char* option, std::vector<const char*>& words,
                     const char*& value)
{
    for (int i = 2; i < argc; ++i) {
        if (option != nullptr && std::strcmp(argv[i], option) == 0) {
            if (i + 1 >= argc || value != nullptr)
                return false;
            value = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return false;
        } else {
            words.push_back(argv[i]);
        }
    }
    return true;
}

int run_export(int argc, char** argv)
{
    std::vector<const char*> words;
    const char* sheet_path = nullptr;
    if (!split_arguments(argc, argv, "--sheet", words, sheet_path) || words.size() != 2)
        return usage(EXPORT_USAGE);
    const char* dat_path = words[0];
    const std::string folder = words[1];

    auto set = std::make_unique<HelmetSet>();
    if (!load_set(dat_path, false, *set))
        return 1;

    bool made_folder = false;
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT || !make_folder(folder))
            return fail("%s: cannot make folder %s\n", folder.c_str());
        made_folder = true;
    } else if (!S_ISDIR(info.st_mode)) {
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
        written = begin_output(paths[k], outputs[k]) &&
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
            rmdir(folder.c_str());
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
    if (argc != 5)
        return usage(IMPORT_USAGE);
    const char* dat_path = argv[2];
    int number = 0;
    if (!parse_number(argv[3], 1, HELMET_COUNT, number))
        return fail("%s: helmet number %s is not 1 to 40\n", argv[3]);

    auto set = std::make_unique<HelmetSet>();
    FrameImage picture{};
    if (!load_set(dat_path, true, *set) || !read_helmet_picture(argv[4], picture))
        return 1;
    (*set)[number - 1] = picture;
    return save_set(dat_path, *set) ? 0 : 1;
}

int run_import_sheet(int argc, char** argv)
{
    if (argc != 4)
        return usage(IMPORT_SHEET_USAGE);
    const char* dat_path = argv[2];
    const char* sheet_path = argv[3];

    // An existing file must be a readable helmet file even though every
    // helmet is replaced: a mistyped name must not overwrite another file.
    auto set = std::make_unique<HelmetSet>();
    if (!load_set(dat_path, true, *set))
        return 1;
    const FileHandle file(std::fopen(sheet_path, "rb"));
    if (!file)
        return fail("%s: cannot open %s for reading\n", sheet_path);
    std::vector<std::uint8_t> sheet(SHEET_PIXELS, 0);
    if (!read_png_picture(file.get(), sheet_path, SHEET_WIDTH, SHEET_HEIGHT, sheet))
        return 1;
    cut_sheet(std::span<const std::uint8_t, SHEET_PIXELS>(sheet.data(), SHEET_PIXELS), *set);
    return save_set(dat_path, *set) ? 0 : 1;
}

int run_palette(int argc, char** argv)
{
    std::vector<const char*> words;
    const char* scale_text = nullptr;
    if (!split_arguments(argc, argv, "--scale", words, scale_text) || words.size() != 1)
        return usage(PALETTE_USAGE);
    const std::string path = words[0];
    const bool gimp = ends_with(path, ".gpl");
    const bool jasc = ends_with(path, ".pal");
    const bool swatch = ends_with(path, ".png");
    if (!gimp && !jasc && !swatch)
        return fail("%s: %s: the name must end in .gpl, .pal or .png\n", path.c_str());
    int scale = 1;
    if (scale_text != nullptr) {
        if (!swatch)
            return fail("%s: %s: --scale is for .png swatches only\n", path.c_str());
        if (!parse_number(scale_text, 1, SWATCH_MAX_SCALE, scale))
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

int run_info(int argc, char** argv)
{
    if (argc != 3)
        return usage(INFO_USAGE);
    const char* path = argv[2];
    struct stat info {};
    if (stat(path, &info) == 0 && !S_ISREG(info.st_mode))
        return fail("%s: %s is not a regular file\n", path);
    const FileHandle file(std::fopen(path, "rb"));
    if (!file)
        return fail("%s: cannot open %s for reading\n", path);
    FileReport report;
    report.writable = access(path, W_OK) == 0;
    if (!analyse_helmet_file(file.get(), report))
        return fail("%s: error reading %s\n", path);
    print_file_report(stdout, path, report);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

enum class CommandId { export_pictures, import_picture, import_sheet, palette, info };

struct Command {
    const char* name;
    const char* usage;
    CommandId id;
};

constexpr std::array<Command, 5> COMMANDS = {{
    {"export", EXPORT_USAGE, CommandId::export_pictures},
    {"import", IMPORT_USAGE, CommandId::import_picture},
    {"import-sheet", IMPORT_SHEET_USAGE, CommandId::import_sheet},
    {"palette", PALETTE_USAGE, CommandId::palette},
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
        return usage("usage: %s export|import|import-sheet|palette|info arguments (see --help)\n");
    for (const Command& command : COMMANDS) {
        if (std::strcmp(argv[1], command.name) != 0)
            continue;
        if (argc == 3 && std::strcmp(argv[2], "--help") == 0) {
            std::printf(command.usage, program_name);
            return 0;
        }
        return run_command(command.id, argc, argv);
    }
    std::fprintf(stderr, "%s: unknown command %s\n", program_name, argv[1]);
    return usage("usage: %s export|import|import-sheet|palette|info arguments (see --help)\n");
}
