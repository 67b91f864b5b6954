// Background and floor strips: 640 x 16 cells that tile seamlessly from
// left to right, four per stage. The game stacks the background strips in
// rows that scroll at different speeds (lower rows faster) and shades each
// row, so the four strips are bands of one sky whose top and bottom edges
// continue each other in stacking order. Floor strips are rows of ground
// tiles seen from above.
#include <cmath>
#include <string>
#include <vector>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/canvas.h"
#include "tools/assetgen/stages.h"

namespace assetgen {

namespace {

constexpr int kW = 640, kH = 16;
constexpr float kTau = 6.28318530718f;

// Soft texture so flat areas do not look empty.
void Grain(Canvas& cv, uint32_t seed, float amount, float scale) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float n = Fbm(x / scale, y / scale, static_cast<int>(kW / scale), seed, 3) - 0.5f;
      float* d = cv.At(x, y);
      for (int i = 0; i < 3; ++i) d[i] = Clamp01(d[i] * (1 + n * amount));
    }
}


// ------------------------------------------------------------------ sky
// The game stacks the four strips of a stage again and again down the
// screen (strip r mod 4 in row r, strip 3 above strip 0) and scrolls every
// row at its own speed, so nothing may cross a strip's top or bottom edge,
// and nothing in a strip may only make sense once (a horizon, a skyline, a
// lone figure): each strip is a material that reads the same wherever it
// repeats (cloud banks, cirrus, rain, aurora, ripples, stars, motes), laid
// on a stretch of one sky whose edge rows are the plain tone it shares with
// its neighbour. With the game brightening the rows toward the bottom, the
// stack reads as one sky seen in depth.

constexpr float kPi = 3.14159265359f;

// The sky tone at the top edge of strip j: the stage's four tones drawn
// most of the way to their mean, since the stack repeats every four rows
// and tones far apart would stripe the screen; the game's brightening of
// the lower rows gives the depth instead.
RGBA EdgeTone(const StageLook& s, int j) {
  RGBA mean = Hex(s.sky[0]);
  for (int k = 1; k < 4; ++k) mean = Mix(mean, Hex(s.sky[k]), 1.0f / (k + 1));
  return Mix(mean, Hex(s.sky[j % 4]), 0.35f);
}

// The plain sky of strip j at height y: it eases from the strip's edge tone
// at the top to the next strip's at the bottom, level at both ends so that
// the stacked strips show no crease where they meet.
RGBA SkyAt(const StageLook& s, int j, float y) {
  return Mix(EdgeTone(s, j), EdgeTone(s, j + 1), SmoothStep(0, kH, y));
}

void PaintSky(Canvas& cv, const StageLook& s, int j) {
  for (int y = 0; y < kH; ++y) {
    RGBA c = SkyAt(s, j, y + 0.5f);
    for (int x = 0; x < kW; ++x) {
      float* d = cv.At(x, y);
      d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = 1;
    }
  }
}

// Returns the rows by the top and bottom edges to the plain sky: wholly on
// the edge row itself, less and less over `top` and `bottom` pixels, so
// whatever was drawn thins into the sky (or the haze) before an edge.
void SettleEdges(Canvas& cv, const StageLook& s, int j, float top, float bottom) {
  for (int y = 0; y < kH; ++y) {
    float from_top = y + 0.5f, from_bottom = kH - y - 0.5f;
    float w = std::max(1 - SmoothStep(1, top, from_top), 1 - SmoothStep(1, bottom, from_bottom));
    if (w <= 0) continue;
    RGBA c = SkyAt(s, j, y + 0.5f);
    for (int x = 0; x < kW; ++x) {
      float* d = cv.At(x, y);
      d[0] += (c.r - d[0]) * w, d[1] += (c.g - d[1]) * w, d[2] += (c.b - d[2]) * w, d[3] = 1;
    }
  }
}

// How much of a layer shows at height y: nothing at the edges, all of it
// in the middle.
float Envelope(float y) { return std::sin(kPi * Clamp01(y / kH)); }

// Streaks of cloud, ash or light from horizontally stretched noise: shown
// where the noise rises above `lo`, fully at `hi`. `cells` noise cells span
// the strip (so the streaks wrap round), `slant` leans them like wind-drawn
// cirrus; `ridged` turns the noise into thin bright lines (light on water).
void Streaks(Canvas& cv, uint32_t seed, int cells, float yscale, float lo, float hi, float slant, const RGBA& c,
             float alpha, bool ridged = false) {
  const float xs = static_cast<float>(kW) / cells;
  for (int y = 0; y < kH; ++y) {
    const float env = Envelope(y + 0.5f) * alpha;
    for (int x = 0; x < kW; ++x) {
      float n = Fbm((x + slant * y) / xs, y / yscale, cells, seed, 4);
      if (ridged) n = 1 - std::fabs(2 * n - 1);
      float a = SmoothStep(lo, hi, n) * env * c.a;
      if (a <= 0) continue;
      float* d = cv.At(x, y);
      d[0] += (c.r - d[0]) * a, d[1] += (c.g - d[1]) * a, d[2] += (c.b - d[2]) * a;
    }
  }
}

// A soft light: a blurred disc added on top, wrapped round the strip.
void Glow(Canvas& cv, float x, float y, float r, const RGBA& c, float strength) {
  std::vector<Shape> parts = {Circle(x, y, r), Circle(x - kW, y, r), Circle(x + kW, y, r)};
  Mask m = RasterizeAll(parts, kW, kH);
  BlurMask(m, r * 0.8f);
  cv.AddMask(m, Solid(c), strength);
}

// A bank of cloud (smoke, mist) from noise: the lit side on top and the
// shaded side a pixel lower, so the layer has a little depth without any
// outline that would only make sense once.
void CloudBank(Canvas& cv, uint32_t seed, int cells, float yscale, float lo, float hi, const RGBA& lit,
               const RGBA& shade, float alpha) {
  const float xs = static_cast<float>(kW) / cells;
  for (int y = 0; y < kH; ++y) {
    const float env = Envelope(y + 0.5f) * alpha;
    for (int x = 0; x < kW; ++x) {
      const float here = Fbm(x / xs, y / yscale, cells, seed, 5);
      const float above = Fbm(x / xs, (y - 1.5f) / yscale, cells, seed, 5);
      const float a = SmoothStep(lo, hi, here) * env;
      if (a <= 0) continue;
      // Lit where the cloud thins upwards, shaded where it goes on above.
      const RGBA c = Mix(shade, lit, Clamp01(0.5f + (here - above) * 6));
      float* d = cv.At(x, y);
      d[0] += (c.r - d[0]) * a, d[1] += (c.g - d[1]) * a, d[2] += (c.b - d[2]) * a;
    }
  }
}

// Bands of light that ripple along the strip (aurora, sunset glow): a
// ridged noise narrowed by a slow wave, brightest on their lower edge.
void Aurora(Canvas& cv, uint32_t seed, const RGBA& c, const RGBA& edge, float alpha) {
  for (int y = 0; y < kH; ++y) {
    const float env = Envelope(y + 0.5f) * alpha;
    for (int x = 0; x < kW; ++x) {
      const float u = static_cast<float>(x) / kW;
      const float centre = 8 + 3.2f * std::sin(u * kTau * 5 + 1.3f) + 1.5f * std::sin(u * kTau * 13 + 0.4f);
      const float dist = (y + 0.5f - centre) / 3.5f;
      const float curtain = Fbm(x / 4.0f, 0.5f, kW / 4, seed, 3);
      const float a = std::exp(-dist * dist) * SmoothStep(0.3f, 0.75f, curtain) * env;
      if (a <= 0) continue;
      const RGBA col = Mix(c, edge, Clamp01(dist * 0.7f + 0.4f));
      float* d = cv.At(x, y);
      d[0] += (col.r - d[0]) * a, d[1] += (col.g - d[1]) * a, d[2] += (col.b - d[2]) * a;
    }
  }
}

// Slanted streaks of rain (or falling sand): short, thin and faint.
void Rain(Canvas& cv, Rng& rng, int count, float slant, const RGBA& c, float alpha) {
  for (int i = 0; i < count; ++i) {
    const float x = rng.Uniform(0, kW), y = rng.Uniform(3, 12), len = rng.Uniform(2.5f, 4.5f);
    cv.FillWrapped(Capsule(x, y - len / 2, x + slant * len, y + len / 2, 0.22f), Solid(c),
                   alpha * rng.Uniform(0.5f, 1) * Envelope(y));
  }
}

// Ripples on water or sand: fine wavy lines whose periods divide the width.
void Ripples(Canvas& cv, uint32_t seed, const RGBA& light, const RGBA& dark, float alpha) {
  Rng r(seed);
  const int f1 = r.Int(9, 14), f2 = r.Int(23, 31);
  for (int y = 0; y < kH; ++y) {
    const float env = Envelope(y + 0.5f) * alpha;
    for (int x = 0; x < kW; ++x) {
      const float u = static_cast<float>(x) / kW;
      const float wave = std::sin((y + 0.5f) * 1.9f + 1.2f * std::sin(u * kTau * f1) + 0.6f * std::sin(u * kTau * f2));
      const float n = Fbm(x / 16.0f, y / 3.0f, kW / 16, seed, 3);
      const float a = std::fabs(wave) * SmoothStep(0.35f, 0.7f, n) * env;
      if (a <= 0) continue;
      const RGBA c = wave > 0 ? light : dark;
      float* d = cv.At(x, y);
      d[0] += (c.r - d[0]) * a, d[1] += (c.g - d[1]) * a, d[2] += (c.b - d[2]) * a;
    }
  }
}

void Stars(Canvas& cv, const RGBA& c, Rng& rng, int count, float bright) {
  for (int i = 0; i < count; ++i) {
    float x = rng.Uniform(0, kW), y = rng.Uniform(2.5f, 13.5f);
    float a = rng.Uniform(0.35f, 1.0f) * bright * Envelope(y);
    if (rng.Int(0, 9) == 0) {
      cv.FillWrapped(Star(x, y, 4, 2.6f, 0.45f), Solid(c), a);
      Glow(cv, x, y, 1.6f, c, 0.35f * a);
    } else {
      cv.FillWrapped(Circle(x, y, rng.Uniform(0.35f, 0.7f)), Solid(c), a);
    }
  }
}

// Small round things floating in the layer: bubbles, embers, fireflies,
// snowflakes. Each fades with the strip's envelope.
void Motes(Canvas& cv, Rng& rng, int count, const RGBA& c, float r0, float r1, float glow) {
  for (int i = 0; i < count; ++i) {
    const float x = rng.Uniform(0, kW), y = rng.Uniform(3.5f, 12.5f), e = Envelope(y);
    if (glow > 0) Glow(cv, x, y, 2.0f, c, glow * e);
    cv.FillWrapped(Circle(x, y, rng.Uniform(r0, r1)), Solid(c), rng.Uniform(0.6f, 1) * e);
  }
}

// ------------------------------------------------------------- strip 0
// The high layer: thin cirrus, stars, ash or the shimmer of the surface.
void HighSky(Canvas& cv, const StageLook& s, Rng& rng, uint32_t seed) {
  RGBA lit = Hex(s.cloud_lit), shade = Hex(s.cloud_shade), acc = Hex(s.accent);
  switch (s.motif) {
    case Motif::kNight:
    case Motif::kAmethyst:
      Streaks(cv, seed, 10, 4, 0.5f, 0.8f, 6, lit, 0.22f);
      Stars(cv, acc, rng, 70, 1.0f);
      break;
    case Motif::kEmber:
      // Dark smoke high up, sparks rising through it.
      CloudBank(cv, seed, 6, 4.0f, 0.4f, 0.7f, Mix(shade, lit, 0.25f), Scale(shade, 0.7f), 0.7f);
      Motes(cv, rng, 26, acc, 0.4f, 0.8f, 0.3f);
      break;
    case Motif::kReef:
      Streaks(cv, seed, 20, 3, 0.86f, 0.97f, 0, lit, 0.55f, true);
      Streaks(cv, seed + 3, 10, 5, 0.5f, 0.8f, 0, Hex(s.sky[0]), 0.3f);
      break;
    case Motif::kDusk:
      Streaks(cv, seed, 16, 1.8f, 0.5f, 0.78f, 5, lit, 0.7f);
      Stars(cv, acc, rng, 14, 0.5f);
      break;
    case Motif::kBog:
      Streaks(cv, seed, 10, 3, 0.45f, 0.8f, 2, lit, 0.35f);
      Rain(cv, rng, 260, 0.25f, Mix(lit, Hex(0xffffff), 0.3f), 0.45f);
      break;
    case Motif::kFrost:
      Aurora(cv, seed, Hex(0x7dffc8), Hex(0x6fb6ff), 0.45f);
      Motes(cv, rng, 40, Hex(0xffffff), 0.35f, 0.6f, 0);
      break;
    default:
      Streaks(cv, seed, 16, 1.8f, 0.5f, 0.8f, 5, lit, 0.75f);
      Streaks(cv, seed + 5, 32, 1.2f, 0.62f, 0.85f, 8, lit, 0.35f);
      break;
  }
  SettleEdges(cv, s, 0, 2.5f, 2.5f);
}

// ------------------------------------------------------------- strip 1
// The drifting layer: a bank of cloud, smoke or mist.
void DriftLayer(Canvas& cv, const StageLook& s, Rng& rng, uint32_t seed) {
  RGBA lit = Hex(s.cloud_lit), shade = Hex(s.cloud_shade), acc = Hex(s.accent);
  switch (s.motif) {
    case Motif::kDusk:
      // Long banks lit from below by the setting sun.
      CloudBank(cv, seed, 8, 3.0f, 0.5f, 0.7f, shade, lit, 0.75f);
      break;
    case Motif::kEmber:
      // Smoke rolling over the fire, lit orange from underneath.
      CloudBank(cv, seed, 6, 5.0f, 0.45f, 0.7f, Scale(shade, 0.8f), Mix(shade, lit, 0.45f), 0.7f);
      Motes(cv, rng, 14, acc, 0.4f, 0.7f, 0.4f);
      break;
    case Motif::kNight:
      CloudBank(cv, seed, 8, 3.0f, 0.55f, 0.75f, lit, shade, 0.35f);
      Stars(cv, acc, rng, 40, 0.7f);
      break;
    case Motif::kReef:
      // Light playing through the water.
      Streaks(cv, seed, 24, 2.0f, 0.84f, 0.96f, 3, lit, 0.5f, true);
      Motes(cv, rng, 20, acc, 0.3f, 0.55f, 0);
      break;
    case Motif::kAmethyst:
      Aurora(cv, seed, Hex(0xd58cff), Hex(0xff80c0), 0.5f);
      Stars(cv, acc, rng, 24, 0.6f);
      break;
    case Motif::kBog:
      CloudBank(cv, seed, 8, 3.0f, 0.45f, 0.7f, lit, shade, 0.55f);
      Rain(cv, rng, 200, 0.25f, Mix(lit, Hex(0xffffff), 0.3f), 0.4f);
      break;
    case Motif::kFrost:
      CloudBank(cv, seed, 10, 3.0f, 0.5f, 0.72f, lit, shade, 0.7f);
      Motes(cv, rng, 30, Hex(0xffffff), 0.35f, 0.65f, 0);
      break;
    default:
      CloudBank(cv, seed, 12, 3.5f, 0.46f, 0.66f, lit, shade, 0.95f);
      break;
  }
  SettleEdges(cv, s, 1, 2.5f, 2.5f);
}

// ------------------------------------------------------------- strip 2
// The glowing layer: the brightest band of each stage (sunlit cloud,
// aurora, the milky way, light on the water, sand in the wind).
void GlowLayer(Canvas& cv, const StageLook& s, Rng& rng, uint32_t seed) {
  RGBA glow = Hex(s.sky[2]), lit = Hex(s.cloud_lit), shade = Hex(s.cloud_shade), acc = Hex(s.accent);
  RGBA land = Hex(s.far_land);
  switch (s.motif) {
    case Motif::kMeadow:
    case Motif::kSkyhold:
      CloudBank(cv, seed, 9, 4.0f, 0.5f, 0.72f, lit, Mix(shade, glow, 0.4f), 0.8f);
      break;
    case Motif::kDusk:
      Aurora(cv, seed, Hex(0xffc07a), Hex(0xff7a5a), 0.55f);
      Streaks(cv, seed + 2, 12, 1.6f, 0.55f, 0.8f, 2, Mix(land, shade, 0.5f), 0.45f);
      break;
    case Motif::kFrost:
      Aurora(cv, seed, Hex(0x9cffd8), Hex(0x80b0ff), 0.6f);
      break;
    case Motif::kEmber:
      // The fire's glow on the underside of the smoke.
      Aurora(cv, seed + 1, acc, Hex(0xff3d00), 0.5f);
      CloudBank(cv, seed, 7, 4.0f, 0.5f, 0.75f, Scale(shade, 0.8f), Mix(shade, lit, 0.4f), 0.5f);
      Motes(cv, rng, 24, acc, 0.35f, 0.6f, 0.5f);
      break;
    case Motif::kNight:
      // The milky way: a faint band crowded with small stars.
      Streaks(cv, seed, 14, 3.0f, 0.4f, 0.75f, 3, Mix(lit, glow, 0.5f), 0.35f);
      Stars(cv, acc, rng, 140, 0.8f);
      break;
    case Motif::kDunes:
      // Sand blown along in ripples.
      Ripples(cv, seed, Mix(lit, glow, 0.5f), Mix(land, glow, 0.4f), 0.55f);
      Streaks(cv, seed + 4, 10, 2.0f, 0.5f, 0.75f, 2, Mix(land, glow, 0.5f), 0.4f);
      break;
    case Motif::kReef:
      Ripples(cv, seed, lit, Mix(land, glow, 0.5f), 0.5f);
      Motes(cv, rng, 24, acc, 0.4f, 0.8f, 0);
      break;
    case Motif::kAmethyst:
      Streaks(cv, seed, 14, 3.0f, 0.45f, 0.75f, 3, Mix(lit, glow, 0.5f), 0.4f);
      Stars(cv, acc, rng, 60, 0.9f);
      break;
    case Motif::kBog:
      CloudBank(cv, seed, 8, 3.0f, 0.45f, 0.7f, Mix(lit, glow, 0.5f), land, 0.6f);
      Motes(cv, rng, 20, acc, 0.35f, 0.55f, 0.45f);
      break;
  }
  SettleEdges(cv, s, 2, 2.5f, 2.5f);
}

// ------------------------------------------------------------- strip 3
// The low haze: wisps of mist and small things in the air.
void LowHaze(Canvas& cv, const StageLook& s, Rng& rng, uint32_t seed) {
  RGBA acc = Hex(s.accent), lit = Hex(s.cloud_lit);
  Streaks(cv, seed, 10, 2.5f, 0.5f, 0.8f, 1, Mix(Hex(s.sky[3]), lit, 0.5f), 0.45f);
  switch (s.motif) {
    case Motif::kMeadow:
    case Motif::kSkyhold:
      Streaks(cv, seed + 9, 20, 1.5f, 0.6f, 0.85f, 4, lit, 0.35f);
      break;
    case Motif::kDusk:
      Stars(cv, acc, rng, 12, 0.4f);
      break;
    case Motif::kDunes:
      Rain(cv, rng, 120, 2.5f, Mix(lit, Hex(s.far_land), 0.4f), 0.35f);
      break;
    case Motif::kFrost:
      Motes(cv, rng, 60, Hex(0xffffff), 0.4f, 0.75f, 0);
      break;
    case Motif::kEmber:
    case Motif::kBog:
      // Embers rising from the fire; fireflies over the swamp.
      Motes(cv, rng, 26, acc, 0.45f, 0.6f, 0.55f);
      if (s.motif == Motif::kBog) Rain(cv, rng, 160, 0.25f, Mix(lit, Hex(0xffffff), 0.3f), 0.4f);
      break;
    case Motif::kReef:
      for (int i = 0; i < 30; ++i) {
        float x = rng.Uniform(0, kW), y = rng.Uniform(4, 12), r = rng.Uniform(0.8f, 1.8f);
        cv.FillWrapped(Ring(x, y, r - 0.45f, r), Solid(acc), 0.7f * Envelope(y));
        cv.FillWrapped(Circle(x - r * 0.35f, y - r * 0.35f, 0.35f), Solid(Hex(0xffffff)), 0.9f * Envelope(y));
      }
      break;
    case Motif::kNight:
    case Motif::kAmethyst:
      Stars(cv, acc, rng, 24, 0.6f);
      break;
  }
  SettleEdges(cv, s, 3, 2.5f, 2.5f);
}

Canvas BackgroundStrip(const StageLook& s, int stage, int j) {
  Canvas cv(kW, kH);
  PaintSky(cv, s, j);
  Rng rng(stage * 977 + j * 31 + 5);
  const uint32_t seed = 1000 + stage * 10 + j;
  switch (j) {
    case 0: HighSky(cv, s, rng, seed); break;
    case 1: DriftLayer(cv, s, rng, seed); break;
    case 2: GlowLayer(cv, s, rng, seed); break;
    default: LowHaze(cv, s, rng, seed); break;
  }
  return cv;
}

// ------------------------------------------------------------------ floor
// Tile widths per strip (each divides 640).
constexpr int kTileW[4] = {64, 80, 40, 128};

void FloorDetails(Canvas& cv, const StageLook& s, int j, Rng& rng) {
  RGBA det = Hex(s.floor_detail);
  switch (s.motif) {
    case Motif::kMeadow:
      for (int i = 0; i < 120; ++i) {
        float x = rng.Uniform(0, kW), h = rng.Uniform(2, 5);
        cv.FillWrapped(Thorn(x, 2 + h, 0.8f, x + rng.Uniform(-1.5f, 1.5f), 1.5f, 0.4f), Solid(WithAlpha(det, 0.8f)));
      }
      for (int i = 0; i < 10; ++i) {
        float x = rng.Uniform(0, kW), y = rng.Uniform(7, 12);
        cv.FillWrapped(Ellipse(x, y, 2.2f, 1.4f), Solid(Hex(0xa1887f)));
        cv.FillWrapped(Ellipse(x - 0.5f, y - 0.5f, 1.1f, 0.6f), Solid(Hex(0xd7ccc8)));
      }
      if (j == 1)
        for (int i = 0; i < 8; ++i) {
          float x = rng.Uniform(0, kW), y = rng.Uniform(5, 11);
          RGBA petal = Hex(rng.Int(0, 1) ? 0xfff176 : 0xf8bbd0);
          for (int p = 0; p < 5; ++p) {
            float a = p * 72 * 3.14159f / 180;
            cv.FillWrapped(Circle(x + std::cos(a) * 1.3f, y + std::sin(a) * 1.3f, 0.9f), Solid(petal));
          }
          cv.FillWrapped(Circle(x, y, 0.7f), Solid(Hex(0xff8f00)));
        }
      break;
    case Motif::kDusk:
    case Motif::kAmethyst:
      for (int i = 0; i < 16; ++i) {
        float x = rng.Uniform(0, kW), y = rng.Uniform(3, 13);
        Shape crack = Thorn(x, y, 0.6f, x + rng.Uniform(4, 9), y + rng.Uniform(-3, 3), rng.Uniform(-1.5f, 1.5f));
        cv.FillWrapped(crack, Solid(WithAlpha(Hex(s.floor_seam), 0.7f)));
      }
      for (int i = 0; i < 20; ++i) {
        float x = rng.Uniform(0, kW), y = rng.Uniform(2, 14);
        if (s.motif == Motif::kAmethyst)
          cv.FillWrapped(Polygon({{x, y - 2}, {x + 1.3f, y}, {x, y + 2}, {x - 1.3f, y}}), Solid(WithAlpha(det, 0.9f)));
        else
          cv.FillWrapped(Circle(x, y, rng.Uniform(0.6f, 1.2f)), Solid(WithAlpha(det, 0.6f)));
      }
      break;
    case Motif::kFrost:
      for (int i = 0; i < 14; ++i) {
        float x = rng.Uniform(0, kW), w = rng.Uniform(6, 18);
        cv.FillWrapped(Ellipse(x, rng.Uniform(4, 12), w, rng.Uniform(1.2f, 2.2f)), Solid(WithAlpha(det, 0.55f)));
      }
      for (int i = 0; i < 26; ++i) {
        float x = rng.Uniform(0, kW), y = rng.Uniform(2, 14);
        cv.FillWrapped(Star(x, y, 4, 1.8f, 0.4f), Solid(Hex(0xffffff)));
      }
      break;
    case Motif::kEmber:
      for (int i = 0; i < 10; ++i) {
        float x = rng.Uniform(0, kW), y = rng.Uniform(4, 12);
        Shape crack = Thorn(x, y, 1.2f, x + rng.Uniform(10, 22), y + rng.Uniform(-3, 3), rng.Uniform(-2, 2)) |
                      Thorn(x, y, 1.0f, x - rng.Uniform(6, 14), y + rng.Uniform(-3, 3), rng.Uniform(-2, 2));
        Mask m = Rasterize(Grow(crack, 1.2f), kW, kH);
        BlurMask(m, 1.5f);
        cv.AddMask(m, Solid(Hex(0xff3d00)), 0.7f);
        cv.FillWrapped(crack, Linear(0, y - 2, Hex(0xffeb3b), 0, y + 2, det));
      }
      break;
    case Motif::kNight:
      // Neon lines along the tiles.
      cv.Fill(RoundBox(0, 1, kW, 2, 0), Solid(WithAlpha(det, 0.8f)));
      for (int x = 0; x < kW; x += kTileW[j]) cv.Fill(RoundBox(x + 0.5f, 3, x + 1.5f, 14, 0.5f), Solid(WithAlpha(det, 0.35f)));
      for (int i = 0; i < 6; ++i) {
        float x = rng.Int(0, kW / kTileW[j] - 1) * kTileW[j] + kTileW[j] / 2.0f;
        cv.FillWrapped(Circle(x, 8, 1.3f), Solid(det));
      }
      break;
    case Motif::kDunes:
      for (int k = 0; k < 3; ++k) {
        float y0 = 4 + k * 4.5f;
        for (int x = 0; x < kW; ++x) {
          float y = y0 + 0.9f * std::sin((x + 0.5f) / kW * kTau * (20 + 4 * k) + k);
          int iy = static_cast<int>(y);
          if (iy >= 0 && iy < kH) {
            float* d = cv.At(x, iy);
            for (int i = 0; i < 3; ++i) d[i] = Clamp01(d[i] * 0.88f);
          }
          if (iy - 1 >= 0 && iy - 1 < kH) {
            float* d = cv.At(x, iy - 1);
            for (int i = 0; i < 3; ++i) d[i] = Clamp01(d[i] * 1.08f);
          }
        }
      }
      break;
    case Motif::kReef:
      for (int i = 0; i < 12; ++i) {
        float x = rng.Uniform(0, kW), y = rng.Uniform(4, 12);
        if (rng.Int(0, 1)) {
          // A scallop shell.
          Shape shell = Circle(x, y, 2.4f) & RoundBox(x - 3, y - 3, x + 3, y + 0.6f, 0);
          cv.FillWrapped(shell | Polygon({{x - 1, y + 0.5f}, {x + 1, y + 0.5f}, {x, y + 1.8f}}), Solid(det));
        } else {
          cv.FillWrapped(Ellipse(x, y, 1.8f, 1.1f), Solid(Hex(0xbcaaa4)));
        }
      }
      break;
    case Motif::kBog:
      for (int i = 0; i < 9; ++i) {
        float x = rng.Uniform(0, kW), w = rng.Uniform(8, 20), y = rng.Uniform(5, 11);
        cv.FillWrapped(Ellipse(x, y, w, 2.4f), Solid(WithAlpha(Hex(0x7cb342), 0.9f)));
        cv.FillWrapped(Ellipse(x - w * 0.3f, y - 0.8f, w * 0.4f, 0.6f), Solid(WithAlpha(det, 0.8f)));
      }
      break;
    case Motif::kSkyhold:
      for (int i = 0; i < 8; ++i) {
        float x = rng.Uniform(0, kW);
        cv.FillWrapped(Thorn(x, 2, 0.5f, x + rng.Uniform(20, 40), rng.Uniform(8, 14), rng.Uniform(-4, 4)),
                       Solid(WithAlpha(Hex(0xbcaaa4), 0.7f)));
      }
      // Gold inlay line.
      cv.Fill(RoundBox(0, 13, kW, 14, 0), Solid(WithAlpha(det, 0.9f)));
      break;
  }
}

Canvas FloorStrip(const StageLook& s, int stage, int j) {
  Canvas cv(kW, kH);
  RGBA a = Hex(s.floor_a), b = Hex(s.floor_b), seam = Hex(s.floor_seam);
  cv.Fill(RoundBox(0, 0, kW, kH, 0), Linear(0, 0, a, 0, kH, b));
  // Neighbouring tiles differ slightly in tone.
  Rng rng(stage * 131 + j * 17 + 3);
  int tw = kTileW[j];
  int offset = (j * 23) % tw;
  for (int x = -tw; x < kW; x += tw) {
    float x0 = static_cast<float>(x + offset);
    float k = rng.Uniform(0.92f, 1.06f);
    cv.FillWrapped(RoundBox(x0 + 1, 1, x0 + tw - 1, kH - 1, 1.5f), Solid(WithAlpha(Scale(Mix(a, b, 0.3f), k), 0.7f)));
  }
  Grain(cv, 5000 + stage * 10 + j, 0.16f, 6);
  FloorDetails(cv, s, j, rng);
  // Seams: a light top edge, a dark bottom edge and the tile joints.
  cv.Fill(RoundBox(0, 0, kW, 1, 0), Solid(WithAlpha(Mix(a, Hex(0xffffff), 0.5f), 0.55f)));
  cv.Fill(RoundBox(0, kH - 1.2f, kW, kH, 0), Solid(WithAlpha(seam, 0.8f)));
  for (int x = -tw; x < kW; x += tw) {
    float x0 = static_cast<float>(x + offset);
    cv.FillWrapped(RoundBox(x0 - 0.6f, 0, x0 + 0.6f, kH, 0), Solid(WithAlpha(seam, 0.55f)));
    cv.FillWrapped(RoundBox(x0 + 0.6f, 1, x0 + 1.4f, kH - 1, 0), Solid(WithAlpha(Hex(0xffffff), 0.12f)));
  }
  return cv;
}

}  // namespace

void GenerateBackgrounds(const std::string& root) {
  const std::string dir = root + "/" + kGameDir;
  MakeDirs(dir);
  media::TPixmap bg(kW, kH * 40), floor(kW, kH * 40);
  for (int st = 0; st < 10; ++st)
    for (int j = 0; j < 4; ++j) {
      BackgroundStrip(kStages[st], st, j).CopyTo(bg, 0, (st * 4 + j) * kH);
      FloorStrip(kStages[st], st, j).CopyTo(floor, 0, (st * 4 + j) * kH);
    }
  SavePng(bg, dir + "/bg.png");
  SavePng(floor, dir + "/floor.png");
}

}  // namespace assetgen
