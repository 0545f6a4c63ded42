#include "display/screen_dump.h"

#include <cstdio>
#include <memory>

#include "common/code_page_437.h"
#include "common/file_handle.h"
#include "common/palette.h"
#include "common/utf8.h"
#include "display/machine.h"
#include "png/indexed_png.h"

namespace {

using display_detail::machine;

// True when text cell `cell` still holds exactly the pixels its character wrote.
bool cell_intact(std::size_t cell)
{
    const auto& m = machine();
    const std::size_t column = cell % TEXT_COLUMNS;
    const std::size_t row = cell / TEXT_COLUMNS;
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 8; ++x) {
            const std::size_t offset = (8 * row + y) * SCREEN_WIDTH + 8 * column + x;
            if (m.frame[offset] != m.cell_pixels[cell][8 * y + x])
                return false;
        }
    }
    return true;
}

bool write_png(const std::string& path)
{
    const FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    PngPalette colours{};
    const auto& palette = machine().palette;
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = widen_component(palette[i]);
    std::string why;
    return write_indexed_png(file.get(), SCREEN_WIDTH, SCREEN_HEIGHT, machine().frame, colours,
                             PngDeflateMemory::standard, why) == PngWriteResult::ok &&
           std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
}

bool write_text(const std::string& path)
{
    const FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    const std::string text = screen_text();
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size())
        return false;
    return std::fflush(file.get()) == 0;
}

// NAME.title: the title and a newline.
bool write_title(const std::string& path)
{
    const FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    const char* title = machine().title.data();
    return std::fputs(title, file.get()) >= 0 && std::fputc('\n', file.get()) != EOF &&
           std::fflush(file.get()) == 0;
}

}  // namespace

std::string screen_text()
{
    const auto& m = machine();
    std::string text;
    text.reserve(TEXT_ROWS * (TEXT_COLUMNS * 3 + 1));
    for (std::size_t cell = 0; cell < m.cell_char.size(); ++cell) {
        const std::uint8_t character = m.cell_char[cell];
        if (character != 0 && cell_intact(cell)) {
            append_utf8(text, cp437_to_unicode(character));
        } else {
            text += ' ';
        }
        if (cell % TEXT_COLUMNS == TEXT_COLUMNS - 1)
            text += '\n';
    }
    return text;
}

bool write_screen_dump(const std::string& name, std::string* failed_path)
{
    const std::string png_path = name + ".png";
    const std::string text_path = name + ".txt";
    if (!write_png(png_path)) {
        if (failed_path != nullptr)
            *failed_path = png_path;
        return false;
    }
    if (!write_text(text_path)) {
        if (failed_path != nullptr)
            *failed_path = text_path;
        return false;
    }
    const std::string title_path = name + ".title";
    if (!write_title(title_path)) {
        if (failed_path != nullptr)
            *failed_path = title_path;
        return false;
    }
    return true;
}
