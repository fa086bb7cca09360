/* The floor under the program's start-up (bench/app_throughput.sh): a bare SDL
 * program that opens a window of the given size, fills its surface once, shows
 * it, says so on stderr and waits to be ended. It starts SDL's video the way
 * the program does (X11 shared-memory surfaces, no GL), so what it takes is
 * what any SDL program takes before its first frame: the kernel's exec and
 * page faults, the loading of SDL's libraries and SDL's own start.
 *
 *   cc -O2 bench/sdl_floor.c $(pkg-config --cflags --libs sdl2) -o sdl_floor
 *   sdl_floor [WIDTH HEIGHT]
 */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    int width = argc > 2 ? atoi(argv[1]) : 1200;
    int height = argc > 2 ? atoi(argv[2]) : 760;
    if (width <= 0 || height <= 0) {
        fprintf(stderr, "sdl_floor: bad size\n");
        return 2;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "sdl_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                          SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : NULL;
    if (!surface) {
        fprintf(stderr, "sdl_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 0x1e, 0x1e, 0x2e));
    if (SDL_UpdateWindowSurface(window) != 0) {
        fprintf(stderr, "sdl_floor: %s\n", SDL_GetError());
        return 1;
    }
    fprintf(stderr, "sdl_floor: first frame shown at %d by %d\n", width, height);
    fflush(stderr);
    SDL_Event event;
    while (SDL_WaitEvent(&event))
        if (event.type == SDL_QUIT) break;
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
