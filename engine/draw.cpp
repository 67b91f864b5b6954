// Drawing helpers shared by every screen.
#include "engine/draw.h"

#include <cmath>

#include "engine/frame.h"
#include "engine/settings.h"
#include "media/platform/input.h"

namespace engine {


// Offsets use the unscaled text size with integer division: a text 41 units wide, centred at x =
// 100, starts at 100 - 20 = 80.
void DrawTextAligned(int x, int y, const media::Str& text, int alignX, int alignY) {
  if (alignX == 1) x -= media::TextWidth(text) / 2;
  else if (alignX == 2) x -= media::TextWidth(text);
  if (alignY == 1) y -= media::TextHeight() / 2;
  else if (alignY == 2) y -= media::TextHeight();
  media::DrawString(text, static_cast<float>(x), static_cast<float>(y));
}

// Without sy the scale is uniform, so SetDrawScale(2) scales both axes by 2.
void SetDrawScale(float sx, std::optional<float> sy) { media::SetScale(sx, sy.value_or(sx)); }

void SetDrawRotation(float degrees) { media::SetRotation(degrees); }

void ResetDrawState() {
  media::SetRotation(0);
  media::SetScale(1, 1);
  media::SetColor(255, 255, 255);
  media::SetAlpha(1);
  SetBlendKind(1);
}

void SetBlendKind(int kind) {
  switch (kind) {
    case 0: media::SetBlend(media::kBlendSolid); break;
    case 1: media::SetBlend(media::kBlendAlpha); break;
    case 2: media::SetBlend(media::kBlendMultiply); break;
    case 3: media::SetBlend(media::kBlendAdditive); break;
    default: break;
  }
}

void SetDrawColour(float r, float g, float b, std::optional<float> alpha) {
  // Each channel is clamped before truncation, so 300.7 becomes 255, -4 becomes 0, and a NaN
  // channel becomes 0.
  media::SetColor(media::Trunc(ClampFloat(r, 0, 255)), media::Trunc(ClampFloat(g, 0, 255)),
                  media::Trunc(ClampFloat(b, 0, 255)));
  if (alpha) media::SetAlpha(ClampFloat(*alpha, 0, 1));
}

namespace {
// Frames that are never shown (slow-system mode, odd parity) draw no sprites.
bool SkippedFrame() { return engine::Settings[engine::ESS] == 1 && Frame.FrameParity == 1; }

// Kinds outside DrawnCount's 20 slots are refused. With the start values, kind 0 and kinds 4 and
// up have a limit of 0, so they are refused too.
bool TakeBudget(int kind) {
  if (kind < 0 || kind >= static_cast<int>(Frame.DrawnCount.size())) return false;
  if (Frame.DrawnCount[kind] >= Frame.DrawLimit[kind]) return false;  // dropped silently
  ++Frame.DrawnCount[kind];
  return true;
}
}  // namespace

// The image is drawn at its centre, shifted by half its scaled size: a 32-wide image at scale 2
// with x = 10 is centred at 42.
void DrawSprite(const media::ImagePtr& image, int x, int y, int frame, int kind) {
  if (SkippedFrame()) return;
  float sx, sy;
  media::GetScale(sx, sy);
  // The scale is read first, but an over-budget sprite draws nothing.
  if (!TakeBudget(kind)) return;
  media::DrawImageFrame(image, x + media::ImageWidth(image) * sx / 2,
                        y + media::ImageHeight(image) * sy / 2, frame);
}

void DrawSpriteGlow(const media::ImagePtr& image, int x, int y, int frame,
                    const media::ImagePtr& glowImage, float glowScale, float glowAlpha) {
  if (SkippedFrame()) return;
  float sx, sy;
  media::GetScale(sx, sy);
  const float alpha = media::GetAlpha();
  const int mode = media::GetBlend();
  const float cx = x + media::ImageWidth(image) * sx / 2;
  const float cy = y + media::ImageHeight(image) * sy / 2;
  // The sprite and its halo draw against separate budgets, so the halo can still appear when the
  // sprite itself was dropped.
  if (TakeBudget(kImages)) media::DrawImageFrame(image, cx, cy, frame);
  // The halo is relative to the current state: scale 2 with glowScale 1.5 draws at 3, and alpha
  // 0.8 with glowAlpha 0.5 draws at 0.4.
  media::SetScale(sx * glowScale, sy * glowScale);
  media::SetAlpha(alpha * glowAlpha);
  SetBlendKind(3);
  if (TakeBudget(kGlow)) media::DrawImageFrame(glowImage ? glowImage : image, cx, cy, frame);
  media::SetScale(sx, sy);
  media::SetAlpha(alpha);
  // The saved blend mode is restored directly, since it was read from the renderer and not as a
  // kind.
  media::SetBlend(mode);
}

void BeginDrawFrame(int clear) {
  if (clear == 1) media::Cls();
  // Only slots 1 to 10 are zeroed, so a count in slot 0 or 11 to 19 carries over from frame to
  // frame.
  for (int k = 1; k <= 10; ++k) Frame.DrawnCount[k] = 0;
}

int MouseInRect(int x, int y, int w, int h) {
  return (x < Frame.MouseX && Frame.MouseX < x + w && y < Frame.MouseY && Frame.MouseY < y + h)
             ? 1
             : 0;
}

float ClampFloat(float value, float low, float high) {
  if (std::isnan(value)) return low;  // not a number: the lower bound
  // If low is above high, the result is low: ClampFloat(5, 10, 0) first gives 0, then 10.
  const float v = value < high ? value : high;
  return v > low ? v : low;
}

}  // namespace engine
