// helmtool: helmet files to and from pictures for any paint program.
//
//   export        every helmet as a palette PNG, and optionally one sheet
//   import        one helmet from a PNG or PCX picture
//   import-sheet  all 40 helmets from a sheet
//   palette       the game palette as GIMP, JASC-PAL, Photoshop or PNG swatch file
//   ramps         the palette's shade ramps as a picture or a GIMP palette
//   recolour      helmets from one shade ramp to another
//   variants      a helmet recoloured onto every shade ramp, in one sheet
//   check         the pixels a trip through another paint program changes
//   info          what the readers make of a helmet file
//   diff, copy, swap, names, thumbnail: commands.h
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
#include "common/oklab.h"
#include "common/palette.h"
#include "common/platform.h"
#include "common/program_info.h"
#include "common/replace_file.h"
#include "converter/colour_map.h"
#include "converter/pcx_reader.h"
#include "helmtool/colour_commands.h"
#include "helmtool/command_support.h"
#include "helmtool/commands.h"
#include "helmtool/file_report.h"
#include "helmtool/game_colours.h"
#include "helmtool/palette_files.h"
#include "helmtool/picture_fit.h"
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
    "        [--match perceptual|dos] [--dither floyd|ordered] [--fit]\n"
    "      replaces helmet n (1..40) with a 48 x 48 picture: a PNG of any kind, or\n"
    "      a PCX picture, read as pcxhelm reads it (the options of colours and\n"
    "      size are for PNG pictures). A pixel in a game colour (at six bits a\n"
    "      component, as the game has them) keeps it: a PNG in the game palette\n"
    "      keeps its indices. Any other colour becomes the nearest game colour as\n"
    "      people see it (in the OKLab colour space), ties to the lowest index,\n"
    "      so never the repeated black 1 or magentas 252..255; --match dos takes\n"
    "      the nearest by pcxhelm's rule instead (the sum of the differences of\n"
    "      the six-bit components). --dither floyd (Floyd-Steinberg error\n"
    "      diffusion) or --dither ordered (a fixed 8 x 8 pattern) mixes game\n"
    "      colours so that gradients and photographs keep their shading; pixels\n"
    "      in game colours and transparent ones take no part. --fit takes a\n"
    "      picture of any size: the longer side is scaled to 48 pixels, averaged\n"
    "      in linear light, the shape kept, centred, the margin transparent\n"
    "      (colour 0 unless --transparent says otherwise); without it a picture\n"
    "      that is not 48 x 48 is refused.\n"
    "      A dat-file that does not exist is refused unless --new is given: then\n"
    "      it is made, its other 39 helmets colour 0. Pixels with alpha below 128\n"
    "      are transparent: --transparent makes them colour index (0..255);\n"
    "      without it they keep their colour as opaque ones do. On standard error\n"
    "      a line tells how many pixels were taken, how many of them were mapped\n"
    "      to the nearest game colour (their colour is none of the game's), how\n"
    "      far they moved (the mean and largest distance in OKLab: 0.02 is a\n"
    "      difference one just sees, 0.1 a plain one) and how many were\n"
    "      transparent.\n"
    "  helmtool import-sheet dat-file sheet.png [--new] [--transparent index]\n"
    "        [--match perceptual|dos] [--dither floyd|ordered]\n"
    "      replaces all 40 helmets from a sheet laid out as export --sheet\n"
    "      writes it; the colours, the options and the report as for import,\n"
    "      the gaps between the cells not counted.\n"
    "  helmtool palette out.gpl|out.pal|out.act|out.png [--scale n]\n"
    "      writes the game palette by the name's ending: .gpl a GIMP palette,\n"
    "      .pal a JASC-PAL palette, .act a Photoshop colour table (768 bytes:\n"
    "      red, green, blue of each colour), all in index order; .png a 16 x 16\n"
    "      picture in the editor's palette grid order, each colour n x n pixels\n"
    "      with --scale n (1..256).\n"
    "  helmtool ramps out.png|out.gpl [--scale n]\n"
    "      writes the shade ramps derived from the game palette: its 251 distinct\n"
    "      colours grouped by hue and chroma, each ramp from dark to light, the\n"
    "      greys in ramps of their own; they are the ramps of recolour and\n"
    "      variants. .png: a row per ramp, each colour a square of n x n pixels\n"
    "      (1..64, 16 without --scale) framed in grey; .gpl: a GIMP palette with a\n"
    "      comment line per ramp, so that other paint programs shade with them.\n"
    "  helmtool recolour dat-file n|all --from colour --to colour | from-row to-row\n"
    "      recolours helmet n (1..40), or all 40, for another team. With --from\n"
    "      and --to (colour indices 0..255), as the editor's recolour tool (t)\n"
    "      does: each colour of the shade ramp that holds --from becomes the\n"
    "      colour of the ramp that holds --to nearest to it in lightness, ties\n"
    "      to the lower index. With two rows, as in 1.0.0: each pixel whose\n"
    "      colour lies in row from-row of the palette grid (1..16 from the top,\n"
    "      as the editor and palette out.png show it) takes the colour in the\n"
    "      same column of to-row; rows 1 to 3 are whole shade ramps (greys,\n"
    "      greens, oranges), row 4 starts with 10 blues, row 5 with 9 reds, the\n"
    "      others mix hues.\n"
    "  helmtool variants dat-file n out.png [--from colour]\n"
    "      writes helmet n recoloured onto every shade ramp as one sheet in the\n"
    "      game palette, 48 x 48 cells 8 to a row with 1-pixel gaps of colour 0:\n"
    "      the helmet as it is first, then a cell for each other ramp in the order\n"
    "      of helmtool ramps. The ramp recoloured is the helmet's main ramp, the\n"
    "      one that holds most of its pixels that are not grey, or the one that\n"
    "      holds --from. Standard output tells which ramp each cell shows.\n"
    "  helmtool check dat-file\n"
    "      lists, for each helmet, its pixels in colours 1 and 252 to 255, row by\n"
    "      row (x and y from 0 at the top left): they repeat colours 0 and 251,\n"
    "      and most paint programs give them back as 0 and 251, while every other\n"
    "      colour comes back as it is; when there are none it says so. The status\n"
    "      is 0 whenever the report is printed.\n"
    "  helmtool info dat-file\n"
    "      prints the frame count, where each frame lies and how long it is coded,\n"
    "      its record's offset and size against those the editor writes, and\n"
    "      whether the editor, the viewer and the game accept the file (the game\n"
    "      is taken to read files as the viewer does). The status is 0 whenever\n"
    "      the report is printed, whatever the readers make of the file.\n"
    "  helmtool diff a.dat b.dat [--sheet out.png] [--names names-file]\n"
    "      compares the 40 helmets of two files as the editor loads them: for each\n"
    "      helmet the number of cells (pixels) that differ, with the driver's name\n"
    "      when RIDEZIR.DAT in the current folder names a names file, or from the\n"
    "      names file given; the frame counts too when they differ. --sheet draws\n"
    "      each differing helmet of a.dat beside that of b.dat, six times its\n"
    "      size, every area of differing cells outlined. The exit status is that\n"
    "      of cmp and diff, not the 1 of every other failure: 0 when the files\n"
    "      hold the same helmets and frame count, 1 when they differ, 2 on trouble.\n"
    "      Example: helmtool diff HELMETS.DAT ORIGINAL.DAT --sheet changes.png\n"
    "  helmtool copy from.dat n[-m] to.dat k [--names]\n"
    "      copies helmets n to m (1..40) of from.dat over helmets k, k + 1, ... of\n"
    "      to.dat; the last must not pass helmet 40. Within one file the helmets\n"
    "      are taken as they were before the copy, so the ranges may overlap.\n"
    "      Example: helmtool copy PACK.DAT 3-5 HELMETS.DAT 12 --names\n"
    "  helmtool swap dat-file n k [--names]\n"
    "      helmets n and k of the file trade places.\n"
    "      Example: helmtool swap HELMETS.DAT 1 40 --names\n"
    "      With --names, copy and swap move the drivers' names with the helmets in\n"
    "      the names file that RIDEZIR.DAT in the current folder names; the names\n"
    "      file and the helmet file are both replaced or neither is.\n"
    "  helmtool names [RIDEZIR.DAT]\n"
    "      lists the 40 driver names as the editor shows them, from the names file\n"
    "      that the preferences file names (RIDEZIR.DAT in the current folder by\n"
    "      default, a relative path in it taken from its folder), or says why\n"
    "      there are none.\n"
    "      Example: helmtool names game/RIDEZIR.DAT\n"
    "  helmtool thumbnail dat-file out.png [--size n]\n"
    "      writes the picture a file manager shows for the file: helmets 1 to 4,\n"
    "      two by two (one helmet alone for a one-frame file), centred on a clear\n"
    "      n x n square (1..4096, 128 without --size), each helmet pixel a block\n"
    "      of a whole number of pixels, the largest that fits.\n"
    "      Example: helmtool thumbnail HELMETS.DAT first.png --size 256\n"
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

// How an import reads its pictures: the colours, and whether a picture of
// another size is scaled to fit (one helmet only).
struct PictureReading {
    MatchOptions match;
    bool fit = false;
    std::uint32_t width = 0;  // the size of the picture read
    std::uint32_t height = 0;
};

// Reads a PNG of exactly width x height (with reading.fit, of any size,
// scaled into one helmet) into game indices, with the notes and errors of
// map_to_game_colours; prints the message.
bool read_png_picture(std::FILE* stream, const char* path, std::uint32_t width,
                      std::uint32_t height, PictureReading& reading, std::span<std::uint8_t> out,
                      std::span<std::uint8_t> notes, std::span<float> errors)
{
    PngPicture picture;
    std::string why;
    const std::uint32_t want_width = reading.fit ? PNG_ANY_SIZE : width;
    const std::uint32_t want_height = reading.fit ? PNG_ANY_SIZE : height;
    switch (read_png(stream, want_width, want_height, picture, why)) {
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
    reading.width = picture.width;
    reading.height = picture.height;
    if (picture.width != width || picture.height != height)
        picture = fit_picture(picture);
    map_to_game_colours(picture, reading.match, out, notes, errors);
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

// The notes and errors of map_to_game_colours for one helmet.
using HelmetNotes = std::array<std::uint8_t, FRAME_BYTES>;
using HelmetErrors = std::array<float, FRAME_BYTES>;

// Reads one helmet picture, PNG or PCX, in game colours; prints the message.
// A PCX picture has no transparency, and is read as pcxhelm reads it: the
// options for colours and size are refused for it.
bool read_helmet_picture(const char* path, PictureReading& reading, bool colour_options,
                         FrameImage& helmet, HelmetNotes& notes, HelmetErrors& errors)
{
    PictureInput input;
    if (!open_picture(path, input))
        return false;
    const FileHandle& file = input.stream;
    if (is_png_stream(file.get()))
        return read_png_picture(file.get(), path, FRAME_SIDE, FRAME_SIDE, reading, helmet, notes,
                                errors);

    // PCX pictures start with the manufacturer byte 10; pcxhelm does not test
    // it, so a name ending in .pcx is taken as PCX too.
    const int first = std::fgetc(file.get());
    std::rewind(file.get());
    if (first != 10 && !ends_with(path, ".pcx")) {
        fail("%s: %s is neither a PNG nor a PCX picture\n", path, picture_reason(path, file.get()));
        return false;
    }
    if (colour_options) {
        fail(
            "%s: %s: a PCX picture is read as pcxhelm reads it: --match, --dither and --fit are "
            "for PNG pictures\n",
            path);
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
    for (std::size_t p = 0; p < FRAME_BYTES; ++p)
        errors[p] = (notes[p] & PIXEL_NEAREST) == 0
                        ? 0.0f
                        : static_cast<float>(oklab_distance(
                              oklab_of_rgb(palette[3 * indices[p]], palette[3 * indices[p] + 1],
                                           palette[3 * indices[p] + 2]),
                              game_colour_oklab(helmet[p])));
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
    // How far the mapped pixels moved, in OKLab (about 0.02 is just seen).
    std::array<char, 64> error{};
    if (counts.nearest > 0)
        std::snprintf(error.data(), error.size(), " (OKLab error mean %.3f, largest %.3f)",
                      counts.error_sum / static_cast<double>(counts.nearest), counts.error_max);
    std::fprintf(stderr,
                 "%s: %s: %zu pixels, %zu mapped to the nearest game colour%s, %zu transparent "
                 "(%s)\n",
                 program_name, what, counts.pixels, counts.nearest, error.data(),
                 counts.transparent, fate.data());
}

constexpr const char* EXPORT_USAGE = "usage: %s export dat-file dir [--sheet out.png]\n";
constexpr const char* IMPORT_USAGE =
    "usage: %s import dat-file n picture [--new] [--transparent index] [--match perceptual|dos] "
    "[--dither floyd|ordered] [--fit]\n";
constexpr const char* IMPORT_SHEET_USAGE =
    "usage: %s import-sheet dat-file sheet.png [--new] [--transparent index] "
    "[--match perceptual|dos] [--dither floyd|ordered]\n";
constexpr const char* PALETTE_USAGE =
    "usage: %s palette out.gpl|out.pal|out.act|out.png [--scale n]\n";
constexpr const char* INFO_USAGE = "usage: %s info dat-file\n";

// The options of both imports, after split_arguments (--fit is import's).
struct ImportOptions {
    std::array<Option, 5> options = {
        {{"--new"}, {"--transparent", true}, {"--match", true}, {"--dither", true}, {"--fit"}}};
    MissingFile missing() const
    {
        return options[0].given ? MissingFile::made_new : MissingFile::needs_new;
    }
    bool fit() const { return options[4].given; }
    // Whether an option that a PCX picture cannot follow was given.
    bool colour_options() const { return options[2].given || options[3].given || options[4].given; }
};

// One of the words an option takes, and what it means.
template <typename Value>
struct Choice {
    const char* word;
    Value value;
};

// The meaning of the option's word, when the option is given; prints the
// message (with the word) when it is none of the choices.
template <typename Value>
bool choose(const Option& option, std::span<const Choice<Value>> choices, const char* message,
            Value& value)
{
    if (!option.given)
        return true;
    for (const Choice<Value>& choice : choices)
        if (std::strcmp(option.value, choice.word) == 0) {
            value = choice.value;
            return true;
        }
    fail(message, option.value);
    return false;
}

// The colours of an import from its options; prints the message when one
// is not what it takes.
bool match_options(const ImportOptions& import, PictureReading& reading)
{
    const Option& transparent = import.options[1];
    if (transparent.given) {
        int value = 0;
        if (!parse_whole_number(transparent.value, 0, PALETTE_COLOURS - 1, value)) {
            fail("%s: colour index %s is not 0 to 255\n", transparent.value);
            return false;
        }
        reading.match.transparent_index = static_cast<std::uint8_t>(value);
    }
    constexpr std::array<Choice<MatchRule>, 2> RULES = {
        {{"perceptual", MatchRule::perceptual}, {"dos", MatchRule::dos}}};
    constexpr std::array<Choice<Dither>, 3> DITHERS = {
        {{"floyd", Dither::floyd}, {"ordered", Dither::ordered}, {"none", Dither::none}}};
    if (!choose(import.options[2], std::span<const Choice<MatchRule>>(RULES),
                "%s: --match takes perceptual or dos, not %s\n", reading.match.rule) ||
        !choose(import.options[3], std::span<const Choice<Dither>>(DITHERS),
                "%s: --dither takes floyd, ordered or none, not %s\n", reading.match.dither))
        return false;
    reading.fit = import.fit();
    return true;
}

// The pictures' names in the folder: helmet-01.png to helmet-40.png.
std::array<std::string, HELMET_COUNT> export_paths(const std::string& folder)
{
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    std::array<std::string, HELMET_COUNT> paths;
    for (int k = 0; k < HELMET_COUNT; ++k) {
        std::array<char, 16> name{};
        std::snprintf(name.data(), name.size(), "helmet-%02d.png", k + 1);
        paths[k] = prefix + name.data();
    }
    return paths;
}

// The folder of an export: there already, or made now (made_folder then
// says so). Gives false after the message when it can be neither.
bool prepare_export_folder(const std::string& folder, bool& made_folder)
{
    switch (look_at(folder, FollowLinks::yes).kind) {
    case PathKind::folder:
        return true;
    case PathKind::missing:
        made_folder = make_folder(folder);
        if (made_folder)
            return true;
        break;
    case PathKind::unreachable:
        break;
    case PathKind::regular:
    case PathKind::link:
    case PathKind::other:
        fail("%s: %s is not a folder\n", folder.c_str());
        return false;
    }
    fail("%s: cannot make folder %s\n", folder.c_str(), open_reason(folder, FileUse::write));
    return false;
}

// One export's outputs, each first a temporary file beside its name.
struct ExportOutputs {
    std::array<ReplaceFile, HELMET_COUNT> pictures;
    ReplaceFile sheet;
};

// Writes and syncs every picture, and the sheet when sheet_path is given,
// into its temporary file; nothing is renamed yet, so that a full disk
// shows before anything is replaced.
bool write_export(const HelmetSet& set, const std::array<std::string, HELMET_COUNT>& paths,
                  const char* sheet_path, ExportOutputs& outputs)
{
    for (int k = 0; k < HELMET_COUNT; ++k) {
        // Names the program makes up: whatever stands there is replaced,
        // never written through.
        if (!begin_output(paths[k], outputs.pictures[k], ReplaceName::made_up) ||
            !write_png_output(outputs.pictures[k], paths[k], FRAME_SIDE, FRAME_SIDE, set[k]) ||
            !finish_output(outputs.pictures[k], paths[k]))
            return false;
    }
    if (sheet_path == nullptr)
        return true;
    std::vector<std::uint8_t> sheet(SHEET_PIXELS, 0);
    compose_sheet(set, std::span<std::uint8_t, SHEET_PIXELS>(sheet.data(), SHEET_PIXELS));
    return begin_output(sheet_path, outputs.sheet) &&
           write_png_output(outputs.sheet, sheet_path, SHEET_WIDTH, SHEET_HEIGHT, sheet) &&
           finish_output(outputs.sheet, sheet_path);
}

// Renames the written pictures into place. What the export made goes again
// when that cannot be finished: the temporary files, the pictures that had
// no file of their name before, and the folder. (A picture that replaced an
// older one stays.)
bool commit_export(bool written, const std::array<std::string, HELMET_COUNT>& paths,
                   const char* sheet_path, const std::string& folder, bool made_folder,
                   ExportOutputs& outputs)
{
    int committed = 0;
    while (written && committed < HELMET_COUNT &&
           commit_output(outputs.pictures[committed], paths[committed], ReplaceSync::atomic_only))
        ++committed;
    if (written && committed == HELMET_COUNT &&
        (sheet_path == nullptr || commit_output(outputs.sheet, sheet_path))) {
        sync_folder(folder);  // the pictures' new names
        return true;
    }
    for (ReplaceFile& output : outputs.pictures)
        abandon_replace(output);
    abandon_replace(outputs.sheet);
    for (int k = 0; k < committed; ++k)
        if (!outputs.pictures[k].target_existed)
            remove_file(paths[k]);
    if (made_folder)
        remove_folder(folder);
    return false;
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
    const std::array<std::string, HELMET_COUNT> paths = export_paths(folder);
    for (const std::string& path : paths)
        if (is_the_input(path, dat_path))
            return 1;
    if (sheet_path != nullptr && is_the_input(sheet_path, dat_path))
        return 1;

    bool made_folder = false;
    if (!prepare_export_folder(folder, made_folder))
        return 1;
    ExportOutputs outputs;
    const bool written = write_export(*set, paths, sheet_path, outputs);
    return commit_export(written, paths, sheet_path, folder, made_folder, outputs) ? 0 : 1;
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
    PictureReading reading;
    if (!match_options(import, reading))
        return 1;

    auto set = std::make_unique<HelmetSet>();
    FrameImage picture{};
    HelmetNotes notes{};
    HelmetErrors errors{};
    if (!load_set(dat_path, import.missing(), *set) ||
        !read_helmet_picture(words[2], reading, import.colour_options(), picture, notes, errors))
        return 1;
    (*set)[number - 1] = picture;
    if (!save_set(dat_path, *set))
        return 1;
    ImportCounts counts;
    for (std::size_t p = 0; p < FRAME_BYTES; ++p)
        count_pixel(counts, notes[p], errors[p]);
    std::string what = "helmet " + std::to_string(number);
    if (reading.fit && (reading.width != FRAME_SIDE || reading.height != FRAME_SIDE)) {
        const FitPlace place = fit_place(reading.width, reading.height);
        what += " (" + std::to_string(reading.width) + "x" + std::to_string(reading.height) +
                " scaled to " + std::to_string(place.width) + "x" + std::to_string(place.height) +
                ")";
    }
    report_import(what.c_str(), counts, reading.match.transparent_index);
    return 0;
}

int run_import_sheet(int argc, char** argv)
{
    std::vector<const char*> words;
    ImportOptions import;
    if (!split_arguments(argc, argv, import.options, words) || words.size() != 2 || import.fit())
        return usage(IMPORT_SHEET_USAGE);
    const char* dat_path = words[0];
    const char* sheet_path = words[1];
    PictureReading reading;
    if (!match_options(import, reading))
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
    std::vector<float> errors(SHEET_PIXELS, 0);
    if (!read_png_picture(input.stream.get(), sheet_path, SHEET_WIDTH, SHEET_HEIGHT, reading, sheet,
                          notes, errors))
        return 1;
    cut_sheet(std::span<const std::uint8_t, SHEET_PIXELS>(sheet.data(), SHEET_PIXELS), *set);
    if (!save_set(dat_path, *set))
        return 1;
    // The gaps between the cells are not imported, so they are not counted.
    ImportCounts counts;
    for (int y = 0; y < SHEET_HEIGHT; ++y)
        for (int x = 0; x < SHEET_WIDTH; ++x)
            if (in_sheet_cell(x, y)) {
                const std::size_t p = static_cast<std::size_t>(SHEET_WIDTH) * y + x;
                count_pixel(counts, notes[p], errors[p]);
            }
    report_import("helmets 1 to 40", counts, reading.match.transparent_index);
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
    // No rewrite in place while it is read, nor a copy of one under way.
    wait_for_lock(file.get(), LockKind::shared);
    std::fputs(kept_copies_notice(program_name, path, path).c_str(), stderr);
    FileReport report;
    report.writable = facts.writable;
    if (!analyse_helmet_file(file.get(), report))
        return fail("%s: error reading %s\n", path);
    print_file_report(stdout, path, report);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

enum class CommandId {
    export_pictures,
    import_picture,
    import_sheet,
    palette,
    ramps,
    recolour,
    variants,
    check,
    info,
    diff,
    copy,
    swap,
    names,
    thumbnail,
};

struct Command {
    const char* name;
    const char* usage;
    CommandId id;
};

constexpr std::array<Command, 14> COMMANDS = {{
    {"export", EXPORT_USAGE, CommandId::export_pictures},
    {"import", IMPORT_USAGE, CommandId::import_picture},
    {"import-sheet", IMPORT_SHEET_USAGE, CommandId::import_sheet},
    {"palette", PALETTE_USAGE, CommandId::palette},
    {"ramps", RAMPS_USAGE, CommandId::ramps},
    {"recolour", RECOLOUR_USAGE, CommandId::recolour},
    {"variants", VARIANTS_USAGE, CommandId::variants},
    {"check", CHECK_USAGE, CommandId::check},
    {"info", INFO_USAGE, CommandId::info},
    {"diff", DIFF_USAGE, CommandId::diff},
    {"copy", COPY_USAGE, CommandId::copy},
    {"swap", SWAP_USAGE, CommandId::swap},
    {"names", NAMES_USAGE, CommandId::names},
    {"thumbnail", THUMBNAIL_USAGE, CommandId::thumbnail},
}};

// The usage line without a command: every command's name, as the table
// has them.
int commands_usage()
{
    std::fprintf(stderr, "usage: %s ", program_name);
    for (const Command& command : COMMANDS)
        std::fprintf(stderr, "%s%s", command.name, &command == &COMMANDS.back() ? "" : "|");
    std::fprintf(stderr, " arguments (see --help)\n");
    return 1;
}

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
    case CommandId::ramps:
        return run_ramps(argc, argv);
    case CommandId::recolour:
        return run_recolour(argc, argv);
    case CommandId::variants:
        return run_variants(argc, argv);
    case CommandId::check:
        return run_check(argc, argv);
    case CommandId::info:
        return run_info(argc, argv);
    case CommandId::diff:
        return run_diff(argc, argv);
    case CommandId::copy:
        return run_copy(argc, argv);
    case CommandId::swap:
        return run_swap(argc, argv);
    case CommandId::names:
        return run_names(argc, argv);
    case CommandId::thumbnail:
        return run_thumbnail(argc, argv);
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
        return commands_usage();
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
    return commands_usage();
}
