// The play loop: game start, the frame steps in their fixed order, and the
// end of the game. The order of every random draw is part of the design:
// the fixed paths repeat exactly only because it never changes. The frame's
// controls, the clock seeds and the pause menu's Quit come through the tape
// (game/replay.h), so that a replay can take the player's place.
#include "game/play.h"

#include <cmath>
#include <cstdlib>

#include "audio/sfx.h"
#include "engine/assets.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "engine/frame.h"
#include "game/drawing.h"
#include "game/objects.h"
#include "game/replay.h"
#include "game/scoring.h"
#include "game/sound.h"
#include "media/platform/clock.h"
#include "media/render/graphics.h"
#include "media/render/image.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "media/platform/process.h"
#include "media/base/random.h"

namespace game {

FrameProfile Profile;

void ResetProfile() { Profile = FrameProfile{}; }

namespace {

constexpr int kPathASeed = 160, kPathBSeed = 36000, kSeedStep = 7;
constexpr int kDiscardedDraws = 25;   // RandInt(1, 1) draws per column, kept for the sequence
constexpr int kSpikeEvery = 5;        // a spike when SpikeGap exceeds this
constexpr int kStartRampLength = 6;   // spikes per +2 height while the course is built
constexpr int kPlayRampLength = 2;    // spikes per +1 height during play
constexpr int kPassOffset = -60;      // ColumnOffset below which column 1 counts as passed
constexpr int kStageCaps[4] = {9, 19, 29, 39};  // MaxHeight per stage 0-3
constexpr int kEndHoldMs = 1500;      // "Game Over" stays up this long
constexpr int kTestCommentKey = media::key::Digit1;

// Adds the CPU time of its scope to the drawing share (when profiling).
class DrawTime {
 public:
  DrawTime() : start_(Profile.enabled ? media::ThreadCpuNs() : 0) {}
  ~DrawTime() {
    if (Profile.enabled) Profile.drawNs += media::ThreadCpuNs() - start_;
  }

 private:
  long long start_;
};

double SinDeg(double d) { return std::sin(d * (M_PI / 180.0)); }

// The ball's top edge at the current bounce angle, before truncation.
float BallTop() {
  return FloorLine() - static_cast<float>(std::fabs(SinDeg(G.state.BounceAngle))) * kBounceHeight;
}

// Fixed paths reseed before every column, so their columns never depend on
// what was drawn in between.
void ReseedForPath() {
  Course& c = G.course;
  if (Choice.GameMode == 0) media::SeedRandom(kPathASeed + kSeedStep * c.SeedCount);
  else if (Choice.GameMode == 1) media::SeedRandom(kPathBSeed + kSeedStep * c.SeedCount);
  else return;
  c.SeedCount += 1;
}

void DiscardDraws() {
  for (int n = 0; n < kDiscardedDraws; ++n) media::RandInt(1, 1);
}

// Column i of the course as built at game start.
void BuildStartColumn(int i) {
  Course& c = G.course;
  ReseedForPath();
  DiscardDraws();
  int& v = c.ColumnValue[static_cast<size_t>(i)];
  v = 0;
  c.SpikeGap += 1;
  if (c.SpikeGap > kSpikeEvery) {
    v = media::RandInt(1, c.MaxHeight);
    c.SpikeGap = 0;
    c.RampCount += 1;
    if (c.RampCount == kStartRampLength) {
      c.MaxHeight += 2;
      c.RampCount = 0;
    }
  }
}

// Shifts the course one column and builds column 100.
void AppendColumn() {
  Course& c = G.course;
  for (int i = 0; i < kColumnCount - 1; ++i) {
    c.ColumnValue[static_cast<size_t>(i)] = c.ColumnValue[static_cast<size_t>(i + 1)];
    c.ColumnPhase[static_cast<size_t>(i)] = c.ColumnPhase[static_cast<size_t>(i + 1)];
  }
  ReseedForPath();
  DiscardDraws();
  int& v = c.ColumnValue[kColumnCount - 1];
  v = 0;
  c.ColumnPhase[kColumnCount - 1] = media::RandInt(1, 360);
  c.SpikeGap += 1;
  if (c.SpikeGap > kSpikeEvery) {
    v = media::RandInt(1, c.MaxHeight);
    c.SpikeGap = 0;
    c.RampCount += 1;
    if (c.RampCount >= kPlayRampLength) {
      c.MaxHeight += 1;
      c.RampCount = 0;
    }
  }
  media::SeedRandom(TapeClockSeed());
  G.state.ScoredThisColumn = 0;
}

void AdvancePhase(int& phase, int step) {
  phase += step;
  if (phase > 360) phase -= 360;
}

// Frame step 11: decide, draw, pass, crash and shot tests of columns 0-25.
void CurrentStageColumns() {
  GameState& s = G.state;
  Course& c = G.course;
  media::SetAlpha(1 - s.NextStageFade);
  const int ballFrame = 10 * s.Stage + s.AnimCounter / 4;  // already advanced this frame
  for (int i = 0; i < kWindowColumns; ++i) {
    int& v = c.ColumnValue[static_cast<size_t>(i)];
    if (Undecided(v)) v = media::RandInt(1, 9);
    const int x = ColumnX(i);
    int& phase = c.ColumnPhase[static_cast<size_t>(i)];
    if (const int step = BobStep(v)) AdvancePhase(phase, step);
    const int y = SpikeTopY(v, phase);
    const int frame = 10 * s.Stage + SpikeFrameInStage(v);
    if (!Occupied(v)) continue;
    {
      DrawTime t;
      DrawSpike(x, y, frame);
    }
    if (i == 1 && s.ScoredThisColumn == 0 && c.ColumnOffset < kPassOffset) PassColumn(v, x);
    // The scale of 2 set for the ball is in force: the test matches what is seen.
    if (i < kCrashColumns &&
        media::ImagesOverlap(engine::Loaded.Spikes, static_cast<float>(x), static_cast<float>(y),
                             frame, engine::Loaded.Balls, kBallX, static_cast<float>(s.BallY),
                             ballFrame)) {
      PlayGameSound(audio::kSfxCrash, 1, 1, 0);
      PlayGameSound(audio::kSfxCrashRing, 1, 1, 0);
      s.Crashed = CrashState::kCrashed;
    }
    if (i < kShotColumns) {
      for (const auto& b : G.BulletList) {
        if (!FixedSpike(v)) break;  // shot already: later bullets pass the column
        if (std::fabs(b->x + engine::Frame.ViewOffsetX + 8 - (x + 64)) < 68 && std::abs(b->y - y - 56) < 68)
          ShootSpike(i, b);
      }
    }
  }
}

// Frame step 12: the next stage's look of the same columns; no rule applies.
void NextStageColumns() {
  GameState& s = G.state;
  Course& c = G.course;
  media::SetAlpha(s.NextStageFade);
  for (int i = 0; i < kWindowColumns; ++i) {
    const int v = c.ColumnValue[static_cast<size_t>(i)];
    int& phase = c.ColumnPhase[static_cast<size_t>(i)];
    AdvancePhase(phase, 4);
    if (const int step = BobStep(v)) AdvancePhase(phase, step);
    if (Occupied(v)) DrawSpike(ColumnX(i), SpikeTopY(v, phase), 10 * s.Stage + SpikeFrameInStage(v) + 10);
  }
}

void Fire(bool down) {
  GameState& s = G.state;
  if (down && s.FireLatch == 0) {
    s.FireLatch = 1;
    if (s.Shots == 0) {
      PlayGameSound(audio::kSfxNoShot, 2, 0.5, 0);
    } else {
      PlayGameSound(audio::kSfxFire, 1, 1, 0);
      const int x = media::Trunc(176 - engine::Frame.ViewOffsetX);
      const int y = media::Trunc(BallTop() + 56);
      const int velocities[3][2] = {{-26, 0}, {26, 0}, {0, 32}};  // ygo, xgo: up, down, forward
      for (const auto& vel : velocities) {
        auto b = std::make_shared<Bullet>();
        b->x = x;
        b->y = y;
        b->ygo = vel[0];
        b->xgo = vel[1];
        G.BulletList.AddLast(std::move(b));
      }
      s.Shots -= 1;
    }
  }
  if (!down) s.FireLatch = 0;
}

}  // namespace

void StartGame() {
  // Presses made on the screen before (the title's "1" for its score tab)
  // must not act in the game; keys held on into it stay held.
  media::FlushHits();
  TapeStart();
  G.AwardList.Clear();
  G.ParticleList.Clear();
  G.totals = GameTotals{};

  // ColumnPhase and TrailFrame keep their values; everything else starts over.
  const auto phase = G.course.ColumnPhase;
  G.course = Course{};
  G.course.ColumnPhase = phase;
  G.state = GameState{};

  media::SeedRandom(TapeClockSeed());
  for (int i = 0; i < kColumnCount; ++i) BuildStartColumn(i);

  engine::Frame.ViewOffsetX = 0;
  G.trail.TrailX.fill(-100);
  G.trail.TrailY.fill(-23582);  // far off screen
}

bool PlayFrame() {
  GameState& s = G.state;
  Course& c = G.course;
  const long long frameStart = Profile.enabled ? media::ThreadCpuNs() : 0;
  if (Profile.enabled) Profile.drawNs = 0;
  s.Frame += 1;
  // The controls this frame acts on: the player's (recorded), or a replay's.
  const FrameInput input = TapeFrameInput();

  {
    DrawTime t;
    engine::BeginDrawFrame(1);
  }
  // Stage advance.
  if (s.StageDistance > kStageLength) {
    s.StageDistance = 0;
    s.NextStageFade = 0;
    s.Stage += 1;
  }
  {
    DrawTime t;
    media::SetAlpha(1 - s.NextStageFade);
    engine::SetDrawScale(2);
    DrawBackgroundRows(0);
  }
  s.NextStageFade = s.StageDistance > kFadeStart ? (s.StageDistance - kFadeStart) / kFadeLength : 0;
  s.NextStageFade = engine::ClampFloat(s.NextStageFade, 0, 1);
  {
    DrawTime t;
    media::SetAlpha(s.NextStageFade);
    DrawBackgroundRows(1);
    StepParticles();
    engine::ResetDrawState();
    engine::SetDrawScale(2);
    media::SetAlpha(1 - s.NextStageFade);
    DrawFloorRows(0);
    media::SetAlpha(s.NextStageFade);
    DrawFloorRows(1);
    media::SetAlpha(1);
    engine::SetDrawColour(255, 255, 255);
    ShiftAndDrawTrail(0);
    ShiftAndDrawTrail(1);
  }

  // Record the ball, then bounce.
  G.trail.TrailX[kTrailNewest] = media::Trunc(kBallX - engine::Frame.ViewOffsetX);
  G.trail.TrailY[kTrailNewest] = media::Trunc(BallTop());
  G.trail.TrailFrame[kTrailNewest] = s.AnimCounter;
  s.BounceAngle += kBounceStep;
  if (s.BounceAngle > 180) {
    PlayGameSound(audio::kSfxBounce, 0.5, 0.7, 0);
    s.BounceAngle -= 180;
  }
  s.BallY = media::Trunc(BallTop());
  s.BallFrame = 10 * s.Stage + s.AnimCounter / 4;
  {
    DrawTime t;
    DrawBall();
  }
  s.AnimCounter += 1;
  if (s.AnimCounter > 39) s.AnimCounter = 0;

  CurrentStageColumns();
  {
    DrawTime t;
    NextStageColumns();
    DrawSpikeNumbers();
    StepAwards();
    DrawComboBarAndScore();
  }

  // Speed control: hold to run, release to brake.
  if (input.run) {
    s.Speed += kSpeedUp;
  } else {
    s.Speed -= kBrake;
    s.SuperRun = 0;
    s.ComboTimer -= 1;
    if (s.ComboTimer <= 0) {
      s.ComboTimer = 0;
      s.Combo = 0;
    }
  }
  s.Speed = s.Speed > kMaxSpeed ? kMaxSpeed : (s.Speed < 0 ? 0 : s.Speed);

  s.StageDistance += s.Speed;
  engine::Frame.ViewOffsetX -= s.Speed;
  s.TotalDistance -= s.Speed;
  c.ColumnOffset -= s.Speed;

  if (c.ColumnOffset < -kColumnSpacing) {
    c.ColumnOffset += kColumnSpacing;
    AppendColumn();
  }

  // Height caps by stage; the last stage has none and never ends.
  if (s.Stage >= kFinalStage) {
    s.Stage = kFinalStage;
    s.StageDistance = 0;
  } else if (c.MaxHeight > kStageCaps[s.Stage]) {
    c.MaxHeight = kStageCaps[s.Stage];
  }

  {
    DrawTime t;
    DrawRightDisplay();
    StepBullets();
  }
  Fire(input.fire);
  {
    DrawTime t;
    DrawReplayBanner();
  }

  engine::ResetDrawState();
  {
    DrawTime t;
    DrawControlsHint();
  }
  if (media::KeyHitCount(kTestCommentKey) > 0) engine::PostComment("This is a Test Comment", 1);

  if (Profile.enabled) Profile.logicNs = media::ThreadCpuNs() - frameStart - Profile.drawNs;
  if (TapeQuit(engine::EndFrame(engine::Frame.TargetFPS, 0, 0) == engine::kPauseQuit))
    s.Crashed = CrashState::kQuit;

  if (s.Crashed == CrashState::kPlaying) return true;
  media::FlipDisplay(-1);
  DrawGameOver();
  media::FlipDisplay(-1);
  return false;
}

GameResult FinishGame() {
  media::Delay(kEndHoldMs);
  engine::Frame.PauseState = engine::PauseMode::kFrontEnd;
  return GameResult{G.totals, Choice, G.state.Crashed == CrashState::kQuit};
}

GameResult PlayGame() {
  StartGame();
  while (PlayFrame()) {
  }
  return FinishGame();
}

}  // namespace game
