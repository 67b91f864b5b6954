// The three render drivers side by side in real windows (run under Xvfb):
// the same scene through the OpenGL driver, the SDL renderer driver and the
// software rasterizer must agree within a small tolerance, and the GPU
// drivers must survive closing and reopening the display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "media/render/graphics.h"
#include "media/platform/platform.h"
#include "media/render/render_driver.h"
#include "display_fixture.h"

namespace {

using media::TColor;
using media::TPixmap;
using media::TQuad;
using media::TRenderDriver;

using gputest::DriverCase;
using gputest::kDrivers;
using gputest::kH;
using gputest::kW;
using gputest::Rect;

TPixmap Blank(int w, int h) {
  TPixmap p;
  p.width = w;
  p.height = h;
  p.pitch = w * 4;
  p.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
  return p;
}

void Put(TPixmap& p, int x, int y, int r, int g, int b, int a) {
  uint8_t* d = p.Row(y) + x * 4;
  d[0] = static_cast<uint8_t>(r), d[1] = static_cast<uint8_t>(g);
  d[2] = static_cast<uint8_t>(b), d[3] = static_cast<uint8_t>(a);
}

// 16x16: a colour ramp whose alpha rises left to right (0..255).
TPixmap RampTexture() {
  TPixmap p = Blank(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) Put(p, x, y, x * 16 + 8, y * 16 + 8, 255 - x * 8, x * 17);
  return p;
}

// 8x8 opaque checker of two colours.
TPixmap CheckerTexture() {
  TPixmap p = Blank(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool on = ((x ^ y) & 1) != 0;
      Put(p, x, y, on ? 240 : 30, on ? 200 : 90, on ? 40 : 160, 255);
    }
  return p;
}

// A w x h rectangle centred on (cx, cy), turned by deg degrees.
TQuad Rotated(float cx, float cy, float w, float h, float deg) {
  const float r = deg * 3.14159265f / 180.0f, c = std::cos(r), s = std::sin(r);
  const float lx[4] = {-w / 2, w / 2, w / 2, -w / 2}, ly[4] = {-h / 2, -h / 2, h / 2, h / 2};
  TQuad q;
  for (int i = 0; i < 4; ++i) {
    q.x[i] = cx + lx[i] * c - ly[i] * s;
    q.y[i] = cy + lx[i] * s + ly[i] * c;
  }
  return q;
}

class GpuDrivers : public gputest::DisplayTest {
 protected:
  static std::unique_ptr<TRenderDriver> Opened(const DriverCase& d) {
    return DisplayTest::Opened(d, "driver test");
  }
};

// The scene every driver draws; returns the finished back buffer.
TPixmap DrawScene(TRenderDriver& d) {
  auto ramp = d.CreateTexture(RampTexture(), 0);
  auto ramp_smooth = d.CreateTexture(RampTexture(), media::kImageFiltered);
  auto checker = d.CreateTexture(CheckerTexture(), 0);
  EXPECT_TRUE(ramp && ramp_smooth && checker);
  d.Cls(20, 30, 40);
  // Row of blend modes 1..5 (and 0 = solid) over a striped backdrop.
  for (int mode = 0; mode <= 5; ++mode) {
    const float x = 8.0f + mode * 52.0f;
    d.DrawQuad(Rect(x, 8, 48, 24), nullptr, TColor{200, 60, 90, 1.0f}, media::kBlendSolid);
    d.DrawQuad(Rect(x, 32, 48, 24), nullptr, TColor{60, 160, 220, 1.0f}, media::kBlendSolid);
    d.DrawQuad(Rect(x, 8, 48, 48), ramp.get(), TColor{255, 220, 180, 0.8f}, mode);
  }
  // Unrotated checker at 3x (nearest) and the ramp filtered at 4x.
  d.DrawQuad(Rect(8, 64, 48, 48), checker.get(), TColor{}, media::kBlendAlpha);
  d.DrawQuad(Rect(64, 64, 64, 64), ramp_smooth.get(), TColor{}, media::kBlendAlpha);
  // A rotated opaque quad and a rotated translucent one.
  d.DrawQuad(Rotated(180, 100, 60, 40, 30), checker.get(), TColor{}, media::kBlendSolid);
  d.DrawQuad(Rotated(270, 90, 40, 40, -20), nullptr, TColor{255, 255, 0, 0.5f},
             media::kBlendAlpha);
  // Lines: horizontal, vertical, diagonal and thick.
  d.DrawLine(10, 150, 140, 150, 1, TColor{255, 255, 255, 1}, media::kBlendSolid);
  d.DrawLine(20, 140, 20, 230, 1, TColor{0, 255, 0, 1}, media::kBlendSolid);
  d.DrawLine(30, 160, 140, 220, 4, TColor{255, 0, 255, 1}, media::kBlendAlpha);
  // A clipped quad: only the viewport part may appear.
  d.SetViewport(170, 150, 60, 40);
  d.DrawQuad(Rect(150, 130, 120, 100), nullptr, TColor{250, 120, 0, 1}, media::kBlendSolid);
  d.SetViewport(0, 0, kW, kH);
  d.DrawQuad(Rotated(300, 215, 24, 24, 45), ramp.get(), TColor{}, media::kBlendAdditive);
  return d.Grab(0, 0, kW, kH);
}

struct Diff {
  double mean = 0;      // mean absolute difference per colour channel
  double far = 0;       // fraction of pixels off by more than 24 in some channel
};

Diff Compare(const TPixmap& a, const TPixmap& b) {
  Diff d;
  if (a.width != b.width || a.height != b.height) return Diff{255, 1};
  double sum = 0;
  size_t far = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const uint8_t* p = a.Row(y) + x * 4;
      const uint8_t* q = b.Row(y) + x * 4;
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        const int delta = std::abs(p[c] - q[c]);
        sum += delta;
        worst = std::max(worst, delta);
      }
      if (worst > 24) ++far;
    }
  const double n = static_cast<double>(a.width) * a.height;
  d.mean = sum / (n * 3);
  d.far = static_cast<double>(far) / n;
  return d;
}

uint32_t Rgb(const TPixmap& p, int x, int y) {
  const uint8_t* d = p.Row(y) + x * 4;
  return (uint32_t{d[0]} << 16) | (uint32_t{d[1]} << 8) | d[2];
}

// Pixels of the rectangle (x0,y0)-(x1,y1) that differ from the colour.
int CountNot(const TPixmap& p, int x0, int y0, int x1, int y1, uint32_t rgb) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += Rgb(p, x, y) != rgb;
  return n;
}

TEST_F(GpuDrivers, SameSceneAgreesAcrossDrivers) {
  TPixmap frames[3];
  for (const DriverCase& c : kDrivers) {
    auto d = Opened(c);
    ASSERT_TRUE(d) << c.name << " did not open";
    EXPECT_STREQ(d->Name(), c.name);
    frames[c.slot] = DrawScene(*d);
    d->Present(false);
    ASSERT_EQ(frames[c.slot].width, kW) << c.name;
    ASSERT_EQ(frames[c.slot].height, kH) << c.name;
  }
  const TPixmap& ref = frames[2];
  // The reference really holds the scene: the clipped quad fills exactly its
  // viewport (60 x 40) inside the 120 x 100 area it was drawn over.
  EXPECT_EQ(CountNot(ref, 150, 130, 270, 230, 0xFA7800), 120 * 100 - 60 * 40);
  for (int slot : {0, 1}) {
    SCOPED_TRACE(kDrivers[slot].name);
    const Diff diff = Compare(frames[slot], ref);
    EXPECT_LT(diff.mean, 0.5);
    EXPECT_LT(diff.far, 0.005);
    // Coverage of the rotated opaque quad (area 2400 pixels): same within an
    // edge's worth of pixels.
    const int ref_cov = CountNot(ref, 140, 60, 220, 140, 0x141E28);
    const int cov = CountNot(frames[slot], 140, 60, 220, 140, 0x141E28);
    EXPECT_NEAR(ref_cov, 2400, 60);
    EXPECT_NEAR(cov, ref_cov, 24);
    // The clip rectangle holds exactly.
    EXPECT_EQ(CountNot(frames[slot], 150, 130, 270, 230, 0xFA7800), 120 * 100 - 60 * 40);
  }
}

// Pixel (i, j) covers [i, i+1) x [j, j+1): a unit quad lights one pixel, and
// the mask mode keeps exactly the texels whose alpha x colour alpha >= 0.5.
TEST_F(GpuDrivers, PixelGridAndMaskThresholdAreExact) {
  for (const DriverCase& c : kDrivers) {
    SCOPED_TRACE(c.name);
    auto d = Opened(c);
    ASSERT_TRUE(d);
    auto ramp = d->CreateTexture(RampTexture(), 0);
    d->Cls(0, 0, 0);
    d->DrawQuad(Rect(5, 7, 1, 1), nullptr, TColor{255, 255, 255, 1}, media::kBlendSolid);
    // Ramp alpha is x * 17; at colour alpha 1 texels 8..15 pass (136 >= 128),
    // at colour alpha 0.6 (153) only 13..15 pass (221 * 153 >= 32512.5).
    d->DrawQuad(Rect(20, 20, 16, 16), ramp.get(), TColor{}, media::kBlendMask);
    d->DrawQuad(Rect(20, 40, 16, 16), ramp.get(), TColor{255, 255, 255, 0.6f},
                media::kBlendMask);
    TPixmap f = d->Grab(0, 0, 64, 64);
    ASSERT_EQ(f.width, 64);
    EXPECT_EQ(CountNot(f, 0, 0, 16, 16, 0), 1);
    EXPECT_NE(Rgb(f, 5, 7), 0u);
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(Rgb(f, 20 + x, 25) != 0, x >= 8) << "texel " << x;
      EXPECT_EQ(Rgb(f, 20 + x, 45) != 0, x >= 13) << "texel " << x;
    }
  }
}

// Sprites with transparent margins, turned, scaled and placed between
// pixels, in the modes where transparent texels change nothing (the GPU
// drivers may skip them): the same pixels as the software rasterizer.
TEST_F(GpuDrivers, TransparentMarginsDrawExactly) {
  TPixmap sprite = Blank(16, 16);
  for (int y = 3; y < 13; ++y)
    for (int x = 2; x < 12; ++x)
      if ((x - 7) * (x - 7) + (y - 8) * (y - 8) < 26) Put(sprite, x, y, 250, 40 + x * 12, 90, 128 + x * 10);
  TPixmap frames[3];
  for (const DriverCase& c : kDrivers) {
    auto d = Opened(c);
    ASSERT_TRUE(d);
    auto nearest = d->CreateTexture(sprite, 0);
    auto smooth = d->CreateTexture(sprite, media::kImageFiltered);
    d->Cls(0, 0, 0);
    for (int i = 0; i < 8; ++i)  // a striped backdrop
      d->DrawQuad(Rect(0, i * 30.0f, kW, 15), nullptr, TColor{40, 90, 160, 1}, media::kBlendSolid);
    const int modes[3] = {media::kBlendMask, media::kBlendAlpha, media::kBlendAdditive};
    for (int i = 0; i < 90; ++i) {
      const float size = 12.0f + (i % 7) * 9.3f;
      const float cx = 20.0f + (i % 10) * 31.37f, cy = 20.0f + (i / 10) * 25.61f;
      // (SDL's renderer has no alpha test: its mask mode is exact only
      // with nearest sampling, so the mask sprites are unfiltered.)
      const bool filtered = (i & 1) && modes[i % 3] != media::kBlendMask;
      d->DrawQuad(Rotated(cx, cy, size, size * (0.7f + (i % 3) * 0.25f), i * 37.0f),
                  filtered ? smooth.get() : nearest.get(), TColor{255, 255, 255, 0.9f},
                  modes[i % 3]);
    }
    frames[c.slot] = d->Grab(0, 0, kW, kH);
  }
  for (int slot : {0, 1}) {
    SCOPED_TRACE(kDrivers[slot].name);
    const Diff diff = Compare(frames[slot], frames[2]);
    EXPECT_LT(diff.mean, 0.5);
    EXPECT_LT(diff.far, 0.001);
  }
}

// Grab clips to the display and reads rows top to bottom.
TEST_F(GpuDrivers, GrabClipsAndKeepsRowOrder) {
  struct Case {
    int x, y, w, h, want_w, want_h;
  } cases[] = {
      {-10, -10, 20, 20, 10, 10}, {kW - 5, kH - 3, 50, 50, 5, 3}, {kW, 0, 10, 10, 0, 0},
      {0, 0, 0, 0, 0, 0},         {10, 10, -5, 4, 0, 0},
  };
  for (const DriverCase& c : kDrivers) {
    SCOPED_TRACE(c.name);
    auto d = Opened(c);
    ASSERT_TRUE(d);
    d->Cls(0, 0, 0);
    d->DrawQuad(Rect(0, 0, kW, 1), nullptr, TColor{255, 0, 0, 1}, media::kBlendSolid);
    for (const Case& k : cases) {
      TPixmap p = d->Grab(k.x, k.y, k.w, k.h);
      if (k.want_w * k.want_h == 0) {  // nothing on screen: any empty buffer
        EXPECT_EQ(p.width * p.height, 0) << k.x << "," << k.y;
        continue;
      }
      EXPECT_EQ(p.width, k.want_w) << k.x << "," << k.y;
      EXPECT_EQ(p.height, k.want_h) << k.x << "," << k.y;
    }
    TPixmap top = d->Grab(0, 0, 4, 2);
    ASSERT_EQ(top.height, 2);
    EXPECT_EQ(Rgb(top, 0, 0), 0xFF0000u);  // the red row is the first one
    EXPECT_EQ(Rgb(top, 0, 1), 0u);
    EXPECT_EQ(top.Row(1)[3], 255);  // the screen reads back opaque
  }
}

// A second opening reuses nothing stale: textures of the first opening draw
// nothing, and destroying them later leaves the new opening's textures alone
// (GL and SDL hand out the same names/slots again).
TEST_F(GpuDrivers, ReopeningInvalidatesOldTextures) {
  for (const DriverCase& c : kDrivers) {
    SCOPED_TRACE(c.name);
    auto d = Opened(c);
    ASSERT_TRUE(d);
    auto old_tex = d->CreateTexture(CheckerTexture(), 0);
    ASSERT_TRUE(old_tex);
    d->Close();
    EXPECT_FALSE(d->IsOpen());
    d->DrawQuad(Rect(0, 0, 8, 8), old_tex.get(), TColor{}, media::kBlendSolid);  // closed: no-op
    media::TDisplayRequest req;
    req.width = kW;
    req.height = kH;
    ASSERT_TRUE(d->Open(req));
    auto fresh = d->CreateTexture(CheckerTexture(), 0);
    ASSERT_TRUE(fresh);
    d->Cls(0, 0, 0);
    if (c.slot != 2) {  // the software driver's textures are plain memory
      d->DrawQuad(Rect(0, 0, 16, 16), old_tex.get(), TColor{}, media::kBlendSolid);
      EXPECT_EQ(CountNot(d->Grab(0, 0, 16, 16), 0, 0, 16, 16, 0), 0);
    }
    old_tex.reset();  // must not free the fresh texture's GL name
    d->DrawQuad(Rect(32, 0, 16, 16), fresh.get(), TColor{}, media::kBlendSolid);
    TPixmap f = d->Grab(32, 0, 16, 16);
    EXPECT_EQ(CountNot(f, 0, 0, 16, 16, 0), 16 * 16);
    // Updating a texture in place shows the new pixels.
    TPixmap red = Blank(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) Put(red, x, y, 255, 0, 0, 255);
    d->UpdateTexture(*fresh, red);
    d->DrawQuad(Rect(32, 0, 16, 16), fresh.get(), TColor{}, media::kBlendSolid);
    f = d->Grab(32, 0, 16, 16);
    EXPECT_EQ(CountNot(f, 0, 0, 16, 16, 0xFF0000), 0);
    d->Close();
    fresh.reset();  // after Close: nothing left to free, nothing to crash on
  }
}

// Full screen under Xvfb: one fixed mode and no window manager, so SDL
// reports the screen's size while the window keeps the size it was made with.
// Drawing must still land in display pixels. (SDL's own renderer, under the
// "DirectX 9" slot, trusts the reported size; it is left out.)
TEST_F(GpuDrivers, FullScreenWithoutWindowManagerKeepsDisplayPixels) {
  for (const DriverCase& c : kDrivers) {
    if (c.slot == 1) continue;
    SCOPED_TRACE(c.name);
    auto d = c.make();
    media::TDisplayRequest req;
    req.width = kW;
    req.height = kH;
    req.depth = 32;
    ASSERT_TRUE(d->Open(req));
    d->Cls(0, 0, 0);
    d->DrawQuad(Rect(0, 0, kW / 2, kH), nullptr, TColor{0, 0, 255, 1}, media::kBlendSolid);
    d->DrawQuad(Rect(kW - 1, kH - 1, 1, 1), nullptr, TColor{255, 0, 0, 1}, media::kBlendSolid);
    const TPixmap f = d->Grab(0, 0, kW, kH);
    ASSERT_EQ(f.width, kW);
    ASSERT_EQ(f.height, kH);
    EXPECT_EQ(CountNot(f, 0, 0, kW / 2, kH, 0x0000FF), 0);
    EXPECT_EQ(CountNot(f, kW / 2, 0, kW, kH, 0), 1);
    EXPECT_EQ(Rgb(f, kW - 1, kH - 1), 0xFF0000u);
    d->Present(false);
    d->Close();
  }
}

// A window made larger than the display (by the user or the window system):
// the picture is stretched over it and Grab still answers in display pixels.
TEST_F(GpuDrivers, ResizedWindowStretchesTheDisplay) {
  for (const DriverCase& c : kDrivers) {
    SCOPED_TRACE(c.name);
    auto d = Opened(c);
    ASSERT_TRUE(d);
    if (!d->Window()) continue;
    SDL_SetWindowSize(d->Window(), kW * 2, kH * 2);
    SDL_PumpEvents();
    // The window system takes the new size in its own time: one frame to settle.
    d->Cls(0, 0, 0);
    d->Present(false);
    d->Cls(0, 0, 0);
    d->DrawQuad(Rect(0, 0, kW / 2, kH), nullptr, TColor{0, 0, 255, 1}, media::kBlendSolid);
    d->DrawQuad(Rect(kW - 1, kH - 1, 1, 1), nullptr, TColor{255, 0, 0, 1}, media::kBlendSolid);
    const TPixmap f = d->Grab(0, 0, kW, kH);
    ASSERT_EQ(f.width, kW);
    ASSERT_EQ(f.height, kH);
    EXPECT_EQ(CountNot(f, 0, 0, kW / 2, kH, 0x0000FF), 0);
    EXPECT_EQ(CountNot(f, kW / 2, 0, kW, kH, 0), 1);
    EXPECT_EQ(Rgb(f, kW - 1, kH - 1), 0xFF0000u);
    d->Present(false);
  }
}

// The renderer front over each driver: images made into textures on first
// use, text in both fonts, transform and virtual resolution. Reopening the
// display remakes the textures, and the frame comes out the same.
TEST_F(GpuDrivers, GraphicsFrontDrawsTheSameOverEveryDriver) {
  auto checker = media::TImage::FromPixmap(CheckerTexture(), 8, 8, 0, 1, 0);
  auto ramp = media::TImage::FromPixmap(RampTexture(), 16, 16, 0, 1, media::kImageFiltered);
  ASSERT_TRUE(checker && ramp);
  media::MidHandleImage(checker);
  auto sans = media::TImageFont::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 28);
  ASSERT_TRUE(sans);
  auto frame = [&](int slot) {
    media::SetGraphicsDriver(slot);
    EXPECT_TRUE(media::OpenGraphics(kW, kH, 0, 60, 0));
    media::SetVirtualResolution(640, 480);
    media::SetClsColor(10, 20, 30);
    media::Cls();
    media::SetBlend(media::kBlendAlpha);
    media::SetColor(255, 255, 255);
    media::SetAlpha(1);
    media::SetRotation(25);
    media::SetScale(4, 3);
    media::DrawImageFrame(checker, 120, 120);
    media::SetRotation(0);
    media::SetScale(6, 6);
    media::DrawImageFrame(ramp, 300, 40);
    media::SetScale(1, 1);
    media::SetColor(255, 230, 120);
    media::SetImageFont(sans);
    media::DrawString("Thornwick 269", 40, 300);
    media::SetImageFont(nullptr);
    media::DrawString("Default font: AaBb 0123", 40, 380);
    media::PixmapPtr shot = media::GrabPixmap(0, 0, 640, 480);
    media::FlipDisplay(0);
    media::CloseGraphics();
    return shot ? *shot : TPixmap{};
  };
  const TPixmap ref = frame(2);
  ASSERT_EQ(ref.width, kW);
  // The text is really there: the string rows hold lit pixels.
  EXPECT_GT(CountNot(ref, 20, 150, 300, 170, 0x0A141E), 300);
  for (int slot : {0, 1, 0}) {  // slot 0 twice: a second opening after another driver
    SCOPED_TRACE(kDrivers[slot].name);
    const TPixmap got = frame(slot);
    const Diff diff = Compare(got, ref);
    EXPECT_LT(diff.mean, 0.5);
    EXPECT_LT(diff.far, 0.005);
  }
  media::SetRotation(0);
  media::SetScale(1, 1);
}

}  // namespace
