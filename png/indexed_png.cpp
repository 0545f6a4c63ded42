#include "png/indexed_png.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include "png/libpng_errors.h"

void on_png_error(png_structp png, png_const_charp text)
{
    auto* error = static_cast<PngErrorText*>(png_get_error_ptr(png));
    if (error != nullptr) {
        std::strncpy(error->text.data(), text != nullptr ? text : "unknown error",
                     error->text.size() - 1);
        error->text.back() = '\0';
    }
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

namespace {

struct WriteJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* stream = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colour_type = PNG_COLOR_TYPE_PALETTE;  // or PNG_COLOR_TYPE_RGB, without a palette
    PngDeflateMemory memory = PngDeflateMemory::standard;
    std::array<png_color, PNG_PALETTE_ENTRIES> colours{};
    // tRNS: the opacity of entries 0 .. transparent_index, that one 0 and
    // those before it 255; none written when trans_count is 0.
    std::array<png_byte, PNG_PALETTE_ENTRIES> trans{};
    int trans_count = 0;
    std::vector<png_bytep> rows;
    PngErrorText error{};
};

bool run_write(WriteJob& job)
{
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    png_init_io(job.png, job.stream);
    png_set_IHDR(job.png, job.info, job.width, job.height, 8, job.colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (job.colour_type == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(job.png, job.info, job.colours.data(), PNG_PALETTE_ENTRIES);
    if (job.trans_count > 0)
        png_set_tRNS(job.png, job.info, job.trans.data(), job.trans_count, nullptr);
    // libpng already fits deflate's window to the picture's size; the small
    // tables are a hash table of a sixteenth of the default's.
    if (job.memory == PngDeflateMemory::small)
        png_set_compression_mem_level(job.png, 4);
    png_write_info(job.png, job.info);
    png_write_image(job.png, job.rows.data());
    png_write_end(job.png, nullptr);
    return true;
}

// Writes the job's rows, giving libpng's reason on failure.
PngWriteResult write_job(WriteJob& job, std::string& message)
{
    job.png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &job.error, on_png_error, on_png_warning);
    if (job.png == nullptr) {
        message = "out of memory";
        return PngWriteResult::failed;
    }
    job.info = png_create_info_struct(job.png);
    const bool written = job.info != nullptr && run_write(job);
    if (!written)
        message = job.info == nullptr ? "out of memory" : job.error.text.data();
    png_destroy_write_struct(&job.png, job.info != nullptr ? &job.info : nullptr);
    return written ? PngWriteResult::ok : PngWriteResult::failed;
}

}  // namespace

PngWriteResult write_indexed_png(std::FILE* stream, std::uint32_t width, std::uint32_t height,
                                 std::span<const std::uint8_t> pixels, const PngPalette& palette,
                                 PngDeflateMemory memory, std::string& message,
                                 std::optional<std::uint8_t> transparent_index)
{
    message.clear();
    if (width == 0 || height == 0 || pixels.size() != static_cast<std::size_t>(width) * height) {
        message = "picture size and pixel count differ";
        return PngWriteResult::failed;
    }
    WriteJob job;
    job.stream = stream;
    job.width = width;
    job.height = height;
    job.memory = memory;
    for (std::size_t i = 0; i < job.colours.size(); ++i)
        job.colours[i] = png_color{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    if (transparent_index.has_value()) {
        job.trans_count = *transparent_index + 1;
        job.trans.fill(255);
        job.trans[*transparent_index] = 0;
    }
    job.rows.resize(height);
    for (std::uint32_t y = 0; y < height; ++y)
        // libpng takes non-const row pointers but only reads them when writing.
        job.rows[y] = const_cast<png_bytep>(pixels.data() + static_cast<std::size_t>(width) * y);
    return write_job(job, message);
}

PngWriteResult write_rgb_png(std::FILE* stream, std::uint32_t width, std::uint32_t height,
                             std::span<const std::uint8_t> rgb, std::string& message)
{
    message.clear();
    const std::size_t row_bytes = 3 * static_cast<std::size_t>(width);
    if (width == 0 || height == 0 || rgb.size() != row_bytes * height) {
        message = "picture size and pixel count differ";
        return PngWriteResult::failed;
    }
    WriteJob job;
    job.stream = stream;
    job.width = width;
    job.height = height;
    job.colour_type = PNG_COLOR_TYPE_RGB;
    job.rows.resize(height);
    for (std::uint32_t y = 0; y < height; ++y)
        job.rows[y] = const_cast<png_bytep>(rgb.data() + row_bytes * y);
    return write_job(job, message);
}
