// The banded backdrop: diagonal bands, each a little brighter than the last,
// in the drifting tint.
#include "engine/backdrop.h"

#include <cmath>

#include "engine/display.h"
#include "engine/draw.h"
#include "media/render/graphics.h"

namespace engine {

namespace {
constexpr std::array<float, 3> kStartTint{0.0f, 0.2f, 1.0f};

// The tint and the one it drifts toward; wiped by ResetBackdrop.
struct Tint {
  std::array<float, 3> colour = kStartTint;
  std::array<float, 3> target = kStartTint;
};
Tint g_tint;
}  // namespace

std::array<float, 3>& BackdropColour = g_tint.colour;
std::array<float, 3>& BackdropTarget = g_tint.target;

void ResetBackdrop() { g_tint = Tint{}; }

void DrawBackdrop() {
  ResetDrawState();
  for (int i = 0; i < 3; ++i) {
    float& c = BackdropColour[i];
    const float t = BackdropTarget[i];
    c = c - (c - t) / 16;
    if (std::fabs(c - t) < 0.005f) c = t;
  }
  media::SetRotation(-45);
  const int vw = engine::Display.VirtualWidth, vh = engine::Display.VirtualHeight;
  int k = 25;
  for (int y = 0; y <= vh; y += 10) {
    ++k;
    SetDrawColour(k * BackdropColour[0], k * BackdropColour[1], k * BackdropColour[2]);
    media::DrawRect(-100, 3.0f * y, static_cast<float>(vw + 1800), 30);
  }
  ResetDrawState();
}

}  // namespace engine
