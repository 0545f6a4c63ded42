// minimal_window: the floor for the window driver's start-up, memory and
// idle figures (display_window_bench.sh). The least an SDL2 program does
// to show a 320 x 200 picture: a window of the driver's first size, a
// renderer, one streaming texture filled once and drawn to the whole
// window, one present, then SDL_WaitEvent until SIGTERM or SIGINT.
//
//   minimal_window [software|default] [WIDTH HEIGHT]
//
// software (the default): SDL's software renderer with the window's
// framebuffer not made through OpenGL (SDL_HINT_FRAMEBUFFER_ACCELERATION
// 0), the best settings on a machine without a GPU. default: SDL's first
// choice of renderer.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    const bool software = argc < 2 || std::strcmp(argv[1], "default") != 0;
    const int width = argc > 3 ? std::atoi(argv[2]) : 960;
    const int height = argc > 3 ? std::atoi(argv[3]) : 720;
    if (software) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("minimal_window", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, 0);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer != nullptr
                               ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                   SDL_TEXTUREACCESS_STREAMING, 320, 200)
                               : nullptr;
    if (texture == nullptr)
        return 1;
    std::vector<Uint32> pixels(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            pixels[static_cast<std::size_t>(y * 320 + x)] =
                0xFF000000u | static_cast<Uint32>(x * 0x010203 + y);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), 320 * 4);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    SDL_Event event{};
    while (SDL_WaitEvent(&event) != 0) {
        if (event.type == SDL_QUIT)
            break;
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
