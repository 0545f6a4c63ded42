// Reading PNG pictures through libpng: any PNG of a known size, as either
// palette indices with their palette or full-colour red, green, blue
// pixels, and each pixel's opacity beside them. Writing is
// png/indexed_png.h's.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "png/indexed_png.h"

enum class PngKind {
    indexed,      // a palette picture: one index per pixel, and its palette
    full_colour,  // true colour or grey, with or without alpha: red, green, blue per pixel
};

struct PngPicture {
    PngKind kind = PngKind::indexed;
    std::uint32_t width = 0;  // as the file's header states it, also after wrong_size
    std::uint32_t height = 0;
    // indexed: width * height indices; full_colour: width * height * 3 bytes.
    std::vector<std::uint8_t> pixels;
    PngPalette palette{};     // indexed only; entries from palette_entries on are 0
    int palette_entries = 0;  // 1..256, as many as the file's palette holds
    // Opacity of each pixel, 0 (clear) to 255 (opaque), width * height bytes,
    // from the alpha channel or the tRNS chunk; empty when the file has
    // neither, all its pixels opaque.
    std::vector<std::uint8_t> alpha;
};

enum class PngReadResult {
    ok,
    not_png,               // the stream does not start with the PNG signature
    damaged,               // libpng refused the data; message says why
    wrong_size,            // the header's size is not the one asked for; nothing decoded
    index_beyond_palette,  // a pixel names a palette entry that the file lacks
    no_memory,             // an allocation failed
};

// True when the stream, read from its position, starts with the 8 bytes of
// the PNG signature. Leaves the stream where it was.
bool is_png_stream(std::FILE* stream);

// Width and height for read_png that take a picture of any size.
inline constexpr std::uint32_t PNG_ANY_SIZE = 0;

// Reads a PNG from the stream's position. Only a picture of exactly width x
// height is decoded, or one of any size when both are PNG_ANY_SIZE. 16-bit samples keep their high
// byte; grey becomes equal red, green and blue. The colour of a pixel is its stored colour whatever
// its opacity; the opacity, from an alpha channel or a tRNS chunk, goes to
// alpha, also at 16 bits by its high byte. Gamma and colour
// profile chunks are not applied: the stored values count. Image data that
// goes on long behind the last row is not read (a few bytes there are, to
// check the data's checksum); chunks over 8 MiB and sides over 16,384
// pixels are refused.
PngReadResult read_png(std::FILE* stream, std::uint32_t width, std::uint32_t height,
                       PngPicture& picture, std::string& message);
