// Pixel buffers and the image readers and writer: PNG round trips, BMP, TGA
// and JPEG files written byte by byte (or by libjpeg) in the test, content
// sniffing, and missing, truncated and damaged files.
#include <gtest/gtest.h>

#include <zlib.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <jpeglib.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "media/platform/files.h"
#include "media/render/pixmap.h"
#include "support/harness.h"

namespace {

using Bytes = std::vector<uint8_t>;
using media::TPixmap;

void Le16(Bytes& b, uint32_t v) {
  b.push_back(v & 255);
  b.push_back((v >> 8) & 255);
}
void Le32(Bytes& b, uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}

media::PixmapPtr Decode(const Bytes& b) { return media::LoadPixmapFromMemory(b.data(), b.size()); }

// A picture with every pixel different, alpha varying.
TPixmap Pattern(int w, int h, bool alpha) {
  TPixmap p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = alpha ? (x * 37 + y * 11) & 255 : 255;
      p.SetPixel(x, y, (a << 24) | ((x * 13) & 255) << 16 | ((y * 29) & 255) << 8 | ((x ^ y) & 255));
    }
  p.has_alpha = alpha;
  return p;
}

void ExpectSamePixels(const TPixmap& a, const TPixmap& b) {
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << x << "," << y;
}

// ---- Fixtures written byte by byte ---------------------------------------------
// 24-bit BMP, bottom-up, rows padded to four bytes.
Bytes Bmp24(const TPixmap& p) {
  const uint32_t stride = (p.width * 3 + 3) & ~3u;
  Bytes b{'B', 'M'};
  Le32(b, 54 + stride * p.height);
  Le32(b, 0);
  Le32(b, 54);
  Le32(b, 40);
  Le32(b, p.width);
  Le32(b, p.height);
  Le16(b, 1);
  Le16(b, 24);
  for (int k = 0; k < 6; ++k) Le32(b, 0);
  for (int y = p.height - 1; y >= 0; --y) {
    const size_t start = b.size();
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.Pixel(x, y);
      b.push_back(c & 255), b.push_back((c >> 8) & 255), b.push_back((c >> 16) & 255);
    }
    while (b.size() - start < stride) b.push_back(0);
  }
  return b;
}

// 32-bit BMP with bit fields (alpha in the top byte), top-down.
Bytes Bmp32Alpha(const TPixmap& p) {
  Bytes b{'B', 'M'};
  Le32(b, 14 + 56 + 4 * p.width * p.height);
  Le32(b, 0);
  Le32(b, 14 + 56);
  Le32(b, 56);
  Le32(b, p.width);
  Le32(b, static_cast<uint32_t>(-p.height));
  Le16(b, 1);
  Le16(b, 32);
  Le32(b, 3);  // bit fields
  for (int k = 0; k < 5; ++k) Le32(b, 0);
  Le32(b, 0x00FF0000), Le32(b, 0x0000FF00), Le32(b, 0x000000FF), Le32(b, 0xFF000000);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) Le32(b, p.Pixel(x, y));
  return b;
}

// 8-bit palettised BMP with the given palette and indices (width 3: padded).
Bytes Bmp8(const std::vector<uint32_t>& palette, const std::vector<uint8_t>& index, int w, int h) {
  const uint32_t stride = (w + 3) & ~3u;
  const uint32_t offset = 54 + 4 * static_cast<uint32_t>(palette.size());
  Bytes b{'B', 'M'};
  Le32(b, offset + stride * h);
  Le32(b, 0);
  Le32(b, offset);
  Le32(b, 40);
  Le32(b, w);
  Le32(b, h);
  Le16(b, 1);
  Le16(b, 8);
  Le32(b, 0), Le32(b, 0), Le32(b, 0), Le32(b, 0);
  Le32(b, static_cast<uint32_t>(palette.size()));
  Le32(b, 0);
  for (uint32_t c : palette) Le32(b, c & 0xFFFFFF);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) b.push_back(index[static_cast<size_t>(y * w + x)]);
    for (uint32_t k = w; k < stride; ++k) b.push_back(0);
  }
  return b;
}

Bytes TgaHeader(int type, int w, int h, int bpp, int desc) {
  Bytes b{0, 0, static_cast<uint8_t>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Le16(b, w);
  Le16(b, h);
  b.push_back(static_cast<uint8_t>(bpp));
  b.push_back(static_cast<uint8_t>(desc));
  return b;
}

void TgaPixel(Bytes& b, uint32_t c, int bpp) {
  b.push_back(c & 255), b.push_back((c >> 8) & 255), b.push_back((c >> 16) & 255);
  if (bpp == 32) b.push_back(c >> 24);
}

// Uncompressed TGA, bottom-up (desc 0) or top-down (desc 0x20).
Bytes TgaRaw(const TPixmap& p, int bpp, bool top_down) {
  Bytes b = TgaHeader(2, p.width, p.height, bpp, (top_down ? 0x20 : 0) | (bpp == 32 ? 8 : 0));
  for (int r = 0; r < p.height; ++r) {
    const int y = top_down ? r : p.height - 1 - r;
    for (int x = 0; x < p.width; ++x) TgaPixel(b, p.Pixel(x, y), bpp);
  }
  return b;
}

// RLE TGA, top-down: runs of equal pixels as run packets (which may cross
// rows), everything else as raw packets.
Bytes TgaRle(const TPixmap& p, int bpp) {
  Bytes b = TgaHeader(10, p.width, p.height, bpp, 0x20 | (bpp == 32 ? 8 : 0));
  std::vector<uint32_t> px;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) px.push_back(p.Pixel(x, y));
  size_t i = 0;
  while (i < px.size()) {
    size_t run = 1;
    while (i + run < px.size() && run < 128 && px[i + run] == px[i]) ++run;
    if (run > 1) {
      b.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      TgaPixel(b, px[i], bpp);
      i += run;
    } else {
      size_t n = 1;
      while (i + n < px.size() && n < 128 && px[i + n] != px[i + n - 1]) ++n;
      b.push_back(static_cast<uint8_t>(n - 1));
      for (size_t k = 0; k < n; ++k) TgaPixel(b, px[i + k], bpp);
      i += n;
    }
  }
  return b;
}

// A JPEG through libjpeg's encoder: RGB, grey (the red bytes), or CMYK (the
// four bytes of each pixel as C, M, Y, K, stored the Adobe way: 255 = no ink).
enum class JpegKind { kRgb, kGrey, kCmyk };
Bytes Jpeg(const TPixmap& p, JpegKind kind) {
  const bool grey = kind == JpegKind::kGrey, cmyk = kind == JpegKind::kCmyk;
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = p.width;
  c.image_height = p.height;
  c.input_components = grey ? 1 : cmyk ? 4 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(p.width) * 4);
  while (c.next_scanline < c.image_height) {
    const uint8_t* s = p.Row(static_cast<int>(c.next_scanline));
    for (int x = 0; x < p.width; ++x)
      for (int k = 0; k < c.input_components; ++k) row[x * c.input_components + k] = s[x * 4 + k];
    JSAMPROW r[1] = {row.data()};
    jpeg_write_scanlines(&c, r, 1);
  }
  jpeg_finish_compress(&c);
  Bytes b(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return b;
}

// Blocks of flat colour, which JPEG keeps nearly exactly.
TPixmap Blocks() {
  TPixmap p(32, 16);
  const uint32_t colors[4] = {0xFFE02010, 0xFF10C040, 0xFF2030D0, 0xFFF0F0F0};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) p.SetPixel(x, y, colors[(x / 16) + 2 * (y / 8) % 4]);
  p.has_alpha = false;
  return p;
}

Bytes Png(const TPixmap& p, int level = 6) {
  Bytes b;
  EXPECT_TRUE(media::EncodePNG(p, level, b));
  return b;
}

// ---- Tests ---------------------------------------------------------------------------
TEST(Pixmap, PngRoundTripAtBothCompressionEnds) {
  for (bool alpha : {true, false}) {
    const TPixmap p = Pattern(37, 21, alpha);
    const Bytes fast = Png(p, 0), small = Png(p, 9);
    EXPECT_LT(small.size(), fast.size());
    for (const Bytes* b : {&fast, &small}) {
      auto back = Decode(*b);
      ASSERT_TRUE(back);
      EXPECT_EQ(back->has_alpha, alpha);
      ExpectSamePixels(*back, p);
    }
  }
}

TEST(Pixmap, SaveWritesAFileAndReportsFailure) {
  harness::ScratchDir dir("pixmap_save");
  const TPixmap p = Pattern(8, 8, true);
  EXPECT_EQ(media::SavePixmapPNG(p, "shot.png", 9), 1);
  auto back = media::LoadPixmap("shot.png");
  ASSERT_TRUE(back);
  ExpectSamePixels(*back, p);
  // Over an existing file, and named as if it were something else: the
  // content decides the format.
  EXPECT_EQ(media::SavePixmapPNG(Pattern(3, 2, false), "shot.png", 0), 1);
  EXPECT_EQ(media::LoadPixmap("shot.png")->width, 3);
  EXPECT_EQ(media::SavePixmapPNG(p, "picture.bmp"), 1);
  EXPECT_TRUE(media::LoadPixmap("picture.bmp"));

  EXPECT_EQ(media::SavePixmapPNG(p, "no/such/folder/shot.png"), 0);
  EXPECT_EQ(media::SavePixmapPNG(TPixmap(), "empty.png"), 0);
  EXPECT_EQ(media::PathType("empty.png"), 0);
  TPixmap short_buffer(4, 4);
  short_buffer.pixels.resize(10);
  EXPECT_EQ(media::SavePixmapPNG(short_buffer, "short.png"), 0);
  EXPECT_EQ(media::PathType("no/such/folder/shot.png.tmp"), 0);
}

TEST(Pixmap, ReadsBmpVariants) {
  const TPixmap opaque = Pattern(3, 5, false);  // odd width: padded rows
  auto b24 = Decode(Bmp24(opaque));
  ASSERT_TRUE(b24);
  EXPECT_FALSE(b24->has_alpha);
  ExpectSamePixels(*b24, opaque);

  const TPixmap alpha = Pattern(4, 3, true);
  auto b32 = Decode(Bmp32Alpha(alpha));
  ASSERT_TRUE(b32);
  EXPECT_TRUE(b32->has_alpha);
  ExpectSamePixels(*b32, alpha);

  auto b8 = Decode(Bmp8({0x000000, 0xFF0000, 0x00FF00}, {0, 1, 2, 2, 1, 0}, 3, 2));
  ASSERT_TRUE(b8);
  EXPECT_FALSE(b8->has_alpha);
  EXPECT_EQ(b8->Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(b8->Pixel(1, 0), 0xFFFF0000u);
  EXPECT_EQ(b8->Pixel(2, 0), 0xFF00FF00u);
  EXPECT_EQ(b8->Pixel(0, 1), 0xFF00FF00u);
  EXPECT_EQ(b8->Pixel(2, 1), 0xFF000000u);
  // An index past the palette's end reads as black, not beyond the table.
  auto wild = Decode(Bmp8({0xFFFFFF}, {0, 200}, 2, 1));
  ASSERT_TRUE(wild);
  EXPECT_EQ(wild->Pixel(1, 0), 0xFF000000u);
}

TEST(Pixmap, ReadsTgaVariants) {
  const TPixmap opaque = Pattern(5, 4, false);
  const TPixmap alpha = Pattern(6, 3, true);
  TPixmap runs(9, 4);  // long runs crossing rows, and single pixels
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x)
      runs.SetPixel(x, y, (y * 9 + x) < 20 ? 0x80112233u : (x % 2 ? 0xFF445566u : 0x00778899u));
  struct Case {
    const char* name;
    Bytes bytes;
    const TPixmap* want;
    bool has_alpha;
  } cases[] = {
      {"24-bit bottom-up", TgaRaw(opaque, 24, false), &opaque, false},
      {"32-bit top-down", TgaRaw(alpha, 32, true), &alpha, true},
      {"RLE 32-bit", TgaRle(runs, 32), &runs, true},
      {"RLE 24-bit", TgaRle(opaque, 24), &opaque, false},
  };
  for (const Case& c : cases) {
    auto p = Decode(c.bytes);
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->has_alpha, c.has_alpha) << c.name;
    if (c.has_alpha) {
      ExpectSamePixels(*p, *c.want);
    } else {
      TPixmap solid = *c.want;  // no alpha in the file: every pixel opaque
      for (int y = 0; y < solid.height; ++y)
        for (int x = 0; x < solid.width; ++x) solid.SetPixel(x, y, solid.Pixel(x, y) | 0xFF000000u);
      ExpectSamePixels(*p, solid);
    }
  }
}

// A colour-mapped TGA (8-bit indices) whose 24-bit map starts at entry `first`.
Bytes TgaMapped(int first, const std::vector<uint32_t>& map, const std::vector<uint8_t>& index, int w) {
  Bytes b{0, 1, 1};
  Le16(b, first);
  Le16(b, static_cast<uint32_t>(map.size()));
  b.push_back(24);
  Le16(b, 0), Le16(b, 0), Le16(b, w), Le16(b, static_cast<uint32_t>(index.size()) / w);
  b.push_back(8), b.push_back(0x20);
  for (uint32_t c : map) TgaPixel(b, c, 24);
  b.insert(b.end(), index.begin(), index.end());
  return b;
}

// Only the entries the map holds are colours: an index below its first entry
// or past its last one is refused (the entries below a late first one were
// once read as transparent black in a picture said to have no alpha).
TEST(Pixmap, ColourMappedTgaUsesOnlyTheEntriesGiven) {
  auto mapped = Decode(TgaMapped(4, {0x102030, 0xA0B0C0}, {4, 5, 5, 4}, 2));
  ASSERT_TRUE(mapped);
  EXPECT_FALSE(mapped->has_alpha);
  EXPECT_EQ(mapped->Pixel(0, 0), 0xFF102030u);
  EXPECT_EQ(mapped->Pixel(1, 0), 0xFFA0B0C0u);
  EXPECT_EQ(mapped->Pixel(0, 1), 0xFFA0B0C0u);

  const Bytes found_by_fuzzing = {0,    1, 1, 0xFF, 0xFF, 1, 0, 0x18, 0, 0, 0, 0, 2, 0,
                                  2,    0, 8, 0,    7,    0x3C, 0x71, 0, 0, 0, 0};
  const std::pair<const char*, Bytes> refused[] = {
      {"index below the first entry", TgaMapped(4, {0x102030, 0xA0B0C0}, {4, 3}, 2)},
      {"index past the last entry", TgaMapped(4, {0x102030, 0xA0B0C0}, {6, 4}, 2)},
      {"map from entry 65535, index 0", found_by_fuzzing},
  };
  for (const auto& [name, bytes] : refused) EXPECT_FALSE(Decode(bytes)) << name;
}

TEST(Pixmap, ReadsJpeg) {
  const TPixmap p = Blocks();
  for (bool grey : {false, true}) {
    auto back = Decode(Jpeg(p, grey ? JpegKind::kGrey : JpegKind::kRgb));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->has_alpha);
    ASSERT_EQ(back->width, 32);
    ASSERT_EQ(back->height, 16);
    for (auto [x, y] : {std::pair{4, 4}, {20, 4}, {4, 12}, {20, 12}}) {
      const uint32_t got = back->Pixel(x, y), want = p.Pixel(x, y);
      EXPECT_EQ(got >> 24, 255u);
      const int r = (got >> 16) & 255, g = (got >> 8) & 255, b = got & 255;
      if (grey) {  // grey comes back as equal channels
        EXPECT_EQ(r, g);
        EXPECT_EQ(g, b);
      } else {
        EXPECT_NEAR(r, static_cast<int>((want >> 16) & 255), 6) << x << "," << y;
        EXPECT_NEAR(g, static_cast<int>((want >> 8) & 255), 6) << x << "," << y;
        EXPECT_NEAR(b, static_cast<int>(want & 255), 6) << x << "," << y;
      }
    }
  }
  // CMYK: no cyan, full magenta and yellow, no black -> red; half black on
  // no ink -> mid grey.
  TPixmap inks(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) inks.SetPixel(x, y, x < 8 ? 0xFFFF0000u : 0x80FFFFFFu);
  auto cmyk = Decode(Jpeg(inks, JpegKind::kCmyk));
  ASSERT_TRUE(cmyk);
  const uint32_t red = cmyk->Pixel(3, 4), grey = cmyk->Pixel(12, 4);
  EXPECT_NEAR(static_cast<int>((red >> 16) & 255), 255, 6);
  EXPECT_NEAR(static_cast<int>((red >> 8) & 255), 0, 6);
  EXPECT_NEAR(static_cast<int>(red & 255), 0, 6);
  for (int shift : {16, 8, 0}) EXPECT_NEAR(static_cast<int>((grey >> shift) & 255), 128, 6);
}

// Every proper prefix of every format is refused; so are files that are
// missing, empty or of no known kind.
TEST(Pixmap, TruncatedMissingAndUnknownFilesGiveNull) {
  const TPixmap p = Pattern(7, 5, true);
  TPixmap q = p;
  q.has_alpha = false;
  const std::vector<std::pair<const char*, Bytes>> files = {
      {"png", Png(p)},          {"png rgb", Png(q, 9)},    {"bmp24", Bmp24(p)},
      {"bmp32", Bmp32Alpha(p)}, {"tga", TgaRaw(p, 32, 0)}, {"tga rle", TgaRle(p, 24)},
      {"jpeg", Jpeg(Blocks(), JpegKind::kRgb)},
  };
  for (const auto& [name, bytes] : files) {
    ASSERT_TRUE(Decode(bytes)) << name;
    for (size_t n = 0; n < bytes.size(); ++n) {
      const Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
      ASSERT_FALSE(Decode(cut)) << name << " cut to " << n << " of " << bytes.size();
    }
  }
  EXPECT_FALSE(media::LoadPixmap("there/is/no/such.png"));
  EXPECT_FALSE(media::LoadPixmapFromMemory(nullptr, 0));
  const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!',
                      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0};
  EXPECT_FALSE(Decode(text));
}

// Headers that claim absurd or impossible sizes are refused before any
// allocation; damaged bytes anywhere never crash the readers.
TEST(Pixmap, DamagedFilesAreRefusedOrReadSafely) {
  const TPixmap p = Pattern(6, 4, true);
  Bytes bmp = Bmp24(p);
  bmp[18] = 0xFF, bmp[19] = 0xFF, bmp[20] = 0x0F;  // width 1 M
  EXPECT_FALSE(Decode(bmp));
  Bytes bmp_bpp = Bmp24(p);
  bmp_bpp[28] = 7;  // no such depth
  EXPECT_FALSE(Decode(bmp_bpp));
  Bytes bmp_rle = Bmp24(p);
  bmp_rle[30] = 1;  // run-length encoded: not read
  EXPECT_FALSE(Decode(bmp_rle));
  Bytes tga = TgaRaw(p, 32, true);
  tga[12] = 0xFF, tga[13] = 0xFF, tga[14] = 0xFF, tga[15] = 0xFF;  // 65535 x 65535
  EXPECT_FALSE(Decode(tga));
  Bytes tga_rle = TgaRle(p, 32);
  tga_rle[18] = 0xFF;  // a run longer than the picture
  EXPECT_FALSE(Decode(tga_rle));
  Bytes png = Png(p);
  png[30] ^= 0x55;  // inside the header chunk: its checksum no longer matches
  EXPECT_FALSE(Decode(png));

  std::mt19937 rng(3);
  const std::vector<Bytes> files = {Png(p), Bmp24(p), Bmp32Alpha(p), TgaRaw(p, 32, false),
                                    TgaRle(p, 32), Jpeg(Blocks(), JpegKind::kRgb)};
  for (const Bytes& f : files) {
    for (int trial = 0; trial < 200; ++trial) {
      Bytes d = f;
      for (int k = 0; k < 1 + trial % 4; ++k) d[rng() % d.size()] = static_cast<uint8_t>(rng());
      auto out = Decode(d);
      if (out) {
        ASSERT_GT(out->width, 0);
        ASSERT_EQ(out->pixels.size(), static_cast<size_t>(out->width) * out->height * 4);
      }
    }
  }
}

// A few bytes whose header claims a picture at the size limit (16384 x 4096,
// a 256 MB buffer) are refused before that buffer is made: the fuzzer found
// each reader below spending tens of milliseconds and 256 MB (a run-length
// TGA twice that) on such a file. A hundred reads take far less than one
// such buffer would.
TEST(Pixmap, TinyFilesClaimingHugePicturesAreRefusedCheaply) {
  Bytes png = Png(Pattern(6, 4, true));
  const uint8_t size[8] = {0, 0, 0x40, 0, 0, 0, 0x10, 0};  // big-endian 16384, 4096
  std::copy(size, size + 8, png.begin() + 16);
  const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + 12, 17));
  for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));

  Bytes jpeg = Jpeg(Blocks(), JpegKind::kRgb);
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // the frame header: height, width
      jpeg[i + 5] = 0x10, jpeg[i + 6] = 0, jpeg[i + 7] = 0x40, jpeg[i + 8] = 0;
      break;
    }

  Bytes tga = TgaHeader(10, 16384, 4096, 32, 8);
  for (uint8_t b : {0xFF, 1, 2, 3, 4}) tga.push_back(b);  // one run of 128 pixels

  const std::pair<const char*, const Bytes*> cases[] = {
      {"png", &png}, {"jpeg", &jpeg}, {"run-length tga", &tga}};
  for (const auto& [name, bytes] : cases) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < 100; ++k) ASSERT_FALSE(Decode(*bytes)) << name;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0) << name;
  }
}

TEST(Pixmap, PixelAccessAndWindow) {
  TPixmap p = Pattern(10, 8, true);
  p.SetPixel(2, 3, 0x80FF4020);
  const uint8_t* bytes = p.Row(3) + 2 * 4;  // stored R, G, B, A
  EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}),
            (std::vector<int>{0xFF, 0x40, 0x20, 0x80}));
  EXPECT_EQ(p.Pixel(2, 3), 0x80FF4020u);
  EXPECT_EQ(p.Pixel(-1, 0), 0u);
  EXPECT_EQ(p.Pixel(10, 0), 0u);
  p.SetPixel(10, 8, 0xFFFFFFFF);  // outside: ignored

  const TPixmap w = p.Window(1, 2, 3, 4);
  ASSERT_EQ(w.width, 3);
  ASSERT_EQ(w.height, 4);
  EXPECT_EQ(w.Pixel(1, 1), p.Pixel(2, 3));
  const TPixmap edge = p.Window(8, 6, 5, 5);  // clipped to the buffer
  EXPECT_EQ(edge.width, 2);
  EXPECT_EQ(edge.height, 2);
  EXPECT_EQ(edge.Pixel(1, 1), p.Pixel(9, 7));
  EXPECT_EQ(p.Window(20, 20, 5, 5).width, 0);
}

}  // namespace
