// Whole games from the title menu: start with the start control, play Path A
// by holding control 5 until a spike is touched, enter a name, and come back
// to the menu with its latches set. Also the game under bad input.
#include <string>

#include "app/program.h"
#include "engine/controls.h"
#include "game/game_fixture.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "ui/nameentry.h"
#include "ui/screens.h"
#include "ui/title.h"

namespace {

using namespace gametest;
namespace hl = media::headless;

// What the scripted player of Path A always ends with: twelve careful passes
// in one combo (released between spikes, so no super run: 1 + 2 + ... + 12).
constexpr long long kEndToEndScore = 78;
constexpr int kEndToEndPassed = 12, kEndToEndCombo = 12, kEndToEndSuper = 1, kEndToEndShot = 0;

class EndToEndGame : public GameTest {
 protected:
  void ResetLayers() override { app::ResetAll(); }
  void SetUp() override {
    GameTest::SetUp();
    media::input_events::ResetAll();
    engine::CalibrateJoysticks();
    engine::Display = engine::DisplayState{};
    engine::Display.VirtualWidth = 1280;
    engine::Display.VirtualHeight = 960;
    OpenWithImages();
    hl::SetLocalTime({2011, 1, 5, 13, 7, 9});
  }
  void TearDown() override {
    media::input_events::ResetAll();
    engine::CalibrateJoysticks();
    GameTest::TearDown();
  }
  // Once the game is over and the name entry runs, calls action once.
  static void WhenNameEntryRuns(std::function<void()> action) {
    hl::OnFlip([action](int) {
      if (game::G.state.Crashed == game::CrashState::kPlaying ||
          engine::Frame.PauseState != engine::PauseMode::kFrontEnd)
        return true;
      action();
      return false;
    });
  }
};

// A scripted player, run after every frame of the game: it runs the course
// while the ball is high or the next spike is far, fires whenever it has a
// shot, and after passes spikes plays blind until it touches one.
struct ScriptedPlayer {
  int passes;     // spikes to pass with care
  bool fireDown = false;

  void Act() {
    const auto& s = game::G.state;
    if (engine::Frame.PauseState != engine::PauseMode::kInGame ||
        s.Crashed != game::CrashState::kPlaying)
      return;
    int nextX = 100000;
    for (int i = 0; i < game::kWindowColumns; ++i) {
      const int v = game::G.course.ColumnValue[static_cast<size_t>(i)];
      if (game::Occupied(v) && v < 41 && game::ColumnX(i) > -8) {
        nextX = game::ColumnX(i);
        break;
      }
    }
    // Braking from full speed takes 40 pixels; a spike between the ball's
    // edges (x from -8 to 248) is only passed while the ball stays high.
    const bool inReach = nextX < 248;
    const bool canStop = nextX > 330;  // the release acts a frame later
    const float framesHigh = (145 - s.BounceAngle) / 2.5f;
    const bool clears = s.BounceAngle >= 30 && framesHigh >= (nextX + 8) / 20.0f + 3;
    const bool run = s.Passed >= passes || inReach || canStop || clears;
    if (run) hl::PressKey(kRight);
    else hl::ReleaseKey(kRight);
    // Fire is a press: down for one frame, then up.
    fireDown = !fireDown && s.Shots > 0 && s.Passed < passes;
    if (fireDown) hl::PressKey(media::key::Z);
    else hl::ReleaseKey(media::key::Z);
  }
};

// Name entry: six Backspaces (one a frame), a name, Enter.
void TypeNameAt(int now, const std::string& name) {
  for (int i = 0; i < 6; ++i) hl::At(now + 20 * (i + 1), [] { hl::TapKey(media::key::Backspace); });
  hl::At(now + 300, [name] { hl::TypeText(name); });
  hl::At(now + 300 + 20 * (static_cast<int>(name.size()) + 2), [] { hl::TapKey(media::key::Enter); });
}

TEST_F(EndToEndGame, PathAFromTheTitleMenuThroughNameEntryToTheScoreList) {
  hl::At(500, [] { hl::PressKey(media::key::Z); });  // start
  hl::At(600, [] { hl::ReleaseKey(media::key::Z); });
  bool sawPlay = false;
  ScriptedPlayer player{12};
  hl::OnFlip([&](int) {
    if (engine::Frame.PauseState == engine::PauseMode::kInGame && !sawPlay) {
      sawPlay = true;
      EXPECT_EQ(media::VirtualMouseX(), 1280);  // the pointer went to the corner
      EXPECT_EQ(media::VirtualMouseY(), 960);
    }
    player.Act();
    return true;
  });
  WhenNameEntryRuns([] {
    hl::ReleaseKey(kRight);
    hl::ReleaseKey(media::key::Z);
    const int now = media::Millisecs();
    TypeNameAt(now, "Tess");
    hl::At(now + 1000, [] { hl::PressKey(media::key::Escape); });
    hl::At(now + 1100, [] { hl::ReleaseKey(media::key::Escape); });
  });
  ui::TitleMenu();

  EXPECT_TRUE(sawPlay);
  EXPECT_EQ(ui::Title.gamesStarted, 1);
  EXPECT_EQ(engine::Frame.PauseState, engine::PauseMode::kFrontEnd);
  ASSERT_EQ(scores::ScoreList.Count(), 1);
  const auto r = scores::ScoreList.First();
  EXPECT_EQ(r, scores::LatestScore);
  EXPECT_EQ(r->Name, "Tess");
  EXPECT_EQ(r->GameMode, 0);
  EXPECT_EQ(r->Quit, 0);
  EXPECT_EQ(r->Badges, 0);
  EXPECT_EQ(r->Timestamp, ((((2011LL * 12 + 1) * 31 + 5) * 24 + 13) * 60 + 7) * 60 + 9);
  // Path A with this script always ends the same way.
  EXPECT_EQ(r->Score, kEndToEndScore);
  EXPECT_EQ(r->Best[6], kEndToEndPassed);
  EXPECT_EQ(r->Best[2], kEndToEndCombo);

  // The game was written at once: a program killed now (no closing screen)
  // finds it again at its next start.
  const std::string filed = scores::RecordText(*r);
  app::ResetAll();
  ASSERT_EQ(scores::ScoreList.Count(), 0);
  EXPECT_TRUE(scores::LoadScores().ok);
  ASSERT_EQ(scores::ScoreList.Count(), 1);
  EXPECT_EQ(scores::RecordText(*scores::ScoreList.First()), filed);
  EXPECT_EQ(scores::PlayerName, "Tess");
  EXPECT_EQ(r->Best[3], kEndToEndSuper);
  EXPECT_EQ(r->Best[4], kEndToEndShot);
}

TEST_F(EndToEndGame, InputsHeldFromTheGameDoNotActOnTheMenu) {
  // Start is a joystick button (name entry flushes keys, not joysticks), held
  // from the start of the game until well after it.
  hl::AttachJoystick(0, "Pad", 4);
  engine::CalibrateJoysticks();
  engine::KeyBindings[10] = 330;
  hl::At(500, [] { hl::SetJoyButton(0, 0, true); });
  hl::At(600, [] { hl::PressKey(kRight); });
  hl::OnFlip([](int) {
    if (ui::Title.gamesStarted > 1) throw harness::ProgramEnded{};  // the held start acted
    if (game::G.state.Crashed != game::CrashState::kPlaying &&
        engine::Frame.PauseState == engine::PauseMode::kFrontEnd)
      hl::TapKey(media::key::Enter);
    return true;
  });
  // Escape goes down in the very frame the game comes back to the menu.
  bool menuStillRunning = false;
  hl::OnFlip([&](int) {
    if (!scores::LatestScore) return true;
    hl::PressKey(media::key::Escape);
    const int now = media::Millisecs();
    hl::At(now + 1000, [&] {
      menuStillRunning =
          ui::Title.gamesStarted == 1 && engine::Frame.PauseState == engine::PauseMode::kFrontEnd;
      hl::SetJoyButton(0, 0, false);
      hl::ReleaseKey(media::key::Escape);
      hl::ReleaseKey(kRight);
    });
    hl::At(now + 1200, [] { hl::PressKey(media::key::Escape); });
    return false;
  });
  EXPECT_FALSE(harness::RunUntilEnd([] { ui::TitleMenu(); }));
  EXPECT_TRUE(menuStillRunning);  // no new game and no exit while they were held
  EXPECT_EQ(ui::Title.gamesStarted, 1);
  EXPECT_EQ(scores::ScoreList.Count(), 1);
}

TEST_F(EndToEndGame, BadInputStillFilesAReadableRecord) {
  // Fire is unbound, the joystick that runs the course is pulled out mid-game,
  // the clock jumps, and 500 characters are typed for the name (it keeps
  // the 24 a record is kept and shown under).
  hl::AttachJoystick(0, "Pad", 4);
  engine::CalibrateJoysticks();
  engine::KeyBindings[10] = 0;
  engine::KeyBindings[5] = 330;  // joystick 1, button 0
  game::G.state = game::GameState{};
  hl::SetJoyButton(0, 0, true);
  game::StartGame();
  SetCourse({{2, 45}, {3, 45}, {20, 2}, {26, 1}});
  game::G.state.Shots = 2;  // shown with an unbound Fire key
  ASSERT_TRUE(Frames(40));
  EXPECT_EQ(game::G.totals.Best[6], 2);
  hl::DetachJoystick(0);
  ASSERT_TRUE(Frames(10));
  EXPECT_EQ(game::G.state.Speed, 0);  // reads as released: the course stops
  hl::SetClock(media::Millisecs() + 3600000);  // an hour later
  ASSERT_TRUE(Frames(5));
  hl::SetClock(media::Millisecs() - 5000);  // and back a little
  ASSERT_TRUE(Frames(5));
  game::G.state.Crashed = game::CrashState::kCrashed;  // end it here
  ASSERT_FALSE(game::PlayFrame());

  const std::string longName(500, 'n');
  for (int i = 0; i < 6; ++i) hl::At(media::Millisecs() + 1520 + 20 * i, [] { hl::TapKey(media::key::Backspace); });
  // The platform queue holds 256 characters: type in two halves.
  hl::At(media::Millisecs() + 1700, [&] { hl::TypeText(longName.substr(0, 250)); });
  hl::At(media::Millisecs() + 1700 + 250 * 17, [&] { hl::TypeText(longName.substr(250)); });
  hl::At(media::Millisecs() + 1700 + 520 * 17, [] { hl::TapKey(media::key::Enter); });
  ui::FileGame(game::FinishGame());
  ASSERT_TRUE(scores::LatestScore);
  EXPECT_EQ(scores::LatestScore->Name, longName.substr(0, 24));
  EXPECT_EQ(scores::LatestScore->Score, game::G.totals.GameScore);
  EXPECT_EQ(scores::LatestScore->Best[6], 2);
}

}  // namespace
