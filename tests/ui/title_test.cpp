// The title menu's left side: game-mode choice by keys and by clicks, and
// leaving with Escape.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/controls.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "engine/settings.h"
#include "game/objects.h"
#include "media/headless/headless.h"
#include "media/platform/clock.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "scores/scores.h"
#include "support/harness.h"
#include "ui/front_end.h"
#include "ui/screens.h"
#include "ui/settings_screen.h"
#include "ui/title.h"

namespace {

namespace hl = media::headless;

class TitleTest : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    harness::HeadlessTest::SetUp();
    media::input_events::ResetAll();
    ui::ResetFrontEnd();  // the display state of 800 x 600: the 415-wide panel
    scratch_ = std::make_unique<harness::ScratchDir>("title");  // games write the score file
  }
  void TearDown() override { scratch_.reset(); }
  std::unique_ptr<harness::ScratchDir> scratch_;
  // Presses and releases a key over a span of ms starting at ms.
  static void Press(int key, int at, int length = 100) {
    hl::At(at, [key] { hl::PressKey(key); });
    hl::At(at + length, [key] { hl::ReleaseKey(key); });
  }
};

TEST_F(TitleTest, UpAndDownStepTheModeOncePerPressAndWrap) {
  std::vector<int> modes;
  Press(38, 100, 300);  // held for many frames: one step
  hl::At(450, [&] { modes.push_back(game::Choice.GameMode); });
  Press(38, 500);
  hl::At(650, [&] { modes.push_back(game::Choice.GameMode); });
  Press(40, 700);
  Press(40, 900);
  hl::At(1050, [&] { modes.push_back(game::Choice.GameMode); });
  Press(27, 1200);
  ui::TitleMenu();
  EXPECT_EQ(modes, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(ui::Title.gamesStarted, 0);  // up and down are start inputs, but never start
}

// Presses whose release arrives with them (shorter than a frame) act every
// time: on the tabs by key and by click, on the game-mode choices, and on
// the up and down controls.
TEST_F(TitleTest, TapsAndClicksShorterThanAFrameAreNeverLost) {
  struct Step {
    const char* what;
    std::function<void()> tap;
    int tab, mode;  // afterwards
  };
  const auto key = [](int code) { return [code] { hl::TapKey(code); }; };
  const auto click = [](float x, float y) {
    return [x, y] {
      hl::MoveMouseTo(x, y);  // the pointer arrives a few frames before the click
      hl::At(media::Millisecs() + 50, [] {
        hl::PressMouse(1);
        hl::ReleaseMouse(1);
      });
    };
  };
  // The panel (415 wide) at x = 860: tab labels at 860, 996 and 1133, y 5 to
  // 55; the choices at x = 332, y = 680, 730 and 780.
  const std::vector<Step> steps = {
      {"2", key(media::key::Digit2), 1, 0},      {"3", key(media::key::Digit3), 2, 0},
      {"1", key(media::key::Digit1), 0, 0},      {"F2", key(media::key::F2), 1, 0},
      {"F3", key(media::key::F3), 2, 0},         {"F1", key(media::key::F1), 0, 0},
      {"click on tab 2", click(1050, 30), 1, 0}, {"click on tab 3", click(1200, 30), 2, 0},
      {"click on tab 1", click(900, 30), 0, 0},  {"click on Random", click(360, 800), 0, 2},
      {"click on Path B", click(360, 750), 0, 1}, {"up", key(media::key::Up), 0, 0},
      {"down", key(media::key::Down), 0, 1},     {"down", key(media::key::Down), 0, 2},
  };
  std::vector<std::string> seen, want;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    // Taps fall at different points of the frame (frames are 15 ms).
    const int at = 1000 + 200 * static_cast<int>(i) + static_cast<int>(i % 5) * 3;
    hl::At(at, [&s] { s.tap(); });
    hl::At(at + 120, [&seen, &s] {
      seen.push_back(std::string(s.what) + ": tab " + std::to_string(static_cast<int>(ui::Title.tab)) + " mode " +
                     std::to_string(game::Choice.GameMode));
    });
    want.push_back(std::string(s.what) + ": tab " + std::to_string(s.tab) + " mode " + std::to_string(s.mode));
  }
  Press(media::key::Escape, 1000 + 200 * static_cast<int>(steps.size()));
  ui::TitleMenu();
  EXPECT_EQ(seen, want);
  EXPECT_EQ(ui::Title.gamesStarted, 0);
}

TEST_F(TitleTest, ClickingAChoiceSelectsIt) {
  // With the menu in place: choices at x = (1280 - 415) / 2 - 100 = 332,
  // y = 480 + 200, 250, 300.
  hl::At(1000, [] { hl::MoveMouseTo(360, 800); });
  hl::At(1050, [] { hl::PressMouse(1); });
  hl::At(1100, [&] { EXPECT_EQ(game::Choice.GameMode, 2); });
  hl::At(1150, [] { hl::MoveMouseTo(360, 710); });  // still held: the click latch holds
  hl::At(1250, [&] { EXPECT_EQ(game::Choice.GameMode, 2); });
  hl::At(1300, [] { hl::ReleaseMouse(1); });
  hl::At(1350, [] { hl::PressMouse(1); });
  hl::At(1400, [] { hl::ReleaseMouse(1); });
  Press(27, 1500);
  ui::TitleMenu();
  EXPECT_EQ(game::Choice.GameMode, 0);
}

TEST_F(TitleTest, MouseModeStartsAGameWithAClickAndLeavesThePointer) {
  harness::OpenDisplay(320, 240, 1280, 960);  // frames are presented (and counted)
  engine::Controls.ControlMode = 1;
  scores::ScoreList.Clear();
  scores::LatestScore = nullptr;
  // "Click Here to Start" is centred at ((1280 - 415) / 2, 480) once in place.
  hl::At(1000, [] { hl::MoveMouseTo(432, 470); });
  hl::At(1050, [] { hl::PressMouse(1); });
  hl::At(1100, [] { hl::ReleaseMouse(1); });
  int pointerX = 0;
  bool ended = false;
  hl::OnFlip([&](int) {
    if (engine::Frame.PauseState == engine::PauseMode::kInGame && !ended) {
      pointerX = static_cast<int>(media::VirtualMouseX());
      game::G.state.Crashed = game::CrashState::kQuit;  // leave the game as the pause menu's Quit does
      ended = true;
    } else if (ended && engine::Frame.PauseState == engine::PauseMode::kFrontEnd &&
               !scores::LatestScore) {
      hl::TapKey(media::key::Enter);  // confirm the name
    } else if (scores::LatestScore) {
      hl::At(media::Millisecs() + 200, [] { hl::PressKey(media::key::Escape); });  // after the escape latch
      return false;
    }
    return true;
  });
  ui::TitleMenu();
  engine::Controls.ControlMode = 0;
  EXPECT_EQ(ui::Title.gamesStarted, 1);
  EXPECT_EQ(pointerX, 432);
  ASSERT_TRUE(scores::LatestScore);
  EXPECT_EQ(scores::LatestScore->Quit, 1);
}

// What is pressed while the settings panel is out is for the panel: the
// course choice and the tabs behind it stay as they are, even for a tab key
// still held when the panel has gone; then they work again.
TEST_F(TitleTest, KeysAndClicksForTheSettingsPanelLeaveTheMenuAlone) {
  std::vector<std::string> seen;
  const auto note = [&](int at, const char* what) {
    hl::At(at, [&seen, what] {
      seen.push_back(std::string(what) + ": mode " + std::to_string(game::Choice.GameMode) + " tab " +
                     std::to_string(static_cast<int>(ui::Title.tab)));
    });
  };
  hl::At(1000, [] { hl::TapKey(media::key::Tab); });
  Press(media::key::Down, 1300);
  hl::At(1500, [] { hl::TapKey(media::key::Down); });
  hl::At(1550, [] { hl::TapKey(media::key::Digit2); });
  hl::At(1600, [] { hl::MoveMouseTo(1050, 30); });  // on the panel, over the "2.Online" label
  hl::At(1650, [] {
    hl::PressMouse(1);
    hl::ReleaseMouse(1);
  });
  note(1800, "panel out");
  hl::At(1900, [] { hl::PressKey(media::key::Digit3); });
  hl::At(2000, [] { hl::TapKey(media::key::Tab); });  // away again, "3" still held
  note(2500, "still held");
  hl::At(2600, [] { hl::ReleaseKey(media::key::Digit3); });
  Press(media::key::Down, 2800);
  Press(media::key::Digit2, 3000);
  note(3200, "panel away");
  Press(media::key::Escape, 3400);
  ui::TitleMenu();
  EXPECT_EQ(seen, (std::vector<std::string>{"panel out: mode 0 tab 0", "still held: mode 0 tab 0",
                                            "panel away: mode 1 tab 1"}));
}

// A start input held while the settings panel is out starts nothing; the
// game starts once the panel has slid nearly away (offset below -250).
TEST_F(TitleTest, StartWaitsUntilTheSettingsPanelHasSlidAway) {
  harness::OpenDisplay(320, 240, 1280, 960);  // frames are presented (and counted)
  scores::ScoreList.Clear();
  scores::LatestScore = nullptr;
  hl::At(600, [] { hl::TapKey(media::key::Tab); });
  hl::At(1000, [] { hl::PressKey(media::key::Enter); });
  int startedAt = -1, offsetBeforeStart = 0;
  hl::At(1300, [&] {
    EXPECT_EQ(ui::Title.gamesStarted, 0);  // the panel is out: nothing starts
    hl::TapKey(media::key::Tab);
  });
  bool ended = false;
  hl::OnFlip([&](int) {
    if (ui::Title.gamesStarted == 0) offsetBeforeStart = ui::PanelOffset;
    if (engine::Frame.PauseState == engine::PauseMode::kInGame && !ended) {
      startedAt = media::Millisecs();
      hl::ReleaseKey(media::key::Enter);
      game::G.state.Crashed = game::CrashState::kQuit;
      ended = true;
    } else if (ended && engine::Frame.PauseState == engine::PauseMode::kFrontEnd &&
               !scores::LatestScore) {
      hl::TapKey(media::key::Enter);
    } else if (scores::LatestScore) {
      hl::At(media::Millisecs() + 200, [] { hl::PressKey(media::key::Escape); });
      return false;
    }
    return true;
  });
  ui::TitleMenu();
  EXPECT_EQ(ui::Title.gamesStarted, 1);
  EXPECT_GT(startedAt, 1300);
  EXPECT_LT(offsetBeforeStart, -250);
}

// Idle, the title menu shows the same picture frame after frame (but for
// the settings hint, which blinks every 400 ms at 800 x 600), and the
// software driver does not rasterize it again; a key that changes the
// choice is drawn at once.
TEST_F(TitleTest, AnIdleMenuIsNotRasterizedAgain) {
  harness::OpenDisplay(800, 600, 1280, 960);
  hl::CapturePresented(true);
  media::SoftwareFrameCounts at2s, at4s;
  media::TPixmap before, after;
  hl::At(2000, [&] { at2s = media::SoftwareRasterFrames(); });
  hl::At(4000, [&] {
    at4s = media::SoftwareRasterFrames();
    before = hl::LastPresented();
  });
  Press(40, 4000);  // down: Path B
  hl::At(4300, [&] { after = hl::LastPresented(); });
  Press(27, 4500);
  ui::TitleMenu();
  const uint64_t kept = at4s.kept - at2s.kept, drawn = at4s.drawn - at2s.drawn;
  EXPECT_GT(kept + drawn, 100u);  // two seconds of frames
  EXPECT_LE(drawn, 6u);           // the blink's five changes (and one to spare)
  EXPECT_EQ(game::Choice.GameMode, 1);
  EXPECT_FALSE(before.pixels == after.pixels);
}

}  // namespace
