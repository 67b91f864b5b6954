// What the tests in real windows share (run under Xvfb): the render drivers
// by slot, a fixture that starts SDL once and skips every test when there is
// no display, a driver opened on a window of the tests' size, a rectangle
// quad, and a wait for the window system to carry out a resize.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "media/platform/platform.h"
#include "media/render/render_driver.h"
#include "media/sdl/sdl_backend.h"

namespace gputest {

constexpr int kW = 320, kH = 240;  // display pixels

struct DriverCase {
  int slot;
  const char* name;
  std::unique_ptr<media::TRenderDriver> (*make)();
};
inline const DriverCase kDrivers[] = {
    {0, "OpenGL", media::MakeGLDriver},
    {1, "DirectX 9", media::MakeSDLRendererDriver},
    {2, "DirectX 7", media::MakeSoftwareDriver},
};
// The two that hand their drawing to a GPU (or a GL of its own).
inline const DriverCase kGpuDrivers[] = {kDrivers[0], kDrivers[1]};

class DisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!media::InitMedia(media::SdlBackend()) || SDL_WasInit(SDL_INIT_VIDEO) == 0)
      skip_reason_ = std::string("no display: ") + SDL_GetError();
  }
  void SetUp() override {
    if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
  }
  // A kW x kH window of the driver, captioned after the test and the driver.
  static std::unique_ptr<media::TRenderDriver> Opened(const DriverCase& c, const char* what) {
    auto driver = c.make();
    media::TDisplayRequest req;
    req.width = kW;
    req.height = kH;
    req.caption = std::string(what) + ": " + c.name;
    if (!driver->Open(req)) return nullptr;
    return driver;
  }
  static inline std::string skip_reason_;
};

// A w x h rectangle with its top-left corner at (x, y), corners clockwise
// from there.
inline media::TQuad Rect(float x, float y, float w, float h) {
  media::TQuad q;
  q.x[0] = x, q.y[0] = y;
  q.x[1] = x + w, q.y[1] = y;
  q.x[2] = x + w, q.y[2] = y + h;
  q.x[3] = x, q.y[3] = y + h;
  return q;
}

// Asks for a window size and waits (a little) for the window system to give
// it; false when it did not.
inline bool Resize(SDL_Window* w, int width, int height) {
  SDL_SetWindowSize(w, width, height);
  for (int i = 0; i < 100; ++i) {
    media::PumpEvents();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    if (ww == width && wh == height) return true;
    SDL_Delay(10);
  }
  return false;
}

}  // namespace gputest
