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

// A periodic height profile: a few sine waves whose periods divide the
// strip's width, so the outline wraps around without a seam.
float Ridge(float x, uint32_t seed, float amp) {
  Rng r(seed);
  float h = 0;
  for (int k = 0; k < 4; ++k) {
    int freq = r.Int(2 + k * 3, 4 + k * 5);
    float ph = r.Uniform(0, kTau);
    h += std::sin(x / kW * kTau * freq + ph) * amp / (1 + k);
  }
  return h;
}

// Fills the area under a profile (y measured down from the strip's top).
void FillProfile(Canvas& cv, const std::function<float(float)>& top, const Paint& p) {
  for (int x = 0; x < kW; ++x) {
    for (int y = 0; y < kH; ++y) {
      float cov = 0;
      for (int s = 0; s < 4; ++s) {
        float sx = x + (s + 0.5f) / 4;
        float t = top(sx);
        cov += Clamp01(y + 1 - t) / 4;  // fraction of the pixel below the line
      }
      if (cov <= 0) continue;
      RGBA c = p(x + 0.5f, y + 0.5f);
      float a = c.a * cov;
      float* d = cv.At(x, y);
      d[0] = c.r * a + d[0] * (1 - a);
      d[1] = c.g * a + d[1] * (1 - a);
      d[2] = c.b * a + d[2] * (1 - a);
      d[3] = a + d[3] * (1 - a);
    }
  }
}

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
// row at its own speed, so nothing may cross a strip's top or bottom edge:
// each strip is a stretch of one sky whose edge rows are the plain sky tone
// it shares with its neighbour, and its scenery sits inside. The four
// strips are layers of one scene: high cloud, drifting cloud, the distant
// land rising out of haze, and the low haze with things flying in it.

constexpr float kPi = 3.14159265359f;

// The plain sky of strip j at height y: it eases from sky[j] at the top
// edge to sky[j + 1] at the bottom edge, level at both ends so that the
// stacked strips show no crease where they meet.
RGBA SkyAt(const StageLook& s, int j, float y) {
  return Mix(Hex(s.sky[j]), Hex(s.sky[(j + 1) % 4]), SmoothStep(0, kH, y));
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

// A heaped cloud on a flat base: puffs biggest in the middle, coloured from
// `top` at its crown to `bottom` at its base (lit from above by day, from
// below at sunset or over fire), with a faint shadow to give it depth.
void Cloud(Canvas& cv, float x, float base, float w, float h, const RGBA& top, const RGBA& bottom, Rng& rng,
           float alpha = 1) {
  Shape c = RoundBox(x - w / 2, base - h * 0.35f, x + w / 2, base, h * 0.17f);
  int puffs = 2 + static_cast<int>(w / 8);
  for (int p = 0; p < puffs; ++p) {
    float t = (p + 0.5f) / puffs, bump = 1 - std::fabs(2 * t - 1);
    float r = h * (0.26f + 0.22f * bump) * rng.Uniform(0.85f, 1.1f);
    float crown = base - h * (0.45f + 0.55f * bump) * rng.Uniform(0.85f, 1.0f);
    c = c | Circle(x - w / 2 + w * t + rng.Uniform(-1, 1), crown + r, r);
  }
  cv.FillWrapped(Move(c, 0.8f, 0.9f), Solid(WithAlpha(Mix(bottom, Hex(0x000000), 0.25f), 0.22f * alpha)));
  cv.FillWrapped(c, Linear(0, base - h, top, 0, base, bottom), alpha);
}

Shape Bird(float x, float y, float span) {
  return Thorn(x, y, 0.55f, x - span, y - span * 0.45f, -span * 0.3f) |
         Thorn(x, y, 0.55f, x + span, y - span * 0.45f, span * 0.3f);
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

// ------------------------------------------------------------- strip 0
// The high sky: thin cirrus, or stars, ash or the shimmer of the surface.
void HighSky(Canvas& cv, const StageLook& s, Rng& rng, uint32_t seed) {
  RGBA lit = Hex(s.cloud_lit), shade = Hex(s.cloud_shade), acc = Hex(s.accent);
  switch (s.motif) {
    case Motif::kNight:
    case Motif::kAmethyst:
      Streaks(cv, seed, 10, 4, 0.5f, 0.8f, 6, lit, 0.22f);
      Stars(cv, acc, rng, 70, 1.0f);
      break;
    case Motif::kEmber:
      Streaks(cv, seed, 16, 2.5f, 0.45f, 0.75f, 4, shade, 0.75f);
      Streaks(cv, seed + 7, 20, 1.5f, 0.62f, 0.8f, 4, lit, 0.35f);
      for (int i = 0; i < 26; ++i) {
        float x = rng.Uniform(0, kW), y = rng.Uniform(3, 13);
        cv.FillWrapped(Circle(x, y, rng.Uniform(0.4f, 0.8f)), Solid(acc), rng.Uniform(0.5f, 0.9f));
      }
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
      break;
    default:
      Streaks(cv, seed, 16, 1.8f, 0.5f, 0.8f, 5, lit, 0.75f);
      Streaks(cv, seed + 5, 32, 1.2f, 0.62f, 0.85f, 8, lit, 0.35f);
      break;
  }
  SettleEdges(cv, s, 0, 2.5f, 2.5f);
}

// ------------------------------------------------------------- strip 1
// Drifting cloud: heaped clouds, sunset streaks, smoke, fish or crystals.
void DriftLayer(Canvas& cv, const StageLook& s, Rng& rng, uint32_t seed) {
  RGBA lit = Hex(s.cloud_lit), shade = Hex(s.cloud_shade), acc = Hex(s.accent);
  switch (s.motif) {
    case Motif::kDusk:
      // Long banks lit from below by the setting sun.
      Streaks(cv, seed, 10, 2.2f, 0.55f, 0.75f, 1, shade, 0.5f);
      for (int i = 0; i < 9; ++i)
        Cloud(cv, rng.Uniform(0, kW), rng.Uniform(10, 12.5f), rng.Uniform(30, 70), rng.Uniform(3.5f, 5), shade, lit, rng);
      break;
    case Motif::kEmber:
      // Smoke rolling over the fire, lit orange from underneath.
      for (int i = 0; i < 11; ++i)
        Cloud(cv, rng.Uniform(0, kW), rng.Uniform(11.5f, 13), rng.Uniform(22, 48), rng.Uniform(6, 9.5f), shade, lit, rng,
              0.92f);
      break;
    case Motif::kNight:
      for (int i = 0; i < 7; ++i)
        Cloud(cv, rng.Uniform(0, kW), rng.Uniform(10, 12), rng.Uniform(30, 60), rng.Uniform(3, 4.5f), lit, shade, rng,
              0.45f);
      Stars(cv, acc, rng, 30, 0.7f);
      break;
    case Motif::kReef:
      // Shoals of little fish.
      for (int g = 0; g < 7; ++g) {
        float gx = rng.Uniform(0, kW), gy = rng.Uniform(5.5f, 10.5f);
        RGBA fish = Hex(rng.Int(0, 1) ? 0xffd180 : 0xff8a65);
        for (int i = 0; i < 7; ++i) {
          float x = gx + rng.Uniform(-12, 12), y = gy + rng.Uniform(-2.5f, 2.5f);
          Shape f = Ellipse(x, y, 2.2f, 1.0f) | Polygon({{x + 1.6f, y}, {x + 3.6f, y - 1.3f}, {x + 3.6f, y + 1.3f}});
          cv.FillWrapped(f, Linear(0, y - 1, fish, 0, y + 1, Scale(fish, 0.7f)), 0.9f);
        }
      }
      break;
    case Motif::kAmethyst:
      // Crystal shards drifting in the cavern air, each with a glint.
      for (int i = 0; i < 16; ++i) {
        float x = rng.Uniform(0, kW), y = rng.Uniform(5, 11), h = rng.Uniform(2, 3.5f), w = h * 0.5f;
        Shape shard = Rotate(Polygon({{x, y - h}, {x + w, y}, {x, y + h}, {x - w, y}}), x, y, rng.Uniform(-30, 30));
        cv.FillWrapped(shard, Linear(x - w, y - h, lit, x + w, y + h, shade));
        Glow(cv, x, y, 2.5f, acc, 0.25f);
      }
      Stars(cv, acc, rng, 20, 0.6f);
      break;
    case Motif::kBog:
      for (int i = 0; i < 9; ++i)
        Cloud(cv, rng.Uniform(0, kW), rng.Uniform(11, 13), rng.Uniform(30, 64), rng.Uniform(4, 7), lit, shade, rng, 0.55f);
      break;
    default: {
      const int count = s.motif == Motif::kDunes ? 5 : (s.motif == Motif::kSkyhold ? 11 : 8);
      for (int i = 0; i < count; ++i)
        Cloud(cv, rng.Uniform(0, kW), rng.Uniform(11.5f, 13), rng.Uniform(22, 56), rng.Uniform(6.5f, 9.5f), lit, shade,
              rng);
      break;
    }
  }
  SettleEdges(cv, s, 1, 2.5f, 2.5f);
}

// ------------------------------------------------------------- strip 2
// The distant land: a paler range behind, the stage's own skyline in front,
// both sinking into the haze at the strip's foot.
void FarLand(Canvas& cv, const StageLook& s, Rng& rng, uint32_t seed) {
  RGBA haze = Hex(s.sky[3]), glow = Hex(s.sky[2]), acc = Hex(s.accent);
  RGBA land = Hex(s.far_land), back = Mix(land, haze, 0.5f);
  Paint front = Linear(0, 3, Mix(land, glow, 0.12f), 0, 14, land);
  auto ridge = [&](float base, float amp, uint32_t sd, const Paint& p) {
    FillProfile(cv, [&](float x) { return base + Ridge(x, sd, amp); }, p);
  };
  switch (s.motif) {
    case Motif::kMeadow:
      ridge(6.0f, 2.2f, seed, Solid(back));
      ridge(9.5f, 2.0f, seed + 1, front);
      for (int i = 0; i < 46; ++i) {
        float x = rng.Uniform(0, kW), y = 9.8f + Ridge(x, seed + 1, 2.0f), r = rng.Uniform(1.4f, 2.6f);
        cv.FillWrapped(Circle(x, y - r * 0.7f, r) | Circle(x + r * 0.8f, y - r * 0.4f, r * 0.7f),
                       Linear(0, y - 2 * r, Mix(land, Hex(s.cloud_lit), 0.15f), 0, y, Scale(land, 0.85f)));
      }
      break;
    case Motif::kDusk:
      FillProfile(cv, [&](float x) {
        float t = std::fmod(x + kW, 80.0f) / 80.0f;
        return 3.0f + std::fabs(t - 0.5f) * 12.0f + Ridge(x, seed, 1.3f);
      }, Solid(back));
      ridge(10.5f, 1.0f, seed + 1, front);
      for (int i = 0; i < 80; ++i) {
        float x = rng.Uniform(0, kW), h = rng.Uniform(5, 9), w = h * 0.3f, b = 11.0f + Ridge(x, seed + 1, 1.0f);
        cv.FillWrapped(Polygon({{x, b - h}, {x + w, b - h * 0.4f}, {x + w * 0.5f, b - h * 0.4f}, {x + w * 1.2f, b},
                                {x - w * 1.2f, b}, {x - w * 0.5f, b - h * 0.4f}, {x - w, b - h * 0.4f}}),
                       Solid(Scale(land, rng.Uniform(0.85f, 1.0f))));
      }
      break;
    case Motif::kFrost: {
      auto peaks = [&](float x, float period, float top, float slope, uint32_t sd) {
        float t = std::fmod(x + kW, period) / period;
        return top + std::fabs(t - 0.5f) * slope + Ridge(x, sd, 1.0f);
      };
      auto back_peaks = [&](float x) { return peaks(x, 640.0f / 14, 2.5f, 20, seed); };
      auto front_peaks = [&](float x) { return peaks(x + 23, 64, 4.0f, 22, seed + 1); };
      FillProfile(cv, back_peaks, Solid(back));
      FillProfile(cv, back_peaks, [&](float x, float y) {
        float line = 6.0f + std::sin(x * 0.3f) * 0.6f;
        return WithAlpha(Mix(Hex(0xffffff), haze, 0.35f), Clamp01(line - y + 0.5f));
      });
      FillProfile(cv, front_peaks, front);
      FillProfile(cv, front_peaks, [&](float x, float y) {
        float line = 8.0f + std::sin(x * 0.35f) * 0.7f;
        // Snow lit on the left face of each peak, in shade on the right.
        float t = std::fmod(x + 23 + kW, 64.0f) / 64.0f;
        return WithAlpha(t < 0.5f ? Hex(0xffffff) : Mix(Hex(0xffffff), land, 0.3f), Clamp01(line - y + 0.5f));
      });
      break;
    }
    case Motif::kEmber:
      FillProfile(cv, [&](float x) {
        float t = std::fmod(x + kW, 64.0f) / 64.0f;
        return 4.5f + std::pow(std::fabs(t - 0.5f) * 2, 0.7f) * 7.0f + Ridge(x, seed, 1.0f);
      }, Solid(back));
      for (int i = 0; i < 5; ++i) {
        float x = (i + rng.Uniform(0.2f, 0.8f)) * kW / 5, top = rng.Uniform(2.8f, 4.5f), w = rng.Uniform(16, 24);
        Shape cone = Polygon({{x - w, 16}, {x - w * 0.35f, 9}, {x - 2.2f, top}, {x + 2.2f, top}, {x + w * 0.4f, 9}, {x + w, 16}});
        cv.FillWrapped(cone, front);
        Glow(cv, x, top, 3.5f, acc, 0.9f);
        cv.FillWrapped(Ellipse(x, top + 0.3f, 2.0f, 0.7f), Solid(acc));
        cv.FillWrapped(Thorn(x - 0.8f, top + 0.5f, 0.6f, x - w * 0.45f, 14, -1.5f), Solid(Hex(0xff6d00)), 0.9f);
      }
      ridge(12.5f, 0.8f, seed + 1, Solid(Scale(land, 0.9f)));
      break;
    case Motif::kNight:
      for (int layer = 0; layer < 2; ++layer) {
        const bool near = layer == 1;
        // The row of towers starts at a random place and runs once round,
        // so the wrap falls inside a tower rather than on a street.
        const float x0 = rng.Uniform(0, 40);
        float x = x0;
        while (x < x0 + kW) {
          float w = rng.Uniform(near ? 6 : 5, near ? 14 : 10), h = rng.Uniform(near ? 5 : 8, near ? 12.5f : 13);
          if (x + w > x0 + kW) w = x0 + kW - x;
          if (w < 3) break;
          RGBA c = near ? Scale(land, rng.Uniform(0.9f, 1.15f)) : back;
          cv.FillWrapped(RoundBox(x, 16 - h, x + w - (near ? 0.8f : 0), 17, 0.3f), Solid(c));
          if (near) {
            if (rng.Int(0, 5) == 0) {
              cv.FillWrapped(RoundBox(x + w / 2 - 0.3f, 13 - h, x + w / 2 + 0.3f, 16 - h, 0), Solid(c));
              cv.FillWrapped(Circle(x + w / 2, 13 - h, 0.6f), Solid(Hex(0xff5252)));
            }
            for (float wy = 16 - h + 1.5f; wy < 13; wy += 2)
              for (float wx = x + 1.2f; wx < x + w - 1.8f; wx += 1.8f)
                if (rng.Int(0, 3) == 0) cv.FillWrapped(RoundBox(wx, wy, wx + 0.9f, wy + 1.0f, 0), Solid(acc), rng.Uniform(0.6f, 1));
          }
          x += w;
        }
      }
      break;
    case Motif::kDunes:
      ridge(7.5f, 2.2f, seed, Solid(back));
      for (int i = 0; i < 3; ++i) {
        float x = (i + rng.Uniform(0.2f, 0.8f)) * kW / 3, h = rng.Uniform(4, 5.5f), b = 10.5f;
        cv.FillWrapped(Polygon({{x - h * 1.3f, b}, {x, b - h}, {x + h * 1.3f, b}}), Solid(Mix(land, Hex(s.cloud_lit), 0.3f)));
        cv.FillWrapped(Polygon({{x, b - h}, {x + h * 1.3f, b}, {x + h * 0.3f, b}}), Solid(Scale(land, 0.8f)));
      }
      FillProfile(cv, [&](float x) { return 10.5f + Ridge(x, seed + 1, 1.8f); }, [&](float x, float y) {
        // Dunes lit on their rising flank.
        float slope = Ridge(x + 1, seed + 1, 1.8f) - Ridge(x - 1, seed + 1, 1.8f);
        return Mix(land, Hex(s.cloud_lit), slope > 0 ? 0.0f : 0.25f);
      });
      for (int i = 0; i < 10; ++i) {
        float x = rng.Uniform(0, kW), b = 11.5f + Ridge(x, seed + 1, 1.8f), h = rng.Uniform(3, 4.5f);
        Shape cactus = Capsule(x, b, x, b - h, 0.6f) | Capsule(x - 1.4f, b - h * 0.45f, x - 1.4f, b - h * 0.75f, 0.45f) |
                       Capsule(x - 1.4f, b - h * 0.45f, x, b - h * 0.45f, 0.45f) |
                       Capsule(x + 1.3f, b - h * 0.6f, x + 1.3f, b - h * 0.9f, 0.45f) |
                       Capsule(x + 1.3f, b - h * 0.6f, x, b - h * 0.6f, 0.45f);
        cv.FillWrapped(cactus, Solid(Hex(0x4e7a2c)));
      }
      break;
    case Motif::kReef:
      ridge(9.0f, 1.6f, seed, Solid(back));
      for (int i = 0; i < 26; ++i) {
        float x = rng.Uniform(0, kW);
        RGBA c = Mix(Hex(rng.Int(0, 1) ? 0xff7043 : 0xf06292), land, 0.45f);
        switch (rng.Int(0, 2)) {
          case 0: {  // branching coral
            Shape cs = Capsule(x, 15, x, 7, 0.7f) | Capsule(x, 11, x - 2.5f, 6.5f, 0.6f) |
                       Capsule(x, 12, x + 2.6f, 8, 0.6f) | Capsule(x - 1.2f, 9, x - 1.5f, 5.5f, 0.5f);
            cv.FillWrapped(cs, Solid(c));
            break;
          }
          case 1:  // fan coral
            cv.FillWrapped((Circle(x, 11, 4.5f) & RoundBox(x - 5, 5, x + 5, 11, 0)) | Capsule(x, 11, x, 15, 0.6f), Solid(c));
            break;
          default:  // kelp
            cv.FillWrapped(Thorn(x, 16, 0.9f, x + rng.Uniform(-2, 2), rng.Uniform(3.5f, 6), rng.Uniform(-2.5f, 2.5f)),
                           Solid(Mix(Hex(0x2e7d32), land, 0.35f)));
        }
      }
      ridge(12.5f, 0.8f, seed + 1, front);
      break;
    case Motif::kAmethyst:
      ridge(9.0f, 1.5f, seed, Solid(back));
      for (int i = 0; i < 30; ++i) {
        float x = rng.Uniform(0, kW), h = rng.Uniform(5, 11.5f), lean = rng.Uniform(-1.5f, 1.5f), w = h * 0.2f + 0.8f;
        Shape c = Polygon({{x - w, 16}, {x - w + lean * 0.5f, 16 - h * 0.6f}, {x + lean, 16 - h},
                           {x + w + lean * 0.5f, 16 - h * 0.6f}, {x + w, 16}});
        cv.FillWrapped(c, Linear(x - w, 0, Mix(land, acc, 0.55f), x + w, 0, Scale(land, 0.9f)));
        if (rng.Int(0, 2) == 0) Glow(cv, x + lean, 16 - h + 0.5f, 1.5f, acc, 0.5f);
      }
      break;
    case Motif::kBog:
      ridge(9.0f, 1.2f, seed, Solid(back));
      for (int i = 0; i < 9; ++i) {
        // Dead trees: a leaning trunk with two crooked branches.
        float x = rng.Uniform(0, kW), h = rng.Uniform(6, 9.5f), lean = rng.Uniform(-1.5f, 1.5f);
        float tx = x + lean, ty = 14 - h;
        Shape tree = Capsule(x, 14, tx, ty, 0.6f) | Capsule(tx + (x - tx) * 0.4f, ty + h * 0.4f, tx - 3, ty + 0.5f, 0.35f) |
                     Capsule(tx + (x - tx) * 0.2f, ty + h * 0.2f, tx + 2.8f, ty - 0.6f, 0.35f);
        cv.FillWrapped(tree, Solid(land));
      }
      for (int i = 0; i < 80; ++i) {
        float x = rng.Uniform(0, kW), h = rng.Uniform(2.5f, 5.5f), lean = rng.Uniform(-1.2f, 1.2f);
        cv.FillWrapped(Thorn(x, 14.5f, 0.45f, x + lean, 14.5f - h, lean * 0.4f), Solid(Scale(land, 0.9f)));
      }
      ridge(13.0f, 0.5f, seed + 1, front);
      break;
    case Motif::kSkyhold:
      for (int i = 0; i < 6; ++i) {
        // A castle of slim towers with pointed roofs, on a bank of cloud.
        float cx = (i + rng.Uniform(0.25f, 0.75f)) * kW / 6;
        for (int t = -1; t <= 1; ++t) {
          float x = cx + t * rng.Uniform(4, 5.5f), h = t == 0 ? rng.Uniform(8, 10) : rng.Uniform(5, 7), w = t == 0 ? 1.8f : 1.4f;
          float top = 14 - h;
          cv.FillWrapped(RoundBox(x - w, top, x + w, 15, 0.3f), Linear(x - w, 0, Hex(0xfffdf5), x + w, 0, land));
          cv.FillWrapped(Polygon({{x - w - 0.6f, top + 0.2f}, {x, top - 3.2f}, {x + w + 0.6f, top + 0.2f}}),
                         Linear(x - w, 0, Hex(0xffe082), x + w, 0, Hex(0xc9a54a)));
          cv.FillWrapped(RoundBox(x - 0.45f, top + 1.5f, x + 0.45f, top + 3, 0.45f), Solid(Hex(0x8d6e63)));
        }
      }
      for (int i = 0; i < 24; ++i)
        Cloud(cv, rng.Uniform(0, kW), 15.5f, rng.Uniform(14, 30), rng.Uniform(4, 6), Hex(0xffffff), haze, rng);
      break;
  }
  // The foot of the land sinks into the haze.
  SettleEdges(cv, s, 2, 2.5f, 3.5f);
}

// ------------------------------------------------------------- strip 3
// The low haze: wisps of mist and small things in the air.
void LowHaze(Canvas& cv, const StageLook& s, Rng& rng, uint32_t seed) {
  RGBA acc = Hex(s.accent), lit = Hex(s.cloud_lit), dark = Scale(Hex(s.far_land), 0.8f);
  Streaks(cv, seed, 10, 2.5f, 0.5f, 0.8f, 1, Mix(Hex(s.sky[3]), lit, 0.5f), 0.45f);
  switch (s.motif) {
    case Motif::kMeadow:
    case Motif::kDusk:
    case Motif::kDunes:
      for (int i = 0; i < 9; ++i) {
        float x = rng.Uniform(0, kW), y = rng.Uniform(5, 10);
        for (int k = 0; k < rng.Int(1, 3); ++k)
          cv.FillWrapped(Bird(x + k * rng.Uniform(4, 7), y + rng.Uniform(-1.5f, 1.5f), rng.Uniform(1.6f, 2.4f)), Solid(dark),
                         0.85f);
      }
      break;
    case Motif::kFrost:
      for (int i = 0; i < 60; ++i) {
        float x = rng.Uniform(0, kW), y = rng.Uniform(3, 13);
        if (rng.Int(0, 4) == 0)
          cv.FillWrapped(Star(x, y, 6, 1.6f, 0.5f), Solid(Hex(0xffffff)), 0.9f * Envelope(y));
        else
          cv.FillWrapped(Circle(x, y, rng.Uniform(0.4f, 0.75f)), Solid(Hex(0xffffff)), 0.85f * Envelope(y));
      }
      break;
    case Motif::kEmber:
    case Motif::kBog:
      // Embers rising from the fire; fireflies over the swamp.
      for (int i = 0; i < 26; ++i) {
        float x = rng.Uniform(0, kW), y = rng.Uniform(4, 12);
        Glow(cv, x, y, 2.0f, acc, 0.55f * Envelope(y));
        cv.FillWrapped(Circle(x, y, 0.55f), Solid(Mix(acc, Hex(0xffffff), 0.6f)), Envelope(y));
      }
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
    case Motif::kSkyhold:
      Stars(cv, acc, rng, 20, 0.8f);
      for (int i = 0; i < 6; ++i)
        cv.FillWrapped(Bird(rng.Uniform(0, kW), rng.Uniform(6, 10), 2.0f), Solid(Hex(0xffffff)), 0.9f);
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
    case 2: FarLand(cv, s, rng, seed); break;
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
