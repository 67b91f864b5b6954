// Scoring.
#include "game/scoring.h"

#include <cmath>
#include <cstdlib>

#include "audio/sfx.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "engine/settings.h"
#include "game/replay.h"
#include "game/sound.h"
#include "media/base/random.h"
#include "scores/scores.h"

namespace game {

namespace {

constexpr float kCloseDistance = 100;  // pixels between ball and spike references
constexpr int kClosePoints = 5;
// Spin speeds of an award's two rotations; shots spin faster than passes.
constexpr float kPassSpin = 25, kPassSpin2 = 60;
constexpr float kShotSpin = 50, kShotSpin2 = 100;
constexpr int kForwardShotPoints = 100, kSideShotPoints = 250;
constexpr int kBurstBase = 16;  // sparks per pass, plus Combo / 3

double SinDeg(double d) { return std::sin(d * (M_PI / 180.0)); }
double CosDeg(double d) { return std::cos(d * (M_PI / 180.0)); }

// Colour channel of an award: 100, 150, 200 or 250.
int AwardChannel() { return 50 * media::RandInt(2, 5); }

// Sparks start three quarters of the way down the field at the column's screen x and fly up and to
// the right, 25 to 64 degrees from the vertical. With Combo 6 there are 18 sparks, at speeds of
// Trunc(1 to 3 times 6).
void Burst(int columnX) {
  const GameState& s = G.state;
  const int count = s.Combo / 3 + kBurstBase;
  const float h = static_cast<float>(engine::Display.VirtualHeight);
  for (int n = 0; n < count; ++n) {
    auto p = std::make_shared<Particle>();
    p->x = (columnX + 64) - engine::Frame.ViewOffsetX;
    p->y = h * 0.75f;
    const int a = media::RandInt(25, 64);  // degrees from the vertical
    const int speed = media::Trunc(media::RandFloat(1, 3) * s.Combo);
    p->xgo = static_cast<float>(SinDeg(a) * speed);
    p->ygo = static_cast<float>(-(CosDeg(a) * speed));
    p->r = 25 * media::RandInt(1, 10);
    p->g = 25 * media::RandInt(1, 10);
    p->b = 25 * media::RandInt(1, 10);
    p->rot = static_cast<float>(media::RandFloat(0, 360));
    p->rotgo = static_cast<float>(media::RandFloat(-8, 8));
    G.ParticleList.AddLast(std::move(p));
  }
}

}  // namespace

// Sets ScoredThisColumn so the column scores once; AppendColumn clears it again when the next
// column arrives.
void PassColumn(int v, int columnX) {
  GameState& s = G.state;
  auto& best = G.totals.Best;
  s.ScoredThisColumn = 1;
  s.Passed += 1;
  best[scores::kBestPassed] = s.Passed;
  // Only the player's own passes teach the controls, not a replay's.
  int& learnt = engine::Settings[engine::ThornsPassed];
  if (learnt < engine::kHintThorns && !PlayingBack()) ++learnt;
  // A pass refills the combo timer, which only braking frames count down in the play loop.
  s.ComboTimer = kComboFrames;
  s.Combo += 1;
  s.SuperRun += 1;
  if (s.SuperRun > best[scores::kBestSuperRun]) best[scores::kBestSuperRun] = s.SuperRun;
  if (s.Combo > best[scores::kBestCombo]) best[scores::kBestCombo] = s.Combo;

  // The base points equal the combo. With Combo 3, SuperRun 3 and a close pass: (3 + 5) * 3 = 24.
  int points = s.Combo;
  const int w = engine::Display.VirtualWidth, h = engine::Display.VirtualHeight;
  auto award = std::make_shared<Award>();
  award->x = kBallX;
  // The same ball top that BallTop in the play loop works out.
  award->y = FloorLine() - std::fabs(static_cast<float>(SinDeg(s.BounceAngle)) * kBounceHeight);
  award->aimx = static_cast<float>(w / 2);
  award->aimy = h * 0.4f;
  award->rot = static_cast<float>(media::RandInt(1, 360));
  award->rotgo = kPassSpin;
  award->rot2 = static_cast<float>(media::RandInt(1, 360));
  award->rotgo2 = kPassSpin2;
  award->r = AwardChannel();
  award->g = AwardChannel();
  award->b = AwardChannel();

  // Close pass: the ball five frames ago against the top of a fixed spike of
  // this value (bobbing values are thus never close).
  const int spikeRef = media::Trunc(FloorLine() - (v - 1) * 58.0 + 64);
  const int ballRef = G.trail.TrailY[kTrailClose] + 64;
  if (std::abs(spikeRef - ballRef) < kCloseDistance) {
    points += kClosePoints;
    award->t1 = "CLOSE!";
  }
  if (s.Combo > 1) award->t3 = "Combo";
  // SUPER! replaces the Combo label and multiplies everything, the close bonus included.
  if (s.SuperRun > 1) {
    award->t3 = "SUPER!";
    points *= s.SuperRun;
  }
  // The points also fill the shot meter that ChargeShots empties.
  s.Charge += points;
  award->t2 = std::to_string(points);

  // The pitch climbs with the combo.
  float rate = (s.Combo + 15) / 40.0f;
  rate = rate < 0.5f ? 0.5f : (rate > 2.5f ? 2.5f : rate);
  PlayGameSound(s.SuperRun < 2 ? audio::kSfxPass : audio::kSfxSuperPass, rate, 1, 0);

  G.AwardList.AddLast(std::move(award));
  G.totals.GameScore += points;
  Burst(columnX);
}

// Empties the column by setting its value to 0, removes the bullet and gives a shot award.
void ShootSpike(int i, const std::shared_ptr<Bullet>& bullet) {
  PlayGameSound(audio::kSfxThornShot, 1, 1, 0);
  G.totals.Best[scores::kBestShot] += 1;
  G.BulletList.Remove(bullet);
  G.course.ColumnValue[static_cast<size_t>(i)] = 0;

  const int w = engine::Display.VirtualWidth, h = engine::Display.VirtualHeight;
  auto award = std::make_shared<Award>();
  award->x = bullet->x + engine::Frame.ViewOffsetX;
  award->y = static_cast<float>(bullet->y);
  award->aimx = w * 0.75f;
  award->aimy = static_cast<float>(media::RandInt(media::Trunc(h * 0.2), media::Trunc(h * 0.6)));
  award->rot = static_cast<float>(media::RandInt(1, 360));
  award->rotgo = kShotSpin;
  award->rot2 = static_cast<float>(media::RandInt(1, 360));
  award->rotgo2 = kShotSpin2;
  award->r = AwardChannel();
  award->g = AwardChannel();
  award->b = AwardChannel();
  // Shots made by Fire have only one non-zero speed, so only one of these branches applies to
  // them.
  if (bullet->xgo != 0) {  // the forward shot
    G.totals.GameScore += kForwardShotPoints;
    award->t2 = "100";
    award->t1 = "GOOD";
    award->t3 = "SHOT";
  }
  if (bullet->ygo != 0) {  // the upward or downward shot
    G.totals.GameScore += kSideShotPoints;
    award->t2 = "250";
    award->t1 = "SIDE";
    award->t3 = "SHOT";
  }
  G.AwardList.AddLast(std::move(award));
}

// Turns one full charge into one shot per call; at kMaxShots the surplus is dropped and the meter
// held full.
void ChargeShots() {
  GameState& s = G.state;
  if (s.Charge < kChargePerShot) return;
  if (s.Shots >= kMaxShots) {
    s.Charge = kChargePerShot;  // the meter stays full
  } else {
    s.Charge -= kChargePerShot;
    s.Shots += 1;
    PlayGameSound(audio::kSfxShotCharged, 1, 1, 0);
  }
}

// Passed already counts the column in window slot 1 once it has scored; subtracting
// ScoredThisColumn gives the count before it.
int FirstSpikeLabel() { return G.state.Passed - G.state.ScoredThisColumn; }

}  // namespace game

