// Controls: the code space read through keys and scripted joysticks, the
// first-active-input scan, calibration and the key names.
#include <gtest/gtest.h>

#include "engine/controls.h"
#include "engine/settings.h"
#include "media/headless/headless.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "support/harness.h"

namespace {

namespace hl = media::headless;

class ControlsTest : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    harness::HeadlessTest::SetUp();
    media::input_events::ResetAll();
    engine::ResetSettings();
  }
  void TearDown() override {
    media::input_events::ResetAll();
    engine::CalibrateJoysticks();
  }
  // Joystick 1 resting slightly off centre, joystick 2 centred; both with hats.
  void TwoJoysticks() {
    hl::AttachJoystick(0, "Pad One", 8);
    hl::AttachJoystick(1, "Pad Two", 4);
    hl::SetJoyAxis(0, 1, 0.1f);  // Y rests at 0.1
    engine::CalibrateJoysticks();
  }
};

TEST_F(ControlsTest, KeyNames) {
  struct Case {
    int code;
    const char* name;
  };
  for (const Case& c : {Case{38, "Up"}, Case{90, "Z"}, Case{48, "0"}, Case{96, "0"},
                        Case{105, "9"}, Case{112, "F1"}, Case{123, "F12"}, Case{160, "LShift"},
                        Case{226, "\\"}, Case{220, "\\"}, Case{1, "Left Mousebutton"},
                        Case{47, "17"},     // unlisted key: named by the joystick rule
                        Case{380, "0"},     // joystick 2, button 0
                        Case{300, "Y-"}, Case{311, "R+"}, Case{320, "Up"}, Case{325, "Right"},
                        Case{328, "Down"}, Case{323, "Left"}, Case{348, "18"}})
    EXPECT_EQ(engine::KeyName(c.code), c.name) << c.code;
  EXPECT_EQ(engine::BoundKeyName(0), "?!");  // unassigned, never "Y-"
  EXPECT_EQ(engine::BoundKeyName(90), "Z");
}

TEST_F(ControlsTest, KeyboardCodesAreReadOnlyFrom10To254) {
  hl::PressKey(media::key::Tab);    // Tab: can be stored but is never held
  hl::PressKey(media::key::Z);
  EXPECT_EQ(engine::CodeDown(9), 0);
  EXPECT_EQ(engine::CodeDown(90), 1);
  EXPECT_EQ(engine::CodeDown(0), 0);
  EXPECT_EQ(engine::ControlDown(engine::kControlAction1, 1), 1);  // Z is player 1's default
  EXPECT_EQ(engine::ControlDown(engine::kControlAction1, 2), 0);  // unbound
  EXPECT_EQ(engine::ControlDown(engine::kControlAction1, 0), 0);
  EXPECT_EQ(engine::ControlDown(25, 1), 0);
}

TEST_F(ControlsTest, JoystickAxesUseStrictMarginsAroundRest) {
  TwoJoysticks();
  struct Case {
    float y;
    int below, above;  // codes 300 (Y below rest) and 301 (Y above rest)
  };
  for (const Case& c : {Case{0.1f, 0, 0}, Case{0.1f + 0.3f, 0, 0}, Case{0.41f, 0, 1},
                        Case{-0.21f, 1, 0}}) {
    hl::SetJoyAxis(0, 1, c.y);
    EXPECT_EQ(engine::CodeDown(300), c.below) << c.y;
    EXPECT_EQ(engine::CodeDown(301), c.above) << c.y;
  }
  hl::SetJoyAxis(1, 0, 0.9f);  // joystick 2, X above rest
  EXPECT_EQ(engine::CodeDown(353), 1);
  EXPECT_EQ(engine::CodeDown(403), 0);  // joystick 3 is not there
  EXPECT_EQ(engine::CodeDown(603), 0);  // beyond joystick 4
}

TEST_F(ControlsTest, HatRangesOverlapOnDiagonals) {
  TwoJoysticks();
  struct Case {
    float hat;
    int up, right, down, left;
  };
  for (const Case& c : {Case{-1, 0, 0, 0, 0}, Case{0, 1, 0, 0, 0}, Case{0.125f, 1, 1, 0, 0},
                        Case{0.35f, 0, 1, 1, 0}, Case{0.5f, 0, 0, 1, 0},
                        Case{0.875f, 1, 0, 0, 1}}) {
    hl::SetJoyHat(0, c.hat);
    EXPECT_EQ(engine::CodeDown(320), c.up) << c.hat;
    EXPECT_EQ(engine::CodeDown(325), c.right) << c.hat;
    EXPECT_EQ(engine::CodeDown(328), c.down) << c.hat;
    EXPECT_EQ(engine::CodeDown(323), c.left) << c.hat;
  }
}

TEST_F(ControlsTest, ButtonsAndAnUnpluggedJoystickReadsAsNotHeld) {
  TwoJoysticks();
  engine::KeyBindings[engine::kControlAction1] = 380;  // joystick 2, button 0
  hl::SetJoyButton(1, 0, true);
  EXPECT_EQ(engine::ControlDown(engine::kControlAction1, 1), 1);
  hl::DetachJoystick(1);
  EXPECT_EQ(engine::ControlDown(engine::kControlAction1, 1), 0);
  EXPECT_EQ(engine::Controls.Joy[2].enabled, 1);  // stays enabled
}

// Codes 330-348 are buttons 0-18; the rest of the joystick's 50 codes are
// never held, and the redefinition scan offers no code that CodeDown would
// not read.
TEST_F(ControlsTest, OnlyButtons0To18AreCodesAndScanAndCodeDownAgree) {
  hl::AttachJoystick(0, "Many Buttons", 24);
  engine::CalibrateJoysticks();
  struct Case {
    int button, code, held;
  };
  for (const Case& c : {Case{0, 330, 1}, Case{18, 348, 1}, Case{19, 349, 0}, Case{20, 349, 0}, Case{23, 349, 0}}) {
    SCOPED_TRACE(c.button);
    hl::SetJoyButton(0, c.button, true);
    EXPECT_EQ(engine::CodeDown(c.code), c.held);
    const int scanned = engine::ScanInput();
    EXPECT_EQ(scanned, c.held ? c.code : 0);
    if (scanned != 0) {
      EXPECT_EQ(engine::CodeDown(scanned), 1);
    }
    hl::SetJoyButton(0, c.button, false);
  }
}

// A pad whose trigger axis rests at one end: once it is unplugged its axes
// stop reporting, and neither its bindings nor the redefinition scan may
// read that as the trigger pushed.
TEST_F(ControlsTest, AnUnpluggedPadWithAnAxisAwayFromZeroReadsNothing) {
  hl::AttachJoystick(0, "Pad", 4);
  hl::SetJoyAxis(0, 2, -1.0f);  // Z rests at -1
  engine::CalibrateJoysticks();
  engine::KeyBindings[engine::kControlAction1] = 305;  // joystick 1, Z above rest
  EXPECT_EQ(engine::ControlDown(engine::kControlAction1, 1), 0);
  EXPECT_EQ(engine::ScanInput(), 0);
  hl::DetachJoystick(0);
  EXPECT_EQ(engine::ControlDown(engine::kControlAction1, 1), 0);
  EXPECT_EQ(engine::ScanInput(), 0);
}

TEST_F(ControlsTest, ScanFindsKeysFirstThenJoystickInputs) {
  TwoJoysticks();
  EXPECT_EQ(engine::ScanInput(), 0);
  hl::SetJoyButton(1, 2, true);
  EXPECT_EQ(engine::ScanInput(), 382);
  hl::SetJoyHat(1, 0.75f);
  EXPECT_EQ(engine::ScanInput(), 373);
  hl::SetJoyAxis(0, 0, -0.5f);
  EXPECT_EQ(engine::ScanInput(), 302);
  hl::PressKey(65);
  EXPECT_EQ(engine::ScanInput(), 65);
  hl::PressKey(media::key::F12);  // F12 blocks the scan
  EXPECT_EQ(engine::ScanInput(), 0);
}

TEST_F(ControlsTest, CalibrationRecordsRestValuesNamesAndHats) {
  hl::AttachJoystick(0, "Pad One", 3);
  hl::AttachJoystick(1, "Stick", 2);
  hl::SetJoyAxis(1, 2, -0.4f);
  hl::SetJoyHat(1, 0.5f);  // a hat not centred at start-up counts as absent
  engine::CalibrateJoysticks();
  EXPECT_EQ(engine::Controls.JoysticksInUse, 2);
  EXPECT_EQ(engine::Controls.Joy[1].name, "Pad One");
  EXPECT_EQ(engine::Controls.Joy[1].buttonMask, 7);
  EXPECT_EQ(engine::Controls.Joy[1].hat, 1);
  EXPECT_EQ(engine::Controls.Joy[2].hat, 0);
  EXPECT_FLOAT_EQ(engine::Controls.Joy[2].rest[2], -0.4f);
  EXPECT_EQ(engine::CodeDown(354), 0);  // Z resting at -0.4 is not "below rest"
  EXPECT_EQ(engine::CodeDown(378), 0);  // hat down, but no hat
}

}  // namespace
