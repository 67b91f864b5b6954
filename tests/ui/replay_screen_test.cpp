// Replays in the front end: a filed game leaves its replay beside the score
// file (one paused twice in the real pause menu too), and the score table's
// detail box plays it back until Escape.
#include "game/game_fixture.h"
#include "game/replay.h"
#include "media/platform/files.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "scores/replay_store.h"
#include "ui/front_end.h"
#include "ui/nameentry.h"
#include "ui/scoretable.h"
#include "ui/screens.h"
#include "ui/title.h"

namespace {

using namespace gametest;
using game::G;
namespace hl = media::headless;

class ReplayScreenTest : public GameTest {
 protected:
  void ResetLayers() override { ui::ResetFrontEnd(); }  // the real pause menu

  // Plays a game with the run key held, pausing (Escape, then Escape again
  // in the menu to continue) at each of pauseFrames, and files it.
  void PlayAndFile(std::vector<int> pauseFrames, int minute = 0) {
    hl::SetLocalTime({2026, 12, 13, 14, minute, 0});
    scores::PlayerName = "Ada";
    hl::PressKey(kRight);
    struct Script {
      std::vector<int> pauses;
      int menuFlips = 0;
    };
    auto script = std::make_shared<Script>(Script{std::move(pauseFrames)});
    hl::OnFlip([script](int) {
      if (G.state.Frame > 3000) hl::ReleaseKey(kRight);  // never touched: wait for a thorn
      if (engine::Frame.PauseState == engine::PauseMode::kMenuOpen) {
        // Time passes in the menu, then Escape continues.
        const int n = ++script->menuFlips;
        if (n == 40) hl::AdvanceClock(5000);
        if (n == 60) hl::TapKey(media::key::Escape);
        return true;
      }
      script->menuFlips = 0;
      if (!script->pauses.empty() && G.state.Frame >= script->pauses.front() &&
          G.state.Crashed == game::CrashState::kPlaying) {
        script->pauses.erase(script->pauses.begin());
        hl::PressKey(media::key::Escape);  // let go while the menu waits for it
        hl::At(media::Millisecs() + 50, [] { hl::ReleaseKey(media::key::Escape); });
        return true;
      }
      if (G.state.Crashed != game::CrashState::kPlaying && engine::Frame.PauseState == engine::PauseMode::kFrontEnd) {
        hl::ReleaseKey(kRight);
        hl::TapKey(media::key::Enter);  // the name entry
      }
      return true;
    });
    engine::Frame.PauseState = engine::PauseMode::kInGame;
    ui::FileGame(game::PlayGame());
    hl::ResetScript();
  }

  // "Watch Replay" sits at the right end of the detail box's date line (the
  // 415-wide panel at 800 x 600 ends at x 1276; the line's foot is at y 367).
  static void ClickWatchOnceThePanelIsIn() {
    const int t0 = media::Millisecs();
    hl::At(t0 + 1500, [] { hl::MoveMouseTo(1262, 360); });
    hl::At(t0 + 1550, [] { hl::PressMouse(1); });
    hl::At(t0 + 1600, [] { hl::ReleaseMouse(1); });
  }
};

TEST_F(ReplayScreenTest, AFiledGamePausedTwiceLeavesAReplayThatProvesItsRecord) {
  OpenWithImages();
  PlayAndFile({20, 45});
  ASSERT_TRUE(scores::LatestScore);
  const scores::ReplayLookup found = scores::FindReplay(*scores::LatestScore);
  ASSERT_EQ(found.status, scores::ReplayLookup::Status::kReady) << found.message;
  EXPECT_EQ(found.replay.record.Name, "Ada");
  EXPECT_GT(found.replay.frames, 45);
  const game::Verification v = game::Resimulate(found.replay);
  EXPECT_TRUE(v.matches) << v.mismatch;
  EXPECT_GT(v.reached.GameScore, 0);
}

TEST_F(ReplayScreenTest, ReplaysOfRecordsGoneFromTheTableAreRemovedAtTheNextGame) {
  OpenWithImages();
  PlayAndFile({});
  const std::shared_ptr<scores::Scores> first = scores::LatestScore;
  ASSERT_EQ(media::PathType(scores::ReplayPathFor(*first)), 1);
  scores::ScoreList.Clear();  // as the score screens prune a record
  PlayAndFile({}, 5);
  EXPECT_EQ(media::PathType(scores::ReplayPathFor(*first)), 0);
  EXPECT_EQ(media::PathType(scores::ReplayPathFor(*scores::LatestScore)), 1);
}

TEST_F(ReplayScreenTest, WatchReplayInTheDetailBoxPlaysItBackUntilEscape) {
  OpenWithImages();
  PlayAndFile({});
  const std::shared_ptr<scores::Scores> record = scores::LatestScore;
  ASSERT_EQ(scores::FindReplay(*record).status, scores::ReplayLookup::Status::kReady);
  const int recordedFrames = G.state.Frame;
  game::Choice = game::Selection{};
  G.state = game::GameState{};

  // The record is marked in the table and its "Watch Replay" clicked.
  ui::TableView.focus.mark = ui::ScoreMark::Row(1);
  int watchedFrames = 0;
  bool sawPlayback = false;
  ClickWatchOnceThePanelIsIn();
  hl::OnFlip([&](int) {
    if (!game::PlayingBack()) return true;
    sawPlayback = true;
    watchedFrames = G.state.Frame;
    // Escape part way through ends the replay; then the title is left with
    // a second, separate press.
    if (G.state.Frame == recordedFrames / 2) {
      hl::TapKey(media::key::Escape);
      hl::At(media::Millisecs() + 300, [] { hl::TapKey(media::key::Escape); });
      return false;
    }
    return true;
  });
  ui::TitleMenu();
  EXPECT_TRUE(sawPlayback);
  EXPECT_EQ(watchedFrames, recordedFrames / 2);
  EXPECT_FALSE(game::PlayingBack());
  EXPECT_EQ(engine::Frame.PauseState, engine::PauseMode::kFrontEnd);
  EXPECT_EQ(scores::ScoreList.Count(), 1);  // watching files nothing
}

TEST_F(ReplayScreenTest, AReplayOfAnotherVersionIsNamedInTheBoxAndNotPlayed) {
  OpenWithImages();
  PlayAndFile({});
  scores::ReplayLookup found = scores::FindReplay(*scores::LatestScore);
  ASSERT_EQ(found.status, scores::ReplayLookup::Status::kReady);
  found.replay.version = "0.0.9";
  media::Str note;
  ASSERT_TRUE(scores::SaveReplay(found.replay, note));

  ui::TableView.focus.mark = ui::ScoreMark::Row(1);
  ClickWatchOnceThePanelIsIn();
  bool played = false;
  hl::OnFlip([&](int) {
    played = played || game::PlayingBack();
    return true;
  });
  hl::At(media::Millisecs() + 2500, [] { hl::TapKey(media::key::Escape); });
  ui::TitleMenu();
  EXPECT_FALSE(played);
  EXPECT_EQ(ui::TableView.replayNote, "Replay of another version");
}

}  // namespace
