// Replays: a game recorded with the player's keys and the real clock is
// re-simulated without a display and reaches the same record; whatever the
// course, the pace of the machine or slow-system mode; and a replay with one
// input changed no longer does.
#include <string>

#include "engine/frame.h"
#include "engine/settings.h"
#include "game/replay.h"
#include "game_fixture.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "media/render/graphics.h"
#include "scores/replay.h"

namespace {

using namespace gametest;
using game::G;

// A scripted player: holds the run key for a while, lets go for a while,
// taps fire now and then; its choices come from its own small generator.
class ScriptedPlayer {
 public:
  explicit ScriptedPlayer(uint32_t seed) : s_(seed * 2654435761u + 1) {}
  void BeforeFrame(int frame) {
    if (frame >= nextChange_) {
      running_ = !running_;
      if (running_) media::headless::PressKey(kRight);
      else media::headless::ReleaseKey(kRight);
      nextChange_ = frame + 1 + static_cast<int>(Next() % (running_ ? 90 : 25));
    }
    if (Next() % 37 == 0) media::headless::TapKey(kFire);
  }
  void LetGo() {
    media::headless::ReleaseKey(kRight);
    media::headless::ReleaseKey(kFire);
  }

 private:
  uint32_t Next() {
    s_ = s_ * 1664525u + 1013904223u;
    return s_ >> 8;
  }
  uint32_t s_;
  int nextChange_ = 0;
  bool running_ = false;
};

scores::Scores RecordOf(const game::GameResult& result) {
  scores::Scores r;
  r.Score = result.totals.GameScore;
  r.Badges = result.totals.GameBadges;
  r.Name = "Tester";
  r.Timestamp = 1234567;
  for (size_t i = 1; i <= 30; ++i) r.Best[i] = result.totals.Best[i];
  r.GameMode = result.choice.GameMode;
  r.Quit = result.quit ? 1 : 0;
  return r;
}

// Quits the game from the (stand-in) pause menu after maxFrames, so every
// scripted game ends.
int QuitAtOnce() { return engine::kPauseQuit; }

// Thorns that nothing can touch: the game runs until it is quit.
void UntouchableThorns() {
  engine::Loaded.Spikes = MakeImage(64, 64, 100, [](int, int, int) -> uint32_t { return 0x20ffffffu; });
}

class ReplayTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    harness::OpenDisplay(32, 24, 1280, 960);  // drawn, but cheaply
    LoadTestImages();
  }

  // Plays one scripted game on mode and returns its replay; between frames
  // the machine's clock jitters as a real one does, and `between` runs.
  template <typename Between>
  scores::Replay Record(int mode, uint32_t seed, int maxFrames, Between between) {
    game::Choice.GameMode = mode;
    engine::Frame.PauseState = engine::PauseMode::kInGame;
    ScriptedPlayer player(seed);
    game::StartGame();
    for (int f = 1;; ++f) {
      player.BeforeFrame(f);
      media::headless::AdvanceClock(static_cast<int>((seed * 7 + f * 13) % 5));
      if (f == maxFrames) {
        engine::SetFrameHooks({&QuitAtOnce, nullptr, nullptr, nullptr});
        media::headless::PressKey(media::key::Escape);
      }
      between(f);
      if (!game::PlayFrame()) break;
    }
    media::headless::ReleaseKey(media::key::Escape);
    engine::SetFrameHooks({});
    player.LetGo();
    const game::GameResult result = game::FinishGame();
    return game::RecordedReplay(RecordOf(result));
  }
  scores::Replay Record(int mode, uint32_t seed, int maxFrames = 2400) {
    return Record(mode, seed, maxFrames, [](int) {});
  }

  // Re-simulates as the verifier does: no display open.
  static game::Verification Verify(const scores::Replay& replay) {
    media::CloseGraphics();
    const game::Verification v = game::Resimulate(replay);
    harness::OpenDisplay(32, 24, 1280, 960);
    return v;
  }
};

TEST_F(ReplayTest, GamesOnEveryCourseReachTheirRecordAgainWithoutADisplay) {
  for (int mode = 0; mode < game::kModeCount; ++mode) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " seed " + std::to_string(seed));
      const scores::Replay replay = Record(mode, seed);
      ASSERT_GT(replay.frames, 30);
      // Seeds of the clock were drawn (one per column appended) and kept.
      EXPECT_GE(replay.seedResiduals.size(), 2u);
      engine::Settings[engine::ThornsPassed] = 0;
      const game::Verification v = Verify(replay);
      EXPECT_TRUE(v.matches) << v.mismatch;
      EXPECT_EQ(v.reached.GameScore, replay.record.Score);
      // A replay's passes do not count as the player's own (the hint stays).
      EXPECT_EQ(engine::Settings[engine::ThornsPassed], 0);
      EXPECT_EQ(v.frames, replay.frames);
      // Through bytes and back, it still proves its record.
      scores::Replay decoded;
      std::string error;
      ASSERT_TRUE(scores::DecodeReplay(scores::EncodeReplay(replay), decoded, error)) << error;
      EXPECT_TRUE(Verify(decoded).matches);
    }
  }
}

TEST_F(ReplayTest, AGameEndedByQuitReplaysToTheSameFrame) {
  UntouchableThorns();
  const scores::Replay replay = Record(2, 9, 200);
  ASSERT_EQ(replay.record.Quit, 1) << "the scripted game crashed before its quit";
  EXPECT_EQ(replay.frames, 200);
  const game::Verification v = Verify(replay);
  EXPECT_TRUE(v.matches) << v.mismatch;
  EXPECT_TRUE(v.quit);
}

TEST_F(ReplayTest, SlowSystemModeAndAStallingMachineDoNotChangeTheOutcome) {
  engine::Settings[engine::ESS] = 1;
  const scores::Replay slow = Record(0, 5, 2400, [](int f) {
    if (f % 50 == 0) media::headless::AdvanceClock(700);  // the machine stalls now and then
  });
  engine::Settings[engine::ESS] = 0;
  const game::Verification v = Verify(slow);
  EXPECT_TRUE(v.matches) << v.mismatch;
}

TEST_F(ReplayTest, ShotsStillFlyingFromTheGameBeforeAreKeptWithTheReplay) {
  Record(1, 3);
  // A volley fired in the last frame of the game before is still in flight.
  G.BulletList.AddLast(std::make_shared<game::Bullet>(game::Bullet{300, 500, 0, 32}));
  G.course.ColumnPhase.fill(77);
  const scores::Replay replay = Record(1, 4);
  ASSERT_EQ(replay.bullets.size(), 1u);
  EXPECT_EQ(replay.phases.front(), 77);
  G.BulletList.Clear();
  G.course.ColumnPhase.fill(1);
  EXPECT_TRUE(Verify(replay).matches);
  // Put back afterwards: the next live game starts from the player's state.
  EXPECT_EQ(G.course.ColumnPhase.front(), 1);
  EXPECT_EQ(G.BulletList.Count(), 0);
}

TEST_F(ReplayTest, OneChangedInputOrSeedNoLongerVerifies) {
  // The first scripted game with a run held for 30 frames or more.
  const auto longRun = [](const scores::Replay& r) -> int {
    const auto& ev = r.events;
    for (size_t i = 0; i + 1 < ev.size(); ++i)
      if (ev[i].kind == scores::ReplayEvent::Kind::kControls && (ev[i].value & scores::kControlRun) &&
          ev[i + 1].frame - ev[i].frame >= 30)
        return static_cast<int>(i);
    return -1;
  };
  scores::Replay replay;
  for (uint32_t seed = 11; longRun(replay) < 0 && seed < 100; ++seed) replay = Record(0, seed);
  ASSERT_TRUE(Verify(replay).matches);

  // The run key let go for one frame at the start of a long run: the
  // thorns of that run are passed 5 pixels later and score otherwise. (A
  // change after the last pass that still ends in the same crash would
  // prove the record as well: those inputs do reach it.)
  scores::Replay changed = replay;
  auto& ev = changed.events;
  const int i = longRun(replay);
  ASSERT_GE(i, 0) << "no long run in the scripted games";
  const int f = ev[static_cast<size_t>(i)].frame + 1, held = ev[static_cast<size_t>(i)].value;
  ev.insert(ev.begin() + i + 1, {{f, scores::ReplayEvent::Kind::kControls, held & ~scores::kControlRun, 0, 0},
                                 {f + 1, scores::ReplayEvent::Kind::kControls, held, 0, 0}});
  ASSERT_EQ(ev.size(), replay.events.size() + 2) << "no long run in the scripted game";
  game::Verification v = Verify(changed);
  EXPECT_FALSE(v.matches);
  EXPECT_FALSE(v.mismatch.empty());

  // A typed score is refused.
  scores::Replay typed = replay;
  typed.record.Score += 1000;
  v = Verify(typed);
  EXPECT_FALSE(v.matches);
  EXPECT_NE(v.mismatch.find("score"), std::string::npos) << v.mismatch;

  // A replay missing its clock seeds cannot reach its end.
  scores::Replay seedless = replay;
  seedless.seedResiduals.resize(1);
  EXPECT_FALSE(Verify(seedless).matches);
}

TEST_F(ReplayTest, OtherVersionsAndOtherPicturesAreNotPlayed) {
  const scores::Replay replay = Record(0, 2, 300);
  std::string why;
  EXPECT_TRUE(game::ReplayFits(replay, why));

  scores::Replay old = replay;
  old.version = "0.0.1";
  EXPECT_FALSE(game::ReplayFits(old, why));
  EXPECT_NE(why.find("version 0.0.1"), std::string::npos) << why;
  EXPECT_FALSE(Verify(old).matches);

  // Different collision pictures: a ball one pixel fatter.
  engine::Loaded.Balls = MakeImage(64, 64, 100, [](int x, int y, int) -> uint32_t {
    const double dx = x - 31.5, dy = y - 31.5;
    return dx * dx + dy * dy > 31 * 31 ? 0 : 0xff808080u;
  });
  EXPECT_FALSE(game::ReplayFits(replay, why));
  EXPECT_NE(why.find("pictures"), std::string::npos) << why;
}

}  // namespace
