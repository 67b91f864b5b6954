// The play loop: speed control, the bounce, passing, scoring, shots, fire
// and the crash (the filed record: tests/ui/file_game_test.cpp).
#include <string>

#include "game_fixture.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "media/render/graphics.h"
#include "engine/controls.h"
#include "engine/settings.h"
#include "game/drawing.h"

namespace {

using namespace gametest;
using game::G;

class PlayTest : public GameTest {};

TEST_F(PlayTest, HoldingControlFiveRunsUpToTwentyAndReleasingStopsWithinFiveFrames) {
  game::StartGame();
  media::headless::PressKey(kRight);
  std::vector<float> speeds;
  for (int f = 0; f < 8; ++f) {
    ASSERT_TRUE(game::PlayFrame());
    speeds.push_back(G.state.Speed);
  }
  EXPECT_EQ(speeds, (std::vector<float>{3, 6, 9, 12, 15, 18, 20, 20}));
  media::headless::ReleaseKey(kRight);
  ASSERT_TRUE(Frames(5));
  EXPECT_EQ(G.state.Speed, 0);
  const float offset = G.course.ColumnOffset;
  ASSERT_TRUE(Frames(3));
  EXPECT_EQ(G.course.ColumnOffset, offset);
}

// The newcomer's hint names the player's own keys, stays below everything
// the course draws, and goes once the thorns passed in all games reach the
// count (here the player had passed six before this game).
TEST_F(PlayTest, NewcomerHintNamesTheBoundKeysUntilEnoughThornsArePassed) {
  OpenWithImages();
  media::RecordDrawnText(true);
  constexpr int kD = 68, kK = 75;  // letters are their capitals' codes
  engine::KeyBindings[engine::kControlRight] = kD;
  engine::KeyBindings[engine::kControlAction1] = kK;
  engine::Settings[engine::ThornsPassed] = engine::kHintThorns - 4;
  game::StartGame();
  SetCourse({{1, 45}, {2, 45}, {3, 45}, {4, 45}, {5, 45}, {6, 45}, {7, 2}});
  media::headless::PressKey(kD);
  const float scale = 240.0f / 960;  // display pixels per virtual pixel
  // The lowest the course reaches: the spike numbers under the floor line,
  // drawn at scale 2 around 32 pixels below it.
  const float course_bottom = (960 * 0.75f + 32 + 48) * scale;
  int shown = 0, gone = 0;
  for (int f = 0; f < 400 && G.state.Passed < 6; ++f) {
    ASSERT_TRUE(game::PlayFrame());
    const media::DrawnText* hint = nullptr;
    for (const auto& note : media::PresentedText())
      if (note.text == game::ControlsHint()) hint = &note;
    if (engine::Settings[engine::ThornsPassed] < engine::kHintThorns) {
      ASSERT_NE(hint, nullptr) << "frame " << f;
      EXPECT_EQ(hint->text, "Hold D to roll, let go to brake, K to fire");
      EXPECT_GT(hint->y0, course_bottom);
      for (const auto& note : media::PresentedText()) {
        if (&note == hint) continue;
        EXPECT_FALSE(note.y1 > hint->y0 && note.x1 > hint->x0 && note.x0 < hint->x1) << note.text;
      }
      ++shown;
    } else {
      EXPECT_EQ(hint, nullptr) << "frame " << f;
      ++gone;
    }
  }
  EXPECT_EQ(G.state.Passed, 6);
  EXPECT_EQ(engine::Settings[engine::ThornsPassed], engine::kHintThorns);
  EXPECT_GT(shown, 0);
  EXPECT_GT(gone, 0);
  media::RecordDrawnText(false);
}

TEST_F(PlayTest, BounceSoundFirstInFrame73ThenEvery72) {
  game::StartGame();
  ASSERT_TRUE(Frames(300));
  EXPECT_EQ(FramesOfSound(3), (std::vector<int>{73, 145, 217, 289}));
  for (const auto& s : Sounds()) {
    if (s.n != 3) continue;
    EXPECT_EQ(std::make_tuple(s.rate, s.volume, s.pan), std::make_tuple(0.5, 0.7, 0.0));
  }
}

TEST_F(PlayTest, SpikeInColumnOneScoresOnceAndTheNextScoresAfterTheShift) {
  game::StartGame();
  SetCourse({{1, 45}, {2, 45}});  // out of reach: scored but never touched
  media::headless::PressKey(kRight);
  std::vector<int> passedAt;
  for (int f = 1; f <= 30; ++f) {
    const int before = G.state.Passed;
    ASSERT_TRUE(game::PlayFrame());
    if (G.state.Passed != before) passedAt.push_back(f);
  }
  // Offsets seen by frames 1-7: 0, -3, -9, -18, -30, -45, -63: frame 7 passes.
  // Frame 9 shifts (-123 + 110 = -13); frames 10-13 see -13, -33, -53, -73.
  EXPECT_EQ(passedAt, (std::vector<int>{7, 13}));
  EXPECT_EQ(G.totals.Best[6], 2);
}

// Passes of spikes in columns 1-5 while control 5 is held, after idle frames.
std::vector<std::shared_ptr<game::Award>> RunOfFivePasses(int value, int idleFrames) {
  game::StartGame();
  SetCourse({{1, value}, {2, value}, {3, value}, {4, value}, {5, value}});
  for (int f = 0; f < idleFrames; ++f) EXPECT_TRUE(game::PlayFrame());
  media::headless::PressKey(kRight);
  std::vector<std::shared_ptr<game::Award>> awards;
  while (G.state.Passed < 5) {
    const int before = G.state.Passed;
    EXPECT_TRUE(game::PlayFrame());
    if (G.state.Passed != before) awards.push_back(G.AwardList.Last());
  }
  media::headless::ReleaseKey(kRight);
  return awards;
}

TEST_F(PlayTest, RunOfFivePassesScoresSquares) {
  const auto awards = RunOfFivePasses(45, 0);
  ASSERT_EQ(awards.size(), 5u);
  const char* points[] = {"1", "4", "9", "16", "25"};
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(awards[k]->t2, points[k]);
    EXPECT_EQ(awards[k]->t1, "");
    EXPECT_EQ(awards[k]->t3, k == 0 ? "" : "SUPER!");
  }
  EXPECT_EQ(G.totals.GameScore, 55);
  EXPECT_EQ(G.state.Charge, 55);
  EXPECT_EQ(G.totals.Best[2], 5);
  EXPECT_EQ(G.totals.Best[3], 5);
  EXPECT_EQ(FramesOfSound(2).size(), 1u);  // the first pass; the super run uses sound 4
  EXPECT_EQ(FramesOfSound(4).size(), 4u);
}

TEST_F(PlayTest, CloseThirdPassOfARunScoresTwentyFour) {
  // Low spikes meet the ball close to the floor on some passes; find a start
  // where only the third pass is close.
  for (int idle = 0; idle < 72; ++idle) {
    const auto awards = RunOfFivePasses(1, idle);
    ASSERT_EQ(awards.size(), 5u);
    std::string closes;
    for (const auto& a : awards) closes += a->t1 == "CLOSE!" ? 'C' : '-';
    if (closes != "--C--") continue;
    EXPECT_EQ(awards[2]->t2, "24");
    EXPECT_EQ(awards[2]->t3, "SUPER!");
    EXPECT_EQ(G.totals.GameScore, 1 + 4 + 24 + 16 + 25);
    return;
  }
  FAIL() << "no start gives a close third pass";
}

TEST_F(PlayTest, ReleasingForAFrameEndsTheSuperRunButKeepsTheCombo) {
  game::StartGame();
  SetCourse({{1, 45}, {2, 45}});
  media::headless::PressKey(kRight);
  while (G.state.Passed < 1) ASSERT_TRUE(game::PlayFrame());
  media::headless::ReleaseKey(kRight);
  ASSERT_TRUE(Frames(1));
  media::headless::PressKey(kRight);
  while (G.state.Passed < 2) ASSERT_TRUE(game::PlayFrame());
  EXPECT_EQ(G.AwardList.Last()->t3, "Combo");
  EXPECT_EQ(G.AwardList.Last()->t2, "2");
}

TEST_F(PlayTest, ComboLapsesAfterFiftyThreeReleasedFrames) {
  game::StartGame();
  SetCourse({{1, 45}});
  media::headless::PressKey(kRight);
  while (G.state.Passed < 1) ASSERT_TRUE(game::PlayFrame());
  media::headless::ReleaseKey(kRight);
  ASSERT_TRUE(Frames(52));
  EXPECT_EQ(G.state.Combo, 1);
  ASSERT_TRUE(Frames(1));
  EXPECT_EQ(G.state.Combo, 0);
}

// Shots: the upward shot meets a spike in column 1, the forward shot one in
// column 2 two frames later.
TEST_F(PlayTest, ShotsAreWorthHundredForwardAndTwoHundredFiftySideways) {
  struct Case {
    int column;
    const char *t1, *t2;
    int points;
  };
  for (const Case& c : {Case{1, "SIDE", "250", 250}, Case{2, "GOOD", "100", 100}}) {
    SCOPED_TRACE(c.column);
    GameTest::SetUp();
    game::StartGame();
    SetCourse({{c.column, 1}});
    G.state.Shots = 1;
    media::headless::PressKey(kFire);
    ASSERT_TRUE(Frames(6));
    media::headless::ReleaseKey(kFire);
    EXPECT_EQ(G.course.ColumnValue[static_cast<size_t>(c.column)], 0);
    EXPECT_EQ(G.totals.GameScore, c.points);
    EXPECT_EQ(G.totals.Best[4], 1);
    ASSERT_EQ(G.AwardList.Count(), 1);
    EXPECT_EQ(G.AwardList.First()->t1, c.t1);
    EXPECT_EQ(G.AwardList.First()->t2, c.t2);
    EXPECT_EQ(G.AwardList.First()->t3, "SHOT");
    EXPECT_EQ(G.state.Charge, 0);
    EXPECT_EQ(G.state.Shots, 0);
    EXPECT_EQ(FramesOfSound(7).size(), 1u);
    EXPECT_EQ(FramesOfSound(8).size(), 1u);
  }
}

TEST_F(PlayTest, BobbingAndOutOfReachSpikesCannotBeShot) {
  for (int v : {15, 45}) {
    GameTest::SetUp();
    game::StartGame();
    SetCourse({{1, v}, {2, v}});
    G.state.Shots = 1;
    media::headless::PressKey(kFire);
    ASSERT_TRUE(Frames(8));
    EXPECT_EQ(G.totals.Best[4], 0) << v;
    EXPECT_EQ(G.course.ColumnValue[1], v);
  }
}

TEST_F(PlayTest, FiveShotsHeldKeepTheMeterFullUntilOneIsFired) {
  game::StartGame();
  G.state.Shots = 5;
  G.state.Charge = 200;
  ASSERT_TRUE(Frames(3));
  EXPECT_EQ(G.state.Shots, 5);
  EXPECT_EQ(G.state.Charge, 64);
  EXPECT_TRUE(FramesOfSound(10).empty());
  media::headless::PressKey(kFire);
  ASSERT_TRUE(Frames(1));  // fired at the end of this frame
  EXPECT_EQ(G.state.Shots, 4);
  ASSERT_TRUE(Frames(1));  // the full meter becomes a shot again
  EXPECT_EQ(G.state.Shots, 5);
  EXPECT_EQ(G.state.Charge, 0);
  EXPECT_EQ(FramesOfSound(10), (std::vector<int>{5}));
}

TEST_F(PlayTest, ChargeTurnsIntoAtMostOneShotPerFrame) {
  game::StartGame();
  G.state.Charge = 200;
  ASSERT_TRUE(Frames(1));
  EXPECT_EQ(G.state.Shots, 1);
  EXPECT_EQ(G.state.Charge, 136);
  ASSERT_TRUE(Frames(2));
  EXPECT_EQ(G.state.Shots, 3);
  EXPECT_EQ(G.state.Charge, 8);
}

TEST_F(PlayTest, FireWithoutShotsPlaysSoundNineOncePerPress) {
  game::StartGame();
  for (int press = 0; press < 2; ++press) {
    media::headless::PressKey(kFire);
    ASSERT_TRUE(Frames(10));
    media::headless::ReleaseKey(kFire);
    ASSERT_TRUE(Frames(2));
  }
  EXPECT_EQ(FramesOfSound(9), (std::vector<int>{1, 13}));
  EXPECT_EQ(Sounds().front().rate, 2.0);
  EXPECT_EQ(Sounds().front().volume, 0.5);
  EXPECT_EQ(G.BulletList.Count(), 0);
}

// Presses made before the game began (on the title, "1" picks the score
// tab) do not act in it; a key held on into the game stays held.
TEST_F(PlayTest, PressesFromBeforeTheGameDoNotActInIt) {
  media::headless::TapKey(media::key::Digit1);
  media::headless::TapKey(kFire);
  media::headless::TypeText("1");
  media::headless::PressKey(kRight);
  game::StartGame();
  ASSERT_TRUE(Frames(2));
  EXPECT_EQ(engine::Frame.CommentList.Count(), 0);
  EXPECT_EQ(FramesOfSound(9), std::vector<int>{});  // no shot asked for
  EXPECT_GT(G.state.Speed, 0);
  EXPECT_EQ(media::NextChar(), 0);
}

TEST_F(PlayTest, DigitOnePostsTheTestComment) {
  game::StartGame();
  ASSERT_TRUE(Frames(2));
  EXPECT_EQ(engine::Frame.CommentList.Count(), 0);
  media::headless::TapKey(media::key::Digit1);
  ASSERT_TRUE(Frames(1));
  ASSERT_EQ(engine::Frame.CommentList.Count(), 1);
  EXPECT_EQ(engine::Frame.CommentList.First()->txt, "This is a Test Comment");
  ASSERT_TRUE(Frames(180));
  EXPECT_EQ(engine::Frame.CommentList.Count(), 0);
}

}  // namespace
