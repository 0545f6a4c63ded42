// Writing 8-bit palette PNG pictures through libpng: the one PNG writer of
// the toolset (screen dumps, helmtool's pictures, the samples' preview),
// and full-colour ones for what the game palette cannot show.
// Beside it, libpng's error plumbing for the readers that drive libpng
// themselves (libpng_errors.h). common/ knows nothing of PNG.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

inline constexpr int PNG_PALETTE_ENTRIES = 256;

// 256 entries of red, green, blue, 8 bits each.
using PngPalette = std::array<std::uint8_t, 3 * PNG_PALETTE_ENTRIES>;

enum class PngWriteResult { ok, failed };

// The memory that zlib's deflate takes for its tables. small spares most of
// zlib's quarter megabyte of fresh memory per picture and compresses small
// pictures as well, which counts where many are written at once (helmtool);
// standard is zlib's default. The pixels are the same either way, the
// compressed bytes are not, so each writer keeps the one it has always used.
enum class PngDeflateMemory { standard, small };

// Writes a width x height picture of 8-bit palette indices (pixels row by
// row, width * height bytes) with all 256 palette entries, to the stream
// from its position. message receives libpng's reason on failure. The
// stream is neither flushed nor closed. With a transparent index, a tRNS
// chunk makes that one palette entry fully transparent and leaves every
// other entry opaque; without one there is no tRNS chunk and the bytes are
// those the writer has always written.
PngWriteResult write_indexed_png(std::FILE* stream, std::uint32_t width, std::uint32_t height,
                                 std::span<const std::uint8_t> pixels, const PngPalette& palette,
                                 PngDeflateMemory memory, std::string& message,
                                 std::optional<std::uint8_t> transparent_index = std::nullopt);

// Writes a width x height full-colour picture (rgb: red, green, blue of each
// pixel, row by row, 8 bits each), for pictures of more than the game's
// colours, such as a photograph beside its helmets in the documentation.
PngWriteResult write_rgb_png(std::FILE* stream, std::uint32_t width, std::uint32_t height,
                             std::span<const std::uint8_t> rgb, std::string& message);
