// The program window.
#include "media/render/window.h"

#include <SDL.h>

#include "media/platform/platform.h"

namespace media {

// Nonzero depth adds the full-screen flag, and an empty caption falls back to WindowCaption(). The
// window is centred.
SDL_Window* CreateDisplayWindow(const TDisplayRequest& request, uint32_t extra_flags) {
  uint32_t flags = SDL_WINDOW_SHOWN | extra_flags;
  if (request.depth != 0) flags |= SDL_WINDOW_FULLSCREEN;
  const Str& caption = request.caption.empty() ? WindowCaption() : request.caption;
  SDL_Window* w = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, request.width, request.height, flags);
  if (!w) return nullptr;
  // For full screen, the mode nearest width, height and hertz on display 0 is set on the window.
  // Depth 16 asks for RGB565 and any other depth for RGB888. When SDL finds no close mode, the
  // window keeps its default.
  if (request.depth != 0) {
    SDL_DisplayMode mode{};
    mode.w = request.width;
    mode.h = request.height;
    mode.refresh_rate = request.hertz;
    mode.format = request.depth == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    SDL_DisplayMode closest{};
    if (SDL_GetClosestDisplayMode(0, &mode, &closest)) SDL_SetWindowDisplayMode(w, &closest);
  }
  return w;
}

void DestroyDisplayWindow(SDL_Window* window) {
  if (window) SDL_DestroyWindow(window);
}

// A display 320x240 in 960x720 gives 3 and 3, so true; in 960x480 it gives 3 and 2, so false. A
// zero display size returns false before dividing.
bool ShowsPixelsWhole(int w, int h, int display_w, int display_h) {
  return display_w > 0 && display_h > 0 && w % display_w == 0 && h % display_h == 0 &&
         w / display_w == h / display_h;
}

}  // namespace media
