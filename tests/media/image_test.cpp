// Images: loading and flags, masking, animation strips, blank images,
// handles, and the pixel-exact collision test under the drawing transform,
// checked against what the software driver actually draws.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "media/render/graphics.h"
#include "media/render/image.h"
#include "support/harness.h"

namespace {

using media::ImagePtr;
using media::TPixmap;

TPixmap Solid(int w, int h, uint32_t argb, bool has_alpha = true) {
  TPixmap p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.SetPixel(x, y, argb);
  p.has_alpha = has_alpha;
  return p;
}

class Images : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    media::SetAutoMidHandle(false);
    media::SetRotation(0);
    media::SetScale(1, 1);
    media::SetOrigin(0, 0);
  }
  void TearDown() override {
    media::SetAutoMidHandle(false);
    media::SetRotation(0);
    media::SetScale(1, 1);
  }
};

TEST_F(Images, LoadKeepsPixelsAndDefaultsToMaskedFiltered) {
  harness::ScratchDir dir("image_load");
  TPixmap p = Solid(5, 3, 0xFF102030, false);
  p.SetPixel(1, 1, 0xFF000000);  // mask colour
  ASSERT_EQ(media::SavePixmapPNG(p, "pic.png"), 1);

  struct Case {
    int flags, want_flags;
    bool masked;
  } cases[] = {{-1, 3, true}, {1, 1, true}, {0, 0, false}, {2, 2, false}, {6, 6, false}};
  for (const Case& c : cases) {
    ImagePtr image = media::TImage::Load("pic.png", c.flags);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->flags, c.want_flags);
    EXPECT_EQ(media::ImageWidth(image), 5);
    EXPECT_EQ(media::ImageHeight(image), 3);
    ASSERT_EQ(image->FrameCount(), 1);
    const TPixmap& px = *image->frames[0].pixmap;
    EXPECT_EQ(px.Pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(px.Pixel(1, 1), c.masked ? 0x00000000u : 0xFF000000u) << "flags " << c.flags;
  }
  EXPECT_FALSE(media::TImage::Load("missing.png"));
  EXPECT_FALSE(media::TImage::LoadAnim("missing.png", 2, 2, 0, 1));
  EXPECT_EQ(media::ImageWidth(nullptr), 0);
  EXPECT_EQ(media::ImageHeight(nullptr), 0);
}

// Masking applies only to pictures without an alpha channel: there the mask
// colour (default black) becomes transparent and everything else opaque.
TEST_F(Images, MaskingOnlyWithoutAlphaChannel) {
  TPixmap rgb(3, 1), rgba(3, 1);
  const uint32_t px[3] = {0xFF000000, 0xFF010000, 0x40FFFFFF};
  for (int x = 0; x < 3; ++x) rgb.SetPixel(x, 0, px[x]), rgba.SetPixel(x, 0, px[x]);
  rgb.has_alpha = false;
  rgba.has_alpha = true;
  ImagePtr a = media::TImage::FromPixmap(rgb, 3, 1, 0, 1, media::kImageMasked);
  ImagePtr b = media::TImage::FromPixmap(rgba, 3, 1, 0, 1, media::kImageMasked);
  ASSERT_TRUE(a && b);
  const TPixmap& pa = *a->frames[0].pixmap;
  const TPixmap& pb = *b->frames[0].pixmap;
  EXPECT_EQ(pa.Pixel(0, 0), 0x00000000u);  // exactly black: transparent
  EXPECT_EQ(pa.Pixel(1, 0), 0xFF010000u);  // near black: kept, opaque
  EXPECT_EQ(pa.Pixel(2, 0), 0xFFFFFFFFu);  // alpha of a no-alpha picture ignored
  for (int x = 0; x < 3; ++x) EXPECT_EQ(pb.Pixel(x, 0), px[x]);  // own alpha kept
}

// Cells are cut left to right, then top to bottom; the first cell and count
// select a run of them, also across rows.
TEST_F(Images, AnimationCellsInReadingOrder) {
  harness::ScratchDir dir("image_anim");
  TPixmap sheet(12, 8);  // 3 x 2 cells of 4 x 4, each its own colour
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) sheet.SetPixel(x, y, 0xFF000000u | ((x / 4) + 3 * (y / 4) + 1));
  ASSERT_EQ(media::SavePixmapPNG(sheet, "sheet.png"), 1);

  ImagePtr anim = media::TImage::LoadAnim("sheet.png", 4, 4, 2, 3, 0);
  ASSERT_TRUE(anim);
  EXPECT_EQ(anim->width, 4);
  EXPECT_EQ(anim->height, 4);
  ASSERT_EQ(anim->FrameCount(), 3);
  for (int f = 0; f < 3; ++f) {
    const TPixmap& p = *anim->frames[static_cast<size_t>(f)].pixmap;
    EXPECT_EQ(p.width, 4);
    EXPECT_EQ(p.Pixel(0, 0) & 0xFF, static_cast<uint32_t>(f + 3)) << "frame " << f;
    EXPECT_EQ(p.Pixel(3, 3) & 0xFF, static_cast<uint32_t>(f + 3)) << "frame " << f;
  }
  // Asking for more cells than the sheet holds, or impossible cells.
  EXPECT_FALSE(media::TImage::LoadAnim("sheet.png", 4, 4, 4, 3));
  EXPECT_FALSE(media::TImage::LoadAnim("sheet.png", 0, 4, 0, 1));
  EXPECT_FALSE(media::TImage::LoadAnim("sheet.png", 4, 4, -1, 1));
  EXPECT_FALSE(media::TImage::LoadAnim("sheet.png", 4, 4, 0, 0));
  EXPECT_FALSE(media::TImage::LoadAnim("sheet.png", 13, 4, 0, 1));
  // Leftover pixels that do not make a whole cell are not a cell.
  ImagePtr wide = media::TImage::LoadAnim("sheet.png", 5, 8, 0, 2);
  ASSERT_TRUE(wide);
  EXPECT_FALSE(media::TImage::LoadAnim("sheet.png", 5, 8, 0, 3));
  // A buffer shorter than its stated size is refused, not read past its end.
  TPixmap broken = sheet;
  broken.pixels.resize(10);
  EXPECT_FALSE(media::TImage::FromPixmap(broken, 4, 4, 0, 1));
  EXPECT_EQ(broken.Window(0, 0, 4, 4).width, 0);
}

TEST_F(Images, CreateMakesBlankDynamicImages) {
  struct Case {
    int flags, want;
  } cases[] = {{-1, 11}, {0, 8}, {2, 10}, {8, 8}};
  for (const Case& c : cases) {
    ImagePtr image = media::TImage::Create(6, 4, 2, c.flags);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->flags, c.want);
    ASSERT_EQ(image->FrameCount(), 2);
    for (const auto& f : image->frames) {
      ASSERT_TRUE(f.pixmap);
      EXPECT_EQ(f.pixmap->width, 6);
      EXPECT_EQ(f.pixmap->height, 4);
      for (uint8_t b : f.pixmap->pixels) ASSERT_EQ(b, 0);
    }
  }
  EXPECT_FALSE(media::TImage::Create(0, 4));
  EXPECT_FALSE(media::TImage::Create(4, 4, 0));
}

TEST_F(Images, LockMarksTheFrameChanged) {
  ImagePtr image = media::TImage::Create(2, 2, 2);
  const uint32_t before0 = image->frames[0].seq, before1 = image->frames[1].seq;
  media::TPixmap& p = image->Lock(1);
  p.SetPixel(0, 0, 0xFFFFFFFF);
  EXPECT_EQ(image->frames[0].seq, before0);
  EXPECT_NE(image->frames[1].seq, before1);
  EXPECT_EQ(image->frames[1].pixmap->Pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(image->Lock(5).width, 0);  // no such frame: an empty buffer
}

TEST_F(Images, AutoMidHandleAndHandles) {
  media::SetAutoMidHandle(true);
  EXPECT_TRUE(media::AutoMidHandle());
  ImagePtr a = media::TImage::Create(7, 4);
  ImagePtr b = media::TImage::FromPixmap(Solid(10, 6, 0xFFFFFFFF), 10, 6, 0, 1);
  EXPECT_FLOAT_EQ(a->handle_x, 3.5f);
  EXPECT_FLOAT_EQ(a->handle_y, 2.0f);
  EXPECT_FLOAT_EQ(b->handle_x, 5.0f);
  EXPECT_FLOAT_EQ(b->handle_y, 3.0f);
  media::SetAutoMidHandle(false);
  ImagePtr c = media::TImage::Create(7, 4);
  EXPECT_EQ(c->handle_x, 0);
  EXPECT_EQ(c->handle_y, 0);
  EXPECT_FLOAT_EQ(a->handle_x, 3.5f);  // earlier images keep theirs

  media::SetImageHandle(c, 1.5f, -2);
  EXPECT_EQ(c->handle_x, 1.5f);
  EXPECT_EQ(c->handle_y, -2);
  media::MidHandleImage(c);
  EXPECT_EQ(c->handle_x, 3.5f);
  EXPECT_EQ(c->handle_y, 2);
  media::SetImageHandle(nullptr, 1, 1);  // no effect, no crash
  media::MidHandleImage(nullptr);
}

// ---- Collisions ------------------------------------------------------------------
ImagePtr Box(int w, int h) { return media::TImage::FromPixmap(Solid(w, h, 0xFFFFFFFF), w, h, 0, 1, 0); }

// A pixel shared overlaps; frames that merely touch, or are one apart, do not.
TEST_F(Images, OverlapTouchingAndNearMiss) {
  ImagePtr a = Box(10, 10), b = Box(10, 10);
  struct Case {
    float bx, by;
    bool overlap;
  } cases[] = {
      {9, 0, true},   {10, 0, false}, {11, 0, false},  // a column shared / touching / apart
      {0, 9, true},   {0, 10, false}, {0, -10, false}, {-9, -9, true}, {-10, -9, false},
      // the sample at the cell centre decides; a centre on the left edge is in
      {9.4f, 3, true}, {9.5f, 3, true}, {9.6f, 3, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(media::ImagesOverlap(a, 0, 0, 0, b, c.bx, c.by, 0), c.overlap) << c.bx << "," << c.by;
  // Handles and the origin move both as drawing would.
  media::SetImageHandle(b, 10, 0);
  EXPECT_TRUE(media::ImagesOverlap(a, 0, 0, 0, b, 19, 0, 0));
  EXPECT_FALSE(media::ImagesOverlap(a, 0, 0, 0, b, 20, 0, 0));
  media::SetOrigin(100, 50);
  EXPECT_TRUE(media::ImagesOverlap(a, 0, 0, 0, b, 19, 0, 0));
  media::SetOrigin(0, 0);
  // Missing images or frames, or a frame whose buffer was cut short, never
  // overlap.
  EXPECT_FALSE(media::ImagesOverlap(nullptr, 0, 0, 0, b, 0, 0, 0));
  EXPECT_FALSE(media::ImagesOverlap(a, 0, 0, 1, b, 0, 0, 0));
  a->Lock(0).pixels.resize(7);
  EXPECT_FALSE(media::ImagesOverlap(a, 0, 0, 0, b, 5, 5, 0));
}

TEST_F(Images, OverlapIgnoresTransparentPixels) {
  TPixmap half = Solid(10, 10, 0xFFFFFFFF);
  for (int y = 0; y < 10; ++y)
    for (int x = 5; x < 10; ++x) half.SetPixel(x, y, x == 5 ? 0x80FFFFFF : 0x7FFFFFFF);
  ImagePtr a = media::TImage::FromPixmap(half, 10, 10, 0, 1, 0);
  ImagePtr b = Box(4, 4);
  EXPECT_TRUE(media::ImagesOverlap(a, 0, 0, 0, b, 2.8f, 3, 0));   // reaches column 5 (alpha 128)
  EXPECT_FALSE(media::ImagesOverlap(a, 0, 0, 0, b, 6, 3, 0));     // only alpha 127 beneath
  EXPECT_TRUE(media::ImagesOverlap(b, 2, 2, 0, a, 0, 0, 0));      // either order
}

TEST_F(Images, OverlapUnderRotationAndScale) {
  media::SetAutoMidHandle(true);
  ImagePtr a = Box(10, 10), b = Box(10, 10);
  // Scale 2: each frame covers 20 x 20 about its centre.
  media::SetScale(2, 2);
  EXPECT_TRUE(media::ImagesOverlap(a, 0, 0, 0, b, 19, 0, 0));
  EXPECT_FALSE(media::ImagesOverlap(a, 0, 0, 0, b, 20, 0, 0));
  media::SetScale(1, 3);
  EXPECT_TRUE(media::ImagesOverlap(a, 0, 0, 0, b, 0, 29, 0));
  EXPECT_FALSE(media::ImagesOverlap(a, 0, 0, 0, b, 0, 30, 0));
  // 45 degrees: each frame is a diamond reaching 7.07 from its centre, so
  // along x they meet at a distance of 14.14.
  media::SetScale(1, 1);
  media::SetRotation(45);
  EXPECT_TRUE(media::ImagesOverlap(a, 0, 0, 0, b, 13, 0, 0));
  EXPECT_FALSE(media::ImagesOverlap(a, 0, 0, 0, b, 15, 0, 0));
  // Side by side they would overlap at 9, but turned the corners clear.
  EXPECT_FALSE(media::ImagesOverlap(a, 0, 0, 0, b, 10, 10, 0));
  media::SetRotation(0);
  EXPECT_TRUE(media::ImagesOverlap(a, 0, 0, 0, b, 9, 9, 0));
}

// The collision test agrees with drawing: on a display of the virtual size,
// two frames overlap exactly when some pixel is drawn by both.
TEST_F(Images, OverlapMatchesWhatIsDrawn) {
  harness::OpenDisplay(64, 64, 64, 64);
  media::SetAutoMidHandle(true);
  TPixmap ring(9, 7);  // a frame with a hole and a ragged edge
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      const bool solid = !(x >= 3 && x <= 5 && y >= 2 && y <= 4) && (x + y) % 5 != 0;
      ring.SetPixel(x, y, solid ? 0xFFFFFFFF : 0);
    }
  ImagePtr a = media::TImage::FromPixmap(ring, 9, 7, 0, 1, 0);
  ImagePtr b = media::TImage::FromPixmap(ring, 9, 7, 0, 1, 0);
  std::mt19937 rng(11);
  int hits = 0, misses = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const float rot = static_cast<float>(rng() % 3600) / 10.0f;
    const float scale = 0.7f + static_cast<float>(rng() % 200) / 100.0f;
    const float bx = 32.0f + static_cast<float>(static_cast<int>(rng() % 2400) - 1200) / 100.0f;
    const float by = 32.0f + static_cast<float>(static_cast<int>(rng() % 2400) - 1200) / 100.0f;
    media::SetRotation(rot);
    media::SetScale(scale, scale);
    media::SetBlend(media::kBlendAdditive);
    media::SetAlpha(1);
    media::SetClsColor(0, 0, 0);
    media::Cls();
    media::SetColor(255, 0, 0);
    media::DrawImageFrame(a, 32.3f, 31.7f);
    media::SetColor(0, 255, 0);
    media::DrawImageFrame(b, bx, by);
    const TPixmap s = media::headless::Screen();
    bool both = false;
    for (int y = 0; y < s.height && !both; ++y)
      for (int x = 0; x < s.width && !both; ++x) both = (s.Pixel(x, y) & 0xFFFF00) == 0xFFFF00;
    ASSERT_EQ(media::ImagesOverlap(a, 32.3f, 31.7f, 0, b, bx, by, 0), both)
        << "trial " << trial << " rot " << rot << " scale " << scale << " at " << bx << "," << by;
    (both ? hits : misses)++;
  }
  EXPECT_GT(hits, 30);
  EXPECT_GT(misses, 30);
}

}  // namespace
