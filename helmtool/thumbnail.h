// The picture a file manager shows for a helmet file: its first helmets.
//
// A square thumbnail holds four helmets in two rows of two at a whole-number
// scale, sharp as the game shows them, and each stays large enough to tell
// at the file managers' usual 128 pixels (four helmets and their gap take
// 97 pixels there, each drawn at its own size): three rows of three would
// need 146. So the picture shows helmets 1 to 4, the first frames of the
// file, in the order the editor steps through them. A file of one frame,
// as the converter writes it, shows that helmet alone and larger; a file
// of two or three frames leaves the places of the missing ones empty.
//
// The helmets stand centred in a side x side picture, each pixel a block
// of the largest whole number of pixels that fits; a side too small for
// one pixel a helmet pixel takes every (97 / side)-th one. The gap between
// the helmets and the margin are clear: they take the lowest palette index
// that the helmets shown leave unused, which the PNG's tRNS chunk makes
// transparent. When the helmets use all 256 colours, they are colour 0.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/helmet_set.h"

inline constexpr int THUMBNAIL_HELMETS = 4;
inline constexpr int THUMBNAIL_DEFAULT_SIDE = 128;
inline constexpr int THUMBNAIL_MAX_SIDE = 4096;

struct Thumbnail {
    int side = 0;
    std::vector<std::uint8_t> pixels;   // side x side game palette indices
    std::optional<std::uint8_t> clear;  // the index of the transparent pixels
};

// The thumbnail of a file of frame_count frames (at least 1) whose helmets
// the editor loads as helmets; side 1..THUMBNAIL_MAX_SIDE.
Thumbnail draw_thumbnail(const HelmetSet& helmets, int frame_count, int side);
