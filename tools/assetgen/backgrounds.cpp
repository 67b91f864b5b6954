// Background and floor strips: 640 x 16 cells that tile seamlessly from
// left to right, four per stage. The game stacks the background strips in
// rows that scroll at different speeds (lower rows faster) and shades each
// row, so every strip is a self-contained band: a sky tone that flows into
// the next strip's tone, with a layer of scenery standing on its bottom
// edge. Floor strips are rows of ground tiles seen from above.
#include <cmath>
#include <string>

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

RGBA Darker(uint32_t c, float k) { return Scale(Hex(c), k); }

// ------------------------------------------------------------ scenery
// Strip 0: the open sky (clouds, stars, sparkles).
void SkyDetails(Canvas& cv, const StageLook& s, Rng& rng) {
  RGBA acc = Hex(s.accent);
  switch (s.motif) {
    case Motif::kNight:
    case Motif::kAmethyst:
      for (int i = 0; i < 46; ++i) {
        float x = rng.Uniform(0, kW), y = rng.Uniform(2, 14);
        float r = rng.Uniform(0.5f, 1.1f);
        if (rng.Int(0, 6) == 0)
          cv.FillWrapped(Star(x, y, 4, 3.2f, 0.8f), Solid(acc));
        else
          cv.FillWrapped(Circle(x, y, r), Solid(WithAlpha(acc, rng.Uniform(0.5f, 1))));
      }
      break;
    case Motif::kEmber:
      for (int i = 0; i < 30; ++i) {
        float x = rng.Uniform(0, kW), y = rng.Uniform(2, 14);
        cv.FillWrapped(Circle(x, y, rng.Uniform(0.6f, 1.4f)), Solid(WithAlpha(acc, rng.Uniform(0.5f, 0.9f))));
      }
      break;
    case Motif::kReef:
    case Motif::kBog:
      for (int i = 0; i < 28; ++i) {
        float x = rng.Uniform(0, kW), y = rng.Uniform(3, 13), r = rng.Uniform(1.2f, 2.8f);
        cv.FillWrapped(Ring(x, y, r - 0.7f, r), Solid(WithAlpha(acc, 0.7f)));
        cv.FillWrapped(Circle(x - r * 0.35f, y - r * 0.35f, 0.5f), Solid(WithAlpha(acc, 0.9f)));
      }
      break;
    default:
      // Flat-bottomed cloud puffs (white above the golden towers).
      if (s.motif == Motif::kSkyhold) acc = Hex(0xffffff);
      for (int i = 0; i < 9; ++i) {
        float x = rng.Uniform(0, kW), w = rng.Uniform(18, 40);
        Shape cloud = RoundBox(x - w / 2, 9, x + w / 2, 13, 2);
        int puffs = 3 + static_cast<int>(w / 12);
        for (int p = 0; p < puffs; ++p) {
          float px = x - w / 2 + 4 + (w - 8) * p / (puffs - 1);
          cloud = cloud | Circle(px, rng.Uniform(8, 9.5f), rng.Uniform(2.5f, 4.2f));
        }
        cv.FillWrapped(Move(cloud, 1, 1), Solid(WithAlpha(Darker(s.sky[0], 0.8f), 0.5f)));
        cv.FillWrapped(cloud, Linear(0, 5, WithAlpha(acc, 0.95f), 0, 13, WithAlpha(Mix(acc, Hex(s.sky[1]), 0.4f), 0.9f)));
      }
  }
}

// Strip 2: small things in the air (birds, snowflakes, embers, fish...).
void AirDetails(Canvas& cv, const StageLook& s, Rng& rng) {
  RGBA acc = Hex(s.accent), dark = Darker(s.near_land, 0.9f);
  for (int i = 0; i < 12; ++i) {
    float x = rng.Uniform(0, kW), y = rng.Uniform(4, 12);
    switch (s.motif) {
      case Motif::kMeadow:
      case Motif::kDusk:
      case Motif::kDunes: {
        // A bird: two little arcs.
        Shape bird = Thorn(x, y, 1.1f, x - 4, y - 2, -1.2f) | Thorn(x, y, 1.1f, x + 4, y - 2, 1.2f);
        cv.FillWrapped(bird, Solid(WithAlpha(dark, 0.75f)));
        break;
      }
      case Motif::kFrost:
        cv.FillWrapped(Star(x, y, 6, 2.4f, 0.8f), Solid(WithAlpha(acc, 0.9f)));
        break;
      case Motif::kEmber:
      case Motif::kSkyhold:
        cv.FillWrapped(Star(x, y, 4, 2.6f, 0.7f), Solid(acc));
        break;
      case Motif::kReef: {
        // A small fish.
        Shape fish = Ellipse(x, y, 3.2f, 1.6f) | Polygon({{x + 2.5f, y}, {x + 5.5f, y - 2}, {x + 5.5f, y + 2}});
        cv.FillWrapped(fish, Solid(WithAlpha(Hex(0xffab91), 0.9f)));
        break;
      }
      case Motif::kNight:
      case Motif::kAmethyst:
        cv.FillWrapped(Circle(x, y, rng.Uniform(0.5f, 1.0f)), Solid(WithAlpha(acc, 0.8f)));
        break;
      case Motif::kBog: {
        // Fireflies.
        Mask m = Rasterize(Circle(x, y, 2.5f), kW, kH);
        BlurMask(m, 1);
        cv.AddMask(m, Solid(acc), 0.6f);
        cv.FillWrapped(Circle(x, y, 0.7f), Solid(Hex(0xffffff)));
        break;
      }
    }
  }
}

// Strips 1 and 3: scenery standing on the strip's bottom edge; `near` picks
// the bigger, darker foreground layer.
void Scenery(Canvas& cv, const StageLook& s, Rng& rng, bool near, uint32_t seed) {
  RGBA land = Hex(near ? s.near_land : s.far_land);
  RGBA land_top = Mix(land, Hex(s.accent), 0.18f);
  Paint fill = Linear(0, 4, land_top, 0, 16, Scale(land, 0.85f));
  float base = near ? 12.5f : 13.5f;
  auto ground = [&](float amp) {
    FillProfile(cv, [&](float x) { return base + Ridge(x, seed, amp); }, fill);
  };
  int count = near ? 16 : 22;
  switch (s.motif) {
    case Motif::kMeadow:
      if (!near) {
        FillProfile(cv, [&](float x) { return 8.5f + Ridge(x, seed, 3.0f); }, fill);
      } else {
        ground(1.0f);
        for (int i = 0; i < count; ++i) {
          float x = rng.Uniform(0, kW), r = rng.Uniform(3.2f, 5.0f);
          cv.FillWrapped(Capsule(x, 14, x, 10, 0.9f), Solid(Hex(0x6d4c41)));
          Shape crown = Circle(x, 12 - r, r) | Circle(x - r * 0.6f, 13 - r * 0.6f, r * 0.7f) |
                        Circle(x + r * 0.6f, 13 - r * 0.6f, r * 0.7f);
          cv.FillWrapped(crown, Linear(x - r, 12 - 2 * r, Mix(land, Hex(0xdcedc8), 0.35f), x + r, 12, Scale(land, 0.8f)));
        }
      }
      break;
    case Motif::kDusk:
      if (!near) {
        // Saw-tooth mountain ridge.
        FillProfile(cv, [&](float x) {
          float t = std::fmod(x + 640.0f, 80.0f) / 80.0f;
          return 6.0f + std::fabs(t - 0.5f) * 12.0f + Ridge(x, seed, 1.5f);
        }, fill);
      } else {
        ground(0.8f);
        for (int i = 0; i < count + 8; ++i) {
          float x = rng.Uniform(0, kW), h = rng.Uniform(8, 13), w = h * 0.38f;
          Shape pine = Polygon({{x, 14 - h}, {x + w, 14 - h * 0.35f}, {x - w, 14 - h * 0.35f}}) |
                       Polygon({{x, 14 - h * 0.7f}, {x + w * 1.25f, 14.5f}, {x - w * 1.25f, 14.5f}});
          cv.FillWrapped(pine, Solid(Scale(land, rng.Uniform(0.8f, 1.0f))));
        }
      }
      break;
    case Motif::kFrost:
      if (!near) {
        // Snow-capped mountains: a blue ridge whose upper part is white.
        auto ridge = [&](float x) {
          float t = std::fmod(x + 640.0f, 91.428f) / 91.428f;
          return 3.5f + std::fabs(t - 0.5f) * 16.0f + Ridge(x, seed, 1.2f);
        };
        FillProfile(cv, ridge, Linear(0, 4, Scale(land, 0.95f), 0, 16, Scale(land, 0.75f)));
        FillProfile(cv, ridge, [&](float x, float y) {
          float snow = ridge(x) + 4.0f + std::sin(x * 0.9f) * 1.2f;
          return y < snow ? Hex(0xffffff) : Hex(0xffffff, 0.0f);
        });
        for (int i = 0; i < 7; ++i) {
          float x = rng.Uniform(0, kW), w = rng.Uniform(16, 30), h = rng.Uniform(4, 7);
          Shape berg = Polygon({{x - w / 2, 16}, {x - w * 0.3f, 16 - h}, {x + w * 0.1f, 16 - h - 1.5f},
                                {x + w * 0.3f, 16 - h * 0.7f}, {x + w / 2, 16}});
          cv.FillWrapped(berg, Linear(x - w / 2, 0, Hex(0xffffff), x + w / 2, 0, Hex(0x9fd3ee)));
        }
      } else {
        ground(1.2f);
        for (int i = 0; i < count; ++i) {
          float x = rng.Uniform(0, kW), h = rng.Uniform(5, 11);
          Shape shard = Polygon({{x - 2.2f, 15}, {x - 0.3f, 15 - h}, {x + 2.2f, 15}});
          cv.FillWrapped(shard, Linear(x - 2, 0, Hex(0xffffff), x + 2, 0, Scale(land, 0.9f)));
        }
      }
      break;
    case Motif::kEmber:
      if (!near) {
        FillProfile(cv, [&](float x) {
          float t = std::fmod(x + 640.0f, 64.0f) / 64.0f;
          return 5.0f + std::pow(std::fabs(t - 0.5f) * 2, 0.7f) * 9.0f + Ridge(x, seed, 1.2f);
        }, fill);
      } else {
        ground(1.0f);
        for (int i = 0; i < 6; ++i) {
          float x = rng.Uniform(0, kW);
          Shape cone = Polygon({{x - 16, 16}, {x - 3, 4}, {x + 3, 4}, {x + 16, 16}});
          cv.FillWrapped(cone, Solid(land));
          // Glowing crater and a lava run.
          cv.FillWrapped(Ellipse(x, 4.3f, 3, 1), Solid(Hex(0xffca28)));
          cv.FillWrapped(Thorn(x - 1, 5, 1.1f, x - 6, 14, -1), Solid(Hex(0xff6d00)));
        }
      }
      break;
    case Motif::kNight: {
      // Towers with lit windows.
      float x = 0;
      while (x < kW) {
        float w = rng.Uniform(near ? 12 : 8, near ? 22 : 14);
        float h = rng.Uniform(near ? 5 : 3, near ? 13 : 9);
        float gap = rng.Uniform(0, near ? 4 : 2);
        if (x + w + gap > kW) w = kW - x - gap;
        if (w < 4) break;
        Shape tower = RoundBox(x + gap, 16 - h, x + gap + w, 16.5f, 0.5f);
        cv.FillWrapped(tower, Solid(Scale(land, rng.Uniform(0.85f, 1.1f))));
        if (near) {
          for (float wy = 16 - h + 2; wy < 15; wy += 3)
            for (float wx = x + gap + 2; wx < x + gap + w - 2; wx += 3)
              if (rng.Int(0, 2) == 0) cv.FillWrapped(RoundBox(wx, wy, wx + 1.4f, wy + 1.4f, 0.2f), Solid(Hex(s.accent)));
        }
        x += w + gap;
      }
      break;
    }
    case Motif::kDunes:
      if (!near) {
        FillProfile(cv, [&](float x) { return 9.0f + Ridge(x, seed, 3.5f); }, Linear(0, 4, Hex(0xf6c47c), 0, 16, land));
      } else {
        ground(1.5f);
        for (int i = 0; i < 10; ++i) {
          float x = rng.Uniform(0, kW), h = rng.Uniform(7, 11);
          Shape cactus = Capsule(x, 15, x, 15 - h, 1.5f) | Capsule(x - 3.5f, 15 - h * 0.45f, x - 3.5f, 15 - h * 0.75f, 1.1f) |
                         Capsule(x - 3.5f, 15 - h * 0.45f, x, 15 - h * 0.45f, 1.1f) |
                         Capsule(x + 3.2f, 15 - h * 0.6f, x + 3.2f, 15 - h * 0.9f, 1.1f) |
                         Capsule(x + 3.2f, 15 - h * 0.6f, x, 15 - h * 0.6f, 1.1f);
          cv.FillWrapped(cactus, Solid(Hex(0x558b2f)));
        }
      }
      break;
    case Motif::kReef:
      if (!near) {
        FillProfile(cv, [&](float x) { return 11.0f + 2.0f * std::sin(x / kW * kTau * 40) + Ridge(x, seed, 0.8f); }, fill);
      } else {
        ground(0.8f);
        for (int i = 0; i < count; ++i) {
          float x = rng.Uniform(0, kW);
          RGBA coral = Hex(rng.Int(0, 1) ? 0xff7043 : 0xf06292);
          if (rng.Int(0, 1)) {
            Shape c = Capsule(x, 15, x, 8, 1) | Capsule(x, 11, x - 3, 7, 0.9f) | Capsule(x, 12, x + 3, 8.5f, 0.9f);
            cv.FillWrapped(c, Solid(coral));
          } else {
            Shape weed = Thorn(x, 15, 1.4f, x + 2, 4, 2.5f);
            cv.FillWrapped(weed, Solid(Hex(0x2e7d32)));
          }
        }
      }
      break;
    case Motif::kAmethyst:
      ground(near ? 1.0f : 0.5f);
      for (int i = 0; i < (near ? 22 : 34); ++i) {
        float x = rng.Uniform(0, kW), h = rng.Uniform(near ? 8 : 5, near ? 15 : 10);
        float lean = rng.Uniform(-2, 2), w = h * 0.28f + 1;
        Shape c = Polygon({{x - w, 16}, {x - w + lean * 0.5f, 16 - h * 0.55f}, {x + lean, 16 - h},
                           {x + w + lean * 0.5f, 16 - h * 0.55f}, {x + w, 16}});
        // Lit left facet, shaded right facet, a glint at the tip.
        cv.FillWrapped(c, Linear(x - w, 0, Mix(land, Hex(s.accent), 0.65f), x + w, 0, Scale(land, 0.9f)));
        cv.FillWrapped(Polygon({{x + lean, 16 - h}, {x + lean * 0.3f, 16}, {x - w, 16}, {x - w + lean * 0.5f, 16 - h * 0.55f}}),
                       Solid(WithAlpha(Hex(0xffffff), 0.18f)));
      }
      break;
    case Motif::kBog:
      ground(near ? 1.0f : 0.6f);
      for (int i = 0; i < (near ? 40 : 24); ++i) {
        float x = rng.Uniform(0, kW), h = rng.Uniform(near ? 7 : 4, near ? 13 : 8);
        float lean = rng.Uniform(-1.5f, 1.5f);
        cv.FillWrapped(Thorn(x, 15, 0.8f, x + lean, 15 - h, lean * 0.5f), Solid(Scale(land, 0.9f)));
        if (near && rng.Int(0, 2) == 0)
          cv.FillWrapped(Capsule(x + lean * 0.7f, 15 - h * 0.75f, x + lean * 0.8f, 15 - h * 0.55f, 1.1f), Solid(Hex(0x5d4037)));
      }
      break;
    case Motif::kSkyhold:
      if (!near) {
        // A bank of clouds.
        FillProfile(cv, [&](float x) {
          float t = std::fmod(x + 640.0f, 20.0f) / 20.0f;
          return 9.0f - std::sqrt(std::max(0.0f, 1 - (2 * t - 1) * (2 * t - 1))) * 3.0f + Ridge(x, seed, 1.5f);
        }, Linear(0, 5, Hex(0xffffff), 0, 16, Hex(0xe3ecf7)));
      } else {
        ground(0.6f);
        for (int i = 0; i < 8; ++i) {
          float x = rng.Uniform(0, kW), h = rng.Uniform(8, 12), w = rng.Uniform(3, 5);
          Shape tower = RoundBox(x - w, 16 - h, x + w, 16.5f, 0.5f) | Circle(x, 16 - h, w) |
                        Polygon({{x - 0.6f, 16 - h - w - 3}, {x + 0.6f, 16 - h - w - 3}, {x + 0.3f, 16 - h - w + 1}, {x - 0.3f, 16 - h - w + 1}});
          cv.FillWrapped(tower, Linear(x - w, 0, Hex(0xfff8e1), x + w, 0, Hex(0xe0b050)));
          cv.FillWrapped(RoundBox(x - 0.8f, 16 - h + 2, x + 0.8f, 16 - h + 5, 0.8f), Solid(Hex(0x8d6e63)));
        }
      }
      break;
  }
}

Canvas BackgroundStrip(const StageLook& s, int stage, int j) {
  Canvas cv(kW, kH);
  RGBA top = Hex(s.sky[j]), bottom = Hex(s.sky[(j + 1) % 4]);
  cv.Fill(RoundBox(0, 0, kW, kH, 0), Linear(0, 0, top, 0, kH, bottom));
  Grain(cv, 1000 + stage * 10 + j, 0.06f, 24);
  Rng rng(stage * 977 + j * 31 + 5);
  switch (j) {
    case 0: SkyDetails(cv, s, rng); break;
    case 1: Scenery(cv, s, rng, false, stage * 13 + 1); break;
    case 2: AirDetails(cv, s, rng); break;
    default: Scenery(cv, s, rng, true, stage * 13 + 7); break;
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
