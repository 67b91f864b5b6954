// Game data and course geometry.
#include "game/objects.h"

#include <cmath>
#include <memory>

#include "engine/display.h"
#include "media/base/mstring.h"

namespace game {

// These are the single program-wide instances; the Reset functions replace them whole.
World G;
Selection Choice;

void ResetSelection() { Choice = Selection{}; }

void ResetWorld() {
  G = World{};
}

namespace {
double SinDeg(double degrees) { return std::sin(degrees * (M_PI / 180.0)); }
}  // namespace

// The floor line is 128 pixels above the floor top. With VH 600 it is 322.
float FloorLine() { return engine::Display.VirtualHeight * 0.75f - 128; }

int ColumnX(int i) { return media::Trunc(i * kColumnSpacing + G.course.ColumnOffset); }

int SpikeTopY(int v, int phase) {
  const double h = engine::Display.VirtualHeight * 0.75;
  // Each bobbing band starts lower, 138, 148 or 158 above the floor top, and climbs 54, 50 or 48
  // per step. The sine then swings it up to 96, 96 or 140 pixels up or down.
  if (v >= 11 && v <= 19) return media::Trunc(h - 138 - (v - 11) * 54 + 96 * SinDeg(phase));
  if (v >= 21 && v <= 29) return media::Trunc(h - 148 - (v - 21) * 50 + 96 * SinDeg(phase));
  if (v >= 31 && v <= 39) return media::Trunc(h - 158 - (v - 31) * 48 + 140 * SinDeg(phase));
  // Fixed spikes, and 41-49 far above the screen.
  return media::Trunc(FloorLine() - (v - 1) * 58.0);
}

int SpikeFrameInStage(int v) {
  if (v >= 11 && v <= 19) return v - 11;
  if (v >= 21 && v <= 29) return v - 21;
  if (v >= 31 && v <= 39) return v - 31;
  return v - 1;  // 1-9 and 41-49
}

}  // namespace game
