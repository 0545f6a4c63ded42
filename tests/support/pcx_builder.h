// Small PCX files built in the converter's and the reliability tests: a
// header with the fields the reader tests, picture data written byte by
// byte, and an optional palette tail.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/file_handle.h"
#include "test_support.h"

namespace pcx_test {

using Bytes = std::vector<std::uint8_t>;

struct HeaderFields {
    std::uint8_t planes = 1;
    std::uint16_t bytes_per_line = 48;
    std::uint16_t y_min = 0;
    std::uint16_t y_max = 47;
    std::uint16_t x_max = 47;
    std::uint8_t bits_per_pixel = 8;
};

// 128 header bytes as an image tool writes them: manufacturer 10, version 5,
// encoding 1, the given fields, everything else 0.
inline Bytes pcx_header(const HeaderFields& fields = {})
{
    Bytes header(128, 0);
    auto put_word = [&header](std::size_t offset, std::uint16_t word) {
        header[offset] = static_cast<std::uint8_t>(word & 0xFF);
        header[offset + 1] = static_cast<std::uint8_t>(word >> 8);
    };
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = fields.bits_per_pixel;
    put_word(6, fields.y_min);
    put_word(8, fields.x_max);
    put_word(10, fields.y_max);
    header[65] = fields.planes;
    put_word(66, fields.bytes_per_line);
    put_word(68, 1);
    return header;
}

// Appends one stored run: a byte below 192 once as itself, anything else
// (or a count above 1) through a run header.
inline void put_run(Bytes& data, std::uint8_t value, int count)
{
    while (count > 0) {
        const int part = count > 63 ? 63 : count;
        if (part == 1 && value < 0xC0) {
            data.push_back(value);
        } else {
            data.push_back(static_cast<std::uint8_t>(0xC0 | part));
            data.push_back(value);
        }
        count -= part;
    }
}

// The asymmetric test picture: pixel (row, column) = (row * 5 + column * 3) %
// 192, so a swapped row or column, or a shifted line, shows.
inline std::uint8_t test_pixel(int row, int column)
{
    return static_cast<std::uint8_t>((row * 5 + column * 3) % 192);
}

// The test picture stored one byte a pixel, every byte below 192.
inline Bytes test_picture_data()
{
    Bytes data;
    for (int row = 0; row < 48; ++row)
        for (int column = 0; column < 48; ++column)
            data.push_back(test_pixel(row, column));
    return data;
}

// The marker byte and a 768-byte palette whose entry i is (i, 255 - i, i ^ 0x55).
inline Bytes palette_tail(std::uint8_t marker = 12)
{
    Bytes tail{marker};
    for (int i = 0; i < 256; ++i) {
        tail.push_back(static_cast<std::uint8_t>(i));
        tail.push_back(static_cast<std::uint8_t>(255 - i));
        tail.push_back(static_cast<std::uint8_t>(i ^ 0x55));
    }
    return tail;
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

using test_support::stream_of;

}  // namespace pcx_test
