// make_icon: the editor's desktop icon, drawn from one helmet of a helmet
// file at build time.
//
//   make_icon dat-file n side out.png
//
// Writes helmet n (1..40) as a side x side palette PNG in the game palette
// (side 48 or more): each helmet pixel becomes a block of side / 48 pixels
// square, the largest whole number that fits, so the picture stays sharp,
// and the blocks stand centred on a clear canvas (256 gives blocks of 5, a
// 240-pixel helmet with 8 clear pixels on every side). The helmet's
// background is clear too: the pixels of its top-left colour that join the
// picture's edge through pixels of that colour, side by side or one above
// the other. Every clear pixel takes the lowest palette index that the
// helmet's other pixels leave unused, and a tRNS entry makes that index
// transparent, so the icon shows the helmet alone on any desktop.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/file_handle.h"
#include "common/helmet_set.h"
#include "common/palette.h"
#include "common/platform.h"
#include "common/program_info.h"
#include "png/indexed_png.h"

namespace {

constexpr int SIDE_MAX = 4096;

// The background of the helmet: true for each pixel of the top-left
// pixel's colour that reaches the edge through pixels of that colour.
std::array<bool, FRAME_BYTES> background_of(const FrameImage& helmet)
{
    std::array<bool, FRAME_BYTES> background{};
    const std::uint8_t colour = helmet[0];
    std::vector<int> to_visit;
    const auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= FRAME_SIDE || y >= FRAME_SIDE)
            return;
        const int at = FRAME_SIDE * y + x;
        if (background[static_cast<std::size_t>(at)] ||
            helmet[static_cast<std::size_t>(at)] != colour)
            return;
        background[static_cast<std::size_t>(at)] = true;
        to_visit.push_back(at);
    };
    for (int i = 0; i < FRAME_SIDE; ++i) {
        visit(i, 0);
        visit(i, FRAME_SIDE - 1);
        visit(0, i);
        visit(FRAME_SIDE - 1, i);
    }
    while (!to_visit.empty()) {
        const int at = to_visit.back();
        to_visit.pop_back();
        const int x = at % FRAME_SIDE;
        const int y = at / FRAME_SIDE;
        visit(x + 1, y);
        visit(x - 1, y);
        visit(x, y + 1);
        visit(x, y - 1);
    }
    return background;
}

// The lowest index that no pixel outside the background uses.
std::optional<std::uint8_t> unused_index(const FrameImage& helmet,
                                         const std::array<bool, FRAME_BYTES>& background)
{
    std::array<bool, PALETTE_COLOURS> used{};
    for (std::size_t p = 0; p < FRAME_BYTES; ++p)
        if (!background[p])
            used[helmet[p]] = true;
    for (int i = 0; i < PALETTE_COLOURS; ++i)
        if (!used[static_cast<std::size_t>(i)])
            return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    start_program(argc, argv, ProgramKind::console);
    const char* program = argc > 0 ? argv[0] : "make_icon";
    int number = 0;
    int side = 0;
    if (argc != 5 || !parse_whole_number(argv[2], 1, HELMET_COUNT, number) ||
        !parse_whole_number(argv[3], FRAME_SIDE, SIDE_MAX, side)) {
        std::fprintf(stderr, "usage: %s dat-file n side out.png (n 1..40, side 48..4096)\n",
                     program);
        return 1;
    }
    const FileHandle input(std::fopen(argv[1], "rb"));
    if (!input) {
        std::fprintf(stderr, "%s: cannot open %s for reading\n", program, argv[1]);
        return 1;
    }
    AnimHeader header;
    FrameTable table{};
    const std::unique_ptr<FileBytes> bytes(new FileBytes);
    HelmetSet helmets{};
    const LoadResult loaded = read_helmet_set(input.get(), header, table, helmets, *bytes);
    if (loaded != LoadResult::ok) {
        std::fprintf(stderr, load_message(loaded), program, argv[1]);
        return 1;
    }
    const FrameImage& helmet = helmets[static_cast<std::size_t>(number - 1)];
    const std::array<bool, FRAME_BYTES> background = background_of(helmet);
    const std::optional<std::uint8_t> clear = unused_index(helmet, background);
    if (!clear.has_value()) {
        std::fprintf(stderr, "%s: helmet %d uses all 256 colours: none is left to be clear\n",
                     program, number);
        return 1;
    }

    const int scale = side / FRAME_SIDE;
    const int margin = (side - FRAME_SIDE * scale) / 2;
    const auto width = static_cast<std::size_t>(side);
    std::vector<std::uint8_t> pixels(width * width, *clear);
    for (int y = 0; y < FRAME_SIDE * scale; ++y)
        for (int x = 0; x < FRAME_SIDE * scale; ++x) {
            const auto from = static_cast<std::size_t>(FRAME_SIDE * (y / scale) + x / scale);
            if (!background[from])
                pixels[width * static_cast<std::size_t>(margin + y) +
                       static_cast<std::size_t>(margin + x)] = helmet[from];
        }
    PngPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = widen_component(GamePalette[i]);

    FileHandle output(std::fopen(argv[4], "wb"));
    std::string why;
    if (!output ||
        write_indexed_png(output.get(), static_cast<std::uint32_t>(side),
                          static_cast<std::uint32_t>(side), pixels, palette,
                          PngDeflateMemory::standard, why, clear) != PngWriteResult::ok ||
        std::fclose(output.release()) != 0) {
        std::fprintf(stderr, "%s: error writing %s\n", program, argv[4]);
        std::remove(argv[4]);
        return 1;
    }
    return 0;
}
