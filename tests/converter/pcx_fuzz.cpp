// libFuzzer target for the PCX reader and the palette that follows it: any
// bytes at all, read the way pcxhelm reads them.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/anim_file.h"
#include "converter/colour_map.h"
#include "converter/pcx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* stream = std::tmpfile();
    if (stream == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, stream);
    PcxImage image;
    if (read_pcx(image, stream) == PcxResult::ok) {
        PcxPalette palette{};
        if (read_pcx_palette(stream, palette) == PaletteResult::ok) {
            ColourMap map{};
            build_colour_map(palette, map);
            FrameImage picture{};
            map_pcx_picture(image, map, picture);
        }
    }
    std::fclose(stream);
    return 0;
}
