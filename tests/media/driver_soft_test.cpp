// The software rasterizer through the driver interface alone: coverage and
// the fill rule, the blend arithmetic of every mode against a reference
// written from the formulas, sampling (nearest, bilinear, clamping, texture
// orientation), clipping, lines and hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "media/render/render_driver.h"
#include "tests/media/quads.h"

namespace {

using media::TColor;
using media::TPixmap;
using media::TQuad;
using mediatest::Box;

TQuad Corners(std::initializer_list<float> xy) {
  TQuad q;
  auto it = xy.begin();
  for (int k = 0; k < 4; ++k) q.x[k] = *it++, q.y[k] = *it++;
  return q;
}

TColor Color(int r, int g, int b, float a = 1.0f) {
  TColor c;
  c.r = static_cast<uint8_t>(r), c.g = static_cast<uint8_t>(g), c.b = static_cast<uint8_t>(b);
  c.a = a;
  return c;
}

uint32_t Argb(int a, int r, int g, int b) {
  return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

class SoftDriver : public ::testing::Test {
 protected:
  void SetUp() override { Open(32, 24); }
  void Open(int w, int h) {
    driver = media::MakeSoftwareDriver();
    media::TDisplayRequest r;
    r.width = w, r.height = h, r.offscreen = true;
    ASSERT_TRUE(driver->Open(r));
    driver->Cls(0, 0, 0);
  }
  TPixmap Screen() { return driver->Grab(0, 0, 1 << 20, 1 << 20); }
  uint32_t At(int x, int y) { return Screen().Pixel(x, y) & 0xFFFFFF; }
  std::unique_ptr<media::TTexture> Texture(const TPixmap& p, int flags = 0) {
    return driver->CreateTexture(p, flags);
  }
  // Pixels whose red channel is not zero, as a 0/1 map.
  std::vector<int> Covered() {
    TPixmap s = Screen();
    std::vector<int> m;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) m.push_back(((s.Pixel(x, y) >> 16) & 255) ? 1 : 0);
    return m;
  }

  std::unique_ptr<media::TRenderDriver> driver;
};

TEST_F(SoftDriver, NameAndOffscreenBuffer) {
  EXPECT_STREQ(driver->Name(), "DirectX 7");
  EXPECT_TRUE(driver->IsOpen());
  EXPECT_EQ(driver->Window(), nullptr);
  driver->Cls(10, 20, 30);
  const TPixmap s = Screen();
  ASSERT_EQ(s.width, 32);
  ASSERT_EQ(s.height, 24);
  EXPECT_EQ(s.Pixel(31, 23), Argb(255, 10, 20, 30));
  driver->Close();
  EXPECT_FALSE(driver->IsOpen());
}

// Pixel (i, j) is drawn when its centre (i + 0.5, j + 0.5) is inside; a
// centre on a left or top edge is inside, one on a right or bottom edge not.
TEST_F(SoftDriver, CoverageSamplesPixelCentresWithTopLeftRule) {
  struct Case {
    float x0, y0, x1, y1;
    int px0, py0, px1, py1;  // expected covered pixels [px0, px1) x [py0, py1)
  } cases[] = {
      {0, 0, 4, 3, 0, 0, 4, 3},          // whole pixels
      {0.5f, 0.5f, 2.5f, 2.5f, 0, 0, 2, 2},  // edges through centres
      {0.6f, 0.6f, 2.4f, 2.4f, 1, 1, 2, 2},
      {0.4f, 0.4f, 2.6f, 2.6f, 0, 0, 3, 3},
      {3.2f, 1.0f, 3.4f, 5.0f, 0, 0, 0, 0},  // thin sliver between centres
      {5, 5, 5, 9, 0, 0, 0, 0},          // zero width
  };
  for (const Case& c : cases) {
    driver->Cls(0, 0, 0);
    driver->DrawQuad(Box(c.x0, c.y0, c.x1, c.y1), nullptr, Color(255, 0, 0), 2);
    const TPixmap s = Screen();
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const bool want = x >= c.px0 && x < c.px1 && y >= c.py0 && y < c.py1;
        ASSERT_EQ((s.Pixel(x, y) & 0xFF0000) != 0, want)
            << "rect " << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1 << " pixel " << x
            << "," << y;
      }
  }
}

// Two quads sharing an edge cover every pixel of their union exactly once:
// additive drawing leaves no pixel at twice the colour and no hole.
TEST_F(SoftDriver, QuadsSharingAnEdgeCoverEachPixelOnce) {
  Open(40, 40);
  struct Split {
    TQuad whole, a, b;
  };
  // A rotated parallelogram split along a slanted line, an axis-aligned
  // rectangle split at a pixel centre, and a split through a corner.
  const float cx = 20, cy = 20;
  auto rot = [&](float px, float py, float deg) {
    const float r = deg * 3.14159265f / 180;
    return std::pair<float, float>{cx + px * std::cos(r) - py * std::sin(r),
                                   cy + px * std::sin(r) + py * std::cos(r)};
  };
  std::vector<Split> splits;
  for (float deg : {0.0f, 17.0f, 45.0f, 90.0f, 133.3f, 200.0f, 301.7f}) {
    auto p = [&](float x, float y) { return rot(x, y, deg); };
    auto q4 = [&](std::pair<float, float> a, std::pair<float, float> b, std::pair<float, float> c,
                  std::pair<float, float> d) {
      return Corners({a.first, a.second, b.first, b.second, c.first, c.second, d.first, d.second});
    };
    const auto tl = p(-12.3f, -9.1f), tr = p(13.7f, -9.1f), br = p(13.7f, 10.2f),
               bl = p(-12.3f, 10.2f);
    const auto mt = p(1.55f, -9.1f), mb = p(1.55f, 10.2f);  // split line
    splits.push_back({q4(tl, tr, br, bl), q4(tl, mt, mb, bl), q4(mt, tr, br, mb)});
  }
  splits.push_back({Box(3, 3, 30, 30), Box(3, 3, 10.5f, 30), Box(10.5f, 3, 30, 30)});
  splits.push_back({Box(3, 3, 30, 30), Box(3, 3, 30, 12.5f), Box(3, 12.5f, 30, 30)});
  // A quad cut along its diagonal into two degenerate quads (triangles).
  splits.push_back({Box(2.2f, 2.7f, 31.9f, 29.3f),
                    Corners({2.2f, 2.7f, 31.9f, 2.7f, 31.9f, 29.3f, 31.9f, 29.3f}),
                    Corners({2.2f, 2.7f, 31.9f, 29.3f, 2.2f, 29.3f, 2.2f, 29.3f})});

  for (size_t n = 0; n < splits.size(); ++n) {
    driver->Cls(0, 0, 0);
    driver->DrawQuad(splits[n].whole, nullptr, Color(100, 0, 0), 4);
    const std::vector<int> whole = Covered();
    driver->Cls(0, 0, 0);
    driver->DrawQuad(splits[n].a, nullptr, Color(100, 0, 0), 4);
    driver->DrawQuad(splits[n].b, nullptr, Color(100, 0, 0), 4);
    const TPixmap s = Screen();
    int covered = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const uint32_t red = (s.Pixel(x, y) >> 16) & 255;
        ASSERT_TRUE(red == 0 || red == 100) << "split " << n << " pixel " << x << "," << y;
        ASSERT_EQ(red == 100, whole[static_cast<size_t>(y * s.width + x)] == 1)
            << "split " << n << " pixel " << x << "," << y;
        covered += red == 100;
      }
    EXPECT_GT(covered, 200) << "split " << n;
  }
}

// Reference arithmetic, written from the formulas with real division:
// s = texel * colour / 255, a = texel alpha * colour alpha, then the mode.
int R255(double v) { return static_cast<int>(std::floor(v / 255.0 + 0.5)); }

uint32_t Reference(int mode, uint32_t texel, TColor c, uint32_t dst) {
  const int ca = static_cast<int>(std::lround(c.a * 255.0f));
  const int a = R255(double(texel >> 24) * ca);
  const int col[3] = {c.r, c.g, c.b};
  int out[3];
  for (int k = 0; k < 3; ++k) {
    const int sh = 16 - 8 * k;
    const int s = R255(double((texel >> sh) & 255) * col[k]);
    const int d = static_cast<int>((dst >> sh) & 255);
    switch (mode) {
      case 1: out[k] = a * 2 >= 255 ? s : d; break;
      case 3: out[k] = R255(double(s) * a + double(d) * (255 - a)); break;
      case 4: out[k] = std::min(255, d + R255(double(s) * a)); break;
      case 5: out[k] = R255(double(s) * d); break;
      default: out[k] = s; break;
    }
  }
  return Argb(255, out[0], out[1], out[2]);
}

// Worked examples for one pixel, then thousands of random pixels in spans
// of every length from 1 to 11 (the four-wide loop and its tail).
TEST_F(SoftDriver, BlendModeArithmetic) {
  struct Case {
    int mode;
    uint32_t dst, texel;
    TColor color;
    uint32_t want;
  } cases[] = {
      {3, Argb(255, 100, 100, 100), Argb(255, 200, 50, 0), Color(255, 255, 255, 0.5f),
       Argb(255, 150, 75, 50)},
      {4, Argb(255, 100, 100, 100), Argb(255, 200, 50, 0), Color(255, 255, 255, 0.5f),
       Argb(255, 200, 125, 100)},
      {4, Argb(255, 200, 0, 0), Argb(255, 200, 0, 0), Color(255, 255, 255), Argb(255, 255, 0, 0)},
      {5, Argb(255, 100, 100, 100), Argb(0, 200, 50, 0), Color(255, 255, 255, 0.2f),
       Argb(255, 78, 20, 0)},
      {2, Argb(255, 100, 100, 100), Argb(0, 200, 50, 0), Color(255, 255, 255, 0.0f),
       Argb(255, 200, 50, 0)},
      {2, Argb(255, 1, 2, 3), Argb(255, 200, 100, 50), Color(128, 255, 0),
       Argb(255, 100, 100, 0)},
      // mask: drawn without blending when texel alpha * colour alpha >= 0.5
      {1, Argb(255, 9, 9, 9), Argb(128, 200, 50, 0), Color(255, 255, 255), Argb(255, 200, 50, 0)},
      {1, Argb(255, 9, 9, 9), Argb(127, 200, 50, 0), Color(255, 255, 255), Argb(255, 9, 9, 9)},
      {1, Argb(255, 9, 9, 9), Argb(255, 200, 50, 0), Color(255, 255, 255, 0.49f),
       Argb(255, 9, 9, 9)},
      {1, Argb(255, 9, 9, 9), Argb(255, 200, 50, 0), Color(255, 255, 255, 0.51f),
       Argb(255, 200, 50, 0)},
      // any other mode draws as solid
      {0, Argb(255, 9, 9, 9), Argb(0, 200, 50, 7), Color(255, 255, 255), Argb(255, 200, 50, 7)},
      {6, Argb(255, 9, 9, 9), Argb(0, 200, 50, 7), Color(255, 255, 255), Argb(255, 200, 50, 7)},
  };
  TPixmap texel(1, 1);
  for (const Case& c : cases) {
    texel.SetPixel(0, 0, c.texel);
    auto tex = Texture(texel);
    driver->Cls((c.dst >> 16) & 255, (c.dst >> 8) & 255, c.dst & 255);
    driver->DrawQuad(Box(0, 0, 1, 1), tex.get(), c.color, c.mode);
    EXPECT_EQ(Screen().Pixel(0, 0), c.want) << "mode " << c.mode << " texel " << std::hex << c.texel;
    EXPECT_EQ(Screen().Pixel(1, 0), c.dst | 0xFF000000u);
    EXPECT_EQ(Reference(c.mode, c.texel, c.color, c.dst), c.want);
  }

  // Random texels, colours and backgrounds.
  std::mt19937 rng(7);
  TPixmap tp(11, 1), bg(32, 1);
  for (int trial = 0; trial < 300; ++trial) {
    for (int x = 0; x < 11; ++x) tp.SetPixel(x, 0, rng());
    for (int x = 0; x < 32; ++x) bg.SetPixel(x, 0, rng() | 0xFF000000u);
    const int n = 1 + trial % 11;
    const int mode = 1 + trial % 5;
    TColor col = Color(rng() & 255, rng() & 255, rng() & 255, (rng() % 1001) / 1000.0f);
    if (trial % 7 == 0) col = Color(255, 255, 255);  // the unmodulated path
    auto tex = Texture(tp);
    auto back = Texture(bg);
    driver->DrawQuad(Box(0, 0, 32, 1), back.get(), Color(255, 255, 255), 2);
    TQuad q = Box(3, 0, 3.0f + n, 1);
    q.u1 = n / 11.0f;
    driver->DrawQuad(q, tex.get(), col, mode);
    const TPixmap s = Screen();
    for (int x = 0; x < 32; ++x) {
      const uint32_t d = bg.Pixel(x, 0);
      const uint32_t want = (x >= 3 && x < 3 + n) ? Reference(mode, tp.Pixel(x - 3, 0), col, d) : d;
      ASSERT_EQ(s.Pixel(x, 0), want) << "trial " << trial << " mode " << mode << " x " << x;
    }
  }

  // Opaque textures (drawn without reading what lies under them where that
  // is the same) and white ones (glyphs: only alpha is mixed), against the
  // same reference.
  for (int trial = 0; trial < 200; ++trial) {
    const bool opaque = trial % 2 == 0;
    for (int x = 0; x < 11; ++x) tp.SetPixel(x, 0, rng() | (opaque ? 0xFF000000u : 0x00FFFFFFu));
    for (int x = 0; x < 32; ++x) bg.SetPixel(x, 0, rng() | 0xFF000000u);
    const int mode = 1 + trial / 2 % 5;
    TColor col = Color(rng() & 255, rng() & 255, rng() & 255, (rng() % 1001) / 1000.0f);
    if (trial % 3 == 0) col = Color(255, 255, 255);
    auto tex = Texture(tp);
    auto back = Texture(bg);
    driver->DrawQuad(Box(0, 0, 32, 1), back.get(), Color(255, 255, 255), 2);
    TQuad q = Box(3, 0, 14, 1);
    driver->DrawQuad(q, tex.get(), col, mode);
    const TPixmap s = Screen();
    for (int x = 0; x < 32; ++x) {
      const uint32_t d = bg.Pixel(x, 0);
      const uint32_t want = (x >= 3 && x < 14) ? Reference(mode, tp.Pixel(x - 3, 0), col, d) : d;
      ASSERT_EQ(s.Pixel(x, 0), want) << (opaque ? "opaque" : "white") << " mode " << mode << " x " << x;
    }
  }
}

TEST_F(SoftDriver, FilledQuadsUseTheColour) {
  driver->Cls(0, 0, 200);
  driver->DrawQuad(Box(0, 0, 2, 1), nullptr, Color(255, 0, 0, 0.5f), 3);
  EXPECT_EQ(At(0, 0), 0x800064u);  // 255 * 128/255, 200 * 127/255
  EXPECT_EQ(At(1, 0), 0x800064u);
  EXPECT_EQ(At(2, 0), 0x0000C8u);
}

TEST_F(SoftDriver, NearestAndBilinearSampling) {
  TPixmap two(2, 1);
  two.SetPixel(0, 0, 0xFF000000);
  two.SetPixel(1, 0, 0xFFFFFFFF);
  auto nearest = Texture(two, 0);
  auto bilinear = Texture(two, media::kImageFiltered);

  driver->DrawQuad(Box(0, 0, 8, 1), nearest.get(), Color(255, 255, 255), 2);
  driver->DrawQuad(Box(0, 1, 8, 2), bilinear.get(), Color(255, 255, 255), 2);
  const TPixmap s = Screen();
  std::vector<int> n, b;
  for (int x = 0; x < 8; ++x) {
    n.push_back(static_cast<int>(s.Pixel(x, 0) & 255));
    b.push_back(static_cast<int>(s.Pixel(x, 1) & 255));
  }
  EXPECT_EQ(n, (std::vector<int>{0, 0, 0, 0, 255, 255, 255, 255}));
  // Bilinear: edges clamp to the edge texels, a ramp in between that is
  // symmetric about the middle.
  EXPECT_EQ(b.front(), 0);
  EXPECT_EQ(b.back(), 255);
  for (int x = 2; x < 6; ++x) EXPECT_LT(b[x], b[x + 1]) << x;
  for (int x = 0; x < 8; ++x) EXPECT_NEAR(b[x] + b[7 - x], 255, 1) << x;
  EXPECT_NEAR(b[3], 96, 1);  // 3/8 of the way from black to white
}

// The corners decide the orientation: a quad given mirrored or turned shows
// the texture mirrored or turned; u/v ranges select part of the texture and
// positions beyond the texture clamp to its edge.
TEST_F(SoftDriver, TextureFollowsTheCornersAndUvRange) {
  TPixmap p(2, 2);
  const uint32_t A = 0xFF110000, B = 0xFF220000, C = 0xFF330000, D = 0xFF440000;
  p.SetPixel(0, 0, A), p.SetPixel(1, 0, B), p.SetPixel(0, 1, C), p.SetPixel(1, 1, D);
  auto tex = Texture(p);
  struct Case {
    TQuad q;
    uint32_t tl, tr, bl, br;  // what lands in the 4x4 area's quadrants
  } cases[] = {
      {Box(0, 0, 4, 4), A, B, C, D},
      {Corners({4, 0, 0, 0, 0, 4, 4, 4}), B, A, D, C},  // mirrored left-right
      {Corners({4, 0, 4, 4, 0, 4, 0, 0}), C, A, D, B},  // turned 90 degrees clockwise
  };
  for (const Case& c : cases) {
    driver->Cls(0, 0, 0);
    driver->DrawQuad(c.q, tex.get(), Color(255, 255, 255), 2);
    const TPixmap s = Screen();
    EXPECT_EQ(s.Pixel(0, 0), c.tl);
    EXPECT_EQ(s.Pixel(3, 0), c.tr);
    EXPECT_EQ(s.Pixel(0, 3), c.bl);
    EXPECT_EQ(s.Pixel(3, 3), c.br);
    EXPECT_EQ(s.Pixel(1, 1), c.tl);
    EXPECT_EQ(s.Pixel(2, 2), c.br);
  }
  // The right half of the texture only.
  driver->Cls(0, 0, 0);
  TQuad half = Box(0, 0, 4, 4);
  half.u0 = 0.5f;
  driver->DrawQuad(half, tex.get(), Color(255, 255, 255), 2);
  EXPECT_EQ(Screen().Pixel(0, 0), B);
  EXPECT_EQ(Screen().Pixel(0, 3), D);
  // u from -1 to 2 over six pixels: texel x -1.5 .. 3.5, clamped to 0 and 1.
  driver->Cls(0, 0, 0);
  TQuad wide = Box(0, 0, 6, 1);
  wide.u0 = -1, wide.u1 = 2, wide.v1 = 0.5f;
  driver->DrawQuad(wide, tex.get(), Color(255, 255, 255), 2);
  const TPixmap s = Screen();
  const uint32_t want[6] = {A, A, A, B, B, B};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(s.Pixel(x, 0), want[x]) << x;
}

TEST_F(SoftDriver, ViewportClipsDrawingButNotCls) {
  driver->SetViewport(4, 3, 5, 2);
  driver->DrawQuad(Box(-100, -100, 100, 100), nullptr, Color(255, 0, 0), 2);
  const TPixmap s = Screen();
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      ASSERT_EQ(s.Pixel(x, y) & 0xFFFFFF, (x >= 4 && x < 9 && y >= 3 && y < 5) ? 0xFF0000u : 0u)
          << x << "," << y;
  driver->Cls(1, 2, 3);
  EXPECT_EQ(At(0, 0), 0x010203u);
  // A viewport reaching past the display is cut to it.
  driver->SetViewport(-10, -10, 1000, 1000);
  driver->DrawQuad(Box(-100, -100, 100, 100), nullptr, Color(0, 255, 0), 2);
  EXPECT_EQ(At(0, 0), 0x00FF00u);
  EXPECT_EQ(At(31, 23), 0x00FF00u);
}

TEST_F(SoftDriver, GrabIsRgbaAndClippedToTheDisplay) {
  driver->Cls(0, 0, 0);
  driver->DrawQuad(Box(30, 22, 32, 24), nullptr, Color(10, 20, 30), 2);
  const TPixmap g = driver->Grab(30, 22, 10, 10);
  ASSERT_EQ(g.width, 2);
  ASSERT_EQ(g.height, 2);
  EXPECT_EQ(g.pitch, 8);
  const uint8_t* p = g.Row(1) + 4;
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{10, 20, 30, 255}));
  EXPECT_EQ(driver->Grab(40, 0, 5, 5).width, 0);
  EXPECT_EQ(driver->Grab(-5, -5, 6, 6).width, 1);
}

// Integer end points name pixel centres; both end pixels are drawn.
TEST_F(SoftDriver, LinesCoverTheirEndPixels) {
  struct Case {
    float x1, y1, x2, y2, width;
    std::vector<std::pair<int, int>> pixels;
  } cases[] = {
      {2, 3, 6, 3, 1, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
      {5, 1, 5, 4, 1, {{5, 1}, {5, 2}, {5, 3}, {5, 4}}},
      {7, 7, 7, 7, 1, {{7, 7}}},
      {2, 10, 4, 10, 3, {{1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 9}, {1, 10}, {2, 10}, {3, 10},
                         {4, 10}, {5, 10}, {1, 11}, {2, 11}, {3, 11}, {4, 11}, {5, 11}}},
  };
  for (const Case& c : cases) {
    driver->Cls(0, 0, 0);
    driver->DrawLine(c.x1, c.y1, c.x2, c.y2, c.width, Color(255, 0, 0), 2);
    const TPixmap s = Screen();
    int count = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) count += (s.Pixel(x, y) & 0xFF0000) != 0;
    EXPECT_EQ(count, static_cast<int>(c.pixels.size())) << c.x1 << "," << c.y1;
    for (auto [x, y] : c.pixels) EXPECT_EQ(At(x, y), 0xFF0000u) << x << "," << y;
  }
  // A diagonal line is one connected band from end to end.
  driver->Cls(0, 0, 0);
  driver->DrawLine(0, 0, 20, 20, 1, Color(255, 0, 0), 2);
  for (int k = 0; k <= 20; ++k) EXPECT_EQ(At(k, k), 0xFF0000u) << k;
}

// Corners that are not numbers, enormous or degenerate draw nothing or
// draw clipped; none of them may crash or write outside the buffer.
TEST_F(SoftDriver, HostileQuadsAreSafe) {
  const float inf = INFINITY, nan = NAN;
  TPixmap p(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) p.SetPixel(x, y, 0xFFFF0000);
  auto tex = Texture(p);
  auto filtered = Texture(p, media::kImageFiltered);
  const TQuad nothing[] = {
      Corners({nan, 0, 10, 0, 10, 10, 0, 10}),
      Corners({0, 0, inf, 0, 10, 10, 0, 10}),
      Corners({1, 1, 1, 1, 1, 1, 1, 1}),
      Corners({0, 0, 10, 10, 20, 20, 30, 30}),  // all on one line
      Box(100, 100, 200, 200),                // off the display
      Box(-1e30f, -1e30f, -1e29f, -1e29f),
  };
  for (const TQuad& q : nothing) {
    driver->Cls(0, 0, 0);
    driver->DrawQuad(q, tex.get(), Color(255, 255, 255), 2);
    driver->DrawQuad(q, filtered.get(), Color(255, 255, 255), 3);
    driver->DrawQuad(q, nullptr, Color(255, 255, 255), 4);
    for (int v : Covered()) ASSERT_EQ(v, 0);
  }
  // Huge quads covering the display fill it, textured or not.
  const TQuad everything[] = {Box(-1e30f, -1e30f, 1e30f, 1e30f), Box(-1e6f, -1e6f, 1e6f, 1e6f),
                              Corners({16, -1e7f, 1e7f, 12, 16, 1e7f, -1e7f, 12})};
  for (const TQuad& q : everything) {
    for (auto* t : {tex.get(), filtered.get(), static_cast<media::TTexture*>(nullptr)}) {
      driver->Cls(0, 0, 0);
      driver->DrawQuad(q, t, Color(255, 255, 255), 2);
      for (int v : Covered()) ASSERT_EQ(v, 1);
    }
  }
  // A texture made from an empty or inconsistent pixmap draws nothing.
  TPixmap broken(4, 4);
  broken.pixels.resize(3);
  auto empty = Texture(broken);
  driver->Cls(0, 0, 0);
  driver->DrawQuad(Box(0, 0, 10, 10), empty.get(), Color(255, 255, 255), 2);
  for (int v : Covered()) ASSERT_EQ(v, 0);
}

TEST_F(SoftDriver, UpdateTextureReplacesThePixels) {
  TPixmap p(1, 1);
  p.SetPixel(0, 0, 0xFF102030);
  auto tex = Texture(p);
  p.SetPixel(0, 0, 0xFF405060);
  driver->UpdateTexture(*tex, p);
  driver->DrawQuad(Box(0, 0, 1, 1), tex.get(), Color(255, 255, 255), 2);
  EXPECT_EQ(At(0, 0), 0x405060u);
}

// A frame of the same commands as the picture the buffer holds is not
// rasterized again; any change is, and the picture is then the one drawn
// afresh. Each case draws the scene, then a variant of it; the variant's
// picture must equal a new driver's drawing of the variant alone (after
// the scene, for the variant drawn without a clear).
TEST_F(SoftDriver, AFrameOfTheSameCommandsIsNotRasterizedAgain) {
  TPixmap pix(5, 4), other(5, 4);
  std::mt19937 rng(22);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) pix.SetPixel(x, y, rng()), other.SetPixel(x, y, rng());
  struct Variant {
    const char* name;
    bool clear = true;          // the frame starts with a clear
    uint8_t clearRed = 10;
    float shift = 0;            // the first quad moved right, pixels
    uint8_t red = 200;          // the filled quad's red
    int quads = 3;              // of the scene's quads, the first this many
    bool extra = false;         // one quad more at the end
    bool update = false;        // the texture's texels replaced
    bool grabHalfWay = false;   // the picture grabbed after the first quad
    bool viewport = false;      // a smaller viewport for the last quad
  };
  // Draws a frame on d with texture t, handing it over half way as the frame
  // service does before its wait.
  auto draw = [&](media::TRenderDriver& d, media::TTexture* t, const Variant& v) {
    if (v.clear) d.Cls(v.clearRed, 20, 30);
    TQuad turned = Corners({10.0f + v.shift, 2, 40.0f + v.shift, 12, 30.0f + v.shift, 40, 2.0f + v.shift, 30});
    turned.u1 = 1.5f;
    d.DrawQuad(turned, t, Color(255, 255, 255, 0.8f), media::kBlendAlpha);
    if (v.grabHalfWay) d.Grab(0, 0, 64, 48);
    if (v.quads >= 2) d.DrawQuad(Box(20, 20, 60, 44), nullptr, Color(v.red, 40, 60, 0.5f), media::kBlendAlpha);
    d.Submit();
    if (v.viewport) d.SetViewport(8, 8, 30, 30);
    if (v.quads >= 3) d.DrawLine(0, 47, 63, 0, 3, Color(255, 255, 0), media::kBlendAdditive);
    d.SetViewport(0, 0, 64, 48);
    if (v.extra) d.DrawQuad(Box(0, 0, 5, 5), t, Color(255, 255, 255), media::kBlendSolid);
    d.Present(false);
  };
  const Variant scene{"the same"};
  const Variant variants[] = {
      {"the same"},
      {"another clear colour", true, 11},
      {"a quad moved by 1/256 pixel", true, 10, 1.0f / 256},
      {"another colour", true, 10, 0, 201},
      {"a quad fewer", true, 10, 0, 200, 2},
      {"a quad more", true, 10, 0, 200, 3, true},
      {"texels replaced by others", true, 10, 0, 200, 3, false, true},
      {"grabbed half way", true, 10, 0, 200, 3, false, false, true},
      {"another viewport", true, 10, 0, 200, 3, false, false, false, true},
      {"no clear: drawn over the picture", false},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    Open(64, 48);
    auto tex = Texture(pix, media::kImageFiltered);
    draw(*driver, tex.get(), scene);
    const media::SoftwareFrameCounts before = media::SoftwareRasterFrames();
    if (v.update) driver->UpdateTexture(*tex, other);
    draw(*driver, tex.get(), v);
    const media::SoftwareFrameCounts after = media::SoftwareRasterFrames();
    const bool same = std::string(v.name) == "the same";
    EXPECT_EQ(after.kept - before.kept, same ? 1u : 0u);
    EXPECT_EQ(after.drawn - before.drawn, same || !v.clear ? 0u : 1u);

    auto fresh = media::MakeSoftwareDriver();
    media::TDisplayRequest r;
    r.width = 64, r.height = 48, r.offscreen = true;
    ASSERT_TRUE(fresh->Open(r));
    auto freshTex = fresh->CreateTexture(v.update ? other : pix, media::kImageFiltered);
    if (!v.clear) {
      Variant first = scene;
      first.name = "the scene";
      draw(*fresh, freshTex.get(), first);
    }
    draw(*fresh, freshTex.get(), v);
    EXPECT_TRUE(Screen().pixels == fresh->Grab(0, 0, 64, 48).pixels);
  }
  // A frame is compared with the picture held, not with older ones.
  Open(64, 48);
  auto tex = Texture(pix, media::kImageFiltered);
  Variant red = scene;
  red.red = 90;
  draw(*driver, tex.get(), scene);
  draw(*driver, tex.get(), red);
  const uint64_t drawn = media::SoftwareRasterFrames().drawn;
  draw(*driver, tex.get(), scene);
  EXPECT_EQ(media::SoftwareRasterFrames().drawn, drawn + 1);
}

TEST(SoftDriverOpen, RejectsImpossibleSizes) {
  auto d = media::MakeSoftwareDriver();
  media::TDisplayRequest r;
  r.offscreen = true;
  for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {100000, 10}}) {
    r.width = w, r.height = h;
    EXPECT_FALSE(d->Open(r)) << w << "x" << h;
    EXPECT_FALSE(d->IsOpen());
  }
  // Drawing on a closed driver does nothing.
  d->DrawQuad(Box(0, 0, 10, 10), nullptr, Color(255, 255, 255), 2);
  EXPECT_EQ(d->Grab(0, 0, 10, 10).width, 0);
}

}  // namespace
