// The title menu's left side: game-mode choice by keys and by clicks, and
// leaving with Escape.
#include <gtest/gtest.h>

#include "engine/controls.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "engine/settings.h"
#include "game/objects.h"
#include "media/headless/headless.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "scores/scores.h"
#include "support/engine_support.h"
#include "support/harness.h"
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
    enginetest::ResetProgram();  // the display state of 800 x 600: the 415-wide panel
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
