// make_samples: writes the sample files that `make run` and the README use.
//
//   make_samples OUT-DIR [--preview SHEET.png]
//
// Into OUT-DIR it writes
//   HELMETS.DAT  40 helmets, laid out exactly as the editor's Save writes them
//   HELMET.PCX   one more helmet as a 48 x 48, 8-bit, run-length coded PCX
//                picture whose palette is the game palette
//   DRIVERS.DAT  40 invented driver names of 24 bytes each, zero-padded
//   RIDEZIR.DAT  a preferences file whose names path (offset 1034) is
//                "DRIVERS.DAT" and whose names flag (offset 1130) is 1
// and, with --preview, a PNG sheet of all 41 pictures magnified three times.
//
// The helmets are drawn from a table of designs: a shell seen from the side
// or the front, shaded as a lit sphere, a visor, stripes in team colours and
// a racing number. Every pixel is computed in RGB from 4 x 4 sub-samples and
// then mapped to the nearest colour of the game palette; the numbers are
// drawn last, crisp, in palette colours. The output is the same on every
// run and every machine: no clock, no random numbers, integer-exact maths
// where it reaches the files.
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/file_handle.h"
#include "common/anim_file.h"
#include "common/frame_codec.h"
#include "common/palette.h"
#include "common/platform.h"
#include "png/indexed_png.h"

namespace {

// ---------------------------------------------------------------- colours

struct Rgb {
    double r = 0;  // 0..255 each
    double g = 0;
    double b = 0;
    bool operator==(const Rgb&) const = default;
};

Rgb operator*(Rgb c, double k)
{
    return {c.r * k, c.g * k, c.b * k};
}
Rgb operator+(Rgb a, Rgb b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb mix(Rgb a, Rgb b, double t)
{
    return a * (1.0 - t) + b * t;
}

// Team colours, 8-bit components.
constexpr Rgb BLACK{22, 22, 26};
constexpr Rgb WHITE{236, 236, 236};
constexpr Rgb SILVER{168, 176, 190};
constexpr Rgb GREY{96, 100, 110};
constexpr Rgb RED{224, 24, 20};
constexpr Rgb MAROON{120, 10, 14};
constexpr Rgb ORANGE{248, 120, 0};
constexpr Rgb YELLOW{250, 226, 0};
constexpr Rgb GOLD{214, 160, 40};
constexpr Rgb GREEN{30, 176, 20};
constexpr Rgb FOREST{14, 90, 8};
constexpr Rgb LIME{140, 240, 10};
constexpr Rgb SKY{90, 190, 240};
constexpr Rgb BLUE{20, 50, 210};
constexpr Rgb NAVY{6, 14, 100};
constexpr Rgb TEAL{70, 180, 210};
constexpr Rgb MAGENTA{250, 0, 250};
constexpr Rgb LAVENDER{200, 200, 246};
constexpr Rgb BACKGROUND{0, 0, 0};

// Distance in the game palette's 6-bit space, weighted roughly by how much
// each channel counts for the eye.
double colour_distance(Rgb c, int index)
{
    const double dr = c.r / 4.0 - GamePalette[3 * index];
    const double dg = c.g / 4.0 - GamePalette[3 * index + 1];
    const double db = c.b / 4.0 - GamePalette[3 * index + 2];
    return 3.0 * dr * dr + 4.0 * dg * dg + 2.0 * db * db;
}

// The nearest game colour; the lowest index wins a tie.
std::uint8_t nearest_index(Rgb c)
{
    c = {std::clamp(c.r, 0.0, 255.0), std::clamp(c.g, 0.0, 255.0), std::clamp(c.b, 0.0, 255.0)};
    int best = 0;
    double best_distance = colour_distance(c, 0);
    for (int i = 1; i < PALETTE_COLOURS; ++i) {
        const double d = colour_distance(c, i);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return static_cast<std::uint8_t>(best);
}

// ---------------------------------------------------------------- designs

enum class View { side_right, side_left, front };
enum class Shell { round, long_tail };  // side views only
enum class Pattern {
    plain,    // one colour, a thin accent line under the visor
    belt,     // a broad band under the visor
    twin,     // two thin bands
    crown,    // the top of the shell in the second colour
    outline,  // a stripe that follows the shell's edge
    swoosh,   // a diagonal sweep from the chin up to the back
    checker,  // a chequered band
    flames,   // a wavy lower half
    halves,   // back half (side) or left half (front) in the second colour
    centre,   // a stripe over the crown from front to back
    chevron,  // front view: a V above the visor
};
enum class Visor { smoke, gold, blue, red, clear };

struct Design {
    View view = View::side_right;
    Shell shell = Shell::round;
    Pattern pattern = Pattern::plain;
    Visor visor = Visor::smoke;
    Rgb base{};
    Rgb second{};
    Rgb accent{};      // thin lines, the number's ring
    int number = 0;    // 0..99
    Rgb number_ink{};  // the digits
    Rgb plate{};       // behind the digits
};

using enum View;
using enum Shell;
using enum Pattern;
using enum Visor;

// Helmet k of HELMETS.DAT is design k; the last one is the PCX picture.
const std::array<Design, HELMET_COUNT + 1> DESIGNS = {{
    {side_right, round, belt, smoke, RED, WHITE, BLACK, 7, BLACK, WHITE},
    {side_right, long_tail, swoosh, gold, NAVY, YELLOW, WHITE, 12, NAVY, WHITE},
    {front, round, centre, smoke, YELLOW, BLACK, RED, 3, BLACK, YELLOW},
    {side_left, round, flames, blue, BLACK, ORANGE, YELLOW, 21, BLACK, WHITE},
    {side_right, round, checker, smoke, WHITE, BLACK, RED, 5, WHITE, RED},
    {front, round, chevron, gold, BLUE, WHITE, YELLOW, 44, WHITE, BLUE},
    {side_right, long_tail, outline, red, SILVER, RED, BLACK, 9, BLACK, WHITE},
    {side_left, round, crown, smoke, GREEN, WHITE, BLACK, 16, GREEN, WHITE},
    {front, round, twin, blue, WHITE, RED, BLUE, 27, RED, WHITE},
    {side_right, round, halves, gold, ORANGE, BLACK, WHITE, 1, BLACK, WHITE},
    {side_left, long_tail, belt, smoke, SKY, NAVY, WHITE, 33, NAVY, WHITE},
    {front, round, halves, red, BLACK, RED, WHITE, 8, WHITE, BLACK},
    {side_right, round, twin, blue, YELLOW, BLUE, BLACK, 11, BLUE, WHITE},
    {side_left, round, swoosh, smoke, MAROON, GOLD, WHITE, 64, MAROON, GOLD},
    {front, round, belt, gold, GREEN, YELLOW, BLACK, 2, BLACK, YELLOW},
    {side_right, long_tail, crown, smoke, WHITE, BLUE, RED, 19, BLUE, WHITE},
    {side_left, round, checker, red, RED, WHITE, BLACK, 77, WHITE, RED},
    {front, round, outline, blue, LIME, BLACK, WHITE, 14, BLACK, LIME},
    {side_right, round, flames, gold, NAVY, RED, YELLOW, 6, NAVY, YELLOW},
    {side_left, long_tail, plain, smoke, MAGENTA, WHITE, BLACK, 23, BLACK, WHITE},
    {front, round, chevron, smoke, SILVER, NAVY, RED, 30, NAVY, SILVER},
    {side_right, round, outline, smoke, TEAL, WHITE, NAVY, 4, NAVY, WHITE},
    {side_left, round, halves, blue, WHITE, GREEN, BLACK, 55, WHITE, GREEN},
    {front, round, flames, red, BLACK, YELLOW, ORANGE, 10, BLACK, YELLOW},
    {side_right, long_tail, centre, gold, BLACK, SILVER, GOLD, 88, BLACK, GOLD},
    {side_left, round, belt, red, YELLOW, RED, BLACK, 17, RED, YELLOW},
    {front, round, checker, smoke, BLUE, WHITE, BLACK, 20, BLUE, WHITE},
    {side_right, round, crown, blue, ORANGE, WHITE, NAVY, 42, NAVY, WHITE},
    {side_left, long_tail, twin, gold, FOREST, GOLD, WHITE, 99, FOREST, WHITE},
    {front, round, centre, blue, RED, WHITE, BLACK, 13, RED, WHITE},
    {side_right, round, plain, clear, LAVENDER, NAVY, BLUE, 26, NAVY, WHITE},
    {side_left, round, outline, gold, BLUE, YELLOW, WHITE, 31, BLUE, YELLOW},
    {front, round, twin, gold, BLACK, GOLD, WHITE, 71, GOLD, BLACK},
    {side_right, long_tail, flames, smoke, WHITE, BLUE, SKY, 15, BLUE, WHITE},
    {side_left, round, swoosh, blue, GREY, LIME, BLACK, 38, BLACK, LIME},
    {front, round, crown, red, WHITE, MAROON, GOLD, 18, MAROON, WHITE},
    {side_right, round, checker, gold, GREEN, BLACK, WHITE, 52, GREEN, WHITE},
    {side_left, long_tail, halves, smoke, RED, NAVY, WHITE, 24, NAVY, WHITE},
    {front, round, plain, clear, ORANGE, BLACK, WHITE, 36, BLACK, WHITE},
    {side_right, round, swoosh, red, SILVER, MAGENTA, BLACK, 40, BLACK, WHITE},
    // HELMET.PCX
    {side_right, round, crown, gold, BLACK, GOLD, RED, 1, BLACK, GOLD},
}};

// ---------------------------------------------------------------- geometry

bool in_ellipse(double x, double y, double cx, double cy, double rx, double ry)
{
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// Inside the rectangle [x0, x1] x [y0, y1] with corners rounded by radius.
bool in_rounded_rect(double x, double y, double x0, double y0, double x1, double y1, double radius)
{
    if (x < x0 || x > x1 || y < y0 || y > y1)
        return false;
    const double cx = std::clamp(x, x0 + radius, x1 - radius);
    const double cy = std::clamp(y, y0 + radius, y1 - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// What one point of the picture belongs to.
enum class Region { outside, paint, visor, trim, pivot };

struct Sample {
    Region region = Region::outside;
    double nx = 0;  // surface normal for the shading, unit length
    double ny = 0;
    double nz = 1;
};

// The shell's sphere: centre and radius used for the normals.
struct Dome {
    double cx = 0;
    double cy = 0;
    double rx = 1;
    double ry = 1;
};

Dome dome_of(const Design& d)
{
    if (d.view == front)
        return {24.0, 23.5, 19.0, 20.5};
    if (d.shell == long_tail)
        return {23.0, 23.0, 21.5, 18.5};
    return {23.0, 23.5, 20.0, 19.5};
}

void set_normal(Sample& s, const Dome& dome, double x, double y)
{
    const double dx = std::clamp((x - dome.cx) / dome.rx, -1.0, 1.0);
    const double dy = std::clamp((y - dome.cy) / dome.ry, -1.0, 1.0);
    const double rest = 1.0 - dx * dx - dy * dy;
    const double dz = rest > 0.0 ? std::sqrt(rest) : 0.0;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    s.nx = dx / length;
    s.ny = dy / length;
    s.nz = dz / length;
}

// Side view, facing right: a dome, a chin bar under the visor at the front,
// a rubber edge along the bottom. x, y in pixels, 0..48.
Sample side_sample(const Design& d, double x, double y)
{
    const Dome dome = dome_of(d);
    Sample s;
    const double bottom = 38.0 + (x - 4.0) * 0.12;  // the lower edge rises towards the back
    const bool in_dome = in_ellipse(x, y, dome.cx, dome.cy, dome.rx, dome.ry);
    const bool in_chin = in_ellipse(x, y, 29.0, 31.0, 15.5, 12.0) && y > 24.0;
    bool in_tail = false;
    if (d.shell == long_tail) {
        // A short spoiler at the back, level with the lower edge of the visor.
        in_tail = x > 0.5 && x < 10.0 && y > 24.0 && y < 36.0 && y > 24.0 + (10.0 - x) * 0.45 &&
                  y < 36.0 - (10.0 - x) * 0.25;
    }
    if (!(in_dome || in_chin || in_tail) || y > bottom)
        return s;
    set_normal(s, dome, x, y);
    if (y > bottom - 2.0) {
        s.region = Region::trim;
        return s;
    }
    // The visor: the front of the helmet between forehead and chin bar.
    const double vx0 = 27.5;
    const double vy0 = 16.5;
    const double vy1 = 28.5;
    const bool visor =
        x > vx0 && y > vy0 && y < vy1 && in_rounded_rect(x, y, vx0, vy0, 60.0, vy1, 4.5);
    const bool rim = !visor && x > vx0 - 1.3 && y > vy0 - 1.3 && y < vy1 + 1.3 &&
                     in_rounded_rect(x, y, vx0 - 1.3, vy0 - 1.3, 60.0, vy1 + 1.3, 5.5);
    // The visor's pivot, a small silver screw behind the opening.
    const bool pivot = in_ellipse(x, y, vx0 - 1.2, 22.5, 1.7, 1.7);
    if (visor)
        s.region = Region::visor;
    else if (pivot)
        s.region = Region::pivot;
    else if (rim)
        s.region = Region::trim;
    else
        s.region = Region::paint;
    return s;
}

// Front view: a rounded shell narrowing to the chin, a wide visor.
Sample front_sample(const Design& d, double x, double y)
{
    const Dome dome = dome_of(d);
    Sample s;
    const double half = std::abs(x - dome.cx);
    if (!in_ellipse(x, y, dome.cx, dome.cy, dome.rx, dome.ry) || y > 42.5)
        return s;
    if (y > 31.0 && half > dome.rx - (y - 31.0) * 0.55)
        return s;
    set_normal(s, dome, x, y);
    if (y > 40.5) {
        s.region = Region::trim;
        return s;
    }
    const bool visor = in_rounded_rect(x, y, 8.5, 17.5, 39.5, 28.5, 4.5);
    const bool rim = !visor && in_rounded_rect(x, y, 7.3, 16.3, 40.7, 29.7, 5.5);
    if (visor)
        s.region = Region::visor;
    else if (rim)
        s.region = Region::trim;
    else
        s.region = Region::paint;
    return s;
}

// A point of the shell as the paint patterns see it. Side views are
// computed facing right.
struct ShellPoint {
    double x = 0.0;
    double y = 0.0;
    bool side = false;
    double edge = 0.0;    // 1 at the shell's edge
    double band_y = 0.0;  // just under the visor
    Dome dome;
};

Rgb twin_colour(const Design& d, const ShellPoint& p)
{
    if (p.side) {
        if ((p.y > p.band_y && p.y < p.band_y + 2.0) ||
            (p.y > p.band_y + 3.5 && p.y < p.band_y + 5.5))
            return d.second;
        if (p.y > 7.0 && p.y < 9.0 && p.x < 32.0)
            return d.accent;
    } else if ((std::abs(p.x - 24.0) > 3.0 && std::abs(p.x - 24.0) < 5.5) ||
               (std::abs(p.x - 24.0) < 1.0 && p.y > 29.0)) {
        return p.y < 16.3 || p.y > 29.7 ? d.second : d.base;
    }
    return d.base;
}

Rgb checker_colour(const Design& d, const ShellPoint& p)
{
    if (p.side ? (p.y > p.band_y - 0.5 && p.y < p.band_y + 6.0) : (p.y > 9.0 && p.y < 15.0)) {
        const int cx = static_cast<int>(std::floor(p.x / 3.0));
        const int cy = static_cast<int>(std::floor(p.y / 3.0));
        return ((cx + cy) & 1) ? d.second : d.accent == d.second ? d.base : WHITE;
    }
    return d.base;
}

// Tongues of the second colour licking up from the lower edge.
Rgb flames_colour(const Design& d, const ShellPoint& p)
{
    const double phase = (p.side ? p.x : std::abs(p.x - 24.0) + 3.5) / 7.0;
    const double tongue = 1.0 - std::abs(2.0 * (phase - std::floor(phase)) - 1.0);
    const double top = (p.side ? 38.0 : 36.0) - 13.0 * std::pow(tongue, 1.5);
    if (p.y > top)
        return p.y < top + 1.3 ? d.accent : d.second;
    return d.base;
}

Rgb centre_colour(const Design& d, const ShellPoint& p)
{
    if (p.side) {
        // Seen from the side, the crown stripe lies along the top edge.
        if (p.edge > 0.70 && p.edge < 0.86 && p.y < p.dome.cy)
            return d.second;
        if (p.edge > 0.86 && p.edge < 0.92 && p.y < p.dome.cy)
            return d.accent;
    } else if (std::abs(p.x - 24.0) < 3.5 && (p.y < 16.3 || p.y > 29.7)) {
        return std::abs(p.x - 24.0) > 2.5 ? d.accent : d.second;
    }
    return d.base;
}

// The paint colour at a point of the shell, before shading.
Rgb paint_colour(const Design& d, double x, double y)
{
    ShellPoint p;
    p.x = x;
    p.y = y;
    p.dome = dome_of(d);
    p.side = d.view != front;
    const Dome& dome = p.dome;
    const double ex = (x - dome.cx) / dome.rx;
    const double ey = (y - dome.cy) / dome.ry;
    p.edge = std::sqrt(ex * ex + ey * ey);
    p.band_y = p.side ? 30.0 : 32.0;
    const double band_y = p.band_y;
    switch (d.pattern) {
    case plain:
        if (p.side && y > band_y + 1.0 && y < band_y + 2.2)
            return d.accent;
        return d.base;
    case belt:
        if (y > band_y && y < band_y + 5.0)
            return (y < band_y + 1.0 || y > band_y + 4.0) ? d.accent : d.second;
        return d.base;
    case twin:
        return twin_colour(d, p);
    case crown:
        if (y < dome.cy - dome.ry * 0.45)
            return y > dome.cy - dome.ry * 0.45 - 1.6 ? d.accent : d.second;
        return d.base;
    case outline:
        if (p.edge > 0.78 && p.edge < 0.88)
            return d.second;
        if (p.edge > 0.9 && p.edge < 0.95)
            return d.accent;
        return d.base;
    case swoosh: {
        // A band rising from the chin to the back of the crown.
        const double v =
            p.side ? (y - 40.0) - (x - 44.0) * 0.62 : y - 14.0 - std::abs(x - 24.0) * 0.6;
        if (v > -17.0 && v < -10.0)
            return (v < -16.0 || v > -11.0) ? d.accent : d.second;
        return d.base;
    }
    case checker:
        return checker_colour(d, p);
    case flames:
        return flames_colour(d, p);
    case halves:
        if (p.side ? x < dome.cx - 3.0 : x < 24.0)
            return std::abs(x - (p.side ? dome.cx - 3.0 : 24.0)) < 1.2 ? d.accent : d.second;
        return d.base;
    case centre:
        return centre_colour(d, p);
    case chevron: {
        const double v = y + std::abs(x - 24.0) * 0.8;
        if (v > 9.0 && v < 14.5)
            return d.second;
        if (v > 15.5 && v < 16.5)
            return d.accent;
        return d.base;
    }
    }
    return d.base;
}

// Visor glass: top and bottom tint, blended down the visor.
Rgb visor_colour(const Design& d, double x, double y)
{
    Rgb top{};
    Rgb bottom{};
    switch (d.visor) {
    case smoke:
        top = {70, 80, 96};
        bottom = {18, 20, 30};
        break;
    case gold:
        top = {255, 236, 120};
        bottom = {150, 90, 10};
        break;
    case blue:
        top = {120, 220, 250};
        bottom = {10, 30, 130};
        break;
    case red:
        top = {255, 170, 40};
        bottom = {150, 16, 10};
        break;
    case clear:
        top = {110, 120, 130};
        bottom = {40, 36, 34};
        break;
    }
    const double y0 = d.view == front ? 17.5 : 16.5;
    const double t = std::clamp((y - y0) / 12.0, 0.0, 1.0);
    Rgb c = mix(top, bottom, t);
    // A streak of reflected sky across the glass.
    const double streak = d.view == front ? x + y * 1.6 : x * 0.8 + y * 1.2;
    const double centre = d.view == front ? 46.0 : 51.0;
    if (std::abs(streak - centre) < 2.0)
        c = mix(c, WHITE, 0.65);
    return c;
}

// Lit-sphere shading: light from the upper left, in front of the helmet.
Rgb shade(Rgb colour, const Sample& s, double shine)
{
    const double lx = -0.45;
    const double ly = -0.62;
    const double lz = 0.64;
    const double diffuse = std::max(0.0, s.nx * lx + s.ny * ly + s.nz * lz);
    // Half-way vector between light and viewer (0, 0, 1).
    double hx = lx;
    double hy = ly;
    double hz = lz + 1.0;
    const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    hx /= hl;
    hy /= hl;
    hz /= hl;
    const double highlight = std::pow(std::max(0.0, s.nx * hx + s.ny * hy + s.nz * hz), 28.0);
    const Rgb lit = colour * (0.38 + 0.78 * diffuse);
    return lit + Rgb{255, 255, 255} * (shine * highlight);
}

// The colour of one point, in RGB.
Rgb point_colour(const Design& d, double x, double y)
{
    // Side views facing left are the right-facing helmet seen in a mirror.
    const double px = d.view == side_left ? 48.0 - x : x;
    const Sample s = d.view == front ? front_sample(d, px, y) : side_sample(d, px, y);
    switch (s.region) {
    case Region::outside:
        return BACKGROUND;
    case Region::trim:
        return shade({34, 34, 38}, s, 0.25);
    case Region::pivot:
        return shade(SILVER, s, 0.8);
    case Region::visor:
        return shade(visor_colour(d, px, y), s, 0.9);
    case Region::paint:
        return shade(paint_colour(d, px, y), s, 0.55);
    }
    return BACKGROUND;
}

// ---------------------------------------------------------------- numbers

// Digits 5 wide, 7 high; bit 4 is the left column.
constexpr std::array<std::array<std::uint8_t, 7>, 10> DIGITS = {{
    {0x0E, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x0E},  // 0
    {0x06, 0x0E, 0x1E, 0x06, 0x06, 0x06, 0x1F},  // 1
    {0x0E, 0x1B, 0x03, 0x06, 0x0C, 0x18, 0x1F},  // 2
    {0x1E, 0x03, 0x03, 0x0E, 0x03, 0x03, 0x1E},  // 3
    {0x03, 0x07, 0x0F, 0x1B, 0x1F, 0x03, 0x03},  // 4
    {0x1F, 0x18, 0x1E, 0x03, 0x03, 0x1B, 0x0E},  // 5
    {0x0E, 0x18, 0x18, 0x1E, 0x1B, 0x1B, 0x0E},  // 6
    {0x1F, 0x03, 0x06, 0x06, 0x0C, 0x0C, 0x0C},  // 7
    {0x0E, 0x1B, 0x1B, 0x0E, 0x1B, 0x1B, 0x0E},  // 8
    {0x0E, 0x1B, 0x1B, 0x0F, 0x03, 0x03, 0x0E},  // 9
}};

constexpr int DIGIT_W = 5;
constexpr int DIGIT_H = 7;

// Where the number goes: the centre of its plate, in picture pixels.
struct NumberPlace {
    double cx = 0;
    double cy = 0;
};

NumberPlace number_place(const Design& d)
{
    if (d.view == front)
        return {24.0, 35.0};
    const double cx = 14.5;
    return {d.view == side_left ? 48.0 - cx : cx, 24.5};
}

// The plate: a rounded box a little larger than two digits; grow widens it
// for the ring around it.
bool in_plate(const NumberPlace& p, double x, double y, double grow)
{
    return in_rounded_rect(x, y, p.cx - 7.5 - grow, p.cy - 5.0 - grow, p.cx + 7.5 + grow,
                           p.cy + 5.0 + grow, 2.5 + grow);
}

// The digits of number as set pixels, centred on the plate. Single digits
// stand alone; two digits leave one column between them.
void draw_number(const Design& d, FrameImage& image, std::uint8_t ink)
{
    const NumberPlace p = number_place(d);
    const int tens = d.number / 10;
    const int ones = d.number % 10;
    std::vector<int> digits;
    if (tens > 0)
        digits.push_back(tens);
    digits.push_back(ones);
    const int width = static_cast<int>(digits.size()) * (DIGIT_W + 1) - 1;
    const int left = static_cast<int>(std::lround(p.cx - width / 2.0));
    const int top = static_cast<int>(std::lround(p.cy - DIGIT_H / 2.0));
    for (std::size_t k = 0; k < digits.size(); ++k) {
        const auto& glyph = DIGITS[static_cast<std::size_t>(digits[k])];
        for (int row = 0; row < DIGIT_H; ++row)
            for (int col = 0; col < DIGIT_W; ++col) {
                if (!(glyph[static_cast<std::size_t>(row)] & (0x10 >> col)))
                    continue;
                const int x = left + static_cast<int>(k) * (DIGIT_W + 1) + col;
                const int y = top + row;
                if (x >= 0 && x < FRAME_SIDE && y >= 0 && y < FRAME_SIDE)
                    image[static_cast<std::size_t>(y * FRAME_SIDE + x)] = ink;
            }
    }
}

// ---------------------------------------------------------------- pictures

constexpr int SUBSAMPLES = 4;  // per side of a pixel

FrameImage draw_helmet(const Design& d)
{
    FrameImage image{};
    const NumberPlace plate = number_place(d);
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int x = 0; x < FRAME_SIDE; ++x) {
            Rgb sum{};
            for (int sy = 0; sy < SUBSAMPLES; ++sy)
                for (int sx = 0; sx < SUBSAMPLES; ++sx) {
                    const double px = x + (sx + 0.5) / SUBSAMPLES;
                    const double py = y + (sy + 0.5) / SUBSAMPLES;
                    Rgb c = point_colour(d, px, py);
                    // The number plate is painted on the shell, so it is lit
                    // like the shell; a thin ring of the accent colour frames it.
                    if (in_plate(plate, px, py, 1.0) && c.r + c.g + c.b > 0) {
                        const Sample s =
                            d.view == front
                                ? front_sample(d, px, py)
                                : side_sample(d, d.view == side_left ? 48.0 - px : px, py);
                        if (s.region == Region::paint)
                            c = shade(in_plate(plate, px, py, 0.0) ? d.plate : d.accent, s, 0.35);
                    }
                    sum = sum + c;
                }
            image[static_cast<std::size_t>(y * FRAME_SIDE + x)] =
                nearest_index(sum * (1.0 / (SUBSAMPLES * SUBSAMPLES)));
        }
    draw_number(d, image, nearest_index(d.number_ink));
    return image;
}

// ---------------------------------------------------------------- files

void put_word(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

bool write_bytes(const std::string& path, std::span<const std::uint8_t> bytes)
{
    FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return false;
    return std::fclose(file.release()) == 0;
}

// The 40 helmets as the editor's Save lays them out: 40 records whose
// data_offset runs on from 570 by each frame's coded length, then the frames.
bool write_helmet_file(const std::string& path, std::span<const FrameImage> helmets)
{
    FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    std::vector<FrameRecord> records(helmets.size());
    std::vector<CodedBuffer> coded(helmets.size());
    std::vector<std::uint16_t> lengths(helmets.size());
    std::uint16_t offset =
        static_cast<std::uint16_t>(ANIM_HEADER_BYTES + FRAME_RECORD_BYTES * helmets.size());
    for (std::size_t i = 0; i < helmets.size(); ++i) {
        lengths[i] = encode_frame(helmets[i], coded[i]);
        records[i] = {FRAME_TAG, offset, 0, lengths[i], 0, FRAME_SIDE, FRAME_SIDE};
        offset = static_cast<std::uint16_t>(offset + lengths[i]);
    }
    if (write_anim_header(file.get(), ANIM_MAGIC, static_cast<std::uint16_t>(helmets.size()),
                          records) != WriteResult::ok)
        return false;
    for (std::size_t i = 0; i < helmets.size(); ++i)
        if (std::fwrite(coded[i].data(), 1, lengths[i], file.get()) != lengths[i])
            return false;
    return std::fclose(file.release()) == 0;
}

// A 48 x 48 picture as a version 5, 8-bit, one-plane PCX file: the 128-byte
// header, each line run-length coded on its own, the 0x0C marker and the
// palette (the game palette widened to 8 bits, so that a converter maps
// every index back to itself).
std::vector<std::uint8_t> pcx_bytes(const FrameImage& image)
{
    std::vector<std::uint8_t> out;
    out.push_back(10);              // manufacturer: ZSoft
    out.push_back(5);               // version: 256-colour palette at the end
    out.push_back(1);               // encoding: run-length
    out.push_back(8);               // bits per pixel and plane
    put_word(out, 0);               // x_min
    put_word(out, 0);               // y_min
    put_word(out, FRAME_SIDE - 1);  // x_max
    put_word(out, FRAME_SIDE - 1);  // y_max
    put_word(out, 72);              // horizontal dpi
    put_word(out, 72);              // vertical dpi
    out.insert(out.end(), 48, 0);   // 16-colour map, unused at 8 bits
    out.push_back(0);               // reserved
    out.push_back(1);               // planes
    put_word(out, FRAME_SIDE);      // bytes per line
    put_word(out, 1);               // palette info: colour
    put_word(out, 320);             // screen size the picture was made on
    put_word(out, 200);
    out.resize(128, 0);

    for (int y = 0; y < FRAME_SIDE; ++y) {
        int x = 0;
        while (x < FRAME_SIDE) {
            const std::uint8_t value = image[static_cast<std::size_t>(y * FRAME_SIDE + x)];
            int run = 1;
            while (x + run < FRAME_SIDE && run < 63 &&
                   image[static_cast<std::size_t>(y * FRAME_SIDE + x + run)] == value)
                ++run;
            if (run > 1 || value >= 0xC0)
                out.push_back(static_cast<std::uint8_t>(0xC0 | run));
            out.push_back(value);
            x += run;
        }
    }
    out.push_back(0x0C);
    for (std::uint8_t c : GamePalette)
        out.push_back(widen_component(c));
    return out;
}

// Invented names; any likeness to a real person is not intended.
const std::array<const char*, HELMET_COUNT> DRIVER_NAMES = {
    "Aino Vartiainen",  "Bram Oosterveld", "Cato Lindqvist",   "Dario Fenwick",
    "Elke Brandsma",    "Fynn Caldera",    "Greta Holmwood",   "Hugo Marchetti",
    "Ilse Dunmore",     "Jory Castellan",  "Kasimir Tovey",    "Lotta Renfrew",
    "Milo Achterberg",  "Nadia Pellworth", "Oskar Vinterlund", "Pia Santovar",
    "Quentin Ashgrove", "Rhea Mallinder",  "Sten Krollberg",   "Tilda Oakhurst",
    "Ugo Brenvale",     "Vera Lindenhof",  "Wim Tasselberg",   "Xenia Corlett",
    "Yannick Roudal",   "Zora Fellhaven",  "Anouk Strandberg", "Basil Merriwether",
    "Carys Dunholm",    "Dag Ellingsrud",  "Emeric Vauclair",  "Freya Wyndmoor",
    "Gideon Halloway",  "Hanne Brockdorf", "Ivo Castelmare",   "Juno Westerhall",
    "Kester Ravensby",  "Liesel Ambroz",   "Marten Quillfeld", "Noor Elverdam",
};

constexpr std::size_t NAME_BYTES = 24;
constexpr std::size_t PREFS_BYTES = 1131;        // up to and including the names flag
constexpr std::size_t PREFS_PATH_OFFSET = 1034;  // 32 bytes
constexpr std::size_t PREFS_FLAG_OFFSET = 1130;
constexpr const char* NAMES_FILE = "DRIVERS.DAT";

std::vector<std::uint8_t> names_bytes()
{
    std::vector<std::uint8_t> out(NAME_BYTES * HELMET_COUNT, 0);
    for (std::size_t k = 0; k < DRIVER_NAMES.size(); ++k) {
        const std::size_t length = std::min(std::strlen(DRIVER_NAMES[k]), NAME_BYTES - 1);
        std::memcpy(out.data() + NAME_BYTES * k, DRIVER_NAMES[k], length);
    }
    return out;
}

std::vector<std::uint8_t> prefs_bytes()
{
    std::vector<std::uint8_t> out(PREFS_BYTES, 0);
    std::memcpy(out.data() + PREFS_PATH_OFFSET, NAMES_FILE, std::strlen(NAMES_FILE));
    out[PREFS_FLAG_OFFSET] = 1;
    return out;
}

// A sheet of all pictures, eight to a row, each magnified three times and
// framed by a grey border, for looking at the designs. It is a palette
// picture in the game's colours; the grey border takes entry 1, whose black
// is entry 0's as well, so pixels of colour 1 are written as 0.
bool write_preview(const std::string& path, std::span<const FrameImage> pictures)
{
    constexpr int SCALE = 3;
    constexpr int CELL = FRAME_SIDE * SCALE + 4;
    constexpr int COLUMNS = 8;
    constexpr std::uint8_t BORDER = 1;
    constexpr std::uint8_t BORDER_GREY = 60;
    assert(std::equal(GamePalette.begin(), GamePalette.begin() + 3, GamePalette.begin() + 3));
    const int rows = (static_cast<int>(pictures.size()) + COLUMNS - 1) / COLUMNS;
    const int width = COLUMNS * CELL;
    const int height = rows * CELL;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height), BORDER);
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const int x0 = static_cast<int>(k % COLUMNS) * CELL + 2;
        const int y0 = static_cast<int>(k / COLUMNS) * CELL + 2;
        for (int y = 0; y < FRAME_SIDE * SCALE; ++y)
            for (int x = 0; x < FRAME_SIDE * SCALE; ++x) {
                const std::uint8_t index =
                    pictures[k][static_cast<std::size_t>((y / SCALE) * FRAME_SIDE + x / SCALE)];
                pixels[static_cast<std::size_t>((y0 + y) * width + x0 + x)] =
                    index == BORDER ? 0 : index;
            }
    }
    PngPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = widen_component(GamePalette[i]);
    for (std::size_t c = 0; c < 3; ++c)
        palette[3 * BORDER + c] = BORDER_GREY;

    FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    std::string why;
    return write_indexed_png(file.get(), static_cast<std::uint32_t>(width),
                             static_cast<std::uint32_t>(height), pixels, palette,
                             PngDeflateMemory::standard, why) == PngWriteResult::ok &&
           std::fclose(file.release()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    start_program(argc, argv, ProgramKind::console);
    const char* program = argc > 0 ? argv[0] : "make_samples";
    std::string preview;
    if (argc == 4 && std::strcmp(argv[2], "--preview") == 0)
        preview = argv[3];
    else if (argc != 2) {
        std::fprintf(stderr, "usage: %s out-dir [ --preview sheet.png ]\n", program);
        return 1;
    }
    const std::string dir = argv[1];

    std::vector<FrameImage> pictures;
    pictures.reserve(DESIGNS.size());
    for (const Design& d : DESIGNS)
        pictures.push_back(draw_helmet(d));
    const std::span<const FrameImage> helmets(pictures.data(), HELMET_COUNT);

    struct Output {
        std::string name;
        bool ok = false;
    };
    const std::array<Output, 4> outputs = {{
        {"HELMETS.DAT", write_helmet_file(dir + "/HELMETS.DAT", helmets)},
        {"HELMET.PCX", write_bytes(dir + "/HELMET.PCX", pcx_bytes(pictures.back()))},
        {NAMES_FILE, write_bytes(dir + "/" + NAMES_FILE, names_bytes())},
        {"RIDEZIR.DAT", write_bytes(dir + "/RIDEZIR.DAT", prefs_bytes())},
    }};
    for (const Output& out : outputs)
        if (!out.ok) {
            std::fprintf(stderr, "%s: cannot write %s/%s\n", program, dir.c_str(),
                         out.name.c_str());
            return 1;
        }
    if (!preview.empty() && !write_preview(preview, pictures)) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, preview.c_str());
        return 1;
    }
    return 0;
}
