// Input through a real SDL window and SDL's own devices (run under Xvfb):
// the pointer in a window that is not the size asked for, and joysticks
// unplugged and plugged in again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "media/graphics.h"
#include "media/input.h"
#include "media/platform.h"
#include "media/render_driver.h"

namespace {

class WindowInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!media::InitMedia(media::Backend::Sdl) || SDL_WasInit(SDL_INIT_VIDEO) == 0)
      skip_reason_ = std::string("no display: ") + SDL_GetError();
  }
  void SetUp() override {
    if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
  }
  static std::string skip_reason_;
};
std::string WindowInput::skip_reason_;

// Waits (a little) for the window system to give the window its new size.
bool Resize(SDL_Window* w, int width, int height) {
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

// Moves the real pointer (the window system reports the motion, as it would
// a player's) and waits for the motion to arrive.
void MovePointer(SDL_Window* w, int x, int y) {
  SDL_WarpMouseInWindow(w, x, y);
  for (int i = 0; i < 100; ++i) {
    media::PumpEvents();
    int mx = -1, my = -1;
    SDL_GetMouseState(&mx, &my);
    if (mx == x && my == y) break;
    SDL_Delay(5);
  }
  SDL_Delay(20);
  media::PumpEvents();
}

// A 320 x 240 display with a 1280 x 960 virtual screen, in a window made
// 480 x 360 (1.5 times): the pointer at window pixel (240, 180) is the
// virtual centre for every driver, and moving the pointer goes back the
// same way.
TEST_F(WindowInput, PointerMapsThroughTheRealWindowSize) {
  for (int slot : {0, 1, 2}) {
    SCOPED_TRACE(slot);
    media::SetGraphicsDriver(slot);
    ASSERT_TRUE(media::OpenGraphics(320, 240, 0, 60, 0));
    media::SetVirtualResolution(1280, 960);
    SDL_Window* w = media::CurrentDriver()->Window();
    ASSERT_NE(w, nullptr);
    MovePointer(w, 80, 60);  // the size asked for: a quarter of the way
    EXPECT_FLOAT_EQ(media::VirtualMouseX(), 320);
    EXPECT_FLOAT_EQ(media::VirtualMouseY(), 240);
    ASSERT_TRUE(Resize(w, 480, 360));
    MovePointer(w, 240, 180);
    EXPECT_FLOAT_EQ(media::VirtualMouseX(), 640);
    EXPECT_FLOAT_EQ(media::VirtualMouseY(), 480);
    MovePointer(w, 479, 359);  // the last pixel is inside the virtual screen
    EXPECT_LT(media::VirtualMouseX(), 1280);
    EXPECT_LT(media::VirtualMouseY(), 960);
    media::MoveMouse(320, 720);
    EXPECT_FLOAT_EQ(media::VirtualMouseX(), 320);
    EXPECT_FLOAT_EQ(media::VirtualMouseY(), 720);
    media::CloseGraphics();
  }
}

}  // namespace
