// The settings panel, run as the frame service runs it: the slide, the
// option buttons, the resolution area, the sliders, key redefinition, the
// joypad list, "Apply", and the panel's picture.
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/sfx.h"
#include "engine/backdrop.h"
#include "engine/controls.h"
#include "engine/draw.h"
#include "engine/settings.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "screen_fixture.h"
#include "ui/settings_screen.h"
#include "ui/widgets.h"

namespace {

namespace hl = media::headless;
namespace key = media::key;
using engine::KeyBindings;
using engine::Settings;
constexpr int kE = key::A + 4, kQ = key::A + 16, kW = key::A + 22;

class SettingsTest : public screentest::ScreenTest {
 protected:
  // One frame of some screen under the panel.
  void Frame() {
    engine::BeginDrawFrame(1);
    engine::ResetDrawState();
    engine::DrawBackdrop();
    engine::EndFrame(60, 1, 1);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Tab, then frames until the panel is fully down.
  void OpenPanel() {
    hl::TapKey(key::Tab);
    Frames(10);
    ASSERT_EQ(ui::PanelOffset, ui::kPanelOpen);
  }
  // The pointer at a virtual position, latched by the next frame.
  void Point(int x, int y) {
    hl::MoveMouseTo(static_cast<float>(x), static_cast<float>(y));
    Frame();
  }
  void Click(int button) {
    hl::PressMouse(button);
    hl::ReleaseMouse(button);
    Frame();
  }
  // Three usable modes, the first in use.
  void FakeModes() {
    auto& d = engine::Display;
    d.ModeCount = 3;
    const int w[] = {0, 800, 1024, 1280}, h[] = {0, 600, 768, 960};
    for (int i = 1; i <= 3; ++i) d.ModeWidths[i] = w[i], d.ModeHeights[i] = h[i];
    Settings[engine::ModeIndex] = 1;
  }
};

TEST_F(SettingsTest, SlidesInStepsAndTabTwiceReverses) {
  std::vector<int> offsets;
  hl::TapKey(key::Tab);
  for (int i = 0; i < 3; ++i) Frame(), offsets.push_back(ui::PanelOffset);
  hl::TapKey(key::Tab);  // pressed again mid-slide: back from where it is
  for (int i = 0; i < 4; ++i) Frame(), offsets.push_back(ui::PanelOffset);
  EXPECT_EQ(offsets, (std::vector<int>{-268, -236, -204, -236, -268, -300, -300}));
  OpenPanel();
  hl::TapKey(key::Tab);
  Frames(10);
  EXPECT_EQ(ui::PanelOffset, ui::kPanelHidden);
}

// x0 = 1280 - 280; the master slider's row is at offset + 70 = 90.
TEST_F(SettingsTest, SlidersSnapAtTheEndsAndAreHeardAtOnce) {
  OpenPanel();
  struct Case {
    int x, want;
  };
  const Case cases[] = {{1000 - 1, 0}, {1000 + 97, 100}, {1000 + 48, 50}, {1000 + 3, 0}, {1000 + 92, 94}, {1000 + 93, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    hl::PressMouse(1);
    Point(c.x, 100);
    Frame();
    EXPECT_EQ(Settings[engine::Master], c.want);
    EXPECT_EQ(audio::Levels.master, c.want);
    hl::ReleaseMouse(1);
  }
  // Outside the slider the held button does nothing.
  hl::PressMouse(1);
  Point(1000 + 120, 100);
  Frame();
  EXPECT_EQ(Settings[engine::Master], 100);
  hl::ReleaseMouse(1);
}

// The resolution area: (20, offset + 70, 200, 70).
TEST_F(SettingsTest, ResolutionAreaStepsThroughTheModesAndWraps) {
  FakeModes();
  OpenPanel();
  Point(150, 120);
  std::vector<int> seen;
  auto step = [&](const std::function<void()>& input) {
    input();
    Frame();
    seen.push_back(Settings[engine::ModeIndex]);
  };
  step([&] { hl::PressMouse(2), hl::ReleaseMouse(2); });  // previous: wraps to the last
  EXPECT_EQ(Settings[engine::Width], 1280);
  EXPECT_EQ(Settings[engine::Height], 960);
  step([&] { hl::PressMouse(2), hl::ReleaseMouse(2); });
  step([&] { hl::PressMouse(1), hl::ReleaseMouse(1); });  // next
  step([&] { hl::TapKey(key::Right); });
  step([&] { hl::TapKey(key::Up); });  // wraps to the first
  step([&] { hl::TapKey(key::Down); });
  step([&] { hl::TapKey(key::Left); });
  EXPECT_EQ(seen, (std::vector<int>{3, 2, 3, 1, 2, 1, 3}));
  EXPECT_EQ(Settings[engine::Width], 1280);
  // Pointer elsewhere: keys do nothing.
  Point(600, 500);
  hl::TapKey(key::Right);
  Frame();
  EXPECT_EQ(Settings[engine::ModeIndex], 3);
}

// Arrow presses made while the panel was away (in play, say) do not act
// when it comes out with the pointer already over the resolution area.
TEST_F(SettingsTest, ArrowPressesFromBeforeThePanelAreDropped) {
  FakeModes();
  hl::MoveMouseTo(150, 120);
  for (int i = 0; i < 5; ++i) hl::TapKey(key::Right);
  OpenPanel();
  EXPECT_EQ(Settings[engine::ModeIndex], 1);
}

// The renderer button names what runs here; no slot is DirectX.
TEST_F(SettingsTest, RendererLabelsNameWhatRuns) {
  const std::vector<std::string> labels(ui::RendererLabels, ui::RendererLabels + 3);
  EXPECT_EQ(labels, (std::vector<std::string>{"OpenGL|Optimum", "SDL Renderer|Alternative", "Software|Backup"}));
}

TEST_F(SettingsTest, OptionButtonsCycleThroughTheirLabels) {
  engine::AudioDriverList = {"FreeMixer", "FreeMixer alsa", "FreeMixer pulseaudio", "a", "b", "c", "d", "e"};
  OpenPanel();
  struct Case {
    const char* name;
    int slot, x, y;  // a point on the button
    std::vector<int> values;  // after each click
  };
  const Case cases[] = {
      {"renderer: three clicks back to OpenGL", engine::GfxEngine, 30, 20 + 184 + 16, {1, 2, 0}},
      {"window or full screen", engine::Fullscreen, 30, 20 + 30 + 16, {1, 0}},
      {"frame skip", engine::ESS, 30, 20 + 146 + 16, {1, 0}},
      {"audio driver: at most six", engine::AudioDriver, 1010, 20 + 20 + 16, {1, 2, 3, 4, 5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Point(c.x, c.y);
    std::vector<int> values;
    for (size_t i = 0; i < c.values.size(); ++i) {
      Click(1);
      values.push_back(Settings[c.slot]);
    }
    EXPECT_EQ(values, c.values);
  }
}

// A click that arrives while the panel is being drawn is taken by the
// frame's latch at its end; the panel still acts on it in the next frame.
TEST_F(SettingsTest, AClickLatchedByTheFrameReachesThePanel) {
  OpenPanel();
  Point(30, 20 + 184 + 16);  // the renderer button
  hl::PressMouse(1);
  hl::ReleaseMouse(1);
  engine::Frame.MouseClick1 = media::MouseHitCount(1);  // as the frame's latch takes it
  Frame();
  EXPECT_EQ(Settings[engine::GfxEngine], 1);
  Frame();
  EXPECT_EQ(Settings[engine::GfxEngine], 1);  // once
}

// Player 1's "up" button sits at (300, offset + 10).
TEST_F(SettingsTest, KeyButtonsTakeTheFirstInputWhileThePanelIsOpen) {
  hl::AttachJoystick(0, "Pad", 8);
  engine::CalibrateJoysticks();
  const int up = 0;
  // Not yet fully open: nothing is taken (the pointer is over the button
  // both at offset -12 and at 20).
  hl::MoveMouseTo(320, 40);
  hl::TapKey(key::Tab);
  Frames(8);
  hl::PressKey(key::A);
  Frame();
  EXPECT_EQ(KeyBindings[up], 38);
  Frames(2);
  EXPECT_EQ(KeyBindings[up], 65);
  hl::ReleaseKey(key::A);
  struct Case {
    const char* name;
    std::function<void()> press, release;
    int want;
  };
  const Case cases[] = {
      {"a key", [] { hl::PressKey(kQ); }, [] { hl::ReleaseKey(kQ); }, 81},
      {"Backspace clears", [] { hl::PressKey(key::Backspace); }, [] { hl::ReleaseKey(key::Backspace); }, 0},
      {"codes 1-7 are ignored", [] { hl::PressKey(5); }, [] { hl::ReleaseKey(5); }, 0},
      {"a joystick button", [] { hl::SetJoyButton(0, 2, true); }, [] { hl::SetJoyButton(0, 2, false); }, 332},
      {"F11 held gives nothing", [] { hl::PressKey(key::F11), hl::PressKey(kW); },
       [] { hl::ReleaseKey(key::F11), hl::ReleaseKey(kW); }, 332},
      {"F12 held gives nothing", [] { hl::PressKey(key::F12), hl::PressKey(kW); },
       [] { hl::ReleaseKey(key::F12), hl::ReleaseKey(kW); }, 332},
      {"a joystick axis", [] { hl::SetJoyAxis(0, 1, -0.8f); }, [] { hl::SetJoyAxis(0, 1, 0); }, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.press();
    Frame();
    c.release();
    Frame();
    EXPECT_EQ(KeyBindings[up], c.want);
  }
  // The pointer elsewhere: keys go to nothing.
  Point(700, 700);
  hl::PressKey(kE);
  Frame();
  hl::ReleaseKey(kE);
  EXPECT_EQ(KeyBindings[up], 300);
  // The new bindings are written with the rest when the panel is closed.
  hl::TapKey(key::Tab);
  Frame();
  EXPECT_NE(harness::ReadFile(Root() + "/Setup.ini").find("Key=0,300"), std::string::npos);
}

// The action diamond's 48 x 48 buttons overlap; one press binds the one
// under the pointer whose centre is nearest. Player 1's block is at
// (250, 30) with the panel open: action 4 at (440, 30), 3 at (405, 60),
// 2 at (475, 60), 1 at (440, 90).
TEST_F(SettingsTest, OnePressBindsTheOneNearestButton) {
  OpenPanel();
  const int kK = key::A + 10;
  struct Case {
    int x, y, entry;
  };
  const Case cases[] = {
      {445, 70, engine::kControlAction3},   // over 3 and 4
      {470, 70, engine::kControlAction4},   // over 4 only
      {450, 100, engine::kControlAction1},  // over 3 and 1
      {480, 70, engine::kControlAction4},   // over 4 and 2
      {500, 100, engine::kControlAction2},  // over 2 only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    engine::ResetSettings();
    const auto before = KeyBindings;
    Point(c.x, c.y);
    hl::PressKey(kK);
    Frame();
    hl::ReleaseKey(kK);
    Point(700, 700);
    auto want = before;
    want[static_cast<size_t>(c.entry)] = kK;
    EXPECT_EQ(KeyBindings, want);
  }
}

// The pad is pulled out while the pointer is over a key button and its
// button is held: the button taken stays, and the unplugged pad (its
// trigger resting at one end) offers no phantom input.
TEST_F(SettingsTest, APadPulledOutDuringRedefinitionOffersNothing) {
  hl::AttachJoystick(0, "Pad", 8);
  hl::SetJoyAxis(0, 2, -1.0f);  // Z rests at -1
  engine::CalibrateJoysticks();
  OpenPanel();
  Point(320, 40);
  hl::SetJoyButton(0, 1, true);
  Frame();
  EXPECT_EQ(KeyBindings[0], 331);
  hl::DetachJoystick(0);
  Frames(3);
  EXPECT_EQ(KeyBindings[0], 331);
}

// Pulled out and plugged in again while the pointer is over a key button:
// the pad takes its old port with its rest values, offers nothing until
// pressed, and then binds as before.
TEST_F(SettingsTest, APadPluggedInAgainDuringRedefinitionBindsAsBefore) {
  hl::AttachJoystick(0, "Pad", 8);
  hl::SetJoyAxis(0, 2, -1.0f);  // Z rests at -1
  engine::CalibrateJoysticks();
  OpenPanel();
  Point(320, 40);
  hl::SetJoyButton(0, 1, true);
  Frame();
  hl::DetachJoystick(0);
  Frames(3);
  hl::AttachJoystick(0, "Pad", 8);
  hl::SetJoyAxis(0, 2, -1.0f);  // back at its rest
  Frames(3);
  EXPECT_EQ(KeyBindings[0], 331);
  hl::SetJoyButton(0, 3, true);
  Frame();
  EXPECT_EQ(KeyBindings[0], 333);
  EXPECT_EQ(engine::Controls.JoysticksInUse, 1);
}

// A pad plugged in while the game runs takes the next port, shows in the
// joypad list and steers at once; one plugged into a port whose pad is
// switched off stays off.
TEST_F(SettingsTest, APadPluggedInLaterIsListedAndUsableAtOnce) {
  engine::CalibrateJoysticks();  // none at start-up
  ASSERT_EQ(engine::Controls.JoysticksInUse, 0);
  KeyBindings[0] = 330;  // player 1 up: pad 1, button 0
  KeyBindings[20] = 380;  // player 2 up: pad 2, button 0
  engine::SwitchJoypad(2, 0);
  Frame();
  hl::AttachJoystick(0, "Late Pad", 8);
  hl::AttachJoystick(1, "Later Pad", 8);
  Frame();
  EXPECT_EQ(engine::Controls.JoysticksInUse, 2);
  EXPECT_EQ(engine::Controls.Joy[1].name, "Late Pad");
  hl::SetJoyButton(0, 0, true);
  hl::SetJoyButton(1, 0, true);
  EXPECT_EQ(engine::ControlDown(engine::kControlUp, 1), 1);
  EXPECT_EQ(engine::ControlDown(engine::kControlUp, 2), 0);
  hl::SetJoyButton(0, 0, false);
  // Listed: its line switches it off like any other.
  OpenPanel();
  Point(1005, 20 + 230 + 7);
  Click(1);
  EXPECT_EQ(engine::Controls.Joy[1].enabled, 0);
  Click(1);
  EXPECT_EQ(engine::Controls.Joy[1].enabled, 1);
}

TEST_F(SettingsTest, MouseModeHidesTheKeyButtons) {
  engine::Controls.ControlMode = 1;
  OpenPanel();
  Point(320, 50);
  hl::PressKey(kQ);
  Frame();
  EXPECT_EQ(KeyBindings[0], 38);
}

TEST_F(SettingsTest, KeyButtonCells) {
  const std::pair<int, int> cases[] = {{0, 3},   {65, 3},  {9, 3},   {300, 9}, {311, 9},  {320, 8},
                                       {323, 8}, {325, 8}, {328, 8}, {330, 10}, {348, 10}, {380, 10}};
  for (auto [code, cell] : cases) EXPECT_EQ(ui::KeyButtonCell(code), cell) << code;
}

// The joypads at x0, from offset + 230, 15 units a line.
TEST_F(SettingsTest, JoypadNamesToggleTheirPad) {
  hl::AttachJoystick(0, "First Pad", 8);
  hl::AttachJoystick(1, "Second Pad", 8);
  engine::CalibrateJoysticks();
  KeyBindings[0] = 380;  // player 1 up: pad 2, button 0
  OpenPanel();
  Point(1005, 20 + 230 + 15 + 7);
  Click(1);
  EXPECT_EQ(engine::Controls.Joy[2].enabled, 0);
  EXPECT_EQ(engine::Controls.Joy[1].enabled, 1);
  hl::SetJoyButton(1, 0, true);
  EXPECT_EQ(engine::ControlDown(engine::kControlUp, 1), 0);  // a disabled pad reads nothing
  Click(1);
  EXPECT_EQ(engine::ControlDown(engine::kControlUp, 1), 1);
}

TEST_F(SettingsTest, ApplySavesClosesAndReopensTheDisplay) {
  OpenPanel();
  Settings[engine::GfxEngine] = 2;
  const uint32_t epoch = media::DisplayEpoch();
  Point(30, 20 + 262);
  Click(1);
  EXPECT_EQ(engine::Frame.SettingsOpen, 0);
  EXPECT_GT(media::DisplayEpoch(), epoch);
  EXPECT_NE(harness::ReadFile(Root() + "/Setup.ini").find("2"), std::string::npos);
  Frames(10);
  EXPECT_EQ(ui::PanelOffset, ui::kPanelHidden);
}

// Where the software driver was picked over a software OpenGL, the panel
// shows it; Apply with the driver untouched picks again and names none in
// Setup.ini, while a player who clicks over to OpenGL gets OpenGL, kept.
TEST_F(SettingsTest, DriverButtonShowsThePickAndAClickNamesTheDriver) {
  hl::SetGLRenderer("llvmpipe (LLVM 15.0.6, 256 bits)");
  hl::SetDrawCost(0.05);  // a slow machine: each opening's engine test ends at once
  const std::string setup = Root() + "/Setup.ini";
  struct Case {
    const char* name;
    int clicks;  // on the driver button before Apply
    int slot;
    const char* written;  // Setup.ini's driver line; "" none
  };
  const Case cases[] = {
      {"untouched", 0, 2, ""},
      {"one click: OpenGL", 1, 0, "GFX Engine = OpenGL"},
      {"three clicks: the software driver, named", 3, 2, "GFX Engine = DX7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::ResetSettings();
    engine::ApplyGraphicsSettings();
    ASSERT_EQ(Settings[engine::GfxEngine], 2);
    OpenPanel();
    Point(30, 20 + 184 + 16);
    for (int i = 0; i < c.clicks; ++i) Click(1);
    Point(30, 20 + 262);
    Click(1);  // Apply
    EXPECT_EQ(Settings[engine::GfxEngine], c.slot);
    EXPECT_EQ(media::GraphicsDriverSlot(), c.slot);
    const std::string text = harness::ReadFile(setup);
    if (*c.written) {
      EXPECT_NE(text.find(std::string("\n") + c.written + "\r\n"), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("\nGFX Engine"), std::string::npos) << text;
    }
    Frames(10);  // the panel slides away
  }
}

TEST_F(SettingsTest, OpenPanelGolden) {
  FakeModes();
  engine::AudioDriverList = {"FreeMixer", "OpenAL"};
  hl::AttachJoystick(0, "Gamepad One", 8);
  hl::AttachJoystick(1, "Arcade Stick", 8);
  engine::CalibrateJoysticks();
  KeyBindings[20 + engine::kControlAction1] = 330;  // player 2: a button
  KeyBindings[20 + engine::kControlUp] = 300;       // an axis
  KeyBindings[20 + engine::kControlLeft] = 323;     // a hat direction
  hl::MoveMouseTo(30, 20 + 184 + 16);               // over the renderer button
  OpenPanel();
  hl::CapturePresented(true);
  Frame();
  EXPECT_TRUE(harness::MatchesGolden(hl::LastPresented(), "settings_panel"));
}

}  // namespace
