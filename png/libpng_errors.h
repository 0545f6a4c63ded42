// libpng reports a failure by calling the error function given when its
// struct is made, which must not return: on_png_error keeps the reason in
// the PngErrorText given as the error pointer and jumps back to the setjmp
// of the routine that drove libpng. Such a routine keeps everything it
// changes after its setjmp in a structure owned by its caller's frame, so
// the jump loses nothing, and no C++ object with a destructor is skipped.
#pragma once

#include <png.h>

#include <array>

struct PngErrorText {
    std::array<char, 200> text{};
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp text);

// Warnings (a bad ancillary chunk, an unknown profile) stop nothing.
void on_png_warning(png_structp png, png_const_charp text);
