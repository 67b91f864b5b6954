// The game's sprites: the rolling ball and the thorn hazards of every stage,
// the award star, sparks, bullets and the badge medals.
#include <cmath>
#include <functional>
#include <string>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/canvas.h"
#include "tools/assetgen/stages.h"

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265358979f;
float Rad(float d) { return d * kPi / 180.0f; }
float Deg(float r) { return r * 180.0f / kPi; }
float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  return a < 0 ? a + 360.0f : a;
}
// Angular distance (degrees) from a to the nearest multiple of `period`.
float AngleToGrid(float a, float period) {
  float m = std::fmod(Wrap360(a), period);
  return std::min(m, period - m);
}

// ------------------------------------------------------------------ balls
// A surface sample: albedo and how much of it glows by itself.
struct Surface {
  RGBA c;
  float emit = 0;
};

// Rotational symmetry of each stage's ball pattern: ten frames turn the ball
// by one symmetry period, so the animation loops without a jump.
int BallSymmetry(Motif m) {
  switch (m) {
    case Motif::kFrost: return 6;
    case Motif::kReef: return 5;
    case Motif::kEmber:
    case Motif::kNight:
    case Motif::kDunes:
    case Motif::kAmethyst:
    case Motif::kSkyhold: return 4;
    default: return 3;
  }
}

// The ball's surface at polar position (th degrees clockwise from +x, r in
// 0..1) in the ball's own turning frame.
Surface BallSurface(const StageLook& s, float th, float r) {
  RGBA a = Hex(s.ball_a), b = Hex(s.ball_b), p = Hex(s.ball_pattern);
  RGBA base = Mix(a, b, r * r);
  float u = r * std::cos(Rad(th)), v = r * std::sin(Rad(th));
  switch (s.motif) {
    case Motif::kMeadow: {
      // Three leafy swirls.
      float arm = std::sin(Rad(3 * th + r * 260));
      if (arm > 0.45f) return {Mix(p, a, 0.25f * (1 - r))};
      if (arm > 0.3f) return {Mix(base, p, 0.5f)};
      return {base};
    }
    case Motif::kDusk: {
      // A beach ball: six panels in two colours around a sunny cap.
      if (r < 0.2f) return {p};
      if (r < 0.25f) return {Mix(p, a, 0.5f)};
      int seg = static_cast<int>(Wrap360(th) / 60.0f) % 2;
      float edge = AngleToGrid(th, 60.0f);
      RGBA c = seg ? a : b;
      if (edge < 2.5f) c = Mix(c, Hex(0xfff3e0), 0.7f);
      return {c};
    }
    case Motif::kFrost: {
      // A snowball with a six-armed frost flower.
      float d = AngleToGrid(th, 60.0f);
      float w = Rad(d) * r;  // distance from the arm's axis (unit radius)
      bool arm = w < 0.07f && r < 0.82f;
      // Side branches at two radii.
      for (float br : {0.45f, 0.65f}) {
        float px = r * std::cos(Rad(d)) - br, py = r * std::sin(Rad(d));
        if (px > 0 && px < 0.17f && std::fabs(py - px * 0.9f) < 0.045f) arm = true;
      }
      if (r < 0.14f) arm = true;
      if (arm) return {p, 0.2f};
      return {Mix(a, b, r * 0.9f)};
    }
    case Motif::kEmber: {
      // A magma rock: dark crust split by glowing cracks.
      float crack = 1e9f;
      for (int i = 0; i < 4; ++i) {
        float ang = i * 90.0f + r * 70.0f;
        crack = std::min(crack, AngleToGrid(th - ang, 360.0f) * Rad(1) * r);
      }
      float ring = std::fabs(r - 0.55f - 0.06f * std::sin(Rad(th * 4)));
      if (r < 0.62f) crack = std::min(crack, ring);
      RGBA crust = Mix(Hex(0x4e1a0c), Hex(0x2a0c05), r);
      if (crack < 0.035f) return {Mix(p, a, crack / 0.035f * 0.6f), 1.0f};
      if (crack < 0.07f) return {Mix(b, crust, (crack - 0.035f) / 0.035f), 0.6f};
      return {crust};
    }
    case Motif::kNight: {
      // A moon with craters in four-fold order and a faint glow.
      RGBA c = Mix(a, b, r * 0.7f);
      const float cr[3][3] = {{0.55f, 20.0f, 0.17f}, {0.28f, 65.0f, 0.11f}, {0.78f, 62.0f, 0.08f}};
      for (const auto& k : cr) {
        for (int q = 0; q < 4; ++q) {
          float ca = Rad(k[1] + q * 90.0f);
          float cx = k[0] * std::cos(ca), cy = k[0] * std::sin(ca);
          float d = std::hypot(u - cx, v - cy);
          if (d < k[2]) {
            // Darker floor, lit lower-right rim.
            float rim = (u - cx) * 0.7f + (v - cy) * 0.7f;
            c = d > k[2] * 0.75f && rim > 0 ? Mix(c, Hex(0xffffff), 0.45f) : Mix(b, Hex(0x455a64), 0.3f);
          }
        }
      }
      return {c};
    }
    case Motif::kDunes: {
      // A turquoise ornament with golden diamonds and a golden band.
      if (std::fabs(r - 0.78f) < 0.05f) return {p};
      float d = AngleToGrid(th, 90.0f);
      float lx = std::fabs(r - 0.48f) / 0.22f + d / 28.0f;
      if (lx < 1.0f) return {lx < 0.55f ? Hex(0xfff8e1) : p};
      if (r < 0.13f) return {p};
      return {base};
    }
    case Motif::kReef: {
      // Coral with a pale five-armed star and spots.
      float d = AngleToGrid(th, 72.0f);
      float width = 0.2f * (1 - r / 0.8f);
      if (r < 0.8f && Rad(d) * r < width + 0.02f) return {Mix(p, Hex(0xffccbc), r)};
      float sd = AngleToGrid(th - 36.0f, 72.0f);
      if (std::hypot(r * std::cos(Rad(sd)) - 0.68f, r * std::sin(Rad(sd))) < 0.09f) return {p};
      return {base};
    }
    case Motif::kAmethyst: {
      // A cut gem: facets alternate light and dark.
      int ring = r < 0.35f ? 0 : (r < 0.72f ? 1 : 2);
      int seg = static_cast<int>(Wrap360(th + ring * 22.5f) / 45.0f);
      float shade = ((seg + ring) % 2) ? 0.0f : 0.45f;
      if (ring == 0) shade = 0.7f;
      RGBA c = Mix(b, a, shade + (ring == 2 ? -0.1f : 0.1f));
      if (AngleToGrid(th + ring * 22.5f, 45.0f) < 1.4f) c = Mix(c, p, 0.6f);
      return {c};
    }
    case Motif::kBog: {
      // Glowing slime with dark bubbles.
      RGBA c = Mix(a, b, r);
      const float bubbles[3][3] = {{0.5f, 10.0f, 0.2f}, {0.7f, 75.0f, 0.12f}, {0.25f, 95.0f, 0.1f}};
      for (const auto& k : bubbles)
        for (int q = 0; q < 3; ++q) {
          float ca = Rad(k[1] + q * 120.0f);
          float d = std::hypot(u - k[0] * std::cos(ca), v - k[0] * std::sin(ca));
          if (d < k[2]) c = d > k[2] * 0.7f ? Mix(p, Hex(0x000000), 0.2f) : Mix(p, a, 0.25f);
        }
      return {c, 0.25f};
    }
    case Motif::kSkyhold: {
      // A golden sun: alternating rays round a white heart.
      if (r < 0.22f) return {p};
      if (r < 0.27f) return {b};
      int seg = static_cast<int>(Wrap360(th) / 22.5f) % 2;
      RGBA c = seg ? a : Mix(a, b, 0.55f);
      if (r > 0.82f) c = Mix(b, a, 0.3f);
      return {c};
    }
  }
  return {base};
}

}  // namespace

// The ball of a stage turned by turn_deg, size pixels square (64 in the
// sprite sheet; the desktop icon draws it at other sizes).
Canvas DrawBall(const StageLook& s, float turn_deg, int size) {
  Canvas cv(size, size);
  const float k = size / 64.0f;  // 1 for the game's sprite sheet
  const float cx = 32 * k, cy = 32 * k, R = 29.5f * k;
  // Light from the upper left, towards the viewer.
  float lx = -0.5f, ly = -0.65f, lz = 0.58f;
  float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  lx /= ll, ly /= ll, lz /= ll;
  float hx = lx, hy = ly, hz = lz + 1;
  float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
  hx /= hl, hy /= hl, hz /= hl;
  RGBA rim = Hex(s.ball_rim);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < 3; ++sy)
        for (int sx = 0; sx < 3; ++sx) {
          float px = x + (sx + 0.5f) / 3 - cx, py = y + (sy + 0.5f) / 3 - cy;
          float u = px / R, v = py / R;
          float r = std::hypot(u, v);
          if (r >= 1) continue;
          float z = std::sqrt(1 - r * r);
          float th = Deg(std::atan2(v, u)) - turn_deg;
          Surface sf = BallSurface(s, th, r);
          float diff = std::max(0.0f, u * lx + v * ly + z * lz);
          float spec = std::pow(std::max(0.0f, u * hx + v * hy + z * hz), 48.0f);
          float light = 0.42f + 0.72f * diff;
          RGBA c = Scale(sf.c, light);
          c = Mix(c, sf.c, sf.emit);
          // Rim light from the lower right, and a darker edge line.
          float back = std::max(0.0f, u * 0.6f + v * 0.75f);
          float fres = std::pow(1 - z, 2.5f) * back;
          c = Mix(c, rim, Clamp01(fres * 0.9f));
          if (r > 0.94f) c = Mix(c, Scale(sf.c, 0.35f), (r - 0.94f) / 0.06f * 0.8f);
          c.r = Clamp01(c.r + spec * 0.85f);
          c.g = Clamp01(c.g + spec * 0.85f);
          c.b = Clamp01(c.b + spec * 0.85f);
          acc[0] += c.r, acc[1] += c.g, acc[2] += c.b, acc[3] += 1;
        }
      if (acc[3] == 0) continue;
      float* d = cv.At(x, y);
      d[0] = acc[0] / 9, d[1] = acc[1] / 9, d[2] = acc[2] / 9, d[3] = acc[3] / 9;
    }
  // A soft window reflection on top.
  Shape shine = Rotate(Ellipse(22 * k, 19 * k, 9 * k, 5 * k), 22 * k, 19 * k, -35);
  cv.Fill(shine, Linear(22 * k, 14 * k, Hex(0xffffff, 0.55f), 22 * k, 24 * k, Hex(0xffffff, 0.0f)));
  return cv;
}

namespace {

void WriteBalls(const std::string& dir) {
  media::TPixmap sheet(640, 640);
  for (int st = 0; st < 10; ++st) {
    const StageLook& s = kStages[st];
    float period = 360.0f / BallSymmetry(s.motif);
    for (int f = 0; f < 10; ++f) {
      Canvas cv = DrawBall(s, period * f / 10.0f, 64);
      cv.CopyTo(sheet, f * 64, st * 64);
    }
  }
  SavePng(sheet, dir + "/balls.png");
}

// ----------------------------------------------------------------- spikes
// One thorn hazard. Step 0 grows out of the ground; higher steps float, a
// spiked seed with a glowing heart. The step turns the thorns a little and
// warms the heart's colour so neighbouring heights are told apart.
Canvas DrawSpike(const StageLook& s, int step) {
  Canvas cv(64, 64);
  RGBA base = Hex(s.thorn_base), tip = Hex(s.thorn_tip), core = Hex(s.core),
       outline = Hex(s.outline), glow = Hex(s.glow);
  RGBA light = Mix(tip, Hex(0xffffff), 0.55f);
  std::vector<Shape> thorns, highlights;
  auto add = [&](float bx, float by, float hw, float tx, float ty, float bend) {
    thorns.push_back(Thorn(bx, by, hw, tx, ty, bend));
    highlights.push_back(Thorn(bx - hw * 0.25f, by - hw * 0.25f, hw * 0.35f, tx - 0.5f, ty - 0.5f, bend));
  };
  auto outline_of = [&](const Shape& extra) {
    std::vector<Shape> parts = thorns;
    parts.push_back(extra);
    return RasterizeAll(parts, 64, 64, 1.4f);
  };
  if (step == 0) {
    // A bramble planted in a mound.
    add(32, 58, 9.5f, 32, 4, s.bend * 0.6f);
    add(24, 58, 7.5f, 9, 20, -s.bend - 2);
    add(40, 58, 7.5f, 55, 20, s.bend + 2);
    add(18, 62, 6.0f, 3, 42, -s.bend);
    add(46, 62, 6.0f, 61, 42, s.bend);
    Shape mound = Ellipse(32, 63, 27, 9);
    cv.FillMask(outline_of(mound), Solid(outline));
    for (size_t i = 0; i < thorns.size(); ++i) {
      cv.Fill(thorns[i], [&](float, float y) { return Mix(base, tip, SmoothStep(50, 4, y)); });
      cv.Fill(highlights[i], WithAlpha(light, 0.45f));
    }
    cv.Fill(mound, Linear(32, 54, Mix(core, Hex(0xffffff), 0.25f), 32, 64, Scale(core, 0.6f)));
    cv.Fill(Ellipse(26, 58, 8, 2.5f), WithAlpha(Hex(0xffffff), 0.3f));
    return cv;
  }
  const float cx = 32, cy = 32;
  int n = s.thorns;
  float spin = step * (360.0f / n) / 9.0f * 0.5f;
  float core_r = s.motif == Motif::kDunes ? 15.0f : 13.0f;
  float reach = 30.0f;
  float hw = std::min(8.5f, 1.05f * kPi * (core_r - 2) / n);
  if (s.motif == Motif::kReef) hw = 3.2f;
  for (int i = 0; i < n; ++i) {
    float a = Rad(spin + i * 360.0f / n - 90);
    float len = reach - ((s.motif == Motif::kAmethyst && i % 2) ? 6.0f : 0.0f);
    add(cx + std::cos(a) * (core_r - 3), cy + std::sin(a) * (core_r - 3), hw, cx + std::cos(a) * len,
        cy + std::sin(a) * len, s.bend);
  }
  Shape body = Circle(cx, cy, core_r);
  cv.FillMask(outline_of(body), Solid(outline));
  for (size_t i = 0; i < thorns.size(); ++i) {
    // Dark near the heart, turning to the tip colour only towards the
    // points, so the tips read as the dangerous part.
    cv.Fill(thorns[i], [&](float x, float y) {
      float t = std::hypot(x - cx, y - cy) / reach;
      return Mix(Mix(base, core, 0.25f), tip, SmoothStep(0.35f, 1.0f, t));
    });
    cv.Fill(highlights[i], WithAlpha(light, 0.4f));
  }
  // The heart: a shaded body with a glowing eye.
  cv.Fill(body, Radial(cx - 4, cy - 5, core_r * 1.6f, Mix(core, Hex(0xffffff), 0.3f), Scale(core, 0.45f)));
  RGBA eye = Mix(glow, tip, step / 9.0f * 0.5f);
  float eye_r = core_r * 0.45f;
  if (s.glows) {
    Mask halo = Rasterize(Circle(cx, cy, eye_r + 3), 64, 64);
    BlurMask(halo, 2.0f);
    cv.AddMask(halo, Solid(eye), 0.6f);
  }
  cv.Fill(Circle(cx, cy, eye_r), Radial(cx - 1, cy - 1, eye_r, Mix(eye, Hex(0xffffff), 0.6f), eye));
  cv.Fill(Circle(cx - eye_r * 0.35f, cy - eye_r * 0.35f, eye_r * 0.3f), WithAlpha(Hex(0xffffff), 0.85f));
  // A dab of gloss on the body.
  cv.Fill(Rotate(Ellipse(cx - 5, cy - 7, 4.5f, 2.2f), cx - 5, cy - 7, -35), WithAlpha(Hex(0xffffff), 0.35f));
  return cv;
}

void WriteSpikes(const std::string& dir) {
  media::TPixmap sheet(640, 640);
  for (int st = 0; st < 10; ++st)
    for (int step = 0; step < 10; ++step) DrawSpike(kStages[st], step).CopyTo(sheet, step * 64, st * 64);
  SavePng(sheet, dir + "/spikes.png");
}

// ------------------------------------------------- star, sparks and shots
// The award star: 256 x 256, white and grey facets so the game's tint
// colours it, with a soft halo for the additive copy.
void WriteStar(const std::string& dir) {
  Canvas cv(256, 256);
  const float cx = 128, cy = 132, ro = 104, ri = 44;
  Shape star = Grow(Star(cx, cy, 5, ro - 8, ri - 4), 8);
  Canvas body(256, 256);
  body.Fill(star, Hex(0xd8d8d8));
  for (int i = 0; i < 10; ++i) {
    // Facets between the centre, a point and the next valley.
    float a0 = Rad(36.0f * i), a1 = Rad(36.0f * (i + 1));
    float r0 = (i % 2 == 0) ? ro + 10 : ri, r1 = (i % 2 == 0) ? ri : ro + 10;
    Shape facet = Polygon({{cx, cy},
                           {cx + std::sin(a0) * r0, cy - std::cos(a0) * r0},
                           {cx + std::sin(a1) * r1, cy - std::cos(a1) * r1}});
    // The left flank of every point catches the light: a bevelled star.
    bool lit = i % 2 == 1;
    body.Fill(facet & star, lit ? Hex(0xffffff) : Hex(0xb8b8b8));
  }
  body.Fill(Circle(cx, cy, 14), Radial(cx, cy, 14, Hex(0xffffff), Hex(0xffffff, 0.0f)));
  Mask halo = Rasterize(Grow(star, 6), 256, 256);
  BlurMask(halo, 8.0f);
  cv.FillMask(halo, Solid(Hex(0xffffff)), 0.5f);
  cv.Draw(body, 0, 0);
  SavePng(cv.ToPixmap(), dir + "/star.png");
}

void WriteBabyStar(const std::string& dir) {
  Canvas cv(24, 24);
  // Everything stays clear of the cell's border so filtering never clips.
  Mask halo = Rasterize(Circle(12, 12, 4.5f), 24, 24);
  BlurMask(halo, 2.0f);
  cv.FillMask(halo, Solid(Hex(0xffffff)), 0.7f);
  cv.Fill(Star(12, 12, 4, 10.5f, 2.6f), Radial(12, 12, 10.5f, Hex(0xffffff), Hex(0xe0e0e0)));
  cv.Fill(Star(12, 12, 4, 6, 1.8f, 45), Hex(0xffffff, 0.8f));
  SavePng(cv.ToPixmap(), dir + "/babystar.png");
}

void WriteBullet(const std::string& dir) {
  Canvas cv(16, 16);
  // The halo stays inside the circle the cell can hold, so the corners
  // stay clear.
  Mask halo = Rasterize(Circle(8, 8, 4.0f), 16, 16);
  BlurMask(halo, 1.0f);
  cv.FillMask(halo, Solid(Hex(0xffffff)), 0.75f);
  cv.Fill(Circle(8, 8, 4.5f), Radial(7, 7, 4.5f, Hex(0xffffff), Hex(0xe8e8e8)));
  SavePng(cv.ToPixmap(), dir + "/bullet.png");
}

// ----------------------------------------------------------------- badges
Shape BadgeEmblem(int k) {
  const float c = 32;
  switch (k) {
    case 0: return Star(c, c + 1, 5, 15, 6.5f);
    case 1: {  // heart
      return Circle(c - 6, c - 3, 7.5f) | Circle(c + 6, c - 3, 7.5f) |
             Polygon({{c - 13.3f, c}, {c + 13.3f, c}, {c, c + 14}});
    }
    case 2: return Polygon({{c + 3, c - 16}, {c - 10, c + 2}, {c - 1, c + 2}, {c - 4, c + 16}, {c + 10, c - 3}, {c + 1, c - 3}});
    case 3:  // crown
      return Polygon({{c - 14, c + 9}, {c - 15, c - 9}, {c - 7, c - 1}, {c, c - 13}, {c + 7, c - 1},
                      {c + 15, c - 9}, {c + 14, c + 9}}) |
             RoundBox(c - 14, c + 10, c + 14, c + 14, 1.5f);
    case 4:  // flame
      return Circle(c, c + 6, 9) | Thorn(c, c + 4, 9, c + 2, c - 16, 4) |
             Thorn(c - 6, c + 4, 5, c - 9, c - 7, -2);
    case 5: return Polygon({{c, c - 15}, {c + 13, c - 2}, {c, c + 15}, {c - 13, c - 2}});
    case 6:  // shield
      return Polygon({{c - 12, c - 13}, {c + 12, c - 13}, {c + 12, c + 1}, {c, c + 15}, {c - 12, c + 1}});
    case 7:  // clover
      return Circle(c, c - 7, 6) | Circle(c - 7, c, 6) | Circle(c + 7, c, 6) | Circle(c, c + 6, 5) |
             Capsule(c, c + 4, c + 5, c + 15, 1.6f);
    case 8: return Circle(c, c, 14) - Circle(c + 7, c - 5, 12);  // moon
    case 9: return Circle(c, c, 7.5f) | (Star(c, c, 8, 15, 8.5f) - Circle(c, c, 9.5f));  // sun
    case 10:  // arrow up
      return Polygon({{c, c - 15}, {c + 12, c - 2}, {c + 5, c - 2}, {c + 5, c + 14}, {c - 5, c + 14},
                      {c - 5, c - 2}, {c - 12, c - 2}});
    case 11: return Ring(c, c, 10, 14.5f) | Circle(c, c, 5.5f);  // target
    case 12: {  // snowflake
      Shape s = Capsule(c, c - 14, c, c + 14, 2.2f);
      return s | Rotate(s, c, c, 60) | Rotate(s, c, c, 120);
    }
    case 13:  // leaf
      return Rotate(Ellipse(c, c - 2, 8, 14), c, c, 40) | Capsule(c - 4, c + 5, c - 11, c + 14, 1.8f);
    case 14:  // trophy
      return Polygon({{c - 12, c - 13}, {c + 12, c - 13}, {c + 9, c + 1}, {c + 3, c + 5}, {c + 3, c + 9},
                      {c + 8, c + 13}, {c - 8, c + 13}, {c - 3, c + 9}, {c - 3, c + 5}, {c - 9, c + 1}}) |
             Ring(c - 12, c - 6, 3, 5.5f) | Ring(c + 12, c - 6, 3, 5.5f);
    default:  // tick
      return Capsule(c - 11, c + 1, c - 3, c + 10, 3.2f) | Capsule(c - 3, c + 10, c + 12, c - 11, 3.2f);
  }
}

// A shape grown or shrunk about a centre point.
Shape ScaleAbout(const Shape& s, float cx, float cy, float k) {
  auto sdf = s.sdf;
  Rect b = s.box;
  return {[=](float x, float y) { return sdf(cx + (x - cx) / k, cy + (y - cy) / k) * k; },
          {cx + (b.x0 - cx) * k, cy + (b.y0 - cy) * k, cx + (b.x1 - cx) * k, cy + (b.y1 - cy) * k}};
}

// The score screens draw badges at about a quarter size (18 pixels), so
// each one is told apart by a plate colour of its own and a big, bold
// emblem with a dark outline, inside a thin metal rim.
void WriteBadges(const std::string& dir) {
  const uint32_t fills[16] = {0xffa000, 0xe91e63, 0x3949ab, 0x8e24aa, 0xe64a19, 0x00acc1, 0x546e7a, 0x43a047,
                              0x263238, 0x29b6f6, 0xafb42b, 0xc62828, 0x80cbc4, 0x00695c, 0x795548, 0x009688};
  // Gold, silver and bronze rims in turn.
  const uint32_t rims[3][2] = {{0xfff3b0, 0xb8860b}, {0xffffff, 0x8a9499}, {0xffd6a8, 0x9c5a2c}};
  media::TPixmap sheet(256, 256);
  for (int k = 0; k < 16; ++k) {
    Canvas cv(64, 64);
    const uint32_t* rim = rims[k % 3];
    RGBA fill = Hex(fills[k]);
    cv.Fill(Circle(32, 32, 30.5f), Linear(12, 6, Hex(rim[0]), 52, 58, Hex(rim[1])));
    cv.Fill(Circle(32, 32, 27.0f), Linear(52, 58, Hex(rim[0]), 12, 6, Hex(rim[1])));
    cv.Fill(Circle(32, 32, 25.5f), Radial(26, 22, 32, Mix(fill, Hex(0xffffff), 0.3f), Scale(fill, 0.6f)));
    Shape em = ScaleAbout(BadgeEmblem(k), 32, 32, 1.28f);
    cv.Fill(Move(Grow(em, 2.0f), 1.2f, 1.8f), Hex(0x000000, 0.3f));
    cv.Fill(Grow(em, 2.0f), Scale(fill, 0.3f));
    cv.Fill(em, Linear(32, 12, Hex(0xffffff), 32, 52, Hex(rim[0])));
    // Gloss across the upper half.
    cv.Fill(Circle(32, 32, 25.5f) & Circle(22, 6, 28), Hex(0xffffff, 0.16f));
    cv.CopyTo(sheet, (k % 4) * 64, (k / 4) * 64);
  }
  SavePng(sheet, dir + "/badges.png");
}

}  // namespace

void GenerateGameSprites(const std::string& root) {
  const std::string dir = root + "/" + kGameDir;
  MakeDirs(dir);
  WriteBalls(dir);
  WriteSpikes(dir);
  WriteStar(dir);
  WriteBabyStar(dir);
  WriteBullet(dir);
  WriteBadges(dir);
}

}  // namespace assetgen
