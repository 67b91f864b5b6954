// The one program window shared by the render drivers.
#pragma once
#include <cstdint>

#include "media/render/render_driver.h"

namespace media {

// Creates the window for a display request: windowed for depth 0, full
// screen at the requested mode otherwise. extra_flags are SDL window flags
// (SDL_WINDOW_OPENGL for the GL driver). Null on failure.
SDL_Window* CreateDisplayWindow(const TDisplayRequest& request, uint32_t extra_flags);
void DestroyDisplayWindow(SDL_Window* window);

// How a driver shows its display-size picture in a window of w x h pixels:
// true when the window is the same size or a whole multiple of it in both
// directions alike, so each pixel is copied (repeated); otherwise the picture
// is smoothed, so no row or column comes out wider than its neighbours.
bool ShowsPixelsWhole(int w, int h, int display_w, int display_h);

}  // namespace media
