// Input polling: hit counts, the character queue, focus changes, the mouse
// in virtual units and joysticks, all driven through the headless back end.
#include <gtest/gtest.h>

#include "media/platform/input.h"
#include "media/platform/keys.h"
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
