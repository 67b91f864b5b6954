// Input through a real SDL window and SDL's own devices (run under Xvfb):
// the pointer in a window that is not the size asked for, and joysticks
// unplugged and plugged in again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "media/render/graphics.h"
#include "media/platform/input.h"
#include "display_fixture.h"
#include "media/platform/platform.h"
#include "media/render/render_driver.h"

namespace {

class WindowInput : public gputest::DisplayTest {};

using gputest::Resize;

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

// ---- Joysticks through SDL's virtual devices ---------------------------------

// Device index of the attached virtual pad of that name, or -1.
int DeviceIndex(const std::string& name) {
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (const char* n = SDL_JoystickNameForIndex(i); n && name == n) return i;
  return -1;
}

void Plug(const char* name, Uint16 vendor) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = 2;
  desc.nbuttons = 4;
  desc.vendor_id = vendor;
  desc.product_id = 1;
  desc.name = name;
  ASSERT_GE(SDL_JoystickAttachVirtualEx(&desc), 0) << SDL_GetError();
  media::PumpEvents();
}

void Unplug(const char* name) {
  const int index = DeviceIndex(name);
  ASSERT_GE(index, 0);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  media::PumpEvents();
}

void SetButton(const char* name, int button, bool down) {
  SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(DeviceIndex(name)));
  ASSERT_NE(joy, nullptr);
  SDL_JoystickSetVirtualButton(joy, button, down ? SDL_PRESSED : SDL_RELEASED);
  media::PumpEvents();
}

// Unplugging a pad leaves the others where they are; it reads as not held
// until it comes back, into its own port; a new pad takes a port no pad
// has had.
TEST_F(WindowInput, JoysticksKeepTheirPortsWhenUnplugged) {
  Plug("Pad Alpha", 0x1111);
  Plug("Pad Beta", 0x2222);
  ASSERT_EQ(media::JoyCount(), 2);
  EXPECT_EQ(media::JoyName(0), "Pad Alpha");
  EXPECT_EQ(media::JoyName(1), "Pad Beta");

  SetButton("Pad Alpha", 1, true);
  EXPECT_EQ(media::JoyButtonDown(1, 0), 1);
  Unplug("Pad Alpha");
  EXPECT_EQ(media::JoyAttached(0), 0);
  EXPECT_EQ(media::JoyButtonDown(1, 0), 0);  // let go with it
  EXPECT_EQ(media::JoyCount(), 2);
  EXPECT_EQ(media::JoyName(1), "Pad Beta");
  SetButton("Pad Beta", 2, true);
  EXPECT_EQ(media::JoyButtonDown(2, 1), 1);  // pad 2 still drives port 1
  EXPECT_EQ(media::JoyButtonDown(2, 0), 0);

  Plug("Pad Gamma", 0x3333);
  EXPECT_EQ(media::JoyName(2), "Pad Gamma");
  EXPECT_EQ(media::JoyAttached(0), 0);
  Plug("Pad Alpha", 0x1111);
  EXPECT_EQ(media::JoyAttached(0), 1);
  EXPECT_EQ(media::JoyName(0), "Pad Alpha");
  SetButton("Pad Alpha", 3, true);
  EXPECT_EQ(media::JoyButtonDown(3, 0), 1);

  for (const char* name : {"Pad Alpha", "Pad Beta", "Pad Gamma"}) Unplug(name);
}

}  // namespace
