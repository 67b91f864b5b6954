// The closing sequence: what it saves and logs, its farewell frame, its two
// waits and every input that ends them, a setup file that cannot be
// written, and the end signals that cut the waits short.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "engine/controls.h"
#include "engine/settings.h"
#include "media/platform/clock.h"
#include "media/platform/keys.h"
#include "screen_fixture.h"
#include "ui/screens.h"
#include "ui/title.h"

namespace {

namespace hl = media::headless;
namespace key = media::key;
using harness::HoldKey;

class ClosingTest : public screentest::ScreenTest {
 protected:
  // Runs the sequence; the virtual time at which the program ended, or -1.
  int Close() {
    int ended_at = -1;
    if (harness::RunUntilEnd([] { ui::CloseProgram(); }, 2000)) ended_at = media::Millisecs();
    return ended_at;
  }
};

TEST_F(ClosingTest, SavesLogsAndShowsTheFarewell) {
  engine::Settings[engine::Master] = 77;
  hl::CapturePresented(true);
  HoldKey(key::Space, 500);
  EXPECT_GE(Close(), 500);
  EXPECT_NE(harness::ReadFile(Root() + "/Setup.ini").find("77"), std::string::npos);
  const auto log = Log();
  const std::vector<std::string> farewell = {"Closing Up", "", "Bye!", "", "Play again, soon!!"};
  ASSERT_GE(log.size(), farewell.size());
  EXPECT_EQ(std::vector<std::string>(log.end() - 5, log.end()), farewell);
  EXPECT_TRUE(media::PointerVisible());
  EXPECT_FALSE(media::GraphicsOpen());
  EXPECT_TRUE(harness::MatchesGolden(hl::LastPresented(), "closing_screen"));
}

struct InputCase {
  const char* name;
  std::function<void(int at)> press;
};

// After the release wait, each kind of input ends the press wait.
TEST_F(ClosingTest, EveryInputKindEndsTheWait) {
  const InputCase cases[] = {
      {"key", [](int at) { HoldKey(key::A, at); }},
      {"joystick button", [](int at) { hl::At(at, [] { hl::SetJoyButton(0, 3, true); }); }},
      {"joystick axis", [](int at) { hl::At(at, [] { hl::SetJoyAxis(0, 0, 0.9f); }); }},
      {"mouse button 1", [](int at) { hl::At(at, [] { hl::PressMouse(1); }); }},
      {"mouse button 2", [](int at) { hl::At(at, [] { hl::PressMouse(2); }); }},
      {"Alt+F4", [](int at) { HoldKey(key::RightAlt, at); HoldKey(key::F4, at); }},
      {"close request", [](int at) { hl::At(at, [] { hl::RequestClose(); }); }},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    hl::ResetScript();
    hl::SetClock(0);
    hl::AttachJoystick(0, "Pad", 8);
    engine::CalibrateJoysticks();
    c.press(1000);
    const int ended = Close();
    EXPECT_GE(ended, 1000);
    EXPECT_LE(ended, 1002);
  }
}

// F11 or F12 held: keys do not count, the mouse still does.
TEST_F(ClosingTest, F11HeldBlocksKeysButNotTheMouse) {
  hl::PressKey(key::F11);
  HoldKey(key::Space, 300, 2000);
  hl::At(3000, [] { hl::PressMouse(1); });
  EXPECT_EQ(Close(), 3000);
}

struct HeldCase {
  const char* name;
  std::function<void()> hold;
  int release;  // ms, -1 for never
  int ends;     // ms the program ends at, given a key pressed at 2500
};

TEST_F(ClosingTest, WhatClosedTheProgramIsWaitedOut) {
  const HeldCase cases[] = {
      // Escape held through the close: about two seconds (after the
      // farewell's flip, paced to 60 Hz), then the press wait finds it
      // still held and the program ends.
      {"escape held throughout", [] { hl::PressKey(key::Escape); }, -1, 16 + 120 * 16},
      // Let go early: the release wait ends, and a fresh press is awaited.
      {"escape let go", [] { hl::PressKey(key::Escape); }, 300, 2500},
      {"mouse let go", [] { hl::PressMouse(1); }, 500, 2500},
      // Nothing held: one pass of 16 ms, then the press.
      {"nothing held", [] {}, -1, 2500},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.name);
    hl::ResetScript();
    hl::SetClock(0);
    c.hold();
    if (c.release >= 0) hl::At(c.release, [] {
      hl::ReleaseKey(key::Escape);
      hl::ReleaseMouse(1);
    });
    HoldKey(key::Z, 2500);
    EXPECT_EQ(Close(), c.ends);
  }
}

TEST_F(ClosingTest, ASetupFileThatCannotBeWrittenStillEnds) {
  // A folder stands where Setup.ini would go (permissions do not stop root).
  std::filesystem::create_directory(Root() + "/Setup.ini");
  hl::CapturePresented(true);
  HoldKey(key::Space, 500);
  EXPECT_GE(Close(), 500);
  EXPECT_GT(hl::LastPresented().width, 0);  // the farewell was shown
  EXPECT_TRUE(std::filesystem::is_directory(Root() + "/Setup.ini"));
  EXPECT_FALSE(std::filesystem::exists(Root() + "/Setup.ini.tmp"));
}

// Alt+F4 inside the pause menu and inside the settings panel goes straight
// to the closing sequence; held on, it ends the program after the release
// wait.
TEST_F(ClosingTest, AltF4InsideThePauseMenuAndTheSettingsPanel) {
  const std::pair<const char*, std::function<void()>> screens[] = {
      {"pause menu", [] {
         engine::Frame.PauseState = engine::PauseMode::kMenuOpen;
         ui::PauseMenu();
       }},
      {"settings panel", [] {
         hl::TapKey(key::Tab);
         for (;;) engine::EndFrame(60, 1, 0);
       }},
  };
  for (const auto& [name, run] : screens) {
    SCOPED_TRACE(name);
    hl::ResetScript();
    hl::SetClock(0);
    hl::At(500, [] {
      hl::PressKey(key::LeftAlt);
      hl::PressKey(key::F4);
    });
    EXPECT_TRUE(harness::RunUntilEnd(run, 2000));
    EXPECT_GT(media::Millisecs(), 500 + 120 * 16);
    engine::OpenLog(Root() + "/Debug.txt");
  }
}

// SIGTERM and SIGINT: the orderly close without waiting for a key, from
// any screen, and cutting short a farewell that is already waiting.
struct SignalCase {
  const char* name;
  int signal;
  std::function<void()> run;
  int at = 1000;  // virtual ms; -1: before the run starts
};

TEST_F(ClosingTest, EndSignalsCloseThroughTheSaveWithoutAKey) {
  const SignalCase cases[] = {
      {"SIGTERM on the title menu", SIGTERM, [] { ui::TitleMenu(); }},
      {"SIGINT on the title menu", SIGINT, [] { ui::TitleMenu(); }},
      {"SIGTERM in the pause menu", SIGTERM, [] {
         engine::Frame.PauseState = engine::PauseMode::kMenuOpen;
         ui::PauseMenu();
       }},
      {"SIGTERM on the farewell", SIGTERM, [] { ui::CloseProgram(); }},
      // A wait that reads no input (the loading hold) notices it in Delay.
      {"SIGTERM in a plain wait", SIGTERM, [] {
         for (;;) media::Delay(1);
       }, -1},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    hl::ResetScript();
    hl::SetClock(0);
    std::filesystem::remove(Root() + "/Setup.ini");
    ui::ResetTitleMenu();
    const int sig = c.signal;
    if (c.at < 0) std::raise(sig);
    else hl::At(c.at, [sig] { std::raise(sig); });
    EXPECT_TRUE(harness::RunUntilEnd(c.run, 2000));
    EXPECT_LE(media::Millisecs(), std::max(c.at, 0) + 20);  // within a frame or two of the signal
    EXPECT_TRUE(std::filesystem::exists(Root() + "/Setup.ini"));
    const auto log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "Closing Up"), log.end());
    engine::OpenLog(Root() + "/Debug.txt");  // the close shut it
  }
}

// The end watchdog takes SIGALRM only once an end signal has come: until then
// a host's own timer keeps working (libFuzzer's per-input time-out killed
// every fuzz target that starts the media layer when it was taken at start).
TEST_F(ClosingTest, SigalrmStaysWithItsOwnerUntilAnEndSignal) {
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGALRM, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
