// Deriving the shade ramps from the palette (see shade_ramps.h).
#include "shade_ramps.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "oklab.h"

namespace {

// cos 30 degrees: two hues lie within 30 degrees of each other when the
// cosine of the angle between their (a, b) directions is at least this.
constexpr double HUE_SPREAD_COSINE = 0.86602540378443864676;
static_assert(RAMP_HUE_SPREAD_DEGREES == 30, "HUE_SPREAD_COSINE is cos 30 degrees");

double chroma(const OkLab& colour)
{
    return std::sqrt(colour.a * colour.a + colour.b * colour.b);
}

// Whether two colours may share a ramp, and how far apart they are for the
// grouping.
struct Pair {
    bool allowed = false;
    double distance = 0;
};

Pair grey_pair(const OkLab& first, const OkLab& second)
{
    const double da = first.a - second.a;
    const double db = first.b - second.b;
    return {first.l != second.l, std::sqrt(da * da + db * db)};
}

Pair coloured_pair(const OkLab& first, const OkLab& second)
{
    const double du = first.a / first.l - second.a / second.l;
    const double dv = first.b / first.l - second.b / second.l;
    const bool hues_near = first.a * second.a + first.b * second.b >=
                           HUE_SPREAD_COSINE * chroma(first) * chroma(second);
    return {first.l != second.l && hues_near, std::sqrt(du * du + dv * dv)};
}

// Complete-linkage grouping of the colours (see shade_ramps.h): each step
// joins the two groups with the smallest largest distance between their
// members, of those whose members may all share a ramp and lie within
// limit; among equal ones the pair met first. A group is named by its first
// member's place in colours.
std::vector<std::vector<std::uint8_t>> group_colours(const std::vector<std::uint8_t>& colours,
                                                     bool grey, double limit)
{
    const std::size_t n = colours.size();
    std::vector<Pair> link(n * n);
    for (std::size_t x = 0; x < n; ++x)
        for (std::size_t y = 0; y < n; ++y) {
            const OkLab& first = game_colour_oklab(colours[x]);
            const OkLab& second = game_colour_oklab(colours[y]);
            link[n * x + y] = grey ? grey_pair(first, second) : coloured_pair(first, second);
        }
    std::vector<std::vector<std::uint8_t>> groups(n);
    for (std::size_t x = 0; x < n; ++x)
        groups[x] = {colours[x]};
    std::vector<bool> alive(n, true);
    for (;;) {
        std::size_t best_x = n;
        std::size_t best_y = n;
        for (std::size_t x = 0; x < n; ++x)
            for (std::size_t y = x + 1; y < n && alive[x]; ++y) {
                const Pair& pair = link[n * x + y];
                if (!alive[y] || !pair.allowed || pair.distance > limit)
                    continue;
                if (best_x == n || pair.distance < link[n * best_x + best_y].distance) {
                    best_x = x;
                    best_y = y;
                }
            }
        if (best_x == n)
            break;
        groups[best_x].insert(groups[best_x].end(), groups[best_y].begin(), groups[best_y].end());
        groups[best_y].clear();
        alive[best_y] = false;
        for (std::size_t z = 0; z < n; ++z) {
            Pair& joined = link[n * best_x + z];
            const Pair& other = link[n * best_y + z];
            joined = {joined.allowed && other.allowed, std::max(joined.distance, other.distance)};
            link[n * z + best_x] = joined;
        }
    }
    std::vector<std::vector<std::uint8_t>> result;
    for (std::size_t x = 0; x < n; ++x)
        if (alive[x])
            result.push_back(groups[x]);
    return result;
}

// A number that grows with the hue angle of (a, b) from 0 (red, along a)
// through 1 (yellow, along b) and 2 and 3 to 4, as the angle does from 0 to
// 360 degrees: the order of hues without an arc tangent.
double hue_order(double a, double b)
{
    if (a == 0 && b == 0)
        return 0;
    if (b >= 0)
        return a >= 0 ? b / (a + b) : 1 + -a / (-a + b);
    return a < 0 ? 2 + -b / (-a - b) : 3 + a / (a - b);
}

struct Ramp {
    std::vector<std::uint8_t> colours;
    bool grey = false;
    double order = 0;  // greys by mean chroma, the others by hue_order
};

ShadeRamps derive_ramps()
{
    std::vector<std::uint8_t> greys;
    std::vector<std::uint8_t> coloured;
    std::array<std::uint8_t, PALETTE_COLOURS> first_of{};  // the lowest index of each colour
    for (int i = 0; i < PALETTE_COLOURS; ++i) {
        int first = 0;
        while (!std::equal(&GamePalette[3 * static_cast<std::size_t>(first)],
                           &GamePalette[3 * static_cast<std::size_t>(first) + 3],
                           &GamePalette[3 * static_cast<std::size_t>(i)]))
            ++first;
        first_of[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(first);
        if (first != i)
            continue;
        const auto colour = static_cast<std::uint8_t>(i);
        (chroma(game_colour_oklab(colour)) < RAMP_GREY_CHROMA ? greys : coloured).push_back(colour);
    }

    std::vector<Ramp> ramps;
    for (const bool grey : {true, false}) {
        for (std::vector<std::uint8_t>& group : group_colours(
                 grey ? greys : coloured, grey, grey ? RAMP_GREY_TINT : RAMP_CHROMATICITY)) {
            std::sort(group.begin(), group.end(), [](std::uint8_t x, std::uint8_t y) {
                return game_colour_oklab(x).l < game_colour_oklab(y).l;
            });
            Ramp ramp{group, grey, 0};
            double a = 0;
            double b = 0;
            double chroma_sum = 0;
            for (const std::uint8_t colour : group) {
                a += game_colour_oklab(colour).a;
                b += game_colour_oklab(colour).b;
                chroma_sum += chroma(game_colour_oklab(colour));
            }
            ramp.order = grey ? chroma_sum / static_cast<double>(group.size()) : hue_order(a, b);
            ramps.push_back(ramp);
        }
    }
    std::stable_sort(ramps.begin(), ramps.end(), [](const Ramp& x, const Ramp& y) {
        if (x.grey != y.grey)
            return x.grey;
        return x.order < y.order;
    });

    ShadeRamps result;
    std::size_t next = 0;
    for (const Ramp& ramp : ramps) {
        const auto r = static_cast<std::size_t>(result.count);
        result.starts[r] = static_cast<std::uint16_t>(next);
        result.grey[r] = ramp.grey;
        for (std::size_t place = 0; place < ramp.colours.size(); ++place) {
            const std::uint8_t colour = ramp.colours[place];
            result.colours[next++] = colour;
            result.ramp_of[colour] = static_cast<std::uint8_t>(r);
            result.place_of[colour] = static_cast<std::uint8_t>(place);
        }
        ++result.count;
    }
    result.starts[static_cast<std::size_t>(result.count)] = static_cast<std::uint16_t>(next);
    for (std::size_t i = 0; i < PALETTE_COLOURS; ++i) {
        result.ramp_of[i] = result.ramp_of[first_of[i]];
        result.place_of[i] = result.place_of[first_of[i]];
    }
    return result;
}

}  // namespace

const ShadeRamps& shade_ramps()
{
    static const ShadeRamps ramps = derive_ramps();
    return ramps;
}

std::span<const std::uint8_t> ramp_colours(int ramp)
{
    const ShadeRamps& ramps = shade_ramps();
    assert(ramp >= 0 && ramp < ramps.count);
    const std::size_t start = ramps.starts[static_cast<std::size_t>(ramp)];
    const std::size_t end = ramps.starts[static_cast<std::size_t>(ramp) + 1];
    return {ramps.colours.data() + start, end - start};
}

std::uint8_t shade_colour(std::uint8_t colour, int steps)
{
    const ShadeRamps& ramps = shade_ramps();
    const std::span<const std::uint8_t> ramp = ramp_colours(ramps.ramp_of[colour]);
    const int place = ramps.place_of[colour] + steps;
    if (place < 0 || place >= static_cast<int>(ramp.size()))
        return colour;
    return ramp[static_cast<std::size_t>(place)];
}

std::array<std::uint8_t, PALETTE_COLOURS> ramp_recolour_map(int from_ramp, int to_ramp)
{
    const ShadeRamps& ramps = shade_ramps();
    const std::span<const std::uint8_t> target = ramp_colours(to_ramp);
    std::array<std::uint8_t, PALETTE_COLOURS> map{};
    for (int i = 0; i < PALETTE_COLOURS; ++i) {
        const auto colour = static_cast<std::uint8_t>(i);
        map[colour] = colour;
        if (ramps.ramp_of[colour] != from_ramp)
            continue;
        const double lightness = game_colour_oklab(colour).l;
        std::uint8_t best = target[0];
        for (const std::uint8_t candidate : target) {
            const double gap = std::abs(game_colour_oklab(candidate).l - lightness);
            const double best_gap = std::abs(game_colour_oklab(best).l - lightness);
            if (gap < best_gap || (gap == best_gap && candidate < best))
                best = candidate;
        }
        // A colour already of the target ramp keeps its index, a repeated
        // entry of a colour included.
        if (best != ramp_colours(from_ramp)[ramps.place_of[colour]])
            map[colour] = best;
    }
    return map;
}

int recolour_by_ramps(FrameImage& image, int from_ramp, int to_ramp)
{
    const std::array<std::uint8_t, PALETTE_COLOURS> map = ramp_recolour_map(from_ramp, to_ramp);
    int changed = 0;
    for (std::uint8_t& pixel : image) {
        if (map[pixel] != pixel) {
            pixel = map[pixel];
            ++changed;
        }
    }
    return changed;
}
