// The window driver's own presenter: the picture scaled straight into the
// window's framebuffer (SDL_GetWindowSurface, with
// SDL_HINT_FRAMEBUFFER_ACCELERATION 0 so that SDL does not build the
// framebuffer through OpenGL), or where the window system has a canvas of
// its own (a browser's) into a surface of the canvas's pixels, which the
// window system puts on the canvas. Per picture column and row a sample
// (source pixel, its neighbour and a weight) is made once per window size.
// Each source row is scaled across once; each picture row is then a copy of
// one scaled row or a blend of two, made a whole row at a time. A picture
// drawn whole (after a resize or an expose) first fills the bars around it,
// not the whole window.
//
// On machines without a GPU (Mesa's software rasteriser, virtual machines,
// remote desktops) SDL's OpenGL renderer costs about 50 ms and 85 MB before
// the first picture, and its software renderer needs two stretches a
// present; this way a whole 1920 x 1440 picture takes a few milliseconds.
#include <algorithm>
#include <array>
#include <cstdint>

#include "common/palette.h"
#include "display/machine.h"
#include "display/window.h"
#include "display/window_system.h"

namespace display_detail {

namespace {

// The largest picture side the driver scales itself; a picture in a larger
// window stays this size, centred.
constexpr int PICTURE_MAX_SIDE = 16384;

// Where one column or row of the picture takes its colour from: a pixel of
// the frame buffer (column 0..319 or row 0..199), blended with the next one
// by weight / 256.
struct Sample {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint16_t weight = 0;  // of second, 0..256
};

// Per column and per row of the picture rectangle, its sample; and two
// frame buffer rows scaled across, the ones the last picture rows blended.
struct Scaler {
    std::array<Sample, PICTURE_MAX_SIDE> columns{};
    std::array<Sample, PICTURE_MAX_SIDE> rows{};
    int width = 0;  // the picture rectangle the samples are for
    int height = 0;
    bool square = false;
    std::array<std::array<Uint32, PICTURE_MAX_SIDE>, 2> scaled_rows{};
    std::array<int, 2> scaled_row_of{-1, -1};  // the frame buffer row in each, -1 none
};

Scaler* scaler = nullptr;  // allocated by scaler_start, never freed

// The framebuffer as last drawn; SDL makes it anew after a resize.
struct Framebuffer {
    SDL_Surface* surface = nullptr;
    int width = 0;
    int height = 0;
    Uint32 colours_format = 0;  // the pixel format the window's colours are in
};

Framebuffer drawn;

// With the window system's own canvas: the surface the picture is drawn
// into, of the canvas's size, made by the scaler.
SDL_Surface* canvas = nullptr;

// The surface of the canvas's size, made anew when the canvas's size
// changed; nullptr while the canvas has no pixels or no memory is left.
SDL_Surface* canvas_surface()
{
    int width = 0;
    int height = 0;
    canvas_size(&width, &height);
    if (width <= 0 || height <= 0)
        return nullptr;
    if (canvas != nullptr && canvas->w == width && canvas->h == height)
        return canvas;
    if (canvas != nullptr)
        SDL_FreeSurface(canvas);
    // Bytes red, green, blue, alpha in memory, as the canvas takes them.
    canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    return canvas;
}

// c0 blended with c1 by weight / 256, each of the four bytes on its own, so
// that any 32-bit pixel format with 8-bit components blends right.
Uint32 blend(Uint32 c0, Uint32 c1, Uint32 weight)
{
    const Uint32 keep = 256 - weight;
    const Uint32 low =
        (((c0 & 0x00FF00FFu) * keep + (c1 & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    const Uint32 high =
        (((c0 >> 8) & 0x00FF00FFu) * keep + ((c1 >> 8) & 0x00FF00FFu) * weight) & 0xFF00FF00u;
    return low | high;
}

// The samples of one axis: a picture of length pixels showing count frame
// buffer pixels, each first repeated by the whole-number scale, then the
// result stretched linearly to length (pixel centres matched, edges held).
void make_samples(int length, int count, Sample* samples)
{
    const int scale = std::max(1, length / count);
    const int whole = count * scale;  // the whole-number scaled length
    for (int i = 0; i < length; ++i) {
        const double at = std::clamp((i + 0.5) * whole / length - 0.5, 0.0, whole - 1.0);
        const int first = static_cast<int>(at);
        const int second = std::min(first + 1, whole - 1);
        const auto weight = static_cast<std::uint16_t>((at - first) * 256 + 0.5);
        Sample& sample = samples[i];
        sample.first = static_cast<std::uint16_t>(first / scale);
        sample.second = static_cast<std::uint16_t>(second / scale);
        sample.weight = sample.first == sample.second ? 0 : weight;
    }
}

// Frame buffer row source scaled across the picture's width, from the two
// kept; made when neither holds it, over the one not holding keep.
const Uint32* scaled_row(int source, int keep)
{
    for (std::size_t slot = 0; slot < 2; ++slot) {
        if (scaler->scaled_row_of[slot] == source)
            return scaler->scaled_rows[slot].data();
    }
    const std::size_t slot = scaler->scaled_row_of[0] == keep ? 1 : 0;
    const std::uint8_t* pixels = machine().frame.data() + source * SCREEN_WIDTH;
    const auto& colours = window_state().colours;
    Uint32* out = scaler->scaled_rows[slot].data();
    for (int x = 0; x < scaler->width; ++x) {
        const Sample& sample = scaler->columns[static_cast<std::size_t>(x)];
        const Uint32 c0 = colours[pixels[sample.first]];
        out[x] = sample.weight == 0 ? c0 : blend(c0, colours[pixels[sample.second]], sample.weight);
    }
    scaler->scaled_row_of[slot] = source;
    return out;
}

// Two scaled rows blended into out by weight / 256: blend on each pixel,
// made byte by byte in 16-bit sums (at most 255 x 256), which the compiler
// turns into vector code.
void blend_rows(const Uint32* first, const Uint32* second, Uint32* out, int count, Uint32 weight)
{
    const auto* a = reinterpret_cast<const std::uint8_t*>(first);
    const auto* b = reinterpret_cast<const std::uint8_t*>(second);
    auto* mixed = reinterpret_cast<std::uint8_t*>(out);
    const auto keep = static_cast<std::uint16_t>(256 - weight);
    const auto take = static_cast<std::uint16_t>(weight);
    const std::size_t bytes = 4 * static_cast<std::size_t>(count);
    for (std::size_t i = 0; i < bytes; ++i) {
        const auto sum = static_cast<std::uint16_t>(static_cast<std::uint16_t>(a[i] * keep) +
                                                    static_cast<std::uint16_t>(b[i] * take));
        mixed[i] = static_cast<std::uint8_t>(sum >> 8);
    }
}

// The window's colours in the framebuffer's pixel format.
void map_colours(const SDL_PixelFormat* format)
{
    Machine& m = machine();
    auto& colours = window_state().colours;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = SDL_MapRGB(format, widen_component(m.palette[3 * i]),
                                widen_component(m.palette[3 * i + 1]),
                                widen_component(m.palette[3 * i + 2]));
    }
    drawn.colours_format = format->format;
    m.palette_changed = false;
}

// The picture rectangle in a framebuffer of width x height, at most
// PICTURE_MAX_SIDE a side, with the samples made for its size.
PictureRect fit_samples(int width, int height, bool square)
{
    PictureRect r = picture_rect(width, height, square);
    r.x += std::max(0, r.w - PICTURE_MAX_SIDE) / 2;
    r.y += std::max(0, r.h - PICTURE_MAX_SIDE) / 2;
    r.w = std::min(r.w, PICTURE_MAX_SIDE);
    r.h = std::min(r.h, PICTURE_MAX_SIDE);
    if (scaler->width != r.w || scaler->height != r.h || scaler->square != square) {
        make_samples(r.w, SCREEN_WIDTH, scaler->columns.data());
        make_samples(r.h, SCREEN_HEIGHT, scaler->rows.data());
        scaler->width = r.w;
        scaler->height = r.h;
        scaler->square = square;
    }
    scaler->scaled_row_of = {-1, -1};
    return r;
}

void draw_rows(SDL_Surface* surface, const PictureRect& r)
{
    for (int y = 0; y < r.h; ++y) {
        const Sample& sample = scaler->rows[static_cast<std::size_t>(y)];
        auto* out =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                      static_cast<std::ptrdiff_t>(r.y + y) * surface->pitch) +
            r.x;
        const Uint32* first = scaled_row(sample.first, sample.second);
        if (sample.weight == 0) {
            std::copy(first, first + r.w, out);
            continue;
        }
        blend_rows(first, scaled_row(sample.second, sample.first), out, r.w, sample.weight);
    }
}

// The black bars around the picture, where the framebuffer has them.
void fill_bars(SDL_Surface* surface, const PictureRect& r)
{
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const std::array<SDL_Rect, 4> bars{{
        {0, 0, surface->w, r.y},
        {0, r.y + r.h, surface->w, surface->h - r.y - r.h},
        {0, r.y, r.x, r.h},
        {r.x + r.w, r.y, surface->w - r.x - r.w, r.h},
    }};
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0)
            SDL_FillRect(surface, &bar, black);
    }
}

}  // namespace

bool scaler_start()
{
    if (scaler == nullptr)
        scaler = allocate_block<Scaler>();
    return scaler != nullptr;
}

// Draws the picture into the window's framebuffer and shows it; after a
// resize or an expose the whole window, bars included.
void scaler_present()
{
    WindowState& window = window_state();
    SDL_Surface* surface =
        window.own_canvas ? canvas_surface() : SDL_GetWindowSurface(window.window);
    if (surface == nullptr || surface->format->BytesPerPixel != 4)
        return;
    const bool fresh = surface != drawn.surface || surface->w != drawn.width ||
                       surface->h != drawn.height || window.picture_stale;
    if (machine().palette_changed || fresh || drawn.colours_format != surface->format->format)
        map_colours(surface->format);
    const PictureRect r = fit_samples(surface->w, surface->h, window.square);

    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    if (fresh)
        fill_bars(surface, r);
    draw_rows(surface, r);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    window.shown_writes = machine().frame_writes;
    window.picture_stale = false;
    drawn.surface = surface;
    drawn.width = surface->w;
    drawn.height = surface->h;
    window.drawn_w = surface->w;
    window.drawn_h = surface->h;
    if (window.own_canvas) {
        const auto* pixels = static_cast<const std::uint8_t*>(surface->pixels);
        if (fresh)
            show_on_canvas(pixels, surface->w, surface->h, 0, 0, surface->w, surface->h);
        else
            show_on_canvas(pixels, surface->w, surface->h, r.x, r.y, r.w, r.h);
    } else if (fresh) {
        SDL_UpdateWindowSurface(window.window);
    } else {
        const SDL_Rect picture{r.x, r.y, r.w, r.h};
        SDL_UpdateWindowSurfaceRects(window.window, &picture, 1);
    }
}

void reset_scaler()
{
    drawn = Framebuffer{};
    if (canvas != nullptr)
        SDL_FreeSurface(canvas);
    canvas = nullptr;
}

}  // namespace display_detail
