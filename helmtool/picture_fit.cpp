/*
 * Scales a picture of any size into a FRAME_SIDE square by area averaging. fit_picture asks
 * fit_place for the target rectangle, has covers work out the source pixels and weights behind
 * each result column and row, and then averages in two passes, first across and then down. Between
 * the passes the colours stay in linear light and multiplied by opacity. Only the last step
 * divides the opacity out again and converts back to 8-bit components.
 */
#include "helmtool/picture_fit.h"

#include <array>
#include <cassert>
#include <cmath>
#include <vector>

#include "common/anim_file.h"
#include "common/oklab.h"

namespace {

// The source pixels that one pixel of the result covers along one side,
// with how much of each: source pixel i covers [i * target, (i + 1) *
// target) and result pixel j covers [j * source, (j + 1) * source), in
// units of 1 / target of a source pixel, so the overlaps are whole numbers
// that add up to source for every j.
struct Cover {
    std::uint32_t first = 0;
    std::vector<double> weights;  // of first, first + 1, ..., adding up to 1
};

// With source 3 and target 2, result pixel 0 covers [0, 3), so it takes 2/3 of source pixel 0 and
// 1/3 of pixel 1; result pixel 1 starts at first = 1 with 1/3 and 2/3. The same arithmetic serves
// enlarging, where a result pixel may lie wholly inside one source pixel. The largest end is
// source * target, so i never reaches source.
std::vector<Cover> covers(std::uint32_t source, std::uint32_t target)
{
    std::vector<Cover> result(target);
    for (std::uint32_t j = 0; j < target; ++j) {
        const std::uint64_t start = std::uint64_t{j} * source;
        const std::uint64_t end = start + source;
        Cover& cover = result[j];
        cover.first = static_cast<std::uint32_t>(start / target);
        for (std::uint64_t i = cover.first; i * target < end; ++i) {
            const std::uint64_t from = std::max(start, i * target);
            const std::uint64_t to = std::min(end, (i + 1) * target);
            cover.weights.push_back(static_cast<double>(to - from) / static_cast<double>(source));
        }
    }
    return result;
}

// Colour in linear light times opacity, and the opacity, 0..1.
using Premultiplied = std::array<double, 4>;

}  // namespace

FitPlace fit_place(std::uint32_t width, std::uint32_t height)
{
    assert(width > 0 && height > 0);
    // Rounds to nearest in whole numbers: 100 x 50 gives (2 * 50 * 48 + 100) / 200 = 24. A 1000 x
    // 1 picture would give 0, hence the minimum of 1.
    const auto scaled = [](std::uint64_t shorter, std::uint64_t longer) {
        const auto side =
            static_cast<std::uint32_t>((2 * shorter * FRAME_SIDE + longer) / (2 * longer));
        return side == 0 ? 1u : side;
    };
    FitPlace place;
    place.width = width >= height ? FRAME_SIDE : scaled(width, height);
    place.height = height >= width ? FRAME_SIDE : scaled(height, width);
    // An odd margin leaves its extra pixel at the right or the bottom.
    place.left = (FRAME_SIDE - place.width) / 2;
    place.top = (FRAME_SIDE - place.height) / 2;
    return place;
}

PngPicture fit_picture(const PngPicture& picture)
{
    const FitPlace place = fit_place(picture.width, picture.height);
    const std::vector<Cover> across = covers(picture.width, place.width);
    const std::vector<Cover> down = covers(picture.height, place.height);
    const bool indexed = picture.kind == PngKind::indexed;

    // Each source row scaled across first.
    std::vector<Premultiplied> rows(static_cast<std::size_t>(picture.height) * place.width);
    for (std::uint32_t y = 0; y < picture.height; ++y)
        for (std::uint32_t j = 0; j < place.width; ++j) {
            Premultiplied sum{};
            const Cover& cover = across[j];
            for (std::size_t k = 0; k < cover.weights.size(); ++k) {
                const std::size_t p = static_cast<std::size_t>(picture.width) * y + cover.first + k;
                const std::uint8_t* colour =
                    indexed ? &picture.palette[3 * static_cast<std::size_t>(picture.pixels[p])]
                            : &picture.pixels[3 * p];
                const double opacity = picture.alpha.empty() ? 1.0 : picture.alpha[p] / 255.0;
                // Weighting by opacity keeps the colour stored under clear pixels from bleeding
                // into the result.
                const double weight = cover.weights[k] * opacity;
                for (std::size_t c = 0; c < 3; ++c)
                    sum[c] += weight * linear_of_component(colour[c]);
                sum[3] += weight;
            }
            rows[static_cast<std::size_t>(place.width) * y + j] = sum;
        }

    PngPicture fitted;
    fitted.kind = PngKind::full_colour;
    fitted.width = FRAME_SIDE;
    fitted.height = FRAME_SIDE;
    fitted.pixels.assign(3 * FRAME_BYTES, 0);
    fitted.alpha.assign(FRAME_BYTES, 0);
    for (std::uint32_t i = 0; i < place.height; ++i)
        for (std::uint32_t j = 0; j < place.width; ++j) {
            Premultiplied sum{};
            const Cover& cover = down[i];
            for (std::size_t k = 0; k < cover.weights.size(); ++k) {
                const Premultiplied& row =
                    rows[static_cast<std::size_t>(place.width) * (cover.first + k) + j];
                for (std::size_t c = 0; c < 4; ++c)
                    sum[c] += cover.weights[k] * row[c];
            }
            const std::size_t p =
                static_cast<std::size_t>(FRAME_SIDE) * (place.top + i) + place.left + j;
            // Half opaque white and half clear sums to 0.5 in each channel and 0.5 opacity, so the
            // division restores full white and the opacity becomes 128. With no opacity there is
            // nothing to divide by, and the pixel stays black.
            if (sum[3] > 0)
                for (std::size_t c = 0; c < 3; ++c)
                    fitted.pixels[3 * p + c] = component_of_linear(sum[c] / sum[3]);
            fitted.alpha[p] =
                static_cast<std::uint8_t>(std::floor(255 * std::min(sum[3], 1.0) + 0.5));
        }
    return fitted;
}
