// The renderer front with the software driver: blend modes and the transform
// about a centre handle, compared with golden images pixel for pixel, plus
// the rules that need no picture.
#include <gtest/gtest.h>

#include <cmath>

#include "media/render/graphics.h"
#include "support/harness.h"

namespace {

// A 16x16 test sprite: red-to-blue across, opaque at the top fading to
// transparent at the bottom, with a black (masked-colour) corner.
media::ImagePtr TestSprite(int flags) {
  media::TPixmap px(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t r = 255 - x * 16, b = x * 16, g = 64;
      const uint32_t a = y < 8 ? 255 : 255 - (y - 8) * 32;
      px.SetPixel(x, y, (a << 24) | (r << 16) | (g << 8) | b);
    }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) px.SetPixel(x, y, 0xFF000000);
  auto image = media::TImage::FromPixmap(px, 16, 16, 0, 1, flags);
  media::MidHandleImage(image);
  return image;
}

// A grey ramp behind everything, so every blend mode shows its effect.
void Ramp(int width, int height) {
  media::SetBlend(media::kBlendSolid);
  media::SetAlpha(1);
  for (int x = 0; x < width; x += 8) {
    const int v = 40 + x * 200 / width;
    media::SetColor(v, v, v);
    media::DrawRect(static_cast<float>(x), 0, 8, static_cast<float>(height));
  }
}

class Graphics : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    harness::OpenDisplay(320, 120, 320, 120);
    media::SetOrigin(0, 0);
    media::SetRotation(0);
    media::SetScale(1, 1);
    media::SetColor(255, 255, 255);
    media::SetAlpha(1);
    media::SetBlend(media::kBlendAlpha);
  }
};

TEST_F(Graphics, BlendModesGolden) {
  media::Cls();
  Ramp(320, 120);
  auto sprite = TestSprite(0);
  const int modes[] = {1, 2, 3, 4, 5};
  for (int i = 0; i < 5; ++i) {
    media::SetBlend(modes[i]);
    media::SetScale(3, 3);
    media::SetColor(255, 255, 255);
    media::SetAlpha(1);
    media::DrawImageFrame(sprite, 32.0f + i * 64, 30);
    media::SetColor(255, 200, 100);  // colour modulation and half alpha
    media::SetAlpha(0.5f);
    media::DrawImageFrame(sprite, 32.0f + i * 64, 90);
  }
  EXPECT_TRUE(harness::MatchesGolden(media::headless::Screen(), "blend_modes"));
}

TEST_F(Graphics, UnknownBlendModesDrawAsSolid) {
  auto sprite = TestSprite(0);
  auto draw = [&](int mode) {
    media::Cls();
    Ramp(320, 120);
    media::SetBlend(mode);
    media::SetScale(2, 2);
    media::SetColor(255, 255, 255);
    media::DrawImageFrame(sprite, 100, 60);
    return media::headless::Screen();
  };
  const media::TPixmap solid = draw(2);
  EXPECT_EQ(draw(0).pixels, solid.pixels);
  EXPECT_EQ(draw(6).pixels, solid.pixels);
  EXPECT_NE(draw(3).pixels, solid.pixels);
}

TEST_F(Graphics, RotationAndScaleTurnAboutTheCentreHandle) {
  auto sprite = TestSprite(0);
  media::Cls();
  Ramp(320, 120);
  media::SetBlend(media::kBlendAlpha);
  const float angles[] = {0, 30, 90, 225};
  for (int i = 0; i < 4; ++i) {
    media::SetRotation(angles[i]);
    media::SetScale(i == 3 ? 1.5f : 2.5f, 2.5f);
    media::DrawImageFrame(sprite, 40.0f + i * 80, 60);
  }
  EXPECT_TRUE(harness::MatchesGolden(media::headless::Screen(), "rotation_scale"));

  // The centre stays put whatever the angle: the pixel under the handle is
  // the sprite's own centre texel in every turn.
  for (float a : {0.0f, 45.0f, 90.0f, 180.0f}) {
    media::Cls();
    media::SetBlend(media::kBlendSolid);
    media::SetRotation(a);
    media::SetScale(4, 4);
    media::DrawImageFrame(sprite, 160, 60);
    const media::TPixmap s = media::headless::Screen();
    EXPECT_NE(s.Pixel(160, 60) & 0xFFFFFF, 0u) << a;
    EXPECT_EQ(s.Pixel(160 + 47, 60) & 0xFFFFFF, 0u) << a;  // nothing beyond the half-diagonal
  }
}

TEST_F(Graphics, ScaledFrameCoversExactlyItsRectangle) {
  media::TPixmap px(2, 2);
  for (int i = 0; i < 4; ++i) px.SetPixel(i % 2, i / 2, 0xFFFFFFFF);
  auto image = media::TImage::FromPixmap(px, 2, 2, 0, 1, 0);  // handle at 0, 0
  media::Cls();
  media::SetBlend(media::kBlendSolid);
  media::SetScale(5, 3);
  media::DrawImageFrame(image, 10, 20);
  const media::TPixmap s = media::headless::Screen();
  int lit = 0, minx = 999, miny = 999, maxx = -1, maxy = -1;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.Pixel(x, y) & 0xFFFFFF) {
        ++lit;
        minx = std::min(minx, x), miny = std::min(miny, y);
        maxx = std::max(maxx, x), maxy = std::max(maxy, y);
      }
  EXPECT_EQ(lit, 10 * 6);
  EXPECT_EQ(std::make_tuple(minx, miny, maxx, maxy), std::make_tuple(10, 20, 19, 25));
}

TEST_F(Graphics, SettingTheModeInForceChangesNothing) {
  media::SetBlend(4);
  media::SetBlend(4);
  EXPECT_EQ(media::GetBlend(), 4);
  media::SetRotation(90);
  media::SetScale(2, 3);
  const media::TRenderGraphics& rs = media::RenderState();
  EXPECT_NEAR(rs.tform_ix, 0, 1e-6);
  EXPECT_NEAR(rs.tform_iy, -3, 1e-6);
  EXPECT_NEAR(rs.tform_jx, 2, 1e-6);
  EXPECT_NEAR(rs.tform_jy, 0, 1e-6);
}

TEST_F(Graphics, FlipPacesWindowedFramesInSoftware) {
  harness::OpenDisplay(320, 120, 320, 120);  // opened at 60 Hz
  std::vector<int> steps;
  for (int i = 0; i < 6; ++i) {
    const int before = media::Millisecs();
    media::FlipDisplay(-1);
    steps.push_back(media::Millisecs() - before);
  }
  // 1000/60 ms a frame, the remainder carried: 50 ms every three frames.
  EXPECT_EQ(steps, (std::vector<int>{16, 17, 17, 16, 17, 17}));
  const int before = media::Millisecs();
  media::FlipDisplay(0);  // no wait at all
  EXPECT_EQ(media::Millisecs(), before);
  // A target already in the past restarts from now instead of racing ahead.
  media::headless::AdvanceClock(500);
  const int late = media::Millisecs();
  media::FlipDisplay(-1);
  EXPECT_EQ(media::Millisecs(), late);
  media::FlipDisplay(-1);
  EXPECT_GE(media::Millisecs() - late, 16);
}

}  // namespace
