// The floor of a CPU-drawn window: a bare SDL loop that fills a window's
// whole buffer with one colour and presents it, 300 frames, timed as the
// editor's scroll run times its frames (fill to present). Prints the same
// line as `ZAND_BENCH=scroll`.
//
// Usage: zand_sdl_fill_loop WIDTH HEIGHT (device pixels)

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    int width = argc > 2 ? std::atoi(argv[1]) : 1280;
    int height = argc > 2 ? std::atoi(argv[2]) : 820;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("fill", 0, 0, width, height, SDL_WINDOW_SHOWN);
    if (!window) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<double> samples;
    for (uint32_t frame = 0; samples.size() < 300; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        auto start = std::chrono::steady_clock::now();
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface) break;
        SDL_LockSurface(surface);
        auto* pixels = static_cast<uint32_t*>(surface->pixels);
        uint32_t colour = 0xff1b1e24u + (frame & 1);
        for (int y = 0; y < surface->h; ++y)
            std::fill_n(pixels + size_t(y) * (surface->pitch / 4), surface->w, colour);
        SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window);
        auto end = std::chrono::steady_clock::now();
        if (frame >= 1) samples.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(samples.begin(), samples.end());
    size_t n = samples.size();
    if (n == 0) return 1;
    std::printf("SDL scroll_frames=%zu p50_ms=%.2f p95_ms=%.2f max_ms=%.2f\n", n,
                samples[size_t(std::floor(0.5 * double(n - 1)))], samples[size_t(std::floor(0.95 * double(n - 1)))],
                samples[n - 1]);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
