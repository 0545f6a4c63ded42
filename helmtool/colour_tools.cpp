/*
 * Turns the shade ramps and helmet pictures into indexed pictures, recoloured copies and text on a
 * stream; opening and committing files is left to the caller. The ramps come from the shared table
 * of shade_ramps(), walked in order from 0, while printed ramp numbers are one higher. main_ramp
 * picks a ramp of one helmet, team_variants recolours copies of the helmet away from a given ramp,
 * and helmet_rows lays such copies out as one picture. The report on repeated colours stands
 * apart: it reads a whole set and changes nothing.
 */
#include "helmtool/colour_tools.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <span>
#include <string>

#include "common/oklab.h"
#include "common/palette.h"
#include "common/shade_ramps.h"
#include "helmtool/game_colours.h"
#include "helmtool/sheet.h"

namespace {

int longest_ramp()
{
    std::size_t longest = 0;
    for (int r = 0; r < shade_ramps().count; ++r)
        longest = std::max(longest, ramp_colours(r).size());
    return static_cast<int>(longest);
}

// Where the colour lies in the helmet, row by row, each run of it as x or
// x-x: "y 1: x 0-4,9; y 5: x 7".
std::string places_of(const FrameImage& helmet, int colour)
{
    std::string places;
    for (int y = 0; y < FRAME_SIDE; ++y) {
        // Not null means that nothing of this row is written yet, so the row label goes in front
        // of its first run; later runs get a comma. Columns 0 to 4 and 9 of row 1 come out as "y
        // 1: x 0", "-4" and ",9".
        const char* before = places.empty() ? "y " : "; y ";
        for (int x = 0; x < FRAME_SIDE; ++x) {
            if (helmet[static_cast<std::size_t>(FRAME_SIDE * y + x)] != colour)
                continue;
            int end = x;
            // The edge test comes first, so a run stops at column 47 instead of going on into the
            // next row or past the end of the picture.
            while (end + 1 < FRAME_SIDE &&
                   helmet[static_cast<std::size_t>(FRAME_SIDE * y + end + 1)] == colour)
                ++end;
            std::array<char, 32> run{};
            if (before != nullptr)
                std::snprintf(run.data(), run.size(), "%s%d: x %d", before, y, x);
            else
                std::snprintf(run.data(), run.size(), ",%d", x);
            places.append(run.data());
            if (end > x) {
                std::snprintf(run.data(), run.size(), "-%d", end);
                places.append(run.data());
            }
            before = nullptr;
            x = end;
        }
    }
    return places;
}

}  // namespace

IndexedPicture ramps_picture(int scale)
{
    assert(scale >= 1 && scale <= RAMP_PICTURE_MAX_SCALE);
    // Each cell: the frame line, the square, then a line of ground.
    const auto pitch = static_cast<std::uint32_t>(scale + 3);
    IndexedPicture picture;
    // The extra 1 is the ground line before the first cell; each cell brings the one after it. At
    // scale 16 the pitch is 19: cell 0 covers pixels 1 to 18 with its frame, pixel 19 is ground
    // and cell 1 starts at 20.
    picture.width = pitch * static_cast<std::uint32_t>(longest_ramp()) + 1;
    picture.height = pitch * static_cast<std::uint32_t>(shade_ramps().count) + 1;
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 0);
    for (int r = 0; r < shade_ramps().count; ++r) {
        const std::span<const std::uint8_t> ramp = ramp_colours(r);
        for (std::size_t i = 0; i < ramp.size(); ++i) {
            const std::uint32_t left = pitch * static_cast<std::uint32_t>(i) + 1;
            const std::uint32_t top = pitch * static_cast<std::uint32_t>(r) + 1;
            for (std::uint32_t y = 0; y < pitch - 1; ++y)
                for (std::uint32_t x = 0; x < pitch - 1; ++x) {
                    const bool frame = x == 0 || y == 0 || x == pitch - 2 || y == pitch - 2;
                    picture.pixels[static_cast<std::size_t>(picture.width) * (top + y) + left + x] =
                        frame ? RAMP_FRAME_COLOUR : ramp[i];
                }
        }
    }
    return picture;
}

bool write_ramps_gimp_palette(std::FILE* stream)
{
    const PngPalette palette = game_palette_8bit();
    // ok stops both loops at the first failed write, so a later success cannot hide it.
    bool ok = std::fprintf(stream, "GIMP Palette\nName: Helmet shade ramps\nColumns: %d\n#\n",
                           longest_ramp()) > 0;
    for (int r = 0; r < shade_ramps().count && ok; ++r) {
        const std::span<const std::uint8_t> ramp = ramp_colours(r);
        ok = std::fprintf(stream, "# ramp %d: %zu %s, dark to light\n", r + 1, ramp.size(),
                          shade_ramps().grey[static_cast<std::size_t>(r)]
                              ? (ramp.size() == 1 ? "grey" : "greys")
                              : (ramp.size() == 1 ? "colour" : "colours")) > 0;
        for (std::size_t i = 0; i < ramp.size() && ok; ++i) {
            // Three values a colour, red, green and blue: colour 13 is read from 39, 40 and 41.
            const std::size_t at = 3 * static_cast<std::size_t>(ramp[i]);
            ok = std::fprintf(stream, "%3d %3d %3d\tcolour %d\n", palette[at], palette[at + 1],
                              palette[at + 2], ramp[i]) > 0;
        }
    }
    return ok;
}

std::optional<int> main_ramp(const FrameImage& helmet)
{
    const ShadeRamps& ramps = shade_ramps();
    std::array<int, PALETTE_COLOURS> pixels{};
    for (const std::uint8_t pixel : helmet)
        if (!ramps.grey[ramps.ramp_of[pixel]])
            ++pixels[ramps.ramp_of[pixel]];
    // Grey ramps kept a count of 0, and max_element gives the first of equal maxima, so the lower
    // ramp wins a tie. A maximum of 0 means that there is no coloured pixel at all.
    const auto most = std::max_element(pixels.begin(), pixels.begin() + ramps.count);
    if (*most == 0)
        return std::nullopt;
    return static_cast<int>(most - pixels.begin());
}

std::vector<FrameImage> team_variants(const FrameImage& helmet, int from_ramp)
{
    std::vector<FrameImage> variants{helmet};
    for (int r = 0; r < shade_ramps().count; ++r) {
        if (r == from_ramp)
            continue;
        // Each variant starts from a fresh copy of the original, not from the variant before it,
        // whose pixels have already been moved to another ramp.
        variants.push_back(helmet);
        recolour_by_ramps(variants.back(), from_ramp, r);
    }
    return variants;
}

IndexedPicture helmet_rows(const std::vector<FrameImage>& helmets)
{
    // Rounds up to whole rows: with 8 a row, 8 helmets take (8 + 7) / 8 = 1 and 9 take 2. There
    // must be at least one helmet, because the height takes one gap off the rows; team_variants
    // always gives one.
    const auto rows =
        static_cast<std::uint32_t>((helmets.size() + SHEET_COLUMNS - 1) / SHEET_COLUMNS);
    IndexedPicture picture;
    picture.width = SHEET_WIDTH;
    picture.height = rows * SHEET_PITCH - SHEET_GAP;
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 0);
    for (std::size_t k = 0; k < helmets.size(); ++k) {
        const std::size_t left = SHEET_PITCH * (k % SHEET_COLUMNS);
        const std::size_t top = SHEET_PITCH * (k / SHEET_COLUMNS);
        for (std::size_t y = 0; y < FRAME_SIDE; ++y)
            std::copy_n(&helmets[k][FRAME_SIDE * y], FRAME_SIDE,
                        &picture.pixels[picture.width * (top + y) + left]);
    }
    return picture;
}

bool write_repeated_colour_report(std::FILE* stream, const HelmetSet& helmets)
{
    int total = 0;
    int helmets_at_risk = 0;
    for (int k = 0; k < HELMET_COUNT; ++k) {
        const FrameImage& helmet = helmets[static_cast<std::size_t>(k)];
        bool at_risk = false;
        for (const int colour : {1, 252, 253, 254, 255}) {
            const auto count = static_cast<int>(std::count(helmet.begin(), helmet.end(), colour));
            if (count == 0)
                continue;
            at_risk = true;
            total += count;
            if (std::fprintf(stream, "helmet %d: %d %s of colour %d (the same as %d): %s\n", k + 1,
                             count, count == 1 ? "pixel" : "pixels", colour, colour == 1 ? 0 : 251,
                             places_of(helmet, colour).c_str()) < 0)
                return false;
        }
        // Counted once a helmet, however many of the five colours it holds, while total adds up
        // pixels: 3 pixels of colour 1 and 2 of colour 254 in one helmet make 5 pixels in 1
        // helmet.
        if (at_risk)
            ++helmets_at_risk;
    }
    if (total == 0)
        return std::fputs(
                   "No pixel is in colour 1 or 252 to 255, which repeat colours 0 and 251: "
                   "every helmet comes back from a paint program as it is.\n",
                   stream) >= 0;
    return std::fprintf(stream,
                        "%d %s in %d %s: colours 1 and 252 to 255 repeat 0 and 251, and most "
                        "paint programs give them back as 0 and 251. Nothing else is at risk.\n",
                        total, total == 1 ? "pixel" : "pixels", helmets_at_risk,
                        helmets_at_risk == 1 ? "helmet" : "helmets") > 0;
}
