// Input polling: hit counts, the character queue, focus changes, the mouse
// in virtual units and joysticks, all driven through the headless back end.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "media/platform/letterbox.h"
#include "support/harness.h"

namespace hl = media::headless;

namespace {

class Input : public harness::HeadlessTest {};

TEST_F(Input, HitsCountPressesUntilRead) {
  hl::TapKey(media::key::Z);
  hl::PressKey(media::key::Z);
  EXPECT_EQ(media::KeyIsDown(media::key::Z), 1);
  hl::PressKey(media::key::Z);  // still held: not a new press
  EXPECT_EQ(media::KeyHitCount(media::key::Z), 2);
  EXPECT_EQ(media::KeyHitCount(media::key::Z), 0);
  hl::ReleaseKey(media::key::Z);
  EXPECT_EQ(media::KeyIsDown(media::key::Z), 0);
  EXPECT_EQ(media::KeyIsDown(300), 0);  // out of range reads as up
  hl::PressMouse(1);
  hl::ReleaseMouse(1);
  EXPECT_EQ(media::MouseHitCount(1), 1);
  EXPECT_EQ(media::MouseIsDown(1), 0);
}

// A press reads as held from when it arrives until the second frame latch
// after it, however soon it was let go; a flush forgets it, and a key held
// on reads as held throughout.
TEST_F(Input, TapsReadAsHeldForAWholeFrame) {
  struct Case {
    const char* what;
    std::function<void()> press;
    std::function<int()> read;
    std::vector<int> reads;  // at once, then after each of three latches
  };
  const Case cases[] = {
      {"a key tap", [] { hl::TapKey(media::key::Z); }, [] { return media::KeyDownOrTapped(media::key::Z); },
       {1, 1, 0, 0}},
      {"a click", [] { hl::PressMouse(2), hl::ReleaseMouse(2); }, [] { return media::MouseDownOrClicked(2); },
       {1, 1, 0, 0}},
      {"a key held", [] { hl::PressKey(media::key::X); }, [] { return media::KeyDownOrTapped(media::key::X); },
       {1, 1, 1, 1}},
      {"nothing", [] {}, [] { return media::KeyDownOrTapped(media::key::V); }, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    media::input_events::ResetAll();
    c.press();
    std::vector<int> reads = {c.read()};
    for (int i = 0; i < 3; ++i) {
      media::LatchTaps();
      reads.push_back(c.read());
    }
    EXPECT_EQ(reads, c.reads);
  }
  media::input_events::ResetAll();
  hl::TapKey(media::key::Z);
  hl::PressKey(media::key::X);
  media::FlushHits();
  EXPECT_EQ(media::KeyDownOrTapped(media::key::Z), 0);
  EXPECT_EQ(media::KeyDownOrTapped(media::key::X), 1);  // still held
  EXPECT_EQ(media::KeyIsDown(media::key::Z), 0);       // the raw state never saw it held
}

TEST_F(Input, CharacterQueueHolds256AndFocusChangesFlushEverything) {
  hl::TypeText(std::string(300, 'x'));
  int n = 0;
  while (media::NextChar() != 0) ++n;
  EXPECT_EQ(n, 256);

  hl::PressKey(media::key::Left);
  hl::PressMouse(2);
  hl::TypeText("ab");
  hl::LoseFocus();
  EXPECT_EQ(media::KeyIsDown(media::key::Left), 0);
  EXPECT_EQ(media::KeyHitCount(media::key::Left), 0);
  EXPECT_EQ(media::MouseHitCount(2), 0);
  EXPECT_EQ(media::NextChar(), 0);
}

TEST_F(Input, MouseIsInVirtualUnits) {
  harness::OpenDisplay(800, 600, 1600, 900);
  hl::MoveMouseTo(1600, 450);
  EXPECT_FLOAT_EQ(media::VirtualMouseX(), 1600);
  EXPECT_FLOAT_EQ(media::VirtualMouseY(), 450);
  EXPECT_FLOAT_EQ(media::RenderState().vres_mousexscale, 2.0f);
  EXPECT_FLOAT_EQ(media::RenderState().vres_mouseyscale, 1.5f);
}

// The picture keeps its proportions in a window of another shape (bars at
// the sides or above and below); a window of one pixel still gets one.
TEST(FitPicture, KeepsProportionsCentredWithBars) {
  struct Case {
    int pw, ph, ww, wh;
    media::PictureRect want;
  };
  const Case cases[] = {
      {800, 600, 800, 600, {0, 0, 800, 600}},       // its own size
      {800, 600, 1024, 768, {0, 0, 1024, 768}},     // its own shape, larger
      {800, 600, 1000, 450, {200, 0, 600, 450}},    // wider: bars left and right
      {800, 600, 800, 1000, {0, 200, 800, 600}},    // taller: bars above and below
      {1280, 720, 1281, 720, {0, 0, 1280, 720}},    // a pixel wider: one bar of one pixel
      {800, 600, 1000, 1, {499, 0, 1, 1}},          // a window one pixel high
      {800, 600, 1, 1000, {0, 499, 1, 1}},          // one pixel wide
      {800, 600, 1, 1, {0, 0, 1, 1}},
      {800, 600, 0, 0, {0, 0, 0, 0}},               // no window
      {0, 600, 640, 480, {0, 0, 640, 480}},         // no picture: the whole window
      {65535, 65535, 65535, 32767, {16384, 0, 32767, 32767}},  // products beyond an int
  };
  for (const Case& c : cases) {
    const media::PictureRect r = media::FitPicture(c.pw, c.ph, c.ww, c.wh);
    EXPECT_EQ(std::make_tuple(r.x, r.y, r.w, r.h), std::make_tuple(c.want.x, c.want.y, c.want.w, c.want.h))
        << c.pw << "x" << c.ph << " in " << c.ww << "x" << c.wh;
  }
}

// The pointer maps through the same rectangle the picture is shown in: the
// picture's corners and middle are the virtual screen's, a bar lies outside
// it, and placing the pointer lands it back on the same window pixel.
TEST_F(Input, PointerMapsThroughThePictureInAWindowOfAnotherShape) {
  harness::OpenDisplay(800, 600, 1280, 960);
  struct Case {
    int ww, wh;
    float wx, wy, vx, vy;
  };
  const Case cases[] = {
      {1000, 450, 200, 0, 0, 0},        {1000, 450, 800, 450, 1280, 960},
      {1000, 450, 500, 225, 640, 480},  {1000, 450, 100, 225, -213.33333f, 480},
      {800, 1000, 400, 200, 640, 0},    {800, 1000, 400, 800, 640, 960},
      {1600, 1200, 800, 600, 640, 480}, {1000, 1, 499.5f, 0.5f, 640, 480},
  };
  for (const Case& c : cases) {
    hl::SetWindowSize(c.ww, c.wh);
    media::input_events::MouseMoveWindow(c.wx, c.wy);
    EXPECT_NEAR(media::VirtualMouseX(), c.vx, 0.01f) << c.ww << "x" << c.wh << " at " << c.wx;
    EXPECT_NEAR(media::VirtualMouseY(), c.vy, 0.01f) << c.ww << "x" << c.wh << " at " << c.wy;
    media::MoveMouse(c.vx, c.vy);
    EXPECT_NEAR(media::VirtualMouseX(), c.vx, 0.01f);
    EXPECT_NEAR(media::VirtualMouseY(), c.vy, 0.01f);
  }
  hl::SetWindowSize(0, 0);
}

TEST_F(Input, JoysticksReportCapsAxesHatAndButtons) {
  EXPECT_EQ(media::JoyCount(), 0);
  hl::AttachJoystick(0, "Pad", 12);
  hl::AttachJoystick(1, "Stick", 3);
  EXPECT_EQ(media::JoyCount(), 2);
  EXPECT_EQ(media::JoyButtonCaps(0), 0xFFF);
  EXPECT_EQ(media::JoyName(1), "Stick");
  EXPECT_FLOAT_EQ(media::JoyHat(0), -1);
  hl::SetJoyAxis(0, 1, 0.75f);
  hl::SetJoyHat(0, 0.25f);
  hl::SetJoyButton(1, 2, true);
  EXPECT_FLOAT_EQ(media::JoyY(0), 0.75f);
  EXPECT_FLOAT_EQ(media::JoyHat(0), 0.25f);
  EXPECT_EQ(media::JoyButtonDown(2, 1), 1);
  // Unplugged: the port stays but reads as idle and cannot be queried.
  hl::DetachJoystick(1);
  EXPECT_EQ(media::JoyButtonDown(2, 1), 0);
  EXPECT_EQ(media::JoyButtonCaps(1), 0);
  EXPECT_EQ(media::JoyCount(), 2);
}

TEST_F(Input, CloseRequestIsReportedOnce) {
  hl::RequestClose();
  EXPECT_EQ(media::CloseRequested(), 1);
  EXPECT_EQ(media::CloseRequested(), 0);
}

}  // namespace
