// The software rasterizer split into bands over threads: the picture must not
// depend on the split (bands meet inside quads and inside stacks of blended
// quads), recorded drawing must keep the texels and state it was drawn with,
// and work queued when the display closes must go with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "media/render/render_driver.h"
#include "tests/media/quads.h"

namespace {

using media::TColor;
using media::TPixmap;
using media::TQuad;
using mediatest::Box;

struct Split {
  int threads, bands;
  bool wide = true;  // eight-wide span loops where the processor has them
};

// Restores the automatic split when a test ends.
class RasterBands : public ::testing::Test {
 protected:
  void TearDown() override { media::ConfigureSoftwareRaster(0, 0); }

  static std::unique_ptr<media::TRenderDriver> OpenDriver(int w, int h) {
    auto d = media::MakeSoftwareDriver();
    media::TDisplayRequest r;
    r.width = w, r.height = h, r.offscreen = true;
    EXPECT_TRUE(d->Open(r));
    return d;
  }

  // A busy scene on an odd-sized display: every blend mode, nearest and
  // bilinear textures (white and opaque ones too), rotated, scaled, modulated and clipped quads, lines,
  // a mid-frame clear and viewport changes; a fixed seed.
  static TPixmap DrawScene(Split split) {
    media::ConfigureSoftwareRaster(split.threads, split.bands, split.wide);
    auto d = OpenDriver(203, 157);
    std::mt19937 rng(20261213);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto byte = [&] { return static_cast<uint8_t>(rng() & 255); };
    TPixmap pix(9, 7);
    for (int y = 0; y < pix.height; ++y)
      for (int x = 0; x < pix.width; ++x) pix.SetPixel(x, y, static_cast<uint32_t>(rng()));
    auto nearest = d->CreateTexture(pix, 0);
    auto filtered = d->CreateTexture(pix, media::kImageFiltered);
    // Textures that take shorter paths: white ones (glyphs; only alpha is
    // mixed) and opaque ones (what lies under them need not be read).
    TPixmap white = pix, opaque = pix;
    for (int y = 0; y < pix.height; ++y)
      for (int x = 0; x < pix.width; ++x) {
        white.SetPixel(x, y, pix.Pixel(x, y) | 0x00FFFFFFu);
        opaque.SetPixel(x, y, pix.Pixel(x, y) | 0xFF000000u);
      }
    auto whiteFiltered = d->CreateTexture(white, media::kImageFiltered);
    auto whiteNearest = d->CreateTexture(white, 0);
    auto opaqueNearest = d->CreateTexture(opaque, 0);
    auto opaqueFiltered = d->CreateTexture(opaque, media::kImageFiltered);
    d->Cls(12, 34, 56);
    for (int i = 0; i < 1500; ++i) {
      if (i == 700) d->Cls(200, 100, 50);
      if (i % 97 == 0)
        d->SetViewport(static_cast<int>(uni(-20, 80)), static_cast<int>(uni(-20, 60)),
                       static_cast<int>(uni(0, 250)), static_cast<int>(uni(0, 200)));
      if (i % 97 == 50) d->SetViewport(0, 0, 203, 157);
      const float cx = uni(-30, 233), cy = uni(-30, 187), size = uni(1, 60), turn = uni(0, 6.3f);
      TQuad q;
      for (int k = 0; k < 4; ++k) {
        const float a = turn + k * 1.5707963f;
        q.x[k] = cx + size * std::cos(a) * uni(0.5f, 1.0f);
        q.y[k] = cy + size * std::sin(a) * uni(0.5f, 1.0f);
      }
      q.u0 = uni(-0.5f, 0.5f), q.v0 = uni(-0.5f, 0.5f), q.u1 = uni(0.5f, 1.5f), q.v1 = uni(0.5f, 1.5f);
      TColor c;
      c.r = byte(), c.g = byte(), c.b = byte(), c.a = uni(0, 1);
      if (i % 5 == 0) c = TColor{};  // unmodulated
      const int blend = 1 + static_cast<int>(rng() % 5);
      switch (rng() % 8) {
        case 0: d->DrawQuad(q, nullptr, c, blend); break;
        case 1: d->DrawQuad(q, nearest.get(), c, blend); break;
        case 2: d->DrawQuad(q, filtered.get(), c, blend); break;
        case 3: d->DrawQuad(q, whiteFiltered.get(), c, blend); break;
        case 4: d->DrawQuad(q, whiteNearest.get(), c, blend); break;
        case 5: d->DrawQuad(q, opaqueNearest.get(), c, blend); break;
        case 6: d->DrawQuad(q, opaqueFiltered.get(), c, blend); break;
        default: d->DrawLine(cx, cy, uni(-30, 233), uni(-30, 187), uni(0.5f, 4), c, blend); break;
      }
    }
    return d->Grab(0, 0, 203, 157);
  }
};

// The reference is one band on one thread, four pixels at a time: the way
// the golden images were first drawn.
TEST_F(RasterBands, ThePictureDoesNotDependOnTheSplit) {
  const TPixmap one = DrawScene({1, 1, false});
  if (!media::SoftwareRasterHasWideSimd()) std::printf("(no AVX2 here: eight-wide loops not run)\n");
  for (const Split split : {Split{1, 1}, Split{1, 2}, Split{1, 8}, Split{2, 2}, Split{2, 8},
                            Split{3, 19}, Split{8, 8, false}, Split{8, 8}, Split{0, 0}}) {
    SCOPED_TRACE(testing::Message() << split.threads << " threads, " << split.bands << " bands, "
                                    << (split.wide ? "wide" : "four-wide"));
    const TPixmap other = DrawScene(split);
    ASSERT_EQ(other.pixels.size(), one.pixels.size());
    EXPECT_TRUE(other.pixels == one.pixels);
  }
}

// Translucent quads stacked across the edge between two bands: each pixel
// blends them in drawing order whichever band it falls in.
TEST_F(RasterBands, BlendingOrderHoldsAcrossBandEdges) {
  media::ConfigureSoftwareRaster(2, 2);  // bands meet between rows 3 and 4
  auto d = OpenDriver(4, 8);
  d->Cls(0, 0, 0);
  d->DrawQuad(Box(0, 2, 4, 6), nullptr, TColor{255, 0, 0, 0.5f}, media::kBlendAlpha);
  d->DrawQuad(Box(0, 2, 4, 6), nullptr, TColor{0, 0, 255, 0.5f}, media::kBlendAlpha);
  d->DrawQuad(Box(0, 3, 4, 5), nullptr, TColor{0, 255, 0, 1.0f}, media::kBlendAdditive);
  const TPixmap s = d->Grab(0, 0, 4, 8);
  // red over black: 128; blue over it: red 64, blue 128; then full green added.
  for (int y = 2; y < 6; ++y) {
    SCOPED_TRACE(y);
    const bool green = y == 3 || y == 4;
    EXPECT_EQ(s.Pixel(1, y) & 0xFFFFFF, green ? 0x40FF80u : 0x400080u);
  }
  EXPECT_EQ(s.Pixel(1, 1) & 0xFFFFFF, 0u);
  EXPECT_EQ(s.Pixel(1, 6) & 0xFFFFFF, 0u);
}

// Drawing is recorded and rasterized later: a texture changed or let go in
// between must not change (or break) what was already drawn with it.
TEST_F(RasterBands, RecordedQuadsKeepTheirTexels) {
  auto d = OpenDriver(4, 2);
  d->Cls(0, 0, 0);
  TPixmap p(1, 1);
  p.SetPixel(0, 0, 0xFF102030);
  auto tex = d->CreateTexture(p, 0);
  auto gone = d->CreateTexture(p, 0);
  d->DrawQuad(Box(0, 0, 1, 1), tex.get(), TColor{}, media::kBlendSolid);
  d->DrawQuad(Box(2, 0, 3, 1), gone.get(), TColor{}, media::kBlendSolid);
  gone.reset();
  p.SetPixel(0, 0, 0xFF405060);
  d->UpdateTexture(*tex, p);
  d->DrawQuad(Box(1, 0, 2, 1), tex.get(), TColor{}, media::kBlendSolid);
  const TPixmap s = d->Grab(0, 0, 4, 1);
  EXPECT_EQ(s.Pixel(0, 0) & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(s.Pixel(1, 0) & 0xFFFFFF, 0x405060u);
  EXPECT_EQ(s.Pixel(2, 0) & 0xFFFFFF, 0x102030u);
}

// Far more quads than one batch holds: drawn in chunks, in order, so the
// last of a million overlapping quads is what shows.
TEST_F(RasterBands, AMillionQuadsDrawInChunks) {
  auto d = OpenDriver(64, 48);
  d->Cls(0, 0, 0);
  for (int i = 0; i < 1000000; ++i) {
    const uint8_t v = static_cast<uint8_t>(i);
    d->DrawQuad(Box(static_cast<float>(i % 60), 0, 64, 48), nullptr, TColor{v, v, v, 1.0f},
                media::kBlendSolid);
  }
  const TPixmap s = d->Grab(0, 0, 64, 48);
  for (const int x : {0, 10, 38, 63}) {
    int last = 999999;
    while (last % 60 > x) --last;  // the last quad that reaches column x
    const uint32_t v = static_cast<uint32_t>(last & 255);
    EXPECT_EQ(s.Pixel(x, 47) & 0xFFFFFF, v * 0x010101u) << x;
  }
}

// Closing the display with drawing queued drops it; a new opening starts
// from its own clear picture.
TEST_F(RasterBands, ClosingWithWorkQueued) {
  auto d = OpenDriver(16, 16);
  d->Cls(0, 0, 0);
  for (int i = 0; i < 100; ++i) d->DrawQuad(Box(0, 0, 16, 16), nullptr, TColor{}, media::kBlendSolid);
  d->Close();
  EXPECT_EQ(d->Grab(0, 0, 16, 16).width, 0);
  media::TDisplayRequest r;
  r.width = 8, r.height = 8, r.offscreen = true;
  ASSERT_TRUE(d->Open(r));
  const TPixmap s = d->Grab(0, 0, 8, 8);
  ASSERT_EQ(s.width, 8);
  EXPECT_EQ(s.Pixel(7, 7) & 0xFFFFFF, 0u);
}

}  // namespace
