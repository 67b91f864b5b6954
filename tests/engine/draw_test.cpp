// The drawing helpers: alignment, clamps, sprite budgets and frame skipping,
// the rectangle hit test and the field splitter.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/draw.h"
#include "engine/frame.h"
#include "engine/settings.h"
#include "media/render/graphics.h"
#include "support/harness.h"

using engine::Frame;
using engine::Settings;

namespace {

// A font whose every glyph is a 1x1 white dot advancing 3.5 pixels, so text
// widths are exact and odd halves show how they are rounded.
class DotFont : public media::TImageFont {
 public:
  // Builds a one-pixel white image and gives every glyph the same advance of 3.5, so a two-letter
  // string measures 7 pixels wide.
  DotFont() {
    media::TPixmap dot(1, 1);
    dot.SetPixel(0, 0, 0xFFFFFFFF);
    glyph_.image = media::TImage::FromPixmap(dot, 1, 1, 0, 1, 0);
    // With the handle at the corner, the single lit pixel marks the exact pen position, which
    // FirstLit reads back.
    glyph_.image->handle_x = glyph_.image->handle_y = 0;
    glyph_.advance = 3.5f;
  }
  // The odd height of 9 makes half-height rounding visible: 9 / 2 truncates to 4.
  int Height() const override { return 9; }
  const Glyph& GetGlyph(int) override { return glyph_; }

 private:
  Glyph glyph_;
};

class DrawHelpers : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    harness::OpenDisplay(200, 100, 200, 100);  // one virtual unit per pixel
    engine::ResetFrameService();
    engine::ResetSettings();
    engine::ResetDrawState();
  }
  // Puts the built-in font back, so the dot font does not stay active after the test.
  void TearDown() override { media::SetImageFont(nullptr); }

  // The leftmost and topmost lit pixel of the back buffer.
  static std::pair<int, int> FirstLit() {
    // The x and y minimums are tracked separately, so they may come from different pixels; with
    // nothing lit the result is (-1, -1). The mask drops the top byte, so only colour counts as
    // lit.
    const media::TPixmap s = media::headless::Screen();
    int fx = -1, fy = -1;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        if ((s.Pixel(x, y) & 0xFFFFFF) != 0) {
          if (fx < 0 || x < fx) fx = x;
          if (fy < 0 || y < fy) fy = y;
        }
    return {fx, fy};
  }
};

TEST_F(DrawHelpers, AlignmentHalvesTheUnscaledSizeTruncating) {
  media::SetImageFont(std::make_shared<DotFont>());
  ASSERT_EQ(media::TextWidth("ab"), 7);
  struct Case { int ax, ay, want_x, want_y; };
  // Centring subtracts truncated halves, 7 / 2 = 3 and 9 / 2 = 4, giving (97, 46). Kind 2
  // subtracts the whole 7 and 9, giving (93, 41). An unknown kind such as 7 acts like 0.
  const Case cases[] = {{0, 0, 100, 50}, {1, 1, 97, 46}, {2, 2, 93, 41}, {7, 7, 100, 50}};
  for (const Case& c : cases) {
    // This call must clear the buffer, or the last case would still find the pixel left at (93,
    // 41).
    engine::BeginDrawFrame(1);
    engine::DrawTextAligned(100, 50, "ab", c.ax, c.ay);
    EXPECT_EQ(FirstLit(), std::make_pair(c.want_x, c.want_y)) << c.ax << "," << c.ay;
  }
}

TEST_F(DrawHelpers, ColourScaleAndBlendSetters) {
  media::SetAlpha(0.25f);
  // 300 clamps to 255, -5 clamps to 0, and 127.9 truncates to 127.
  engine::SetDrawColour(300, -5, 127.9f);
  int r, g, b;
  media::GetColor(r, g, b);
  EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(255, 0, 127));
  EXPECT_FLOAT_EQ(media::GetAlpha(), 0.25f);  // alpha not given: unchanged
  // An alpha of 2 is clamped to 1.
  engine::SetDrawColour(0, 0, 0, 2);
  EXPECT_FLOAT_EQ(media::GetAlpha(), 1.0f);

  float sx, sy;
  engine::SetDrawScale(3);
  media::GetScale(sx, sy);
  EXPECT_EQ(std::make_pair(sx, sy), std::make_pair(3.0f, 3.0f));
  engine::SetDrawScale(1, 1.5f);
  media::GetScale(sx, sy);
  EXPECT_EQ(std::make_pair(sx, sy), std::make_pair(1.0f, 1.5f));

  // Each pair maps the engine's blend kind to the media layer's blend number.
  const int kinds[][2] = {{0, 2}, {1, 3}, {2, 5}, {3, 4}};
  for (const auto& k : kinds) {
    engine::SetBlendKind(k[0]);
    EXPECT_EQ(media::GetBlend(), k[1]);
  }
  engine::SetBlendKind(9);  // unknown kinds change nothing
  EXPECT_EQ(media::GetBlend(), 4);
}

TEST_F(DrawHelpers, SpritesCountAgainstTheirBudget) {
  media::TPixmap px(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) px.SetPixel(x, y, 0xFFFFFFFF);
  auto image = media::TImage::FromPixmap(px, 4, 4, 0, 1, 0);
  media::MidHandleImage(image);
  // Budget slot 1 allows two sprites, so the third call is neither drawn nor counted.
  Frame.DrawLimit[1] = 2;
  const uint64_t before = media::DrawCallCount();
  for (int i = 0; i < 3; ++i) engine::DrawSprite(image, 10 * i, 0, 0, 1);
  EXPECT_EQ(Frame.DrawnCount[1], 2);
  EXPECT_EQ(media::DrawCallCount() - before, 2u);  // the third was dropped
  // Starting a new frame sets the drawn counts back to zero.
  engine::BeginDrawFrame(0);
  EXPECT_EQ(Frame.DrawnCount[1], 0);

  // Slow-system mode: nothing is drawn or counted on frames never shown.
  Settings[engine::ESS] = 1;
  // With ESS set, parity 1 marks a frame that will not be shown, so both sprite calls return
  // before drawing or counting.
  Frame.FrameParity = 1;
  engine::DrawSprite(image, 0, 0, 0, 1);
  engine::DrawSpriteGlow(image, 0, 0, 0, nullptr, 1.1f, 1);
  EXPECT_EQ(Frame.DrawnCount[1], 0);
  EXPECT_EQ(media::DrawCallCount() - before, 2u);
  Frame.FrameParity = 0;
  engine::DrawSprite(image, 0, 0, 0, 1);
  EXPECT_EQ(Frame.DrawnCount[1], 1);
}

TEST_F(DrawHelpers, SpriteTopLeftAndGlowRestoresState) {
  media::TPixmap px(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) px.SetPixel(x, y, 0xFFFFFFFF);
  auto image = media::TImage::FromPixmap(px, 4, 4, 0, 1, 0);
  media::MidHandleImage(image);
  // All limits are cleared first, so only slots 1 and 2 have room.
  Frame.DrawLimit = {};
  Frame.DrawLimit[1] = Frame.DrawLimit[2] = 10;
  engine::BeginDrawFrame(1);
  engine::SetDrawScale(2);
  engine::DrawSprite(image, 30, 20, 0, 1);  // the scaled image's top-left lands on (30, 20)
  EXPECT_EQ(FirstLit(), std::make_pair(30, 20));

  engine::SetBlendKind(1);
  media::SetAlpha(0.5f);
  // The glow changes scale, alpha and blend while it draws, and must restore them afterwards. It
  // counts once in slot 1 and once in slot 2, which gives the totals 2 and 1 checked below.
  engine::DrawSpriteGlow(image, 60, 20, 0, nullptr, 1.5f, 0.5f);
  float sx, sy;
  media::GetScale(sx, sy);
  EXPECT_EQ(std::make_pair(sx, sy), std::make_pair(2.0f, 2.0f));
  EXPECT_FLOAT_EQ(media::GetAlpha(), 0.5f);
  EXPECT_EQ(media::GetBlend(), 3);
  EXPECT_EQ(Frame.DrawnCount[1], 2);
  EXPECT_EQ(Frame.DrawnCount[2], 1);
}

TEST(DrawHelpersPure, MouseInRectIsStrict) {
  struct Case { int x, y, want; };
  // The rectangle covers x from 10 to 30 and y from 10 to 30. A point on an edge (x 10 or 30, y
  // 10) is outside; one unit inside (11, 29) counts as inside.
  const Case cases[] = {{10, 15, 0}, {30, 15, 0}, {11, 15, 1}, {29, 15, 1}, {20, 10, 0}, {20, 11, 1}};
  for (const Case& c : cases) {
    Frame.MouseX = c.x;
    Frame.MouseY = c.y;
    EXPECT_EQ(engine::MouseInRect(10, 10, 20, 20), c.want) << c.x << "," << c.y;
  }
}

TEST(DrawHelpersPure, ClampFloat) {
  EXPECT_FLOAT_EQ(engine::ClampFloat(5, 0, 1), 1);
  EXPECT_FLOAT_EQ(engine::ClampFloat(-5, 0, 1), 0);
  // When low is above high, or the value is NaN, the result is low.
  EXPECT_FLOAT_EQ(engine::ClampFloat(0.5f, 2, 1), 2);  // low above high: low
  EXPECT_FLOAT_EQ(engine::ClampFloat(std::nanf(""), 3, 9), 3);
}

}  // namespace
