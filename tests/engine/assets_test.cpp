// The generated asset files under the build's Files/: present, with the
// sheet sizes the loaders cut them by, clean alpha, strips that tile, and
// stages that look different from one another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/render/pixmap.h"

namespace {

const std::string kFiles = std::string(THORNWICK_BUILD_DIR) + "/Files/";

media::PixmapPtr Sheet(const std::string& name) {
  media::PixmapPtr p = media::LoadPixmap(kFiles + name);
  if (!p) ADD_FAILURE() << "cannot load " << kFiles + name << " (build the 'assets' target)";
  return p;
}

int Alpha(const media::TPixmap& p, int x, int y) { return static_cast<int>(p.Pixel(x, y) >> 24); }

// Mean colour of a cell, weighted by alpha.
std::vector<double> MeanColour(const media::TPixmap& p, int x0, int y0, int w, int h) {
  double r = 0, g = 0, b = 0, a = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      uint32_t c = p.Pixel(x, y);
      double al = (c >> 24) / 255.0;
      r += ((c >> 16) & 255) * al, g += ((c >> 8) & 255) * al, b += (c & 255) * al, a += al;
    }
  if (a == 0) return {0, 0, 0};
  return {r / a, g / a, b / a};
}

double Distance(const std::vector<double>& a, const std::vector<double>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Every pair of the ten stages differs in mean colour by at least `min`.
void ExpectStagesDiffer(const media::TPixmap& p, int cell_w, int cell_h, int per_stage, double min) {
  int cols = p.width / cell_w;
  std::vector<std::vector<double>> means;
  for (int st = 0; st < 10; ++st) {
    std::vector<double> sum = {0, 0, 0};
    for (int k = 0; k < per_stage; ++k) {
      int cell = st * per_stage + k;
      auto m = MeanColour(p, (cell % cols) * cell_w, (cell / cols) * cell_h, cell_w, cell_h);
      for (int i = 0; i < 3; ++i) sum[i] += m[i] / per_stage;
    }
    means.push_back(sum);
  }
  for (int a = 0; a < 10; ++a)
    for (int b = a + 1; b < 10; ++b)
      EXPECT_GT(Distance(means[a], means[b]), min) << "stages " << a << " and " << b << " look alike";
}

TEST(GeneratedAssets, SheetsHaveTheCellsTheLoadersCut) {
  struct Expect {
    const char* name;
    int cell_w, cell_h, cells;
  } sheets[] = {
      {"Common/icons.png", 16, 16, 64}, {"269/badges.png", 64, 64, 16}, {"269/balls.png", 64, 64, 100},
      {"269/spikes.png", 64, 64, 100},  {"269/floor.png", 640, 16, 40}, {"269/bg.png", 640, 16, 40},
  };
  for (const Expect& e : sheets) {
    auto p = Sheet(e.name);
    if (!p) continue;
    EXPECT_EQ(p->width % e.cell_w, 0) << e.name;
    EXPECT_EQ(p->height % e.cell_h, 0) << e.name;
    EXPECT_EQ((p->width / e.cell_w) * (p->height / e.cell_h), e.cells) << e.name;
    EXPECT_TRUE(p->has_alpha) << e.name;
  }
  auto star = Sheet("269/star.png");
  ASSERT_TRUE(star);
  EXPECT_EQ(star->width, 256);  // the game offsets it as a 256-pixel image
  EXPECT_EQ(star->height, 256);
  for (const char* single : {"269/star.png", "269/bullet.png", "269/babystar.png", "269/logo.png", "Common/logo.png",
                             "Common/Pellmoor.png"}) {
    auto p = Sheet(single);
    ASSERT_TRUE(p) << single;
    EXPECT_GT(p->width, 0);
    // Nothing touches the border: filtered drawing never shows a cut edge.
    int border = 0;
    for (int x = 0; x < p->width; ++x) border += Alpha(*p, x, 0) + Alpha(*p, x, p->height - 1);
    for (int y = 0; y < p->height; ++y) border += Alpha(*p, 0, y) + Alpha(*p, p->width - 1, y);
    EXPECT_EQ(border, 0) << single;
  }
  auto logo = Sheet("269/logo.png");
  ASSERT_TRUE(logo);
  EXPECT_GT(Alpha(*logo, logo->width / 2, logo->height / 2), 0);
}

TEST(GeneratedAssets, SpritesHaveCleanAlpha) {
  auto balls = Sheet("269/balls.png"), spikes = Sheet("269/spikes.png");
  ASSERT_TRUE(balls && spikes);
  for (int cell = 0; cell < 100; ++cell) {
    int x = (cell % 10) * 64, y = (cell / 10) * 64;
    EXPECT_EQ(Alpha(*balls, x, y), 0) << "ball " << cell;
    EXPECT_EQ(Alpha(*balls, x + 32, y + 32), 255) << "ball " << cell;
    EXPECT_EQ(Alpha(*spikes, x + 63, y), 0) << "spike " << cell;
    // Floating thorns are solid at the middle; step 0 stands on the bottom.
    if (cell % 10 == 0)
      EXPECT_EQ(Alpha(*spikes, x + 32, y + 60), 255) << "spike " << cell;
    else
      EXPECT_EQ(Alpha(*spikes, x + 32, y + 32), 255) << "spike " << cell;
  }
  // Transparent pixels are transparent black, so colour-key masking agrees.
  for (int y = 0; y < balls->height; ++y)
    for (int x = 0; x < balls->width; ++x) {
      uint32_t c = balls->Pixel(x, y);
      if ((c >> 24) == 0) {
        ASSERT_EQ(c & 0xFFFFFF, 0u) << x << "," << y;
      }
    }
}

TEST(GeneratedAssets, PointerTipIsTheTopLeftOfCell63) {
  auto icons = Sheet("Common/icons.png");
  ASSERT_TRUE(icons);
  const int x = (63 % 8) * 16, y = (63 / 8) * 16;
  EXPECT_GT(Alpha(*icons, x, y), 100);
  EXPECT_EQ(Alpha(*icons, x + 15, y), 0);
  EXPECT_EQ(Alpha(*icons, x + 15, y + 15), 0);
  // The widget cells the screens use are drawn.
  for (int cell : {3, 7, 8, 9, 10, 11, 12, 13, 14, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}) {
    auto m = MeanColour(*icons, (cell % 8) * 16, (cell / 8) * 16, 16, 16);
    EXPECT_GT(m[0] + m[1] + m[2], 60.0) << "icon " << cell;
  }
  // The two- and three-way option cells differ from one another.
  EXPECT_NE(icons->Window(2 * 16, 2 * 16, 16, 16).pixels, icons->Window(3 * 16, 2 * 16, 16, 16).pixels);
  EXPECT_NE(icons->Window(3 * 16, 2 * 16, 16, 16).pixels, icons->Window(4 * 16, 2 * 16, 16, 16).pixels);
}

// The widgets draw their icon cells tinted with one colour, so a cell's
// shape must come from light against dark: each widget cell fills a good
// part of its square and spans dark rim to light face. Labels are written
// over the middle of the key cap and the button (which must stay dark for
// them) and over the top left of the hat and axis symbols (which must stay
// clear).
TEST(GeneratedAssets, WidgetIconsReadWhenTinted) {
  auto icons = Sheet("Common/icons.png");
  ASSERT_TRUE(icons);
  auto luma = [](uint32_t c) {
    return static_cast<int>((((c >> 16) & 255) * 299 + ((c >> 8) & 255) * 587 + (c & 255) * 114) / 1000);
  };
  for (int cell : {3, 7, 8, 9, 10, 11, 12, 13, 14, 18, 19, 20, 21, 22, 23, 24}) {
    const int x0 = (cell % 8) * 16, y0 = (cell / 8) * 16;
    int opaque = 0, darkest = 255, lightest = 0;
    for (int y = y0; y < y0 + 16; ++y)
      for (int x = x0; x < x0 + 16; ++x) {
        uint32_t c = icons->Pixel(x, y);
        if ((c >> 24) < 200) continue;
        ++opaque;
        darkest = std::min(darkest, luma(c));
        lightest = std::max(lightest, luma(c));
      }
    EXPECT_GE(opaque, 64) << "icon " << cell << " is too small to read";
    EXPECT_GE(lightest - darkest, 150) << "icon " << cell << " has no light face against a dark rim";
  }
  struct Middle {
    int cell, x, y;
  } dark_middles[] = {{3, 8, 7}, {10, 8, 8}};
  for (const Middle& m : dark_middles)
    EXPECT_LT(luma(icons->Pixel((m.cell % 8) * 16 + m.x, (m.cell / 8) * 16 + m.y)), 90) << "icon " << m.cell;
  for (int cell : {8, 9})
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Alpha(*icons, (cell % 8) * 16 + x, (cell / 8) * 16 + y), 0) << "icon " << cell << " at " << x << "," << y;
}

TEST(GeneratedAssets, StripsTileAndAreOpaque) {
  for (const char* name : {"269/bg.png", "269/floor.png"}) {
    auto p = Sheet(name);
    ASSERT_TRUE(p);
    double seam = 0, inner = 0;
    for (int y = 0; y < p->height; ++y) {
      ASSERT_EQ(Alpha(*p, 0, y), 255) << name;
      auto diff = [&](int xa, int xb) {
        uint32_t a = p->Pixel(xa, y), b = p->Pixel(xb, y);
        return std::abs(static_cast<int>((a >> 16) & 255) - static_cast<int>((b >> 16) & 255)) +
               std::abs(static_cast<int>((a >> 8) & 255) - static_cast<int>((b >> 8) & 255)) +
               std::abs(static_cast<int>(a & 255) - static_cast<int>(b & 255));
      };
      seam += diff(639, 0);
      inner += diff(319, 320);
    }
    // Wrapping from the last column to the first is no rougher than any
    // step inside the strip.
    EXPECT_LT(seam, inner * 2.0 + p->height * 6.0) << name;
  }
}

// Mean colour difference (sum over the three channels) between row ya of
// one strip and row yb of another, the second shifted left by `shift`
// pixels: rows of the backdrop scroll at their own speeds, so a seam must
// hold at every offset, not only where the pictures line up.
double RowSeam(const media::TPixmap& p, int ya, int yb, int shift) {
  double sum = 0;
  for (int x = 0; x < p.width; ++x) {
    uint32_t a = p.Pixel(x, ya), b = p.Pixel((x + shift) % p.width, yb);
    for (int sh : {16, 8, 0})
      sum += std::abs(static_cast<int>((a >> sh) & 255) - static_cast<int>((b >> sh) & 255));
  }
  return sum / p.width;
}

// Mean colour difference across the wrap from a strip's last column to its
// first.
double WrapSeam(const media::TPixmap& p, int strip) {
  double sum = 0;
  for (int y = strip * 16; y < strip * 16 + 16; ++y) {
    uint32_t a = p.Pixel(p.width - 1, y), b = p.Pixel(0, y);
    for (int sh : {16, 8, 0})
      sum += std::abs(static_cast<int>((a >> sh) & 255) - static_cast<int>((b >> sh) & 255));
  }
  return sum / 16;
}

// The game draws background row r with strip 4k + r mod 4 of the stage, so
// strip j lies on strip j + 1 and strip 3 on strip 0, each row scrolling by
// itself. Every stacked seam and every wrap must be far smoother than a
// seam between strips that have nothing to do with each other (the bottom
// of a strip on the top of another stage's strip).
TEST(GeneratedAssets, BackdropStripsStackIntoOneSky) {
  auto bg = Sheet("269/bg.png"), floor = Sheet("269/floor.png");
  ASSERT_TRUE(bg && floor);
  ASSERT_EQ(bg->height, 40 * 16);
  const int shifts[] = {0, 160, 333, 480};
  double worst_stack = 0, worst_wrap = 0;
  for (int stage = 0; stage < 10; ++stage)
    for (int j = 0; j < 4; ++j) {
      const int strip = stage * 4 + j, below = stage * 4 + (j + 1) % 4;
      const int bottom = strip * 16 + 15, top = below * 16;
      double unrelated = 0;
      int others = 0;
      for (int other = 0; other < 40; ++other)
        if (other / 4 != stage) unrelated += RowSeam(*bg, bottom, other * 16, 0), ++others;
      unrelated /= others;
      double stack = 0;
      for (int shift : shifts) stack = std::max(stack, RowSeam(*bg, bottom, top, shift));
      const double wrap = WrapSeam(*bg, strip);
      EXPECT_LT(stack, unrelated * 0.2) << "stage " << stage << ": strip " << j << " on strip " << (j + 1) % 4 << ": " << stack << " against " << unrelated;
      EXPECT_LT(wrap, unrelated * 0.2) << "stage " << stage << ": strip " << j << " wrapping round: " << wrap << " against " << unrelated;
      worst_stack = std::max(worst_stack, stack / unrelated);
      worst_wrap = std::max(worst_wrap, wrap / unrelated);
    }
  RecordProperty("worst_stacked_seam_percent", static_cast<int>(worst_stack * 100 + 0.5));
  RecordProperty("worst_wrap_seam_percent", static_cast<int>(worst_wrap * 100 + 0.5));
  // Floor strips are rows of tiles with joints between the rows, but each
  // one still wraps round without a cut.
  for (int strip = 0; strip < 40; ++strip) {
    double unrelated = 0;
    for (int other = 0; other < 40; ++other)
      if (other / 4 != strip / 4) unrelated += RowSeam(*floor, strip * 16 + 8, other * 16 + 8, 0) / 36;
    EXPECT_LT(WrapSeam(*floor, strip), unrelated * 0.5) << "floor strip " << strip;
  }
}

TEST(GeneratedAssets, StagesLookDifferent) {
  auto bg = Sheet("269/bg.png"), floor = Sheet("269/floor.png"), balls = Sheet("269/balls.png"),
       spikes = Sheet("269/spikes.png");
  ASSERT_TRUE(bg && floor && balls && spikes);
  ExpectStagesDiffer(*bg, 640, 16, 4, 20.0);
  ExpectStagesDiffer(*floor, 640, 16, 4, 12.0);
  ExpectStagesDiffer(*balls, 64, 64, 10, 12.0);
  ExpectStagesDiffer(*spikes, 64, 64, 10, 12.0);
}

TEST(GeneratedAssets, FontsAreRealFacesAndCredited) {
  std::ifstream credits(kFiles + "Common/FONTS.txt", std::ios::binary);
  ASSERT_TRUE(credits) << "Common/FONTS.txt";
  std::stringstream text;
  text << credits.rdbuf();
  for (const char* file : {"SVBasicManual.ttf", "November.ttf", "Blue Highway.ttf", "Acknowledge TT BRK.ttf"}) {
    std::ifstream f(kFiles + "Common/" + file, std::ios::binary);
    ASSERT_TRUE(f) << file;
    char magic[4] = {};
    f.read(magic, 4);
    std::string m(magic, 4);
    EXPECT_TRUE(m == std::string("\0\1\0\0", 4) || m == "OTTO" || m == "true") << file;
    EXPECT_NE(text.str().find(std::string(file) + "|"), std::string::npos) << file << " is not credited";
  }
}

}  // namespace
