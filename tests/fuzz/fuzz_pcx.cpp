// Any bytes as a PCX picture: read with its palette and mapped to the game
// palette, as the converter does.
#include <cstdio>

#include "converter/colour_map.h"
#include "converter/pcx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (stream == nullptr)
        return 0;
    // One image for the whole run, as the converter keeps one: later reads
    // refill the buffers that earlier ones made.
    static PcxImage image;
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
