// minimal_page: the floor for the web page's first screen (make web-bench,
// bench/web_page_bench.js). The least an SDL2 WebAssembly page does to show
// a 320 x 200 picture: SDL's emscripten video driver on the page's one
// canvas, a window of the canvas's size, its window surface filled once
// with a picture (each screen pixel a block, as the window driver scales)
// and shown, and main returns, leaving the page as it is. It is built with
// the same emscripten and SDL as the page's programs and loaded as they are
// (an ES module that the page instantiates, bench/minimal_page.html), but
// without what the editor needs beyond a picture: no IndexedDB, no ASYNCIFY.
#include <SDL.h>

int main()
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("minimal_page", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, 880, 660, 0);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr || surface->format->BytesPerPixel != 4)
        return 1;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                              static_cast<std::ptrdiff_t>(y) * surface->pitch);
        const int v = y * 200 / surface->h;
        for (int x = 0; x < surface->w; ++x) {
            const int h = x * 320 / surface->w;
            row[x] = SDL_MapRGB(surface->format, static_cast<Uint8>(h), static_cast<Uint8>(v),
                                static_cast<Uint8>(h ^ v));
        }
    }
    SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window);
    return 0;
}
