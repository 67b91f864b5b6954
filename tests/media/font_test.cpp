// Image fonts: FreeType faces at a pixel size, synthesised styles, Latin-1
// codes, files that are not fonts, and the built-in bitmap font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "media/files.h"
#include "media/font.h"
#include "media/graphics.h"
#include "support/harness.h"

namespace {

using media::FontPtr;
using media::TImageFont;

// These tests need the DejaVu faces installed at these exact paths; without them each Load returns
// null and the ASSERTs fail.
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The RGBA bytes of the glyph's first frame; at() throws if the image has no frame.
const std::vector<uint8_t>& Pixels(const TImageFont::Glyph& g) {
  return g.image->frames.at(0).pixmap->pixels;
}

// Total coverage of a glyph, in whole pixels.
int Ink(const TImageFont::Glyph& g) {
  if (!g.image) return 0;
  int sum = 0;
  const auto& px = Pixels(g);
  // Starting at 3 and stepping by 4 reads only each pixel's alpha byte; for example, alphas 255,
  // 255 and 128 sum to 638, which divides down to 2 whole pixels.
  for (size_t i = 3; i < px.size(); i += 4) sum += px[i];
  return sum / 255;
}

float Advance(TImageFont& font, const std::string& text) {
  float w = 0;
  // Reading through unsigned char keeps Latin-1 codes 128 to 255 positive when they are passed to
  // GetGlyph.
  for (unsigned char c : text) w += font.GetGlyph(c).advance;
  return w;
}

// Mean column of the ink in the glyph's top and bottom quarter rows.
void InkColumns(const TImageFont::Glyph& g, double& top, double& bottom) {
  const media::TPixmap& p = *g.image->frames.at(0).pixmap;
  double sum[2] = {0, 0}, weight[2] = {0, 0};
  for (int y = 0; y < p.height; ++y) {
    // Rows in the top quarter go to band 0, rows from three quarters down go to band 1, and the
    // middle rows are skipped; at height 20 that is rows 0 to 4 and 15 to 19.
    const int band = y < p.height / 4 ? 0 : y >= p.height * 3 / 4 ? 1 : -1;
    if (band < 0) continue;
    for (int x = 0; x < p.width; ++x) {
      // Alpha is the fourth byte of each 4-byte pixel in the row.
      const int a = p.Row(y)[x * 4 + 3];
      sum[band] += a * x;
      weight[band] += a;
    }
  }
  // Each band's result is the alpha-weighted mean of x, so a stem leaning right gives top greater
  // than bottom.
  top = sum[0] / weight[0];
  bottom = sum[1] / weight[1];
}

class FontTest : public harness::HeadlessTest {
 protected:
  // The image font and auto mid handle are global, so they are reset here to keep one test's
  // settings out of the next.
  void TearDown() override {
    media::SetImageFont(nullptr);
    media::SetAutoMidHandle(false);
  }
};

TEST_F(FontTest, LineHeightAndCapitalsFollowThePixelSize) {
  for (int size : {10, 16, 24, 48}) {
    SCOPED_TRACE(size);
    FontPtr font = TImageFont::Load(kSans, size);
    ASSERT_TRUE(font);
    EXPECT_GE(font->Height(), size);
    // For example, at size 16 the line height must fall between 16 and 23.4.
    EXPECT_LE(font->Height(), size * 1.4 + 1);
    const auto& h = font->GetGlyph('H');
    ASSERT_TRUE(h.image);
    // At 48 pixels the H should be about 35 pixels tall, give or take 5.8.
    EXPECT_NEAR(h.image->height, size * 0.73, size * 0.1 + 1);  // DejaVu's cap height
  }
}

TEST_F(FontTest, GlyphsSitOnOneBaselineInsideTheLine) {
  media::SetAutoMidHandle(true);  // must not move glyph handles
  FontPtr font = TImageFont::Load(kSans, 32);
  ASSERT_TRUE(font);
  const auto& x = font->GetGlyph('x');
  const auto& H = font->GetGlyph('H');
  const auto& g = font->GetGlyph('g');
  ASSERT_TRUE(x.image && H.image && g.image);
  // y_offset plus image height is the glyph's bottom edge measured from the top of the line, so
  // for x and H it is the baseline.
  const float base_x = x.y_offset + x.image->height, base_H = H.y_offset + H.image->height;
  EXPECT_FLOAT_EQ(base_x, base_H);
  EXPECT_GT(g.y_offset + g.image->height, base_x);  // descender
  EXPECT_LE(g.y_offset + g.image->height, font->Height());
  EXPECT_GE(H.y_offset, 0);
  EXPECT_GT(x.y_offset, H.y_offset);  // x-height below cap height
  EXPECT_EQ(H.image->handle_x, 0);
  EXPECT_EQ(H.image->handle_y, 0);
  // White glyphs, coverage in alpha: solid stems and smooth edges.
  std::set<int> alphas;
  const auto& px = Pixels(g);
  for (size_t i = 0; i < px.size(); i += 4) {
    // Every pixel's colour channels are 255, so they always sum to 765 and the shape lives in
    // alpha alone.
    EXPECT_EQ(px[i] + px[i + 1] + px[i + 2], 3 * 255);
    alphas.insert(px[i + 3]);
  }
  EXPECT_TRUE(alphas.count(255));
  // Full coverage plus more than eight distinct alpha levels shows antialiased edges rather than a
  // one-bit mask.
  EXPECT_GT(alphas.size(), 8u);
}

TEST_F(FontTest, TextWidthIsTheSumOfAdvances) {
  FontPtr font = TImageFont::Load(kSans, 20);
  ASSERT_TRUE(font);
  media::SetImageFont(font);
  EXPECT_EQ(media::TextWidth(""), 0);
  EXPECT_GT(media::TextWidth("Hello"), 0);
  EXPECT_EQ(media::TextWidth("Hello, World"),
            media::TextWidth("Hello,") + media::TextWidth(" World"));
  // TextWidth equals the float sum of advances truncated to an int.
  EXPECT_EQ(media::TextWidth("Hello"), static_cast<int>(Advance(*font, "Hello")));
  EXPECT_LT(media::TextWidth("iiii"), media::TextWidth("WWWW"));
  EXPECT_EQ(media::TextHeight(), font->Height());
}

TEST_F(FontTest, BoldAndItalicAreSynthesisedOnlyWhenTheFaceLacksThem) {
  // The third argument selects the style as these tests use it: 0 plain, 1 bold, 2 italic; 3, used
  // further down, asks for bold and italic together.
  FontPtr plain = TImageFont::Load(kSans, 24, 0);
  FontPtr bold = TImageFont::Load(kSans, 24, 1);
  FontPtr italic = TImageFont::Load(kSans, 24, 2);
  ASSERT_TRUE(plain && bold && italic);
  EXPECT_GT(Advance(*bold, "Thornwick"), Advance(*plain, "Thornwick"));
  // Emboldening must add more than 15 percent of ink to 'm', not just widen its advance.
  EXPECT_GT(Ink(bold->GetGlyph('m')), Ink(plain->GetGlyph('m')) * 1.15);
  // Italic: the stem of 'l' leans right (its top ink right of its bottom ink).
  double top = 0, bottom = 0;
  InkColumns(italic->GetGlyph('l'), top, bottom);
  // The italic 'l' leans by more than 1.5 pixels between its top and bottom quarters, while the
  // plain one stays within half a pixel of vertical.
  EXPECT_GT(top - bottom, 1.5);
  InkColumns(plain->GetGlyph('l'), top, bottom);
  EXPECT_NEAR(top - bottom, 0, 0.5);
  // A bold face asked for bold is not emboldened again.
  FontPtr face_bold = TImageFont::Load(kSansBold, 24, 0);
  FontPtr face_bold_bold = TImageFont::Load(kSansBold, 24, 1);
  ASSERT_TRUE(face_bold && face_bold_bold);
  // Because the face is already bold, asking for bold must give exactly the same advances and ink.
  EXPECT_EQ(Advance(*face_bold_bold, "Thornwick"), Advance(*face_bold, "Thornwick"));
  EXPECT_EQ(Ink(face_bold_bold->GetGlyph('m')), Ink(face_bold->GetGlyph('m')));
}

TEST_F(FontTest, CodesAreLatin1) {
  FontPtr font = TImageFont::Load(kSans, 24);
  ASSERT_TRUE(font);
  const auto& e = font->GetGlyph('e');
  // Code 0xE9 is Latin-1 e acute: it has the same advance as 'e', more ink, and a top edge set
  // higher.
  const auto& e_acute = font->GetGlyph(0xE9);  // é
  ASSERT_TRUE(e_acute.image);
  EXPECT_EQ(e_acute.advance, e.advance);
  EXPECT_GT(Ink(e_acute), Ink(e));
  EXPECT_LT(e_acute.y_offset, e.y_offset);  // the accent reaches higher
  // C0 controls, DEL and the ends of the 0x80 to 0x9F range give no image and a zero advance.
  for (int code : {0, 9, 10, 13, 27, 127, 0x80, 0x9F}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(font->GetGlyph(code).image);  // control codes draw nothing
    EXPECT_EQ(font->GetGlyph(code).advance, 0);
  }
  // Codes outside 0 to 255 also advance by zero.
  EXPECT_EQ(font->GetGlyph(-1).advance, 0);  // not a byte
  EXPECT_EQ(font->GetGlyph(256).advance, 0);
}

TEST_F(FontTest, FilesThatAreNotFontsGiveNull) {
  harness::ScratchDir dir("font_test");
  {
    // The temporary stream creates an empty file and closes it at the end of the statement.
    std::ofstream("empty.ttf", std::ios::binary);
    std::ofstream("text.ttf", std::ios::binary) << "this is not a font\n";
    std::ofstream garbage("garbage.ttf", std::ios::binary);
    // 4096 deterministic filler bytes that form no font header.
    for (int i = 0; i < 4096; ++i) garbage.put(static_cast<char>((i * 7919 + 13) & 0xFF));
  }
  struct Case {
    std::string path;
    int size;
  } cases[] = {
      {"missing.ttf", 16}, {"empty.ttf", 16}, {"text.ttf", 16}, {"garbage.ttf", 16},
      {".", 16},           {"", 16},          {kSans, 0},       {kSans, -5},
  };
  // Every case must give null, including a folder, an empty path, and a real face at size 0 or
  // below.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " @" + std::to_string(c.size));
    EXPECT_FALSE(TImageFont::Load(c.path, c.size));
  }
  // A font file cut short: refused, or at worst glyphs that draw nothing.
  {
    std::ifstream in(kSans, std::ios::binary);
    std::vector<char> head(20000);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // gcount writes only the bytes actually read, which is fewer than 20000 if the face is
    // smaller.
    std::ofstream("cut.ttf", std::ios::binary).write(head.data(), in.gcount());
  }
  if (FontPtr cut = TImageFont::Load("cut.ttf", 16)) {
    // If the cut face loads at all, requesting every code must not crash; the glyphs themselves
    // are not checked.
    for (int code = 0; code < 256; ++code) cut->GetGlyph(code);
  }
}

// A small TrueType face whose outline points lie far outside the em (found
// by the font fuzz target): at 62 pixels, bold and italic, its space came
// out as a 2731 x 5137 image placed thousands of pixels away, and worse
// faces ask for gigabytes. Glyphs reaching beyond a few line heights are
// blank and advances stay within that span.
TEST_F(FontTest, GlyphsOutsideAnyLineAreBlank) {
  harness::ScratchDir dir("font_far_glyphs");
  const std::vector<uint8_t> face = {
    0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x80, 0x00, 0x03, 0x00, 0x00, 0x63, 0x6D, 0x61, 0x70,
    0x00, 0x56, 0x00, 0xD7, 0x00, 0xE6, 0x00, 0x8C, 0x00, 0x00, 0x00, 0x3C, 0x67, 0x6C, 0x79, 0x66,
    0x14, 0x29, 0x0B, 0x7B, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00, 0xA0, 0x68, 0x65, 0x61, 0x64,
    0x61, 0x76, 0x43, 0xA1, 0x00, 0x00, 0x01, 0x68, 0x00, 0x00, 0x00, 0x36, 0x68, 0x68, 0x65, 0x61,
    0x05, 0x7A, 0x01, 0x95, 0x00, 0x00, 0x01, 0xA0, 0x00, 0x00, 0x00, 0x24, 0x68, 0x6D, 0x74, 0x78,
    0x07, 0x6C, 0x00, 0x00, 0x00, 0x00, 0x01, 0xC4, 0x00, 0x00, 0x00, 0x10, 0x6C, 0x6F, 0x63, 0x61,
    0x00, 0x84, 0x00, 0x6C, 0x00, 0x00, 0x01, 0xD4, 0x00, 0x00, 0x00, 0x0A, 0x6D, 0x61, 0x78, 0x70,
    0x00, 0x07, 0x00, 0x0A, 0x00, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x00, 0x20, 0x70, 0x6F, 0x73, 0x74,
    0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x01,
    0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x04, 0x00, 0x30, 0x00, 0x00, 0x00, 0x08,
    0x00, 0x04, 0x00, 0x01, 0x00, 0x04, 0x00, 0x20, 0x00, 0x41, 0x00, 0x6F, 0xFF, 0xFF, 0x00, 0x00,
    0x00, 0x20, 0x00, 0x41, 0x00, 0x6F, 0xFF, 0xFF, 0xFF, 0xE3, 0xFF, 0xC0, 0xFF, 0x93, 0x00, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x32, 0x00, 0x00, 0x01, 0xC2,
    0x02, 0xBC, 0x00, 0x03, 0x00, 0x07, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x00, 0x32, 0x00, 0x00, 0x01, 0x90, 0x00, 0x00, 0xFE, 0xA2, 0x01, 0x2C, 0xF6, 0x70, 0x6F, 0x73,
    0x74, 0x73, 0x63, 0x72, 0x69, 0x70, 0x74, 0x2D, 0x00, 0x32, 0x00, 0x00, 0x02, 0x58, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x58, 0x02, 0xBC, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
    0x2C, 0x01, 0x2C, 0xFE, 0x70, 0x00, 0xC8, 0xFF, 0x9C, 0x00, 0x00, 0x02, 0xBC, 0xFD, 0x44, 0x00,
    0xC8, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0xF4, 0x01,
    0xF4, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFA, 0xFF,
    0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFA, 0x00, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0xFA, 0x00, 0xFA, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x06, 0xFF, 0x06, 0xFA, 0x00, 0x00,
    0x00, 0x00, 0xFF, 0x06, 0xFF, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x5F, 0x0F, 0x3C, 0xF5, 0x00, 0x0B, 0x03, 0xE8, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x02, 0x58, 0x02, 0xBC, 0x00, 0x00, 0x00, 0x08, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x03, 0x20, 0xFF, 0x38, 0x00, 0xF9, 0xF5, 0xA7, 0xFF, 0x00, 0x00, 0x00,
    0x02, 0x58, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x04, 0x01, 0xF4, 0x00, 0x00, 0x02, 0x58, 0x00, 0x00, 0x02, 0x26, 0x00, 0xFA,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x34, 0x00, 0x50, 0x00, 0x50, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x08, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  };
  ASSERT_TRUE(media::WriteFileBytes("far.ttf", face));
  // This is the size and style in which the face misbehaved: 62 pixels, bold and italic.
  FontPtr font = TImageFont::Load("far.ttf", 62, 3);
  ASSERT_TRUE(font);
  // The allowed reach is four line heights plus 64; a line height of 72, for example, gives 352.
  const int span = 4 * font->Height() + 64;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const TImageFont::Glyph& g = font->GetGlyph(code);
    EXPECT_LE(std::abs(g.advance), span);
    if (!g.image) continue;
    EXPECT_LE(g.image->width, span);
    EXPECT_LE(g.image->height, span);
    EXPECT_LE(std::abs(g.x_offset), span);
    // A vertical offset gets one more line height, since it is measured from the top of the line.
    EXPECT_LE(std::abs(g.y_offset), span + font->Height());
  }
  EXPECT_FALSE(font->GetGlyph(' ').image);
}

TEST_F(FontTest, DefaultFontCoversAsciiWithDistinctGlyphs) {
  FontPtr font = TImageFont::Default();
  ASSERT_TRUE(font);
  // Default hands back the same shared font on every call.
  EXPECT_EQ(font, TImageFont::Default());
  EXPECT_GT(font->Height(), 0);
  const float advance = font->GetGlyph('A').advance;
  EXPECT_GT(advance, 0);
  std::set<std::vector<uint8_t>> seen;
  // Printable ASCII runs from 33 to 126; every glyph there needs ink, the same advance, and a fit
  // within the line height.
  for (int code = 33; code <= 126; ++code) {
    SCOPED_TRACE(code);
    const auto& g = font->GetGlyph(code);
    ASSERT_TRUE(g.image);
    EXPECT_GT(Ink(g), 0);
    EXPECT_EQ(g.advance, advance);
    EXPECT_LE(g.y_offset + g.image->height, font->Height());
    // If the insert fails, this glyph's pixels match a glyph seen earlier.
    EXPECT_TRUE(seen.insert(Pixels(g)).second) << "looks like another character";
  }
  EXPECT_FALSE(font->GetGlyph(' ').image);
  // Space draws nothing yet advances as far as a letter does; newline does neither.
  EXPECT_EQ(font->GetGlyph(' ').advance, advance);
  EXPECT_FALSE(font->GetGlyph('\n').image);
  EXPECT_EQ(font->GetGlyph('\n').advance, 0);
  // Accented letters reuse their base letter; characters the font lacks show
  // one box, unlike any ASCII glyph.
  EXPECT_EQ(Pixels(font->GetGlyph(0xE9)), Pixels(font->GetGlyph('e')));
  EXPECT_EQ(Pixels(font->GetGlyph(0xC7)), Pixels(font->GetGlyph('C')));
  // Latin-1 currency sign; it and any character without a glyph share this box.
  const auto box = Pixels(font->GetGlyph(0xA4));  // ¤
  EXPECT_FALSE(seen.count(box));
  EXPECT_EQ(Pixels(font->GetGlyph(0xBD)), box);  // ½
  // Unlike a loaded face, the default font draws code 1000 as the box instead of giving nothing.
  EXPECT_EQ(Pixels(font->GetGlyph(1000)), box);
  // Text measures with it when no font is selected.
  media::SetImageFont(nullptr);
  // With no font selected, measuring falls back to the default font: three advances, truncated to
  // an int.
  EXPECT_EQ(media::TextWidth("abc"), static_cast<int>(3 * advance));
  EXPECT_EQ(media::TextHeight(), font->Height());
}

}  // namespace
