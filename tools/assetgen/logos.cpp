// Logos: the framework's ("Brenwick's Orvane Engine"), the site's
// ("Pellmoor") and the game's ("Thornwick"). Vector emblems plus text set
// in the shipped faces through FreeType, with outlines, gradients and soft
// shadows. All are drawn centre-handled by the game, at scale 1 or 1.5.
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/canvas.h"

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265358979f;

// A line of text as a mask the size of the canvas, centred on cx with its
// baseline on y (align: 0 left edge at cx, 1 centred).
Mask PlaceText(const Font& f, const std::string& text, int size, int w, int h, float cx, float y,
               float tracking = 0, int align = 1) {
  int base = 0;
  Mask t = f.Render(text, size, tracking, &base);
  Mask out(w, h);
  int ox = static_cast<int>(std::lround(align == 1 ? cx - t.w / 2.0f : cx));
  int oy = static_cast<int>(std::lround(y)) - base;
  for (int yy = 0; yy < t.h; ++yy)
    for (int xx = 0; xx < t.w; ++xx) {
      int X = xx + ox, Y = yy + oy;
      if (X >= 0 && Y >= 0 && X < w && Y < h) out.Ref(X, Y) = t.v[static_cast<size_t>(yy) * t.w + xx];
    }
  return out;
}

// The largest size up to `size` at which the text fits in max_w pixels.
int FitSize(const Font& f, const std::string& text, int size, int max_w, float tracking = 0) {
  while (size > 8 && f.Render(text, size, tracking).w > max_w) size -= 2;
  return size;
}

// Title lettering: a dark outline, a two-tone gradient face, a glossy upper
// half and a thin inner rim light.
void Lettering(Canvas& cv, const Mask& text, float outline, const RGBA& rim, const Paint& face,
               float gloss_top, float gloss_bottom) {
  Mask out = DilateMask(text, outline);
  cv.FillMask(out, Solid(rim));
  cv.FillMask(text, face);
  cv.FillMask(text, Linear(0, gloss_top, Hex(0xffffff, 0.45f), 0, gloss_bottom, Hex(0xffffff, 0.0f)));
}

// --------------------------------------------------------------- framework
void WriteFrameworkLogo(const std::string& path) {
  const int W = 480, H = 200;
  Canvas cv(W, H);
  Font arcade(SourceFont(FontRole::kArcade)), display(SourceFont(FontRole::kDisplay));
  // Emblem: an orb in a ring with three orbit marks, like a turning engine.
  const float ex = 92, ey = 100;
  Shape hex = Star(ex, ey, 6, 74, 74 * std::cos(kPi / 6), 0);
  cv.Fill(Grow(hex, 3), Hex(0x0c1a2b));
  cv.Fill(hex, Linear(ex, ey - 74, Hex(0x27496d), ex, ey + 74, Hex(0x0f2238)));
  cv.Fill(Ring(ex, ey, 54, 62), Linear(ex - 60, ey - 60, Hex(0x9be7ff), ex + 60, ey + 60, Hex(0x1e88e5)));
  for (int i = 0; i < 3; ++i) {
    float a = (i * 120 - 90) * kPi / 180;
    cv.Fill(Circle(ex + std::cos(a) * 58, ey + std::sin(a) * 58, 8), Hex(0x0c1a2b));
    cv.Fill(Circle(ex + std::cos(a) * 58, ey + std::sin(a) * 58, 5.5f), Hex(0xffd54f));
  }
  cv.Fill(Circle(ex, ey, 40), Radial(ex - 14, ey - 16, 62, Hex(0xe1f5fe), Hex(0x0277bd)));
  cv.Fill(Circle(ex, ey, 40) - Circle(ex - 8, ey - 8, 40), Hex(0x01325e, 0.35f));
  cv.Fill(Rotate(Ellipse(ex - 14, ey - 18, 16, 8), ex - 14, ey - 18, -35), Hex(0xffffff, 0.55f));
  Mask o = PlaceText(arcade, "O", 56, W, H, ex, ey + 20);
  cv.FillMask(DilateMask(o, 3), Solid(Hex(0x01325e)));
  cv.FillMask(o, Solid(Hex(0xffffff)));

  // Words.
  const float tx = 182;
  Mask by = PlaceText(display, "BRENWICK'S", 34, W, H, tx + 2, 62, 3.0f, 0);
  cv.FillMask(DilateMask(by, 2.5f), Solid(Hex(0x0c1a2b)));
  cv.FillMask(by, Solid(Hex(0xffd54f)));
  Mask name = PlaceText(arcade, "ORVANE", FitSize(arcade, "ORVANE", 70, W - 192, 1.0f), W, H, tx, 126, 1.0f, 0);
  Lettering(cv, name, 4.5f, Hex(0x0c1a2b),
            LinearStops(0, 74, 0, 128, {Hex(0xffffff), Hex(0x8fd8ff), Hex(0x1e88e5)}), 70, 104);
  Mask eng = PlaceText(display, "ENGINE", 38, W, H, tx + 2, 168, 14.0f, 0);
  cv.FillMask(DilateMask(eng, 2.5f), Solid(Hex(0x0c1a2b)));
  cv.FillMask(eng, Linear(0, 140, Hex(0xe3f2fd), 0, 168, Hex(0x90a4ae)));
  cv.Fill(RoundBox(tx + 2, 176, tx + 284, 180, 2), Linear(tx, 0, Hex(0xffd54f), tx + 284, 0, Hex(0xff8f00, 0.0f)));
  cv.DropShadow(3, 5, 4, Hex(0x000000, 0.55f));
  SavePng(cv.ToPixmap(), path);
}

// -------------------------------------------------------------------- site
void WriteSiteLogo(const std::string& path) {
  const int W = 440, H = 160;
  Canvas cv(W, H);
  Font main(SourceFont(FontRole::kMainLarge)), display(SourceFont(FontRole::kDisplay));
  // Badge: a rounded square with a hill, a sun and a path winding to it.
  const float bx = 16, by = 20, bs = 120;
  Shape badge = RoundBox(bx, by, bx + bs, by + bs, 26);
  cv.Fill(Grow(badge, 3), Hex(0x1b2a12));
  cv.Fill(badge, Linear(0, by, Hex(0xffe082), 0, by + bs, Hex(0xff8a65)));
  cv.Fill(Circle(bx + 80, by + 46, 18) & badge, Hex(0xfff8e1));
  Shape hill = (Ellipse(bx + 40, by + bs + 30, 90, 70) | Ellipse(bx + 110, by + bs + 40, 70, 72)) & badge;
  cv.Fill(hill, Linear(0, by + 50, Hex(0x7cb342), 0, by + bs, Hex(0x33691e)));
  Shape path_shape = Thorn(bx + 62, by + bs + 2, 14, bx + 76, by + 70, -14) & badge;
  cv.Fill(path_shape, Linear(0, by + 70, Hex(0xfff3e0), 0, by + bs, Hex(0xd7a86e)));
  // A big P standing on the hill.
  Mask p = PlaceText(main, "P", 82, W, H, bx + 42, by + 96);
  cv.FillMask(DilateMask(p, 4), Solid(Hex(0x1b2a12)));
  cv.FillMask(p, Linear(0, by + 30, Hex(0xffffff), 0, by + 96, Hex(0xe0f2f1)));
  cv.Fill(Grow(badge, 0) - Grow(badge, -4), Hex(0xffffff, 0.35f));

  Mask word = PlaceText(main, "Pellmoor", FitSize(main, "Pellmoor", 72, W - 166, 0.5f), W, H, 154, 100, 0.5f, 0);
  Lettering(cv, word, 4.0f, Hex(0x1b2a12), Linear(0, 46, Hex(0xf1f8e9), 0, 100, Hex(0x8bc34a)), 46, 74);
  Mask tag = PlaceText(display, "HOMEBREW GAMES", 26, W, H, 158, 134, 5.0f, 0);
  cv.FillMask(DilateMask(tag, 2.0f), Solid(Hex(0x1b2a12)));
  cv.FillMask(tag, Solid(Hex(0xffcc80)));
  cv.DropShadow(3, 5, 4, Hex(0x000000, 0.5f));
  SavePng(cv.ToPixmap(), path);
}

// -------------------------------------------------------------------- game
void WriteGameLogo(const std::string& path) {
  // The title screen puts its start prompt right under the logo's lower
  // edge, so the bottom rows are left clear.
  const int W = 720, H = 232;
  Canvas cv(W, H);
  Font arcade(SourceFont(FontRole::kArcade));
  const std::string title = "THORNWICK";
  const int size = FitSize(arcade, title, 124, W - 70, 2.0f);
  const float base = 128;
  Mask text = PlaceText(arcade, title, size, W, H, W / 2.0f, base, 2.0f);

  // A thorny vine that swings under the letters and curls at both ends.
  Shape vine;
  Shape thorns;
  bool first = true, tfirst = true;
  auto vy = [&](float x) { return base + 22 + 10 * std::sin((x - 40) / 640 * 2 * kPi * 1.5f); };
  for (float x = 40; x < 680; x += 8) {
    Shape seg = Capsule(x, vy(x), x + 8, vy(x + 8), 5.0f - 2.0f * std::fabs(x - 360) / 360);
    vine = first ? seg : (vine | seg);
    first = false;
  }
  for (int i = 0; i < 14; ++i) {
    float x = 70 + i * 44.0f;
    float y = vy(x);
    bool up = i % 2 == 0;
    Shape t = Thorn(x, y, 4.5f, x + 12, y + (up ? -16 : 16), up ? -3 : 3);
    thorns = tfirst ? t : (thorns | t);
    tfirst = false;
  }
  // Curled ends.
  Shape curl_l = Ring(40, vy(40) - 12, 8, 12) - RoundBox(40, vy(40) - 30, 60, vy(40) - 12, 0);
  Shape curl_r = Ring(680, vy(680) - 12, 8, 12) - RoundBox(660, vy(680) - 30, 680, vy(680) - 12, 0);
  Shape all_vine = vine | thorns | curl_l | curl_r;
  // Leaves.
  Shape leaves = Rotate(Ellipse(150, vy(150) + 12, 14, 6), 150, vy(150) + 12, 25) |
                 Rotate(Ellipse(560, vy(560) + 12, 14, 6), 560, vy(560) + 12, -25) |
                 Rotate(Ellipse(360, vy(360) + 14, 12, 5), 360, vy(360) + 14, 10);

  cv.Fill(Grow(all_vine | leaves, 3.5f), Hex(0x1a0f08));
  cv.Fill(leaves, Linear(0, base, Hex(0x9ccc65), 0, base + 40, Hex(0x33691e)));
  cv.Fill(thorns, Linear(0, base, Hex(0xffab91), 0, base + 40, Hex(0x8d3a1c)));
  cv.Fill(vine | curl_l | curl_r, Linear(0, base + 10, Hex(0x8d6e63), 0, base + 34, Hex(0x3e2723)));

  // Letters over the vine: deep outline, green-to-gold face, gloss.
  Mask outer = DilateMask(text, 9.0f);
  cv.FillMask(outer, Solid(Hex(0x1a0f08)));
  Mask mid = DilateMask(text, 5.0f);
  cv.FillMask(mid, Linear(0, base - 116, Hex(0xffe082), 0, base, Hex(0xff8f00)));
  cv.FillMask(text, LinearStops(0, base - 104, 0, base, {Hex(0xf4ff81), Hex(0x8bc34a), Hex(0x2e7d32)}));
  cv.FillMask(text, Linear(0, base - 108, Hex(0xffffff, 0.55f), 0, base - 56, Hex(0xffffff, 0.0f)));
  // Sparkles on the first and last letters' corners.
  int tx0 = W, tx1 = 0, ty0 = H;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (text.At(x, y) > 0.5f) tx0 = std::min(tx0, x), tx1 = std::max(tx1, x), ty0 = std::min(ty0, y);
  const float gx = tx1 - 10.0f, gy = ty0 + 4.0f;
  cv.Fill(Star(gx, gy, 4, 18, 3.2f), Hex(0xffffff));
  cv.Fill(Star(tx0 + 14.0f, base - 16.0f, 4, 10, 2.4f), Hex(0xfff59d));
  Mask glint = Rasterize(Circle(gx, gy, 7), W, H);
  BlurMask(glint, 4);
  cv.AddMask(glint, Solid(Hex(0xffffff)), 0.8f);

  cv.DropShadow(4, 7, 5, Hex(0x000000, 0.55f));
  SavePng(cv.ToPixmap(), path);
}

}  // namespace

void GenerateLogos(const std::string& root) {
  WriteFrameworkLogo(root + "/" + kCommonDir + "/logo.png");
  WriteSiteLogo(root + "/" + kCommonDir + "/Pellmoor.png");
  WriteGameLogo(root + "/" + kGameDir + "/logo.png");
}

}  // namespace assetgen
