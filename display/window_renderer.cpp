// The window driver's other presenter, an SDL renderer: with
// HELMET_RENDERER=gpu, or where the window's framebuffer is not 32 bits a
// pixel. The frame buffer is converted through a 256-entry ARGB table into
// one 320 x 200 streaming texture, drawn with nearest sampling into an
// intermediate target at the whole-number scale, and the target linearly
// into the picture rectangle.
#include <algorithm>
#include <cstdint>

#include "common/palette.h"
#include "display/machine.h"
#include "display/window.h"

namespace display_detail {

namespace {

struct Renderer {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* screen = nullptr;  // 320 x 200 ARGB8888, streaming, nearest
    SDL_Texture* scaled = nullptr;  // whole-number multiple of 320 x 200, target, linear
    int scaled_w = 0;
    int scaled_h = 0;
};

Renderer in_use;

SDL_Texture* make_screen_texture()
{
    SDL_Texture* texture =
        SDL_CreateTexture(in_use.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                          SCREEN_WIDTH, SCREEN_HEIGHT);
    if (texture != nullptr)
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return texture;
}

bool convert_texture()
{
    Machine& m = machine();
    WindowState& window = window_state();
    if (m.palette_changed || window.picture_stale) {
        for (std::size_t i = 0; i < window.colours.size(); ++i) {
            window.colours[i] = 0xFF000000u | (Uint32{widen_component(m.palette[3 * i])} << 16) |
                                (Uint32{widen_component(m.palette[3 * i + 1])} << 8) |
                                Uint32{widen_component(m.palette[3 * i + 2])};
        }
        m.palette_changed = false;
    }
    window.shown_writes = m.frame_writes;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(in_use.screen, nullptr, &pixels, &pitch) != 0)
        return false;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
        const std::uint8_t* source = m.frame.data() + y * SCREEN_WIDTH;
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            row[x] = window.colours[source[x]];
    }
    SDL_UnlockTexture(in_use.screen);
    window.picture_stale = false;
    return true;
}

// The intermediate target for a picture of w x h output pixels; nullptr
// when the renderer has no render targets.
SDL_Texture* scaled_target(int w, int h)
{
    if (SDL_RenderTargetSupported(in_use.renderer) != SDL_TRUE)
        return nullptr;
    const int want_w = SCREEN_WIDTH * std::max(1, w / SCREEN_WIDTH);
    const int want_h = SCREEN_HEIGHT * std::max(1, h / SCREEN_HEIGHT);
    if (in_use.scaled != nullptr && in_use.scaled_w == want_w && in_use.scaled_h == want_h)
        return in_use.scaled;
    if (in_use.scaled != nullptr)
        SDL_DestroyTexture(in_use.scaled);
    in_use.scaled = SDL_CreateTexture(in_use.renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_TARGET, want_w, want_h);
    in_use.scaled_w = in_use.scaled != nullptr ? want_w : 0;
    in_use.scaled_h = in_use.scaled != nullptr ? want_h : 0;
    if (in_use.scaled != nullptr)
        SDL_SetTextureScaleMode(in_use.scaled, SDL_ScaleModeLinear);
    return in_use.scaled;
}

}  // namespace

bool renderer_open(SDL_Window* window, Uint32 flags)
{
    in_use.renderer = SDL_CreateRenderer(window, -1, flags);
    if (in_use.renderer != nullptr)
        in_use.screen = make_screen_texture();
    return in_use.screen != nullptr;
}

bool renderer_in_use()
{
    return in_use.renderer != nullptr;
}

void renderer_present()
{
    if (in_use.screen == nullptr)
        return;  // no texture after a device reset: nothing can be shown
    if (picture_changed() && !convert_texture())
        return;
    int out_w = 0;
    int out_h = 0;
    SDL_GetRendererOutputSize(in_use.renderer, &out_w, &out_h);
    window_state().drawn_w = out_w;
    window_state().drawn_h = out_h;
    const PictureRect r = picture_rect(out_w, out_h, window_state().square);
    const SDL_Rect destination{r.x, r.y, r.w, r.h};

    SDL_SetRenderTarget(in_use.renderer, nullptr);
    SDL_SetRenderDrawColor(in_use.renderer, 0, 0, 0, 255);
    SDL_RenderClear(in_use.renderer);
    const bool whole_scale = r.w % SCREEN_WIDTH == 0 && r.h % SCREEN_HEIGHT == 0;
    SDL_Texture* target = whole_scale ? nullptr : scaled_target(r.w, r.h);
    if (target != nullptr && SDL_SetRenderTarget(in_use.renderer, target) == 0) {
        SDL_RenderCopy(in_use.renderer, in_use.screen, nullptr, nullptr);
        SDL_SetRenderTarget(in_use.renderer, nullptr);
        SDL_RenderCopy(in_use.renderer, target, nullptr, &destination);
    } else {
        SDL_SetRenderTarget(in_use.renderer, nullptr);
        SDL_RenderCopy(in_use.renderer, in_use.screen, nullptr, &destination);
    }
    SDL_RenderPresent(in_use.renderer);
}

// The renderer lost its textures: make them again; the next present fills
// them.
void renderer_reset()
{
    if (in_use.renderer == nullptr)
        return;
    if (in_use.scaled != nullptr)
        SDL_DestroyTexture(in_use.scaled);
    in_use.scaled = nullptr;
    in_use.scaled_w = 0;
    in_use.scaled_h = 0;
    if (in_use.screen != nullptr)
        SDL_DestroyTexture(in_use.screen);
    in_use.screen = make_screen_texture();
    window_state().picture_stale = true;
    window_state().present_due = true;
}

void renderer_close()
{
    if (in_use.scaled != nullptr)
        SDL_DestroyTexture(in_use.scaled);
    if (in_use.screen != nullptr)
        SDL_DestroyTexture(in_use.screen);
    if (in_use.renderer != nullptr)
        SDL_DestroyRenderer(in_use.renderer);
    in_use = Renderer{};
}

}  // namespace display_detail
