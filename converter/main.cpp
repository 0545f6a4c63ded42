// pcxhelm: turns a 48 x 48 PCX picture of one colour plane into a helmet
// animation file of one frame, each colour of the picture's own palette
// replaced by the nearest game colour.
//
// The output is written to a temporary file beside it and renamed over it
// only when everything succeeded, so a failure leaves an existing output
// exactly as it was; an output that must keep its identity (see
// replace_file.h) is rewritten in place once the frame is ready, with a
// copy of the old one kept until it is done. A device such as /dev/stdout
// is written directly.
// Every failure prints one line on standard error and ends with status 1.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "common/failure_reason.h"
#include "common/file_handle.h"
#include "common/anim_file.h"
#include "common/file_system.h"
#include "common/frame_codec.h"
#include "common/memory_reserve.h"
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

// Where the frame goes: a replacement of the output (a temporary file, or
// for an output rewritten in place the memory it is collected in until the
// frame is ready), or a device opened directly.
struct Output {
    ReplaceFile replace;
    FileHandle direct;
    std::FILE* stream() const { return direct ? direct.get() : replace.stream; }
};

enum class OpenResult { ok, failed };

OpenResult open_output(const char* path, Output& output)
{
    switch (begin_replace(path, output.replace)) {
    case ReplaceResult::ok:
        return OpenResult::ok;
    case ReplaceResult::not_regular_file:
        output.direct.reset(std::fopen(path, "wb"));
        return output.direct ? OpenResult::ok : OpenResult::failed;
    case ReplaceResult::no_temp_file:
    case ReplaceResult::target_not_writable:
    case ReplaceResult::failed:
        break;
    }
    return OpenResult::failed;
}

// Makes the written frame the output: renames the temporary file over it
// or rewrites it in place, or flushes and closes the device. failed when
// any of it did not reach the file.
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

int fail_for_memory(const char* program)
{
    std::fprintf(stderr, "%s: not enough near memory\n", program);
    return 1;
}

int convert(const char* program, const char* pcx_name, const char* output_name)
{
    const std::unique_ptr<FrameImage> picture(new (std::nothrow) FrameImage{});
    const std::unique_ptr<CodedBuffer> coded(new (std::nothrow) CodedBuffer{});
    if (!picture || !coded)
        return fail_for_memory(program);

    const FileHandle pcx(std::fopen(pcx_name, "rb"));
    if (!pcx) {
        if (errno == ENOMEM)
            return fail_for_memory(program);
        std::fprintf(stderr, "%s: cannot open %s for reading\n", program, pcx_name);
        std::fputs(open_failure_reason(program, pcx_name, pcx_name, FileUse::read).c_str(), stderr);
        return 1;
    }
    // The picture under another name (or the same) would be replaced by
    // the helmet file made of it.
    if (same_file_at(output_name, pcx_name)) {
        std::fprintf(stderr, "%s: the output %s is the input %s\n", program, output_name, pcx_name);
        return 1;
    }

    Output output;
    if (open_output(output_name, output) != OpenResult::ok) {
        std::fprintf(stderr, "%s: cannot open %s for writing\n", program, output_name);
        std::fputs(open_failure_reason(program, output_name, output_name, FileUse::write).c_str(),
                   stderr);
        return 1;
    }

    PcxImage image;
    const PcxResult read = read_pcx(image, pcx.get());
    if (read != PcxResult::ok) {
        abandon_output(output);
        if (read == PcxResult::no_memory)
            return fail_for_memory(program);
        std::fputs(pcx_result_message(read), stderr);
        std::fputs(pcx_file_reason(program, pcx_name, pcx_name, pcx.get()).c_str(), stderr);
        return 1;
    }

    PcxPalette palette{};
    if (read_pcx_palette(pcx.get(), palette) != PaletteResult::ok) {
        abandon_output(output);
        std::fputs("Palette read failed\n", stderr);
        std::fputs(pcx_file_reason(program, pcx_name, pcx_name, pcx.get()).c_str(), stderr);
        return 1;
    }
    ColourMap map{};
    build_colour_map(palette, map);
    map_pcx_picture(image, map, *picture);
    const std::size_t coded_length = encode_frame(*picture, *coded);

    if (write_anim_header(output.stream(), ANIM_MAGIC, 1, std::span(&CONVERTER_RECORD, 1)) !=
        WriteResult::ok) {
        const bool no_memory = replace_out_of_memory(output.replace);
        abandon_output(output);
        if (no_memory)
            return fail_for_memory(program);
        std::fprintf(stderr, "%s: error writing %s header\n", program, output_name);
        return 1;
    }

    const bool written =
        std::fwrite(coded->data(), 1, coded_length, output.stream()) == coded_length;
    if (!written && replace_out_of_memory(output.replace)) {
        abandon_output(output);
        return fail_for_memory(program);
    }
    if (!written || finish_output(output) != WriteResult::ok) {
        std::fprintf(stderr, "%s: error writing %s\n", program, output_name);
        report_kept_copy(program, output.replace);
        abandon_output(output);
        return 1;
    }
    return 0;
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
    // Whatever runs out of memory ends here, after the output's temporary
    // file has been removed on the way.
    if (!keep_memory_reserve())
        return fail_for_memory(program);
    try {
        return convert(program, argv[1], argv[2]);
    } catch (const std::bad_alloc&) {
        return fail_for_memory(program);
    }
}
