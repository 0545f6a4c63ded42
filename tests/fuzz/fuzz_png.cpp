// Any bytes as a picture for helmtool's import: read as a 48 x 48 PNG of
// either kind, and as the 391 x 244 sheet of 40 helmets.
#include <cstdio>
#include <string>

#include "helmtool/png_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    for (const auto [width, height] : {std::pair{48u, 48u}, std::pair{391u, 244u}}) {
        std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
        if (stream == nullptr)
            return 0;
        PngPicture picture;
        std::string message;
        if (read_png(stream, width, height, picture, message) == PngReadResult::ok) {
            const std::size_t per_pixel = picture.kind == PngKind::indexed ? 1 : 3;
            if (picture.pixels.size() != std::size_t{width} * height * per_pixel)
                __builtin_trap();
            if (!picture.alpha.empty() && picture.alpha.size() != std::size_t{width} * height)
                __builtin_trap();
            if (picture.kind == PngKind::indexed)
                for (const std::uint8_t index : picture.pixels)
                    if (index >= picture.palette_entries)
                        __builtin_trap();
        }
        std::fclose(stream);
    }
    return 0;
}
