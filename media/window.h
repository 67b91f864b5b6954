// The one program window shared by the render drivers.
#pragma once
#include <cstdint>

#include "media/render_driver.h"

namespace media {

// Creates the window for a display request: windowed for depth 0, full
// screen at the requested mode otherwise. extra_flags are SDL window flags
// (SDL_WINDOW_OPENGL for the GL driver). Null on failure.
SDL_Window* CreateDisplayWindow(const TDisplayRequest& request, uint32_t extra_flags);
void DestroyDisplayWindow(SDL_Window* window);

}  // namespace media
