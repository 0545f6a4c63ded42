#include "helmtool/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "png/libpng_errors.h"

namespace {

struct ReadJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* stream = nullptr;
    std::uint32_t want_width = 0;
    std::uint32_t want_height = 0;
    PngPicture* picture = nullptr;
    std::vector<png_bytep> rows;
    PngReadResult result = PngReadResult::damaged;
    PngErrorText error{};
};

bool run_read(ReadJob& job)
{
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    PngPicture& picture = *job.picture;
    png_init_io(job.png, job.stream);
    png_set_sig_bytes(job.png, 8);
    png_read_info(job.png, job.info);

    picture.width = png_get_image_width(job.png, job.info);
    picture.height = png_get_image_height(job.png, job.info);
    if (picture.width != job.want_width || picture.height != job.want_height) {
        job.result = PngReadResult::wrong_size;
        return true;
    }

    const int colour_type = png_get_color_type(job.png, job.info);
    const int bit_depth = png_get_bit_depth(job.png, job.info);
    std::size_t channels = 3;
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        picture.kind = PngKind::indexed;
        channels = 1;
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_PLTE(job.png, job.info, &colours, &count) == 0 || count <= 0)
            png_error(job.png, "palette missing");
        picture.palette_entries = count > PNG_PALETTE_ENTRIES ? PNG_PALETTE_ENTRIES : count;
        picture.palette.fill(0);
        for (int i = 0; i < picture.palette_entries; ++i) {
            picture.palette[3 * static_cast<std::size_t>(i)] = colours[i].red;
            picture.palette[3 * static_cast<std::size_t>(i) + 1] = colours[i].green;
            picture.palette[3 * static_cast<std::size_t>(i) + 2] = colours[i].blue;
        }
        if (bit_depth < 8)
            png_set_packing(job.png);
    } else {
        picture.kind = PngKind::full_colour;
        if (bit_depth == 16)
            png_set_strip_16(job.png);
        if ((colour_type & PNG_COLOR_MASK_COLOR) == 0) {
            if (bit_depth < 8)
                png_set_expand_gray_1_2_4_to_8(job.png);
            png_set_gray_to_rgb(job.png);
        }
        if ((colour_type & PNG_COLOR_MASK_ALPHA) != 0)
            png_set_strip_alpha(job.png);
    }
    png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);

    const std::size_t row_bytes = picture.width * channels;
    if (png_get_rowbytes(job.png, job.info) != row_bytes)
        png_error(job.png, "unexpected row layout");
    picture.pixels.assign(row_bytes * picture.height, 0);
    job.rows.resize(picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y)
        job.rows[y] = picture.pixels.data() + row_bytes * y;
    png_read_image(job.png, job.rows.data());
    png_read_end(job.png, nullptr);

    job.result = PngReadResult::ok;
    if (picture.kind == PngKind::indexed) {
        for (const std::uint8_t index : picture.pixels) {
            if (index >= picture.palette_entries) {
                job.result = PngReadResult::index_beyond_palette;
                break;
            }
        }
    }
    return true;
}

}  // namespace

bool is_png_stream(std::FILE* stream)
{
    const long start = std::ftell(stream);
    std::array<png_byte, 8> signature{};
    const std::size_t got = std::fread(signature.data(), 1, signature.size(), stream);
    if (start >= 0)
        std::fseek(stream, start, SEEK_SET);
    std::clearerr(stream);
    return got == signature.size() && png_sig_cmp(signature.data(), 0, signature.size()) == 0;
}

PngReadResult read_png(std::FILE* stream, std::uint32_t width, std::uint32_t height,
                       PngPicture& picture, std::string& message)
{
    message.clear();
    picture = PngPicture{};
    std::array<png_byte, 8> signature{};
    if (std::fread(signature.data(), 1, signature.size(), stream) != signature.size() ||
        png_sig_cmp(signature.data(), 0, signature.size()) != 0)
        return PngReadResult::not_png;

    ReadJob job;
    job.stream = stream;
    job.want_width = width;
    job.want_height = height;
    job.picture = &picture;
    job.png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &job.error, on_png_error, on_png_warning);
    if (job.png == nullptr) {
        message = "out of memory";
        return PngReadResult::damaged;
    }
    job.info = png_create_info_struct(job.png);
    const bool finished = job.info != nullptr && run_read(job);
    if (!finished) {
        message = job.info == nullptr ? "out of memory" : job.error.text.data();
        job.result = PngReadResult::damaged;
    }
    png_destroy_read_struct(&job.png, job.info != nullptr ? &job.info : nullptr, nullptr);
    if (job.result != PngReadResult::ok && job.result != PngReadResult::wrong_size)
        picture.pixels.clear();
    return job.result;
}
