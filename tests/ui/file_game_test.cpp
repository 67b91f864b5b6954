// A game played to its crash and filed by the front end: the record it
// makes and where it lands in the score list.
#include "game/game_fixture.h"
#include "media/platform/keys.h"
#include "ui/front_end.h"
#include "ui/nameentry.h"

namespace {

using namespace gametest;
using game::G;

// Overrides ResetLayers so that the front end's state is reset.
class FileGameTest : public GameTest {
 protected:
  void ResetLayers() override { ui::ResetFrontEnd(); }
};

TEST_F(FileGameTest, TouchingASpikeEndsTheGameAndFilesARecordWithQuitZero) {
  OpenWithImages();
  media::headless::SetLocalTime({2011, 1, 5, 13, 7, 9});
  game::Choice = {1, 3, 0};
  scores::PlayerName = "Ada";
  // Right stays held through the game and is let go only once the game is over.
  media::headless::PressKey(kRight);
  // Name entry: once the game is over, confirm with Enter.
  media::headless::OnFlip([](int) {
    // A game still going after 5000 frames is forced to quit, so a run that never touches a spike
    // ends, and fails the kCrashed check below, instead of hanging.
    if (game::G.state.Frame > 5000) game::G.state.Crashed = game::CrashState::kQuit;  // never touched: stop
    // Nothing is done until the crash is past and the pause state is the front end, that is, while
    // name entry is showing; returning true keeps this hook for every later flip.
    if (game::G.state.Crashed == game::CrashState::kPlaying ||
        engine::Frame.PauseState != engine::PauseMode::kFrontEnd)
      return true;
    media::headless::ReleaseKey(kRight);
    media::headless::TapKey(media::key::Enter);
    return true;
  });
  // PlayGame starts from the in-game state; FileGame is expected to leave kFrontEnd.
  engine::Frame.PauseState = engine::PauseMode::kInGame;
  ui::FileGame(game::PlayGame());
  EXPECT_EQ(G.state.Crashed, game::CrashState::kCrashed);
  EXPECT_EQ(FramesOfSound(5).size(), FramesOfSound(6).size());
  EXPECT_FALSE(FramesOfSound(5).empty());
  EXPECT_EQ(engine::Frame.PauseState, engine::PauseMode::kFrontEnd);
  ASSERT_TRUE(scores::LatestScore);
  const scores::Scores& r = *scores::LatestScore;
  EXPECT_EQ(r.Quit, 0);
  EXPECT_EQ(r.Score, G.totals.GameScore);
  EXPECT_EQ(r.Name, "Ada");
  EXPECT_EQ(r.GameMode, 1);
  EXPECT_EQ(r.Level, 3);
  EXPECT_EQ(r.Badges, 0);
  EXPECT_EQ(r.Best[6], G.state.Passed);
  // The local time packs as ((((year*12+month)*31+day)*24+hour)*60+minute)*60+second, here from
  // 2011, 1, 5, 13, 7, 9.
  EXPECT_EQ(r.Timestamp, ((((2011LL * 12 + 1) * 31 + 5) * 24 + 13) * 60 + 7) * 60 + 9);
  ASSERT_EQ(scores::ScoreList.Count(), 1);
  EXPECT_EQ(scores::ScoreList.First(), scores::LatestScore);
}

TEST_F(FileGameTest, NewRecordsGoFirstInTheScoreList) {
  OpenWithImages();
  for (int day : {5, 6}) {
    media::headless::SetLocalTime({2011, 1, day, 10, 0, 0});
    media::headless::PressKey(kRight);
    // Returning false after Enter drops this hook, so each of the two games registers its own.
    media::headless::OnFlip([](int) {
      if (game::G.state.Crashed == game::CrashState::kPlaying ||
          engine::Frame.PauseState != engine::PauseMode::kFrontEnd)
        return true;
      media::headless::ReleaseKey(kRight);
      media::headless::TapKey(media::key::Enter);
      return false;
    });
    engine::Frame.PauseState = engine::PauseMode::kInGame;
    ui::FileGame(game::PlayGame());
  }
  ASSERT_EQ(scores::ScoreList.Count(), 2);
  EXPECT_EQ(scores::ScoreList.First(), scores::LatestScore);
  // The day-6 record has the larger timestamp, so the list is newest first.
  EXPECT_GT(scores::ScoreList.First()->Timestamp, scores::ScoreList.Last()->Timestamp);
}

}  // namespace
