// Game drawing. Sprites go through engine::DrawSprite (top-left placement,
// counted against the per-kind budget: sparks kind 3, the rest kind 1).
#include "game/drawing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/assets.h"
#include "engine/controls.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "engine/frame.h"
#include "engine/settings.h"
#include "game/objects.h"
#include "game/replay.h"
#include "game/scoring.h"
#include "media/platform/clock.h"
#include "media/render/graphics.h"

namespace game {

namespace {
constexpr float kHintFromBottom = 48;  // virtual pixels from the bottom edge to the hint's middle

using engine::Loaded;
using engine::DrawSprite;

constexpr int kRowHeight = 32;      // a 16-pixel row at scale 2
constexpr float kTileWidth = 1280;  // a 640-pixel row at scale 2
// Each stage owns four consecutive floor and background frames and ten ball frames, so stage s
// starts at frame 4*s or 10*s; pass 1 adds one to the stage to reach the next stage's set.
constexpr int kFramesPerStageRows = 4, kFramesPerStageSprites = 10;

// The virtual size is read again on each call, so these helpers always use the current display
// values.
int VW() { return engine::Display.VirtualWidth; }
int VH() { return engine::Display.VirtualHeight; }

// Alpha of a pass: the current stage fades out as the next fades in.
float PassAlpha(int pass) { return pass == 0 ? 1 - G.state.NextStageFade : G.state.NextStageFade; }

// Three tiles of a row scrolled left by offset pixels.
void DrawRowTiles(const media::ImagePtr& image, double offset, int y, int frame) {
  // fmod keeps the shift within one tile, so the three tiles, starting at 0, 1280 and 2560 minus
  // the shift, cover x 0 to 2560 for the non-negative offsets the callers pass. For example,
  // offset 3000 gives a shift of 440 and tiles at -440, 840 and 2120.
  const double shift = std::fmod(offset, static_cast<double>(kTileWidth));
  for (int l = 0; l < 3; ++l)
    DrawSprite(image, media::Trunc(kTileWidth * l - shift), y, frame, engine::kImages);
}

// "Text" centred at (x, y) without building a new string per call.
void DrawNumberCentred(int x, int y, int n) {
  char buf[16];
  // snprintf returns the number of characters written, and the Str takes exactly that many bytes.
  // Sixteen bytes hold any 32-bit int with its sign and terminator.
  const int len = std::snprintf(buf, sizeof buf, "%d", n);
  engine::DrawTextAligned(x, y, media::Str(buf, static_cast<size_t>(len)), 1, 1);
}

}  // namespace

void DrawBackgroundRows(int pass) {
  engine::SetDrawScale(2);
  // Stage 2 on pass 1 gives base 12, the first of stage 3's four frames. Each row then picks base
  // + r % 4.
  const int base = kFramesPerStageRows * (G.state.Stage + pass);
  const double distance = std::fabs(G.state.TotalDistance);
  // The rows fill the top three quarters of the screen. With VH 600, 450 / 32 truncates to 14, so
  // rows 0 to 14 are drawn and the last starts at y 448.
  const int lastRow = media::Trunc(VH() * 0.75 / kRowHeight);
  for (int r = 0; r <= lastRow; ++r) {
    // The grey rises by 5 per row, from 100 at the top to 170 at row 14.
    const float grey = static_cast<float>(r * 5 + 100);
    engine::SetDrawColour(grey, grey, grey);
    // Lower rows scroll faster; row 0 stands still.
    DrawRowTiles(Loaded.Background, distance * r * 0.025, r * kRowHeight, base + r % 4);
  }
}

void StepParticles() {
  engine::ResetDrawState();
  const int w = VW(), h = VH();
  for (int s = 1; s <= 5; ++s) {
    // Sub-steps 1 to 5 draw at alpha 0.2 up to 0.6. Each spark therefore leaves five copies per
    // frame, and the earlier positions are the fainter ones.
    const float alpha = (s + 1) / 10.0f;
    for (const auto& p : G.ParticleList) {
      engine::SetDrawRotation(p->rot);
      engine::SetDrawColour(static_cast<float>(p->r), static_cast<float>(p->g),
                        static_cast<float>(p->b), alpha);
      // The spark is drawn before it moves, so the first copy shows where it stood when the frame
      // began.
      DrawSprite(Loaded.BabyStar, media::Trunc(p->x + engine::Frame.ViewOffsetX), media::Trunc(p->y), 0,
                 engine::kParticles);
      // A twelfth of the velocity is applied per sub-step, so a frame moves a spark 5/12 of xgo.
      // ygo gains 0.2 per sub-step, which is 1.0 per frame.
      p->x += p->xgo / 12;
      p->y += p->ygo / 12;
      p->ygo += 0.2f;
      p->rot += p->rotgo;
      // The cull test uses screen x, with a 32-pixel margin on every side.
      const float sx = p->x + engine::Frame.ViewOffsetX;
      if (sx < -32 || sx > w + 32 || p->y < -32 || p->y > h + 32) G.ParticleList.Remove(p);
    }
  }
}

void DrawFloorRows(int pass) {
  const int base = kFramesPerStageRows * (G.state.Stage + pass);
  const double distance = std::fabs(G.state.TotalDistance);
  // Rows -2 and -1 lie above the floor top and overlap the lowest background rows.
  const float floorTop = VH() * 0.75f;
  // std::abs keeps the frame offset non-negative: in C++, -2 % 4 is -2, which would reach into the
  // previous stage's frames.
  for (int r = -2; r <= 8; ++r) {
    // The grey falls by 22 per row, from 233 at row -2 down to 13 at row 8.
    const float grey = static_cast<float>(189 - r * 22);
    engine::SetDrawColour(grey, grey, grey);
    // Nearer rows scroll faster: 0.92 to 1.32 times the course.
    DrawRowTiles(Loaded.Floor, distance * (r + 25) * 0.04, media::Trunc(r * kRowHeight + floorTop),
                 base + std::abs(r) % 4);
  }
}

void ShiftAndDrawTrail(int pass) {
  Trail& t = G.trail;
  const float fade = PassAlpha(pass);
  const int base = kFramesPerStageSprites * (G.state.Stage + pass);
  // Each entry takes the one above it, 51 into 50 up to 100 into 99, so the history ages by one
  // place. Entry 100 keeps its value, and i + 1 never passes the last index.
  for (int i = 50; i <= 99; ++i) {
    t.TrailX[static_cast<size_t>(i)] = t.TrailX[static_cast<size_t>(i + 1)];
    t.TrailY[static_cast<size_t>(i)] = t.TrailY[static_cast<size_t>(i + 1)];
    t.TrailFrame[static_cast<size_t>(i)] = t.TrailFrame[static_cast<size_t>(i + 1)];
    // Only 54, 60 and so on up to 96 are drawn: eight after-images.
    if (i % 6 != 0) continue;
    // Older after-images are fainter.
    media::SetAlpha((i - 50) / 50.0f * fade);
    // The counter, 0 to 39, divided by 4 gives one of the stage's ten ball frames.
    DrawSprite(Loaded.Balls, media::Trunc(t.TrailX[static_cast<size_t>(i)] + engine::Frame.ViewOffsetX),
               t.TrailY[static_cast<size_t>(i)], base + t.TrailFrame[static_cast<size_t>(i)] / 4,
               engine::kImages);
  }
}

void DrawBall() {
  // The ball is drawn twice in the same place: the current stage's frame at 1 - fade, then the
  // same frame from the next stage's ten at fade. This crossfades the look during a stage change.
  media::SetAlpha(PassAlpha(0));
  DrawSprite(Loaded.Balls, kBallX, G.state.BallY, G.state.BallFrame, engine::kImages);
  media::SetAlpha(PassAlpha(1));
  DrawSprite(Loaded.Balls, kBallX, G.state.BallY, G.state.BallFrame + kFramesPerStageSprites,
             engine::kImages);
}

void DrawSpike(int x, int y, int frame) { DrawSprite(Loaded.Spikes, x, y, frame, engine::kImages); }

void DrawSpikeNumbers() {
  media::SetAlpha(1);
  engine::SetDrawColour(0, 0, 0);
  engine::UseFont(1, 5);
  // The numbers sit 32 pixels below the floor top, on the floor rows.
  const int y = media::Trunc(VH() * 0.75 + 32);
  // The label is raised before each occupied column after column 0. An occupied column 0 shows
  // FirstSpikeLabel(), and each later occupied column shows one more than the previous one. When
  // column 0 is empty, the first number shown is already FirstSpikeLabel() + 1.
  int label = FirstSpikeLabel();
  for (int i = 0; i < kWindowColumns; ++i) {
    if (!Occupied(G.course.ColumnValue[static_cast<size_t>(i)])) continue;
    if (i > 0) ++label;
    DrawNumberCentred(media::Trunc(i * kColumnSpacing + G.course.ColumnOffset + 64), y, label);
  }
}

void StepAwards() {
  media::SetAlpha(1);
  engine::SetDrawScale(1);
  engine::UseFont(1, 5);
  engine::SetDrawColour(255, 255, 255);
  int group = 0;
  for (const auto& a : G.AwardList) {
    media::SetTextGroup(++group);
    engine::SetDrawColour(static_cast<float>(a->r / 2), static_cast<float>(a->g / 2),
                      static_cast<float>(a->b / 2));
    // rotgo falls by 0.5 every frame, so the first star slows, stops and spins back. The second
    // star turns at half that rate, on its own term.
    a->rot += a->rotgo / 8;
    a->rotgo -= 0.5f;
    a->rot2 += a->rotgo2 / 16;
    a->rotgo2 -= 0.5f;
    if (a->rotgo < 0) a->aimy += a->rotgo * 4;  // rises ever faster once the spin turns
    // The size grows as the spin term nears 0. If |rotgo| is 45 or more, the size is 0, clamped to
    // 0.1. If rotgo is 0, it is 1, clamped to 0.75. For example, rotgo 27 gives 0.4.
    float f = (45 - std::fabs(a->rotgo)) / 45;
    if (f > 0.75f) f = 0.75f;
    if (f < 0.1f) f = 0.1f;
    // Each frame closes an eighth of the remaining gap to the aim. From 80 pixels away the award
    // moves 10, then 8.75, and so on.
    a->x -= (a->x - a->aimx) / 8;
    a->y -= (a->y - a->aimy) / 8;

    engine::SetBlendKind(1);
    engine::SetDrawRotation(a->rot);
    engine::SetDrawScale(f);
    DrawSprite(Loaded.Star, media::Trunc(a->x - 128 * f), media::Trunc(a->y - 128 * f), 0,
               engine::kImages);

    // The second star glows; a "SUPER!" star is larger and spins on its own.
    engine::SetBlendKind(3);
    float m = 1.6f;
    // Any other award's second star copies the first star's angle and is drawn 1.3 times its size.
    // Only "SUPER!" keeps rot2 moving on its own and uses 1.6.
    if (a->t3 != "SUPER!") {
      a->rot2 = a->rot;
      m = 1.3f;
    }
    engine::SetDrawRotation(a->rot2);
    engine::SetDrawScale(f * m);
    DrawSprite(Loaded.Star, media::Trunc(a->x - m * f * 128), media::Trunc(a->y - m * f * 128), 0,
               engine::kImages);

    // Blend, rotation and scale go back to plain, so the three text lines are drawn upright at
    // full size in the award's full colour, where the stars used half of it.
    engine::SetBlendKind(1);
    engine::SetDrawRotation(0);
    engine::SetDrawScale(1);
    engine::SetDrawColour(static_cast<float>(a->r), static_cast<float>(a->g),
                      static_cast<float>(a->b));
    const int x = media::Trunc(a->x), y = media::Trunc(a->y);
    engine::DrawTextAligned(x, media::Trunc(a->y - 32), a->t1, 1, 1);
    engine::DrawTextAligned(x, y, a->t2, 1, 1);
    engine::DrawTextAligned(x, media::Trunc(a->y + 32), a->t3, 1, 1);
    media::SetTextGroup(0);

    // An award is removed only when both it and its aim are above -128, which happens after the
    // spin has turned and the aim has risen off the top.
    if (a->y < -128 && a->aimy < -128) G.AwardList.Remove(a);
  }
}

void DrawComboBarAndScore() {
  const GameState& s = G.state;
  const int w = VW(), h = VH();
  engine::SetDrawRotation(0);
  engine::SetDrawScale(1);
  media::SetAlpha(1);
  // Green while plenty of time is left, turning red as the combo runs out.
  engine::SetDrawColour(static_cast<float>(255 - s.ComboTimer * 8), static_cast<float>(s.ComboTimer * 8),
                    0);
  // The bar is 4 * ComboTimer wide and centred on w / 2. For example, a ComboTimer of 53 gives 212
  // pixels, starting at w / 2 - 106.
  media::DrawRect(static_cast<float>(w / 2 - s.ComboTimer * 2), h * 0.2f,
                  static_cast<float>(s.ComboTimer * 4), 24);
  engine::UseFont(1, 7);
  engine::SetDrawColour(0, 255, 0);
  char buf[24];
  const int len = std::snprintf(buf, sizeof buf, "%d", G.totals.GameScore);
  engine::DrawTextAligned(w / 2, media::Trunc(h * 0.2 - 8), media::Str(buf, static_cast<size_t>(len)),
                      1, 2);
  engine::UseFont(1, 3);
  engine::DrawTextAligned(w / 2, media::Trunc(h * 0.2 - 80), "Score", 1, 2);
  engine::SetDrawScale(2);
}

void DrawReplayBanner() {
  if (!PlayingBack()) return;
  engine::SetDrawRotation(0);
  engine::SetDrawScale(1);
  engine::UseFont(1, 3);
  engine::SetDrawColour(255, 255, 255, 0.85f);
  engine::DrawTextAligned(16, 12, "Replay of " + PlaybackRecord().Name + " - Escape returns", 0, 0);
  media::SetAlpha(1);
}

void DrawRightDisplay() {
  const GameState& s = G.state;
  const int w = VW(), h = VH();
  engine::SetDrawColour(255, 0, 0, 1);
  engine::SetDrawScale(1);
  // Six slots stack upward from 100 pixels above the floor top, 72 pixels apart. The grey frames
  // extend 2 pixels past the 32x64 shot boxes drawn later at the same y.
  const int y0 = media::Trunc(h * 0.75 - 100);
  int y = y0;
  for (int slot = 0; slot < 6; ++slot) {
    engine::SetDrawColour(100, 100, 100, 0.3f);
    media::DrawRect(static_cast<float>(w - 42), static_cast<float>(y - 66), 36, 68);
    y -= 72;
  }

  ChargeShots();

  // After this loop, y is the slot above the last shot, and the charge bar rises Charge pixels
  // from that slot's foot. With 2 shots and a Charge of 40, it spans y0 - 184 to y0 - 144.
  y = y0;
  for (int shot = 0; shot < G.state.Shots; ++shot) {
    engine::SetDrawColour(0, 255, 0, 0.6f);
    media::DrawRect(static_cast<float>(w - 40), static_cast<float>(y - 64), 32, 64);
    y -= 72;
  }
  if (s.Shots > 0) {
    // Yellow, orange, dark orange, 600 ms each.
    const int step = (media::Millisecs() % 1800) / 600;
    engine::SetDrawColour(255, static_cast<float>(255 - step * 100), 0, 1);
    engine::UseFont(1, 2);
    engine::DrawTextAligned(w - 2, media::Trunc(h * 0.75 - 98),
                        engine::BoundKeyName(engine::KeyBindings[engine::kControlAction1]) + " = Fire", 2, 0);
  }
  // The bar turns green only once Charge has reached a full kChargePerShot.
  if (s.Charge > kChargePerShot - 1) engine::SetDrawColour(0, 255, 0, 0.6f);
  else engine::SetDrawColour(255, 0, 0, 0.6f);
  media::DrawRect(static_cast<float>(w - 40), static_cast<float>(y - s.Charge), 32,
                  static_cast<float>(s.Charge));
}

media::Str ControlsHint() {
  using engine::KeyBindings;
  return "Hold " + engine::BoundKeyName(KeyBindings[engine::kControlRight]) +
         " to roll, let go to brake, " + engine::BoundKeyName(KeyBindings[engine::kControlAction1]) +
         " to fire";
}

void DrawControlsHint() {
  // A replay shows the recorded game, not the watcher's keys.
  if (engine::Settings[engine::ThornsPassed] >= engine::kHintThorns || PlayingBack()) return;
  // On the floor below the spike numbers: nothing of the course (the ball,
  // the thorns, their numbers) ever comes down there.
  const int w = VW(), h = VH();
  engine::UseFont(1, 4);
  const media::Str text = ControlsHint();
  const float tw = static_cast<float>(media::TextWidth(text)), th = static_cast<float>(media::TextHeight());
  const float cy = h - kHintFromBottom;
  engine::SetDrawColour(0, 0, 0, 0.55f);
  // The box is the text's size plus 16 pixels on each side and 6 above and below, centred on (w /
  // 2, cy).
  media::DrawRect(w / 2.0f - tw / 2 - 16, cy - th / 2 - 6, tw + 32, th + 12);
  engine::SetDrawColour(255, 255, 255, 1);
  engine::DrawTextAligned(w / 2, media::Trunc(cy), text, 1, 1);
  engine::ResetDrawState();
}

void StepBullets() {
  engine::SetDrawScale(2);
  const int w = VW(), h = VH();
  // Colour and alpha stay as the charge meter left them: bullets are tinted.
  for (const auto& b : G.BulletList) {
    b->y += b->ygo;
    b->x += b->xgo;
    const float sx = b->x + engine::Frame.ViewOffsetX;
    // The cull test uses screen x, with margins of 64 on the left, 96 on the right and 64 at the
    // top and bottom.
    if (sx < -64 || sx > w + 96 || b->y < -64 || b->y > h + 64) G.BulletList.Remove(b);
    DrawSprite(Loaded.Bullet, media::Trunc(b->x + engine::Frame.ViewOffsetX), b->y, 0, engine::kImages);
  }
}

void DrawGameOver() {
  const int cx = VW() / 2, cy = VH() / 2;
  engine::UseCommonFont(5);
  // White outer rim, near-black inner rim, yellow text.
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      // Draw state is reset before every copy. The 49 white copies at offsets up to 3 are then
      // covered by 25 dark copies at offsets up to 2, which leaves a one-pixel white ring outside
      // a dark rim.
      engine::ResetDrawState();
      engine::SetDrawColour(255, 255, 255, 1);
      engine::DrawTextAligned(cx + dx, cy + dy, "Game Over", 1, 1);
    }
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      engine::ResetDrawState();
      engine::SetDrawColour(8, 8, 8, 1);
      engine::DrawTextAligned(cx + dx, cy + dy, "Game Over", 1, 1);
    }
  engine::ResetDrawState();
  engine::SetDrawColour(255, 255, 0, 1);
  engine::DrawTextAligned(cx, cy, "Game Over", 1, 1);
}

}  // namespace game
