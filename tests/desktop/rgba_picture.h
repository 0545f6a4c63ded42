// A PNG read whole as 8-bit red, green, blue, alpha through libpng's
// simplified reading functions, which know nothing of the toolset's code:
// what a desktop makes of an icon.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace desktop_test {

struct RgbaPicture {
    bool ok = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colour_type = -1;            // as stored: 3 for a palette picture
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, row by row
    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const
    {
        return rgba.data() + 4 * (static_cast<std::size_t>(width) * y + x);
    }
};

inline RgbaPicture read_rgba(const std::string& path)
{
    RgbaPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return picture;
    picture.colour_type = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0 ? 3 : 6;
    image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return picture;
    }
    picture.width = image.width;
    picture.height = image.height;
    picture.ok = true;
    return picture;
}

}  // namespace desktop_test
