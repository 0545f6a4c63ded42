#include "helmtool/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "png/libpng_errors.h"

namespace {

// Limits well above any picture of helmets (48 x 48, or a 391 x 244 sheet)
// that keep a hostile file from making libpng allocate or keep much: the
// largest chunk it takes into memory (a sheet's image data is under 1 MB
// even stored uncompressed at 16 bits with alpha), the largest side, and
// the number of chunks it keeps (none of those it may keep is asked for:
// the reader skips them, SKIPPED_CHUNKS below).
constexpr png_alloc_size_t PNG_CHUNK_BYTES_MAX = 8 << 20;
constexpr png_uint_32 PNG_SIDE_MAX = 16384;
constexpr png_uint_32 PNG_KEPT_CHUNKS_MAX = 1000;

// Once the last row is decoded, libpng reads on to the end of the image
// data, inflating whatever follows to check it; a well-made file has a few
// bytes there (the end of the deflate stream, its checksum and the chunk's
// CRC). It may read this much more; then reading stops, with the picture
// complete, however long the rest would inflate (a hostile file may hold
// gigabytes there).
constexpr std::size_t TRAILING_BYTES_MAX = 64 * 1024;

// The ancillary chunks that libpng reads but the reader does not use,
// five bytes each (the name and a zero): they are skipped, their bytes read
// past and their checksums checked, never inflated or kept. Text and
// colour profiles are compressed, and a file of a thousand text chunks of
// 8 MiB each when inflated costs half a minute to inflate. Only tRNS, the
// transparency, is read.
constexpr png_byte SKIPPED_CHUNKS[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0"
    "pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";
constexpr int SKIPPED_CHUNK_COUNT = sizeof SKIPPED_CHUNKS / 5;

struct ReadJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* stream = nullptr;
    std::uint32_t want_width = 0;
    std::uint32_t want_height = 0;
    PngPicture* picture = nullptr;
    std::vector<png_bytep> rows;
    // Rows of coded data still to come, all passes together; once it is 0
    // the picture is complete, and reads count against trailing_bytes.
    std::size_t rows_to_come = 0;
    std::size_t trailing_bytes = TRAILING_BYTES_MAX;
    bool stopped_after_picture = false;  // reading ended there, the picture whole
    bool reading_end = false;            // the chunks behind the image data are read
    bool out_of_memory = false;          // an allocation by libpng failed
    PngReadResult result = PngReadResult::damaged;
    PngErrorText error{};
};

// libpng's allocations, through malloc as its own. A block beyond the chunk
// limit is refused: libpng warns of a chunk longer than the limit but then
// allocates it all the same, as a 42-byte file claiming a 2 GB sPLT chunk
// shows. A failure of malloc itself is noted, so that it is told as lack of
// memory rather than as a damaged file.
png_voidp allocate_for_png(png_structp png, png_alloc_size_t bytes)
{
    if (bytes > PNG_CHUNK_BYTES_MAX)
        return nullptr;
    void* memory = std::malloc(bytes);
    if (memory == nullptr)
        static_cast<ReadJob*>(png_get_mem_ptr(png))->out_of_memory = true;
    return memory;
}

void free_for_png(png_structp, png_voidp memory)
{
    std::free(memory);
}

// libpng asks for the file's bytes here. Behind the last row it may read
// TRAILING_BYTES_MAX more of the image data; the read after that ends the
// decoding with the picture complete.
void read_png_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* job = static_cast<ReadJob*>(png_get_io_ptr(png));
    if (job->rows_to_come == 0 && !job->reading_end) {
        if (length > job->trailing_bytes) {
            job->stopped_after_picture = true;
            png_error(png, "picture complete");
        }
        job->trailing_bytes -= length;
    }
    if (std::fread(data, 1, length, job->stream) != length)
        png_error(png, "Read Error");
}

// Called by libpng for every row it decodes, after its own transformations;
// counts the rows.
void count_decoded_row(png_structp png, png_row_infop, png_bytep)
{
    auto* job = static_cast<ReadJob*>(png_get_io_ptr(png));
    if (job->rows_to_come > 0)
        --job->rows_to_come;
}

// The rows of coded data that a picture of this size holds: one pass, or
// the seven passes of an interlaced one, empty passes holding none.
std::size_t coded_rows(std::uint32_t width, std::uint32_t height, bool interlaced)
{
    if (!interlaced)
        return height;
    std::size_t rows = 0;
    for (int pass = 0; pass < 7; ++pass)
        if (PNG_PASS_COLS(width, pass) != 0)
            rows += PNG_PASS_ROWS(height, pass);
    return rows;
}

// Moves the opacity out of the decoded pixels into picture.alpha: a fourth
// channel of a full-colour picture, which leaves red, green, blue per pixel,
// or the palette entries' opacity when the file has a tRNS chunk.
void take_alpha(PngPicture& picture, std::size_t channels, bool has_trns,
                const std::array<std::uint8_t, PNG_PALETTE_ENTRIES>& entry_alpha)
{
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    std::vector<std::uint8_t>& pixels = picture.pixels;
    if (picture.kind == PngKind::indexed) {
        if (!has_trns)
            return;
        picture.alpha.resize(count);
        for (std::size_t p = 0; p < count; ++p)
            picture.alpha[p] = entry_alpha[pixels[p]];
        return;
    }
    if (channels != 4)
        return;
    picture.alpha.resize(count);
    // In place from the front: pixel p's three bytes land at or before its four.
    for (std::size_t p = 0; p < count; ++p) {
        picture.alpha[p] = pixels[4 * p + 3];
        for (std::size_t c = 0; c < 3; ++c)
            pixels[3 * p + c] = pixels[4 * p + c];
    }
    pixels.resize(3 * count);
}

// A palette picture: its entries, and the opacity that its tRNS chunk gives
// the first of them (the others are opaque). Gives the bytes of a pixel.
std::size_t take_palette(ReadJob& job, bool has_trns,
                         std::array<std::uint8_t, PNG_PALETTE_ENTRIES>& entry_alpha)
{
    PngPicture& picture = *job.picture;
    picture.kind = PngKind::indexed;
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
    png_bytep trans = nullptr;
    int trans_count = 0;
    if (has_trns && png_get_tRNS(job.png, job.info, &trans, &trans_count, nullptr) != 0)
        for (int i = 0; i < trans_count && i < PNG_PALETTE_ENTRIES; ++i)
            entry_alpha[static_cast<std::size_t>(i)] = trans[i];
    if (png_get_bit_depth(job.png, job.info) < 8)
        png_set_packing(job.png);
    return 1;
}

// A grey or colour picture, read as 8-bit red, green and blue, with the
// opacity as a fourth byte from the file's own alpha channel or from its
// tRNS colour. Gives the bytes of a pixel.
std::size_t expand_to_rgb(ReadJob& job, int colour_type, bool has_trns)
{
    job.picture->kind = PngKind::full_colour;
    const int bit_depth = png_get_bit_depth(job.png, job.info);
    if (bit_depth == 16)
        png_set_strip_16(job.png);
    if ((colour_type & PNG_COLOR_MASK_COLOR) == 0) {
        if (bit_depth < 8)
            png_set_expand_gray_1_2_4_to_8(job.png);
        png_set_gray_to_rgb(job.png);
    }
    if (has_trns)
        png_set_tRNS_to_alpha(job.png);
    return (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || has_trns ? 4 : 3;
}

// Reads the rows into the picture's pixels, `channels` bytes a pixel.
void read_rows(ReadJob& job, std::size_t channels)
{
    PngPicture& picture = *job.picture;
    png_set_interlace_handling(job.png);
    png_set_read_user_transform_fn(job.png, count_decoded_row);
    png_read_update_info(job.png, job.info);

    const std::size_t row_bytes = picture.width * channels;
    if (png_get_rowbytes(job.png, job.info) != row_bytes)
        png_error(job.png, "unexpected row layout");
    picture.pixels.assign(row_bytes * picture.height, 0);
    job.rows.resize(picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y)
        job.rows[y] = picture.pixels.data() + row_bytes * y;
    job.rows_to_come = coded_rows(picture.width, picture.height,
                                  png_get_interlace_type(job.png, job.info) != PNG_INTERLACE_NONE);
    png_read_image(job.png, job.rows.data());
}

// Gives true when the picture was read whole (or found to be of the wrong
// size), false when libpng stopped it. libpng's errors jump back here, out
// of the routines above, which hold nothing that needs undoing.
bool run_read(ReadJob& job)
{
    if (setjmp(png_jmpbuf(job.png)))
        return job.stopped_after_picture;
    PngPicture& picture = *job.picture;
    png_set_read_fn(job.png, &job, read_png_bytes);
    png_set_sig_bytes(job.png, 8);
    png_set_chunk_malloc_max(job.png, PNG_CHUNK_BYTES_MAX);
    png_set_user_limits(job.png, PNG_SIDE_MAX, PNG_SIDE_MAX);
    png_set_chunk_cache_max(job.png, PNG_KEPT_CHUNKS_MAX);
    png_set_keep_unknown_chunks(job.png, PNG_HANDLE_CHUNK_NEVER, SKIPPED_CHUNKS,
                                SKIPPED_CHUNK_COUNT);
    job.rows_to_come = 1;  // reading goes on until the rows are counted
    png_read_info(job.png, job.info);

    picture.width = png_get_image_width(job.png, job.info);
    picture.height = png_get_image_height(job.png, job.info);
    const bool any_size = job.want_width == PNG_ANY_SIZE && job.want_height == PNG_ANY_SIZE;
    if (!any_size && (picture.width != job.want_width || picture.height != job.want_height)) {
        job.result = PngReadResult::wrong_size;
        return true;
    }

    const int colour_type = png_get_color_type(job.png, job.info);
    const bool has_trns = png_get_valid(job.png, job.info, PNG_INFO_tRNS) != 0;
    std::array<std::uint8_t, PNG_PALETTE_ENTRIES> entry_alpha{};
    entry_alpha.fill(255);
    const std::size_t channels = colour_type == PNG_COLOR_TYPE_PALETTE
                                     ? take_palette(job, has_trns, entry_alpha)
                                     : expand_to_rgb(job, colour_type, has_trns);
    read_rows(job, channels);
    take_alpha(picture, channels, has_trns, entry_alpha);
    // The image data ended as it should: the chunks behind it up to the end
    // chunk are read, skipped or kept within the limits above.
    job.reading_end = true;
    png_read_end(job.png, nullptr);
    return true;
}

// The result of a picture read whole: a palette picture whose pixels all
// name entries of its palette.
PngReadResult check_indices(const PngPicture& picture)
{
    if (picture.kind == PngKind::indexed)
        for (const std::uint8_t index : picture.pixels)
            if (index >= picture.palette_entries)
                return PngReadResult::index_beyond_palette;
    return PngReadResult::ok;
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
    job.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &job.error, on_png_error,
                                       on_png_warning, &job, allocate_for_png, free_for_png);
    if (job.png == nullptr)
        return PngReadResult::no_memory;
    job.info = png_create_info_struct(job.png);
    bool finished = false;
    if (job.info != nullptr) {
        try {
            finished = run_read(job);
        } catch (const std::bad_alloc&) {  // the pixels or the row table
            job.out_of_memory = true;
        }
    }
    if (finished && job.result != PngReadResult::wrong_size)
        job.result = check_indices(picture);
    if (!finished) {
        message = job.info == nullptr ? "out of memory" : job.error.text.data();
        job.result = job.info == nullptr || job.out_of_memory ? PngReadResult::no_memory
                                                              : PngReadResult::damaged;
    }
    png_destroy_read_struct(&job.png, job.info != nullptr ? &job.info : nullptr, nullptr);
    if (job.result != PngReadResult::ok && job.result != PngReadResult::wrong_size) {
        picture.pixels.clear();
        picture.alpha.clear();
    }
    return job.result;
}
