// pcxhelm: turns a 48 x 48 PCX picture of one colour plane into a helmet
// animation file of one frame, each colour of the picture's own palette
// replaced by the nearest game colour.
//
// The output is written to a temporary file beside it and renamed over it
// only when everything succeeded, so a failure leaves an existing output
// exactly as it was. A device such as /dev/stdout is written directly.
// Every failure prints one line on standard error and ends with status 1.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "common/file_handle.h"
#include "common/anim_file.h"
#include "common/frame_codec.h"
#include "common/platform.h"
#include "common/program_info.h"
#include "common/replace_file.h"
#include "converter/colour_map.h"
#include "converter/pcx_reader.h"

namespace {

constexpr const char* HELP_TEXT =
    "usage: pcxhelm pcx-file dat-file\n"
    "Converts a 48 x 48 PCX picture of one colour plane (48 bytes a line,\n"
    "256-colour palette) into a helmet animation file of one frame, each\n"
    "colour mapped to the nearest colour of the game palette. An existing\n"
    "dat-file is replaced only when the conversion succeeds.\n";

// The frame record the converter writes: data_size is the size of the
// uncoded picture, whatever the coded length.
constexpr FrameRecord CONVERTER_RECORD = {
    .tag = FRAME_TAG,
    .data_offset = ANIM_HEADER_BYTES + FRAME_RECORD_BYTES,
    .reserved1 = 0,
    .data_size = FRAME_BYTES,
    .reserved2 = 0,
    .width = FRAME_SIDE,
    .height = FRAME_SIDE,
};

// Where the frame goes: the temporary file of a replacement, or a device
// opened directly. An existing output in a folder that takes no new file
// is written in place, and only once everything is ready to be written, so
// that a failure before then leaves it as it was.
struct Output {
    ReplaceFile replace;
    FileHandle direct;
    std::string in_place;  // the output to open when the frame is ready
    std::FILE* stream() const { return direct ? direct.get() : replace.stream; }
};

enum class OpenResult { ok, failed };

OpenResult open_output(const char* path, Output& output)
{
    // The kernel's own look-up first: /dev/stdout on a pipe leads through
    // /proc links that name no file, which only it can follow.
    struct stat info {};
    if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
        output.direct.reset(std::fopen(path, "wb"));
        return output.direct ? OpenResult::ok : OpenResult::failed;
    }
    switch (begin_replace(path, output.replace)) {
    case ReplaceResult::ok:
        return OpenResult::ok;
    case ReplaceResult::not_regular_file:
        output.direct.reset(std::fopen(path, "wb"));
        return output.direct ? OpenResult::ok : OpenResult::failed;
    case ReplaceResult::no_temp_file:
        if (stat(path, &info) == 0 && access(path, W_OK) == 0) {
            output.in_place = path;
            return OpenResult::ok;
        }
        break;
    case ReplaceResult::target_not_writable:
    case ReplaceResult::failed:
        break;
    }
    return OpenResult::failed;
}

// Opens an output that is written in place; ok for the other kinds.
OpenResult open_in_place(Output& output)
{
    if (output.in_place.empty())
        return OpenResult::ok;
    output.direct.reset(std::fopen(output.in_place.c_str(), "wb"));
    return output.direct ? OpenResult::ok : OpenResult::failed;
}

// Makes the written frame the output: renames the temporary file over it,
// or flushes and closes the device. failed when any of it did not reach
// the file.
WriteResult finish_output(Output& output)
{
    if (output.direct) {
        const bool flushed =
            std::fflush(output.direct.get()) == 0 && !std::ferror(output.direct.get());
        const bool closed = std::fclose(output.direct.release()) == 0;
        return flushed && closed ? WriteResult::ok : WriteResult::failed;
    }
    if (commit_replace(output.replace) != ReplaceResult::ok)
        return WriteResult::failed;
    std::fclose(output.replace.take_stream());
    return WriteResult::ok;
}

// Drops whatever was written; an existing output is left as it was.
void abandon_output(Output& output)
{
    abandon_replace(output.replace);
    output.direct.reset();
}

}  // namespace

int main(int argc, char** argv)
{
    start_program(argc, argv, ProgramKind::console);
    if (answer_info_option(argc, argv, HELP_TEXT))
        return 0;
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "pcxhelm";
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s pcx-file dat-file\n", program);
        return 1;
    }
    const char* pcx_name = argv[1];
    const char* output_name = argv[2];

    const std::unique_ptr<FrameImage> picture(new (std::nothrow) FrameImage{});
    const std::unique_ptr<CodedBuffer> coded(new (std::nothrow) CodedBuffer{});
    if (!picture || !coded) {
        std::fprintf(stderr, "%s: not enough near memory\n", program);
        return 1;
    }

    const FileHandle pcx(std::fopen(pcx_name, "rb"));
    if (!pcx) {
        std::fprintf(stderr, "%s: cannot open %s for reading\n", program, pcx_name);
        return 1;
    }

    Output output;
    if (open_output(output_name, output) != OpenResult::ok) {
        std::fprintf(stderr, "%s: cannot open %s for writing\n", program, output_name);
        return 1;
    }

    PcxImage image;
    const PcxResult read = read_pcx(image, pcx.get());
    if (read != PcxResult::ok) {
        abandon_output(output);
        std::fputs(pcx_result_message(read), stderr);
        return 1;
    }

    PcxPalette palette{};
    if (read_pcx_palette(pcx.get(), palette) != PaletteResult::ok) {
        abandon_output(output);
        std::fputs("Palette read failed\n", stderr);
        return 1;
    }
    ColourMap map{};
    build_colour_map(palette, map);
    map_pcx_picture(image, map, *picture);
    const std::size_t coded_length = encode_frame(*picture, *coded);

    if (open_in_place(output) != OpenResult::ok) {
        std::fprintf(stderr, "%s: cannot open %s for writing\n", program, output_name);
        return 1;
    }
    if (write_anim_header(output.stream(), ANIM_MAGIC, 1, std::span(&CONVERTER_RECORD, 1)) !=
        WriteResult::ok) {
        abandon_output(output);
        std::fprintf(stderr, "%s: error writing %s header\n", program, output_name);
        return 1;
    }

    if (std::fwrite(coded->data(), 1, coded_length, output.stream()) != coded_length ||
        finish_output(output) != WriteResult::ok) {
        abandon_output(output);
        std::fprintf(stderr, "%s: error writing %s\n", program, output_name);
        return 1;
    }
    return 0;
}
