// Writes the seed corpora of the fuzz targets (all but Setup.ini's) under the
// folder given (tests/fuzz/corpus): small valid files of every kind and depth
// the readers take, made by our own writers (EncodePNG, WriteWav, WriteOgg),
// by libpng and libjpeg, or byte by byte here, plus the damaged files the unit
// tests use (truncated, 65,535 x 65,535 and zero-sized headers, wrong magic,
// palette and bit-depth edge cases). Every output is deterministic.
#include <png.h>
#include <zlib.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "media/sound/audio.h"
#include "media/render/pixmap.h"
#include "scores/replay.h"
#include "scores/scores.h"
#include "scores/scramble.h"
#include "tools/sound_encode.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// The corpus folder taken from the command line. It is set in main before any writer runs, and
// every Write goes beneath it.
fs::path g_root;

// Each target's seeds go in their own subfolder, created on demand. An existing file of the same
// name is overwritten, and the first file that cannot be written stops the run with status 1.
void Write(const std::string& folder, const std::string& name, const Bytes& b) {
  const fs::path dir = g_root / folder;
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  if (!out) {
    std::cerr << "cannot write " << (dir / name) << "\n";
    std::exit(1);
  }
}

// Appends the low byte first. Only the low 16 bits of v are kept, so 0x12345 gives 0x45, 0x23.
void Le16(Bytes& b, uint32_t v) {
  b.push_back(v & 255);
  b.push_back((v >> 8) & 255);
}
// Little-endian in two halves, low half first: 0x11223344 is written as 44 33 22 11.
void Le32(Bytes& b, uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}
// High byte first, the order the PNG, JPEG and TrueType fields below need.
void Be16(Bytes& b, uint32_t v) {
  b.push_back((v >> 8) & 255);
  b.push_back(v & 255);
}
// Big-endian 32 bits as two halves: 0x00010000 gives 00 01 00 00.
void Be32(Bytes& b, uint32_t v) {
  Be16(b, v >> 16);
  Be16(b, v & 0xFFFF);
}
// Overwrites two bytes in place, little-endian, at offset `at`. The bytes must already exist. Used
// to damage one header field of a good file.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = v & 255;
  b[at + 1] = (v >> 8) & 255;
}
// The 32-bit form of Put16, low half at `at`, high half at `at` + 2.
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
// Keeps the first n bytes, or the whole buffer when n is at least its size. Used for the truncated
// seeds.
Bytes Cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(std::min(n, b.size()))); }

// A picture with every pixel different, alpha varying when asked.
media::TPixmap Pattern(int w, int h, bool alpha) {
  // The pixmap starts at w x h. SetPixel takes the colour packed as alpha, red, green, blue from
  // the top byte down.
  media::TPixmap p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // With alpha, pixel (1, 2) gets a = (37 + 22) & 255 = 59, red 13, green 58 and blue 1 ^ 2 =
      // 3. Without alpha, a stays 255, so the picture is opaque.
      const uint32_t a = alpha ? (x * 37 + y * 11) & 255 : 255;
      p.SetPixel(x, y, (a << 24) | ((x * 13) & 255) << 16 | ((y * 29) & 255) << 8 | ((x ^ y) & 255));
    }
  // Records whether the alpha bytes carry meaning, so a writer or reader can tell an opaque
  // picture from one with its own alpha.
  p.has_alpha = alpha;
  return p;
}

// ---- PNG ------------------------------------------------------------------------
Bytes OurPng(const media::TPixmap& p, int level) {
  // Runs our own PNG writer at the given zlib level: 0 gives the stored seed, 6 and 9 compressed
  // ones. A failure ends the run.
  Bytes b;
  if (!media::EncodePNG(p, level, b)) std::exit(1);
  return b;
}

// libpng's write callback. The io pointer is the Bytes vector handed to png_set_write_fn, and each
// block of output is appended to it.
void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Nothing to flush, since the output only ever lives in memory.
void PngFlush(png_structp) {}

// A PNG of any colour type and depth through libpng: sample values follow a
// pattern, palette images get a palette of `colors` entries (and a tRNS
// chunk when `trns`).
Bytes LibPng(int w, int h, int color_type, int depth, bool interlace, int colors = 0, bool trns = false) {
  Bytes out;
  // No error or warning handlers are given, so libpng uses its own defaults.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on any error after setjmp. A seed that cannot be built ends the run.
  if (setjmp(png_jmpbuf(png))) std::exit(1);
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, w, h, depth, color_type,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  std::vector<png_color> palette;
  std::vector<png_byte> alpha;
  // Entry k of the palette has alpha 255 - k * 50. For the five-colour seed that runs 255, 205,
  // 155, 105, 55, so the tRNS seeds mix opaque and partly transparent indices.
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    for (int k = 0; k < colors; ++k) {
      palette.push_back({static_cast<png_byte>(k * 67), static_cast<png_byte>(255 - k * 31),
                         static_cast<png_byte>(k * 13)});
      alpha.push_back(static_cast<png_byte>(255 - k * 50));
    }
    png_set_PLTE(png, info, palette.data(), colors);
    if (trns) png_set_tRNS(png, info, alpha.data(), colors, nullptr);
  } else if (trns && (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_RGB)) {
    png_color_16 key{};
    key.gray = key.red = key.green = key.blue = 1;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  // Samples per pixel for each colour type. Palette and plain grey are 1.
  const int channels = color_type == PNG_COLOR_TYPE_RGB ? 3
                       : color_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
  // Bits per row rounded up to whole bytes. Nine pixels at 1 bit take (9 + 7) / 8 = 2 bytes; 9 RGB
  // pixels at 16 bits take 432 bits, or 54 bytes.
  const size_t row_bytes = (static_cast<size_t>(w) * channels * depth + 7) / 8;
  std::vector<png_byte> image(row_bytes * h);
  // Palette indices must stay below the palette's length. Other types may use any value their
  // depth holds: 2 at 1 bit, 4 at 2 bits, 16 at 4 bits, 256 at 8 or 16 bits.
  const int max = color_type == PNG_COLOR_TYPE_PALETTE ? colors : 1 << std::min(depth, 8);
  for (int y = 0; y < h; ++y)
    for (size_t i = 0; i < row_bytes; ++i) {
      if (depth < 8) {  // several samples per byte, each below `max`
        png_byte v = 0;
        // Each sample is shifted in after the last, the first ending up in the high bits. At depth
        // 2, row 0 byte 0 takes samples 0, 1, 2, 3 and becomes 0b00011011 = 27.
        for (int s = 0; s < 8 / depth; ++s)
          v = static_cast<png_byte>((v << depth) | ((i * 3 + y + s) % max));
        image[y * row_bytes + i] = v;
      } else {
        // At depth 8 and above each byte is set on its own, so a 16-bit sample's two bytes follow
        // the pattern independently.
        image[y * row_bytes + i] = static_cast<png_byte>(
            color_type == PNG_COLOR_TYPE_PALETTE ? (i + y) % max : (i * 41 + y * 7) & 255);
      }
    }
  // One pointer per row into the single image buffer, as png_write_image expects.
  std::vector<png_bytep> rows(h);
  for (int y = 0; y < h; ++y) rows[y] = &image[y * row_bytes];
  png_write_image(png, rows.data());
  png_write_end(png, info);
  // The write struct is freed only on success; error paths leave through std::exit.
  png_destroy_write_struct(&png, &info);
  return out;
}

// Rewrites the header's width and height and its checksum, so that only the
// claimed size is wrong.
Bytes PngWithSize(Bytes b, uint32_t w, uint32_t h) {
  // A PNG's signature takes 8 bytes, and the IHDR length and type 8 more, so the big-endian width
  // sits at offset 16 and the height at 20.
  for (int k = 0; k < 4; ++k) {
    b[16 + k] = (w >> (24 - 8 * k)) & 255;
    b[20 + k] = (h >> (24 - 8 * k)) & 255;
  }
  // The IHDR checksum covers the chunk type and its 13 data bytes: 17 bytes from offset 12. It is
  // stored right after them at offset 29.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, b.data() + 12, 17));
  for (int k = 0; k < 4; ++k) b[29 + k] = (crc >> (24 - 8 * k)) & 255;
  return b;
}

void Pngs() {
  // The odd 7 x 5 size leaves rows that fit no power of two.
  const media::TPixmap rgba = Pattern(7, 5, true), rgb = Pattern(16, 16, false);
  Write("image", "rgba-7x5.png", OurPng(rgba, 6));
  Write("image", "rgb-16x16-stored.png", OurPng(rgb, 0));
  Write("image", "palette-1bit.png", LibPng(9, 3, PNG_COLOR_TYPE_PALETTE, 1, false, 2));
  Write("image", "palette-2bit-trns.png", LibPng(5, 4, PNG_COLOR_TYPE_PALETTE, 2, false, 4, true));
  Write("image", "palette-4bit-interlaced.png", LibPng(11, 9, PNG_COLOR_TYPE_PALETTE, 4, true, 5, true));
  Write("image", "palette-8bit.png", LibPng(6, 6, PNG_COLOR_TYPE_PALETTE, 8, false, 3));
  Write("image", "grey-1bit.png", LibPng(13, 2, PNG_COLOR_TYPE_GRAY, 1, false));
  Write("image", "grey-16bit-trns.png", LibPng(4, 4, PNG_COLOR_TYPE_GRAY, 16, false, 0, true));
  Write("image", "grey-alpha.png", LibPng(5, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false));
  Write("image", "rgb-16bit-interlaced.png", LibPng(9, 9, PNG_COLOR_TYPE_RGB, 16, true));
  Write("image", "rgba-16bit.png", LibPng(3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16, false));
  // Damaged: a checksum that does not match, a cut file, absurd and zero sizes.
  const Bytes good = OurPng(rgba, 9);
  Bytes bad_crc = good;
  // Offset 30 lies inside the IHDR checksum (bytes 29 to 32), so the header data stays intact
  // while the stored checksum no longer matches.
  bad_crc[30] ^= 0x55;
  Write("image", "bad-header-crc.png", bad_crc);
  // Drops the last 12 bytes: the size of the empty end chunk a PNG closes with.
  Write("image", "cut-before-end.png", Cut(good, good.size() - 12));
  Write("image", "huge-65535x65535.png", PngWithSize(good, 65535, 65535));
  // 16384 x 4096 is 2^26 pixels, exactly the side and pixel limits the image target checks
  // against. The data behind it still holds only 7 x 5 pixels.
  Write("image", "limit-16384x4096.png", PngWithSize(good, 16384, 4096));
  Write("image", "zero-width.png", PngWithSize(good, 0, 5));
  // Only the 8-byte signature.
  Write("image", "magic-only.png", Cut(good, 8));
}

// ---- JPEG -----------------------------------------------------------------------
enum class JpegKind { kRgb, kGrey, kCmyk, kProgressive };

Bytes Jpeg(int w, int h, JpegKind kind) {
  // Alpha is asked for only in the CMYK case. Its fourth byte is then the one that varies, giving
  // the K channel something to carry.
  const media::TPixmap p = Pattern(w, h, kind == JpegKind::kCmyk);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // jpeg_std_error installs libjpeg's default handlers, whose error exit ends the process, so no
  // recovery code is needed here.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer, libjpeg allocates the output itself and grows it as needed. It is copied
  // out and freed at the end.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = kind == JpegKind::kGrey ? 1 : kind == JpegKind::kCmyk ? 4 : 3;
  c.in_color_space = kind == JpegKind::kGrey ? JCS_GRAYSCALE : kind == JpegKind::kCmyk ? JCS_CMYK : JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so the colour space must be set before this call.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 75, TRUE);
  // Progressive output uses the SOF2 frame marker; the baseline kinds use SOF0. JpegWithSize looks
  // for both.
  if (kind == JpegKind::kProgressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // Sized for up to four components per pixel, the most any kind here uses.
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  while (c.next_scanline < c.image_height) {
    const uint8_t* s = p.Row(static_cast<int>(c.next_scanline));
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < c.input_components; ++k) row[x * c.input_components + k] = s[x * 4 + k];
    JSAMPROW r[1] = {row.data()};
    jpeg_write_scanlines(&c, r, 1);
  }
  jpeg_finish_compress(&c);
  Bytes b(out, out + size);
  jpeg_destroy_compress(&c);
  // The buffer from jpeg_mem_dest belongs to the caller, so it is freed once its bytes are copied.
  std::free(out);
  return b;
}

// The frame header's height and width (after the SOF marker's length and
// precision bytes).
Bytes JpegWithSize(Bytes b, uint32_t w, uint32_t h) {
  // The search starts after the two-byte start-of-image marker. The bound i + 9 < size keeps bytes
  // up to i + 8 in range. Only the first frame header found is patched.
  for (size_t i = 2; i + 9 < b.size(); ++i)
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
      // The marker is followed by a two-byte length and a precision byte, so the height is at i +
      // 5 and the width at i + 7, both big-endian.
      b[i + 5] = h >> 8, b[i + 6] = h & 255, b[i + 7] = w >> 8, b[i + 8] = w & 255;
      return b;
    }
  // A JPEG without a SOF0 or SOF2 header cannot be resized, so the run ends.
  std::exit(1);
}

void Jpegs() {
  const Bytes rgb = Jpeg(16, 16, JpegKind::kRgb);
  Write("image", "rgb-16x16.jpg", rgb);
  Write("image", "grey-9x7.jpg", Jpeg(9, 7, JpegKind::kGrey));
  Write("image", "cmyk-16x8.jpg", Jpeg(16, 8, JpegKind::kCmyk));
  Write("image", "progressive-17x9.jpg", Jpeg(17, 9, JpegKind::kProgressive));
  // Half of the baseline file, cut somewhere in its headers or scan data.
  Write("image", "cut-half.jpg", Cut(rgb, rgb.size() / 2));
  Write("image", "huge-65535x65535.jpg", JpegWithSize(rgb, 65535, 65535));
  Write("image", "limit-16384x4096.jpg", JpegWithSize(rgb, 16384, 4096));
  Write("image", "zero-height.jpg", JpegWithSize(rgb, 16, 0));
}

// ---- BMP ------------------------------------------------------------------------
// A BMP of the given depth with the BITMAPINFOHEADER (40 bytes) or a longer
// one carrying masks; `compression` 3 adds bit fields. Pixel bytes follow a
// pattern; palettes have `colors` entries.
Bytes Bmp(int w, int h, int bpp, uint32_t compression = 0, int colors = 0, uint32_t hsize = 40,
          std::vector<uint32_t> masks = {}) {
  // Rows are padded to four bytes. A 13-pixel 1-bit row needs (13 + 31) / 32 * 4 = 4 bytes; three
  // 24-bit pixels need 12.
  const uint32_t stride = ((static_cast<uint32_t>(w) * bpp + 31) / 32) * 4;
  // With the 40-byte header, the masks follow it and push the pixels back. Longer headers hold the
  // masks inside themselves, so they add nothing.
  const uint32_t masks_after = hsize == 40 ? 4 * static_cast<uint32_t>(masks.size()) : 0;
  // Pixel data starts after the 14-byte file header, the info header, any trailing masks and four
  // bytes per palette entry.
  const uint32_t offset = 14 + hsize + masks_after + 4 * colors;
  Bytes b{'B', 'M'};
  // A negative height marks a top-down picture, so the sizes use its absolute value.
  Le32(b, offset + stride * std::abs(h));
  Le32(b, 0);
  Le32(b, offset);
  Le32(b, hsize);
  Le32(b, static_cast<uint32_t>(w));
  // Written as stored, so -3 becomes 0xFFFFFFFD in the file.
  Le32(b, static_cast<uint32_t>(h));
  Le16(b, 1);
  Le16(b, bpp);
  Le32(b, compression);
  Le32(b, stride * std::abs(h));
  Le32(b, 2835), Le32(b, 2835);
  Le32(b, colors);
  Le32(b, 0);
  // With hsize 56 or 124, these words land in the header's own mask fields. With 40 they form the
  // extra words counted in masks_after.
  for (uint32_t m : masks) Le32(b, m);  // in the long header, or right after the short one
  while (b.size() < 14 + hsize + masks_after) b.push_back(0);
  // Four-byte palette entries with the top byte left zero.
  for (int k = 0; k < colors; ++k) Le32(b, (k * 0x3F1D27u) & 0xFFFFFF);
  for (uint32_t i = 0; i < stride * std::abs(h); ++i) b.push_back(static_cast<uint8_t>(i * 29 + i / 7));
  return b;
}

// The old OS/2 header: 12 bytes, three-byte palette entries.
Bytes BmpOs2(int w, int h, int bpp, int colors) {
  // The same four-byte row padding as the Windows header.
  const uint32_t stride = ((static_cast<uint32_t>(w) * bpp + 31) / 32) * 4;
  // 12-byte core header, then three bytes per palette entry.
  const uint32_t offset = 14 + 12 + 3 * colors;
  Bytes b{'B', 'M'};
  Le32(b, offset + stride * h);
  Le32(b, 0);
  Le32(b, offset);
  Le32(b, 12);
  // Width, height, planes and depth are 16-bit fields in this header.
  Le16(b, w), Le16(b, h), Le16(b, 1), Le16(b, bpp);
  for (int k = 0; k < colors; ++k) b.push_back(k * 40), b.push_back(255 - k * 20), b.push_back(k * 5);
  for (uint32_t i = 0; i < stride * h; ++i) b.push_back(static_cast<uint8_t>(i * 13));
  return b;
}

void Bmps() {
  Write("image", "palette-1bit.bmp", Bmp(13, 3, 1, 0, 2));
  Write("image", "palette-4bit.bmp", Bmp(5, 4, 4, 0, 16));
  Write("image", "palette-8bit-few-colors.bmp", Bmp(3, 2, 8, 0, 3));
  // Depth 8 with a colour count of 0 means the full 256-entry palette is implied, yet none is
  // stored, so the pixels begin where the palette should.
  Write("image", "palette-8bit-implied-256-missing.bmp", Bmp(4, 4, 8, 0, 0));  // none stored
  Write("image", "rgb555-16bit.bmp", Bmp(5, 3, 16));
  Write("image", "rgb565-bitfields.bmp", Bmp(6, 2, 16, 3, 0, 40, {0xF800, 0x07E0, 0x001F}));
  Write("image", "rgb-24bit.bmp", Bmp(3, 5, 24));
  Write("image", "top-down-24bit.bmp", Bmp(4, -3, 24));
  Write("image", "xrgb-32bit.bmp", Bmp(3, 3, 32));
  Write("image", "argb-32bit-v3.bmp", Bmp(4, 3, 32, 3, 0, 56, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}));
  Write("image", "argb-32bit-alphabitfields.bmp",
        Bmp(2, 2, 32, 6, 0, 40, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}));
  Write("image", "v5-header-24bit.bmp", Bmp(3, 2, 24, 0, 0, 124));
  Write("image", "os2-4bit.bmp", BmpOs2(5, 3, 4, 16));
  Write("image", "os2-24bit.bmp", BmpOs2(3, 3, 24, 0));
  // Damaged.
  const Bytes good = Bmp(6, 4, 24);
  // Copies the good 6 x 4 file and overwrites one 2- or 4-byte field. Offsets follow the layout
  // above: 10 pixel offset, 14 header size, 18 width, 22 height, 28 depth, 30 compression, 46
  // colour count.
  auto patched = [&](size_t at, uint32_t v, int width) {
    Bytes b = good;
    if (width == 2) Put16(b, at, v);
    else Put32(b, at, v);
    return b;
  };
  Write("image", "width-1M.bmp", patched(18, 0xFFFFF, 4));
  Bytes huge = patched(18, 65535, 4);
  Put32(huge, 22, 65535);
  Write("image", "huge-65535x65535.bmp", huge);
  Write("image", "zero-width.bmp", patched(18, 0, 4));
  Write("image", "height-min-int.bmp", patched(22, 0x80000000u, 4));
  Write("image", "depth-7.bmp", patched(28, 7, 2));
  Write("image", "run-length.bmp", patched(30, 1, 4));
  Write("image", "pixels-past-end.bmp", patched(10, 0xFFFFFF00u, 4));
  Write("image", "header-size-2000.bmp", patched(14, 2000, 4));
  Write("image", "cut-in-pixels.bmp", Cut(good, good.size() - 5));
  Bytes colors = Bmp(3, 2, 8, 0, 3);
  // Offset 46 is the colour count. It now claims 300 while three entries are stored.
  Put32(colors, 46, 300);  // more colours than eight bits index
  Write("image", "palette-300-colors.bmp", colors);
  Write("image", "bitfields-24bit.bmp", Bmp(2, 2, 24, 3, 0, 40, {0xFF0000, 0xFF00, 0xFF}));
  // Bit-field compression whose masks select no bits at all.
  Write("image", "bitfields-zero-masks.bmp", Bmp(2, 2, 16, 3, 0, 40, {0, 0, 0}));
}

// ---- TGA ------------------------------------------------------------------------
struct Tga {
  // Image type, size, bits per pixel and the descriptor byte; then the colour map's type, first
  // index, length and entry bits; then the optional id text.
  int type, w, h, bpp, desc;
  int map_type, map_first, map_length, map_bits;
  std::string id;
  Tga(int type, int w, int h, int bpp, int desc, int map_type = 0, int map_first = 0,
      int map_length = 0, int map_bits = 0, std::string id = "")
      : type(type), w(w), h(h), bpp(bpp), desc(desc), map_type(map_type), map_first(map_first),
        map_length(map_length), map_bits(map_bits), id(std::move(id)) {}
};

Bytes TgaHeader(const Tga& t) {
  // Field order of the 18-byte TGA header: id length, map type, image type, map first index and
  // length, entry bits, a zero origin, width, height, depth, descriptor. The id follows.
  Bytes b{static_cast<uint8_t>(t.id.size()), static_cast<uint8_t>(t.map_type), static_cast<uint8_t>(t.type)};
  Le16(b, t.map_first);
  Le16(b, t.map_length);
  b.push_back(static_cast<uint8_t>(t.map_bits));
  Le16(b, 0), Le16(b, 0);
  Le16(b, t.w);
  Le16(b, t.h);
  b.push_back(static_cast<uint8_t>(t.bpp));
  b.push_back(static_cast<uint8_t>(t.desc));
  b.insert(b.end(), t.id.begin(), t.id.end());
  return b;
}

// A TGA with a pattern of pixels (indices below the map's length for
// colour-mapped ones); RLE types get runs of two and raw packets in turn.
Bytes TgaFile(const Tga& t) {
  Bytes b = TgaHeader(t);
  // Bytes per map entry, rounded up: 15 bits give 2, 17 and 24 give 3.
  const size_t entry = (t.map_bits + 7) / 8;
  for (size_t i = 0; i < entry * t.map_length; ++i) b.push_back(static_cast<uint8_t>(i * 53 + 7));
  const size_t px = (t.bpp + 7) / 8;
  auto pixel = [&](size_t k) {
    for (size_t i = 0; i < px; ++i)
      b.push_back(static_cast<uint8_t>((t.type & 7) == 1 ? k % t.map_length : k * 37 + i * 91));
  };
  const size_t count = static_cast<size_t>(t.w) * t.h;
  // The RLE types here (9, 10 and 11) all have bit 8 set.
  if (t.type & 8) {
    size_t done = 0;
    for (int packet = 0; done < count; ++packet) {
      // Even packets are raw with up to three pixels; odd ones are runs of two. Twelve pixels go
      // as raw 3, run 2, raw 3, run 2, raw 2.
      const size_t n = std::min<size_t>(packet % 2 ? 2 : 3, count - done);
      if (packet % 2) {
        // A run header is 0x80 plus the count less one, followed by a single pixel to repeat.
        b.push_back(static_cast<uint8_t>(0x80 | (n - 1)));
        pixel(done);
      } else {
        b.push_back(static_cast<uint8_t>(n - 1));
        for (size_t k = 0; k < n; ++k) pixel(done + k);
      }
      done += n;
    }
  } else {
    for (size_t k = 0; k < count; ++k) pixel(k);
  }
  return b;
}

void Tgas() {
  for (int bits : {15, 16, 24, 32}) {
    // Colour-mapped 5 x 3 pictures with 8-bit indices. The map starts at index 2, holds six
    // entries of the given width, and has eight alpha bits for 16- and 32-bit entries.
    Tga mapped{1, 5, 3, 8, bits == 16 || bits == 32 ? 8 : 0, 1, 2, 6, bits};
    Write("image", "mapped-" + std::to_string(bits) + "bit.tga", TgaFile(mapped));
    // The low descriptor bits give the alpha bits: 8 at 32, 1 at 16. 0x20 sets top-down row order.
    Tga rgb{2, 4, 3, bits, (bits == 32 ? 8 : bits == 16 ? 1 : 0) | 0x20};
    Write("image", "true-" + std::to_string(bits) + "bit.tga", TgaFile(rgb));
    // The same picture as run-length packets.
    rgb.type = 10;
    Write("image", "rle-true-" + std::to_string(bits) + "bit.tga", TgaFile(rgb));
  }
  Write("image", "grey.tga", TgaFile({3, 6, 2, 8, 0}));
  Write("image", "rle-grey.tga", TgaFile({11, 5, 5, 8, 0x20}));
  Write("image", "rle-mapped.tga", TgaFile({9, 4, 4, 8, 0, 1, 0, 4, 24}));
  // 0x30 adds right-to-left order to top-down. The id text sits between header and pixels.
  Write("image", "right-to-left-with-id.tga", TgaFile({2, 3, 2, 24, 0x30, 0, 0, 0, 0, "thornwick"}));
  // A true-colour type that still carries a colour map, which must be skipped to reach the pixels.
  Write("image", "true-color-with-map.tga", TgaFile({2, 2, 2, 24, 0, 1, 0, 3, 24}));
  // Damaged.
  Bytes h = TgaFile({2, 1, 1, 32, 8});
  // Offsets 12 and 14 are the width and height. This 1 x 1 file now claims 65535 x 65535.
  Put16(h, 12, 65535), Put16(h, 14, 65535);
  Write("image", "huge-65535x65535.tga", h);
  // A header only, claiming 2^26 pixels. It is followed by one run packet: 0xFF repeats the next
  // four-byte pixel 128 times, leaving the rest of the picture missing.
  Bytes limit = TgaHeader({10, 16384, 4096, 32, 8});
  limit.push_back(0xFF), limit.push_back(1), limit.push_back(2), limit.push_back(3), limit.push_back(4);
  Write("image", "rle-limit-16384x4096.tga", limit);
  Bytes zero = TgaFile({2, 3, 3, 24, 0});
  Put16(zero, 12, 0);
  Write("image", "zero-width.tga", zero);
  Bytes run = TgaFile({10, 3, 2, 24, 0x20});
  // With no id or map, offset 18 is the first packet header. 0xFF asks for 128 pixels of a 3 x 2
  // picture.
  run[18] = 0xFF;  // a run longer than the picture
  Write("image", "rle-overlong-run.tga", run);
  Bytes index = TgaFile({1, 3, 1, 8, 0, 1, 4, 2, 24});
  // The last byte is the last pixel's index. The map holds only two entries, starting at index 4.
  index[index.size() - 1] = 200;  // an index past the colour map
  Write("image", "mapped-index-past-map.tga", index);
  // The first index sits at the top of its 16-bit range.
  Write("image", "mapped-first-65535.tga", TgaFile({1, 2, 2, 8, 0, 1, 65535, 1, 24}));
  // 17-bit entries take three bytes each in TgaFile.
  Write("image", "map-bits-17.tga", TgaFile({1, 2, 2, 8, 0, 1, 0, 2, 17}));
  const Bytes good = TgaFile({2, 4, 4, 24, 0});
  Write("image", "cut-in-pixels.tga", Cut(good, good.size() - 1));
  // No known magic at all.
  Write("image", "text.txt", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!',
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // The BMP magic with two bytes after it, shorter than any header.
  Write("image", "bm-only.bmp", Bytes{'B', 'M', 0, 0});
}

// ---- Fonts ----------------------------------------------------------------------
// Font seeds start with two bytes for the target: the pixel size less one
// and the style.
Bytes FontSeed(int pixels, int style, const Bytes& file) {
  // The font target reads pixel size as 1 + byte % 64, so storing pixels - 1 asks for exactly
  // `pixels` for sizes 1 to 64: 16 is stored as 15.
  Bytes b{static_cast<uint8_t>(pixels - 1), static_cast<uint8_t>(style)};
  b.insert(b.end(), file.begin(), file.end());
  return b;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A BDF bitmap font of 16 pixels at 1, 2, 4 or 8 bits per pixel (the last
// three give FreeType's grey pixel modes) with an 'A', a box, a space and an
// e acute.
Bytes Bdf(int bpp, int dwidth = 8, int bbx_w = 8) {
  std::string s = "STARTFONT 2.1\nFONT -thornwick-seed-medium-r-normal--16-160-75-75-c-80-iso10646-1\n";
  // The fourth SIZE field gives the bits per pixel of the glyph bitmaps.
  s += "SIZE 16 75 75 " + std::to_string(bpp) + "\nFONTBOUNDINGBOX " + std::to_string(bbx_w) +
       " 16 0 -4\n";
  // The property count and CHARS 4 must match the five properties and four glyph calls below.
  s += "STARTPROPERTIES 5\nFONT_ASCENT 12\nFONT_DESCENT 4\nPIXEL_SIZE 16\n"
       "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS 4\n";
  // Hex bytes per bitmap row: 8 pixels at 1 bit take 1 byte; 60 pixels at 8 bits take 60.
  const int row_bytes = (bbx_w * bpp + 7) / 8;
  auto glyph = [&](const char* name, int code, int rows, int seed) {
    s += std::string("STARTCHAR ") + name + "\nENCODING " + std::to_string(code) +
         "\nSWIDTH 500 0\nDWIDTH " + std::to_string(dwidth) + " 0\nBBX " + std::to_string(bbx_w) +
         " " + std::to_string(rows) + " 0 0\nBITMAP\n";
    static const char* hex = "0123456789ABCDEF";
    for (int r = 0; r < rows; ++r) {
      for (int k = 0; k < row_bytes; ++k) {
        // Row r, byte k of a glyph holds (r * 37 + k * 11 + seed) & 255, written as two hex
        // digits.
        const int v = (r * 37 + k * 11 + seed) & 255;
        s += hex[v >> 4];
        s += hex[v & 15];
      }
      s += "\n";
    }
    s += "ENDCHAR\n";
  };
  glyph("A", 65, 12, 1);
  glyph("currency", 164, 10, 2);
  // The space has zero bitmap rows, giving an empty glyph with an advance.
  glyph("space", 32, 0, 0);
  glyph("eacute", 233, 14, 3);
  s += "ENDFONT\n";
  return Text(s);
}

// A minimal TrueType font: a box (glyph 0), 'A' (a triangle with a hole,
// straight lines), 'o' (quadratic curves) and a space, mapped through a
// format 4 table as Unicode (platform 3, encoding 1) or as symbols (3, 0).
Bytes TrueType(bool symbol) {
  struct Point {
    int x, y;
    bool on;
  };
  using Contour = std::vector<Point>;
  // Glyph 0 is a box of two contours; glyph 1 is two triangles; glyph 2 mixes on- and off-curve
  // points; glyph 3 has no outline.
  const std::vector<std::vector<Contour>> glyphs = {
      {{{50, 0, 1}, {50, 700, 1}, {450, 700, 1}, {450, 0, 1}},
       {{100, 50, 1}, {400, 50, 1}, {400, 650, 1}, {100, 650, 1}}},
      {{{0, 0, 1}, {300, 700, 1}, {600, 0, 1}}, {{200, 200, 1}, {400, 200, 1}, {300, 450, 1}}},
      {{{250, 0, 0}, {0, 0, 0}, {0, 250, 1}, {0, 500, 0}, {250, 500, 1}, {500, 500, 0},
        {500, 250, 1}, {500, 0, 0}}},
      {},
  };
  // Advances in font units at 1000 per em, so 500 is half an em: 8 pixels at 16.
  const int advances[] = {500, 600, 550, 250};
  const int n = static_cast<int>(glyphs.size());

  Bytes glyf, loca;
  for (const auto& g : glyphs) {
    // Short loca offsets store half the byte offset. The head table selects this format, and the
    // four-byte padding keeps every offset even.
    Be16(loca, static_cast<uint32_t>(glyf.size() / 2));
    // An empty glyph writes no glyf data, so its loca entry equals the next one and its length is
    // zero.
    if (g.empty()) continue;
    int x0 = 10000, y0 = 10000, x1 = -10000, y1 = -10000, points = 0;
    for (const Contour& c : g)
      for (const Point& p : c) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        ++points;
      }
    Be16(glyf, static_cast<uint32_t>(g.size()));
    Be16(glyf, x0), Be16(glyf, y0), Be16(glyf, x1), Be16(glyf, y1);
    int end = -1;
    // Each entry is the index of a contour's last point, counted across the glyph. The box's two
    // four-point contours give 3 and 7.
    for (const Contour& c : g) Be16(glyf, end += static_cast<int>(c.size()));
    Be16(glyf, 0);  // no instructions
    // Only the on-curve bit is set, so no coordinate is short or repeated and each delta takes two
    // bytes.
    for (const Contour& c : g)
      for (const Point& p : c) glyf.push_back(p.on ? 1 : 0);  // two-byte coordinates follow
    int last = 0;
    for (const Contour& c : g)
      for (const Point& p : c) Be16(glyf, static_cast<uint16_t>(p.x - last)), last = p.x;
    last = 0;
    for (const Contour& c : g)
      for (const Point& p : c) Be16(glyf, static_cast<uint16_t>(p.y - last)), last = p.y;
    (void)points;
    while (glyf.size() % 4) glyf.push_back(0);
  }
  // The closing entry marks the end of glyf, so glyph k spans loca[k] to loca[k + 1].
  Be16(loca, static_cast<uint32_t>(glyf.size() / 2));

  Bytes head;
  Be32(head, 0x00010000), Be32(head, 0x00010000), Be32(head, 0), Be32(head, 0x5F0F3CF5);
  // Flags, then 1000 units per em.
  Be16(head, 0x000B), Be16(head, 1000);
  for (int k = 0; k < 4; ++k) Be32(head, 0);  // created, modified
  Be16(head, 0), Be16(head, 0), Be16(head, 600), Be16(head, 700);
  // The fourth field here is the loca format, 0 for the short offsets written above.
  Be16(head, 0), Be16(head, 8), Be16(head, 2), Be16(head, 0), Be16(head, 0);

  Bytes hhea;
  // Ascender 800 and descender -200, stored through a 16-bit cast.
  Be32(hhea, 0x00010000), Be16(hhea, 800), Be16(hhea, static_cast<uint16_t>(-200)), Be16(hhea, 0);
  Be16(hhea, 600), Be16(hhea, 0), Be16(hhea, 0), Be16(hhea, 600);
  Be16(hhea, 1), Be16(hhea, 0), Be16(hhea, 0);
  for (int k = 0; k < 5; ++k) Be16(hhea, 0);
  // One metric per glyph, so every glyph has its own hmtx advance.
  Be16(hhea, n);

  Bytes maxp;
  // Version 1.0 limits: n glyphs, at most 8 points and 2 contours per glyph, which match the box
  // and the curved glyph.
  Be32(maxp, 0x00010000), Be16(maxp, n), Be16(maxp, 8), Be16(maxp, 2), Be16(maxp, 0), Be16(maxp, 0);
  Be16(maxp, 2);
  for (int k = 0; k < 8; ++k) Be16(maxp, 0);

  Bytes hmtx;
  // An advance and a zero left side bearing for each glyph.
  for (int k = 0; k < n; ++k) Be16(hmtx, advances[k]), Be16(hmtx, 0);

  // Segments: space, 'A' (and 0xF041 for symbols), 'o', the closing 0xFFFF.
  const uint32_t base = symbol ? 0xF000 : 0;
  // Each segment covers one character. Symbol fonts shift the characters into the 0xF000 range.
  const std::vector<std::pair<uint32_t, int>> segs = {{base + ' ', 3}, {base + 'A', 1}, {base + 'o', 2}};
  Bytes sub;
  // One more segment for the 0xFFFF end.
  const int segcount = static_cast<int>(segs.size()) + 1;
  // Format 4, then its length of 16 fixed bytes plus four 16-bit arrays of segcount entries: 48
  // bytes for four segments.
  Be16(sub, 4), Be16(sub, 16 + 8 * segcount), Be16(sub, 0), Be16(sub, 2 * segcount);
  Be16(sub, 4), Be16(sub, 1), Be16(sub, 2 * segcount - 4);
  for (auto [c, g] : segs) Be16(sub, c);
  Be16(sub, 0xFFFF), Be16(sub, 0);
  for (auto [c, g] : segs) Be16(sub, c);
  Be16(sub, 0xFFFF);
  // The delta is added to the character modulo 65536. 'A' (65) to glyph 1 gives 1 - 65 = -64,
  // stored as 0xFFC0.
  for (auto [c, g] : segs) Be16(sub, static_cast<uint16_t>(g - static_cast<int>(c)));
  // Delta 1 wraps 0xFFFF to glyph 0.
  Be16(sub, 1);
  // Zero range offsets make every segment use its delta directly.
  for (int k = 0; k < segcount; ++k) Be16(sub, 0);
  Bytes cmap;
  // One encoding record, platform 3, whose subtable starts 12 bytes in, after the 4-byte header
  // and the 8-byte record.
  Be16(cmap, 0), Be16(cmap, 1), Be16(cmap, 3), Be16(cmap, symbol ? 0 : 1), Be32(cmap, 12);
  cmap.insert(cmap.end(), sub.begin(), sub.end());

  Bytes post;
  // Version 3 post table: fixed fields only, no glyph names.
  Be32(post, 0x00030000);
  for (int k = 0; k < 7; ++k) Be32(post, 0);

  // Tables in ascending tag order, the order a TrueType table directory is sorted in.
  const std::vector<std::pair<const char*, Bytes*>> tables = {
      {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
      {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}, {"post", &post}};
  Bytes out;
  const int count = static_cast<int>(tables.size());
  // Eight tables: search range 16 * 8 = 128, entry selector 3, range shift 0.
  Be32(out, 0x00010000), Be16(out, count), Be16(out, 128), Be16(out, 3), Be16(out, count * 16 - 128);
  // The first table follows the 12-byte header and 16 bytes per directory record: 140.
  uint32_t offset = 12 + 16 * count;
  for (auto [tag, t] : tables) {
    out.insert(out.end(), tag, tag + 4);
    uint32_t sum = 0;
    Bytes padded = *t;
    while (padded.size() % 4) padded.push_back(0);
    for (size_t i = 0; i < padded.size(); i += 4)
      sum += (uint32_t{padded[i]} << 24) | (padded[i + 1] << 16) | (padded[i + 2] << 8) | padded[i + 3];
    Be32(out, sum), Be32(out, offset), Be32(out, static_cast<uint32_t>(t->size()));
    // Offsets advance by the padded size, matching the padding the next loop writes, so each table
    // starts on a four-byte boundary.
    offset += static_cast<uint32_t>(padded.size());
  }
  for (auto [tag, t] : tables) {
    out.insert(out.end(), t->begin(), t->end());
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

void Fonts() {
  // Plain 16-pixel seeds at every BDF depth.
  for (int bpp : {1, 2, 4, 8}) Write("font", "bdf-" + std::to_string(bpp) + "bit-16px", FontSeed(16, 0, Bdf(bpp)));
  Write("font", "bdf-1bit-bold-italic", FontSeed(16, 3, Bdf(1)));
  // An advance of 200 and a 60-pixel-wide box, far wider than the bounding box of other fonts.
  Write("font", "bdf-wide-glyphs", FontSeed(16, 0, Bdf(8, 200, 60)));
  // A 16-pixel bitmap font asked for at 15 pixels.
  Write("font", "bdf-wrong-size", FontSeed(15, 0, Bdf(1)));
  const Bytes ttf = TrueType(false);
  Write("font", "ttf-16px", FontSeed(16, 0, ttf));
  // Style 1 is bold.
  Write("font", "ttf-1px-bold", FontSeed(1, 1, ttf));
  Write("font", "ttf-64px-bold-italic", FontSeed(64, 3, ttf));
  Write("font", "ttf-symbol-12px-italic", FontSeed(12, 2, TrueType(true)));
  // Half of the TrueType file, cut somewhere in its tables.
  Write("font", "ttf-cut", FontSeed(16, 0, Cut(ttf, ttf.size() / 2)));
  Write("font", "not-a-font", FontSeed(16, 0, Text("this is not a font\n")));
}

// ---- Sound ----------------------------------------------------------------------
// The audio target reads its input as a sound file and as a song file.
void Sounds() {
  std::vector<float> tone(400);
  // A ramp from -0.5 up to 0.48 that restarts every 50 samples; sample 25 is 0.
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>((i % 50) / 50.0 - 0.5);
  // The writers take a path. Each output lands in this temporary file, is copied into the corpus,
  // then removed by keep.
  const fs::path tmp = g_root / ".seed.tmp";
  auto keep = [&](const char* name) {
    std::ifstream in(tmp, std::ios::binary);
    Write("audio_input", name, Bytes(std::istreambuf_iterator<char>(in), {}));
    fs::remove(tmp);
  };
  if (!media::WriteWav(tmp.string(), tone, 1, 22050)) std::exit(1);
  keep("mono-22050.wav");
  // The same 400 values written with two channels.
  if (!media::WriteWav(tmp.string(), tone, 2, 44100)) std::exit(1);
  keep("stereo-44100.wav");
  // The first 200 samples as Ogg at 8000 Hz.
  if (!media::WriteOgg(tmp.string(), std::vector<float>(tone.begin(), tone.begin() + 200), 1, 8000)) std::exit(1);
  keep("mono-8000.ogg");
  // A song text in the same form the audio target reads when it writes its input as music/f.ini.
  Write("audio_input", "song.ini",
        Text("; a short song\n[DRUMS]\nSTRETCH = RANDOM\n\"1 3 2 3 1 3 2 3 \"\n\"5   8 8 5   8 88\"\n\n"
             "[CHORDS]\n\"qqqqttttyyyyrrrr\"\n\n[BASS]\n\"q   q   t   q   \"\n\n"
             "[MELODY]\nSTRETCH = RANDOM+\n\"q w e t e w q   \"\n"));
}

// ---- Score texts and server requests ------------------------------------------------
// The scores text target reads "body NUL key"; the server request target
// reads a flags byte (1: scramble the input first, 2: POST) and then path,
// week, input and address, each ended by NUL.
void Texts() {
  // Body, a NUL, then the key, as the scores text target splits its input.
  auto with_key = [](const std::string& body, const std::string& key) {
    Bytes b = Text(body);
    b.push_back(0);
    b.insert(b.end(), key.begin(), key.end());
    return b;
  };
  // The default key is built before the first Scramble call.
  scores::BuildDefaultKey();
  // No NUL and no key part.
  Write("scores_text", "scrambled-default-key", Text(scores::Scramble("Ann|1234|5", "")));
  Write("scores_text", "scrambled-game-code",
        with_key(scores::Scramble("Ann|secret", scores::GameCode), scores::GameCode));
  // Content-Length 9 matches the nine body bytes.
  Write("scores_text", "reply",
        Text("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n\r\nWelcome!\n"));
  // Upper- and lower-case escapes, a plus sign, an escape with bad digits and one cut short at the
  // end.
  Write("scores_text", "url-encoded", Text("name%3DAnn%20Lee%26score%3d120+%zz%4"));

  auto request = [](int flags, const std::string& path, const std::string& week,
                    const std::string& input) {
    // The flags byte, then path, week and input each ended by a NUL. The address runs to the end
    // of the input.
    Bytes b{static_cast<uint8_t>(flags)};
    for (const std::string* part : {&path, &week, &input}) {
      b.insert(b.end(), part->begin(), part->end());
      b.push_back(0);
    }
    const std::string address = "127.0.0.1";
    b.insert(b.end(), address.begin(), address.end());
    return b;
  };
  const std::string week = std::to_string(scores::WeekNumber);
  std::string stats;
  // Thirty fields: |0|7|14|...|203.
  for (int k = 0; k < 30; ++k) stats += "|" + std::to_string(k * 7);
  const std::string record = "1200|Ann|3|45000|2|1|0|1|" + std::string(scores::BestSeparator) + stats;
  // Flags 3 scramble the input and send it as POST.
  Write("server_request", "login", request(3, "//vurezar/login.php", week, "Ann1|secret1"));
  Write("server_request", "upload", request(3, "//vurezar/scores.php", week, "Ann1|secret1|" + record));
  Write("server_request", "table", request(0, "//vurezar/tables/" + week + "/1", "", ""));
  // POST with the input left unscrambled.
  Write("server_request", "unscrambled-login", request(2, "/vurezar/login.php", week, "0A1B2C3D"));
  Write("server_request", "unknown-path", request(0, "/index.html", "", ""));
  // The whole input is also read as a request head and as a name.
  Write("server_request", "head-two-lengths",
        Text("GET //vurezar/tables/269/1.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\n"));
  Write("server_request", "look-alike-name", Text("A\xADI1ice \xA0\xC9\xDF\x9B rn vv0"));
}

}  // namespace

// Replays: an empty game, a game with every kind of event, shots in flight
// and clock seeds, and the same damaged (truncated, a byte flipped).
void Replays() {
  // Only the header fields are set, so the first file carries no events.
  scores::Replay r;
  r.version = "0.1";
  r.rules = 0x12345678;
  r.fieldWidth = 1280;
  r.fieldHeight = 960;
  r.phases.assign(101, 90);
  r.record.Name = "Seed";
  r.record.Timestamp = 20261213124500;
  const auto bytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  Write("replay", "empty.replay", bytes(scores::EncodeReplay(r)));
  r.mode = 2;
  r.frames = 400;
  r.bullets = {{300, 500, 0, 32}, {300, 500, -26, 0}};
  r.seedResiduals = {123456, 3, -2, 0, 17, -400};
  // Events in frame order, the last a quit at the final frame (400).
  r.events = {{1, scores::ReplayEvent::Kind::kControls, 1, 0, 0},
              {40, scores::ReplayEvent::Kind::kControls, 3, 0, 0},
              {41, scores::ReplayEvent::Kind::kControls, 1, 0, 0},
              {200, scores::ReplayEvent::Kind::kField, 0, 1600, 900},
              {400, scores::ReplayEvent::Kind::kQuit, 0, 0, 0}};
  r.record.Score = 4321;
  r.record.Best[6] = 40;
  r.record.Quit = 1;
  // Encoded once. The damaged seeds are cut or changed from this same text.
  const std::string full = scores::EncodeReplay(r);
  Write("replay", "events.replay", bytes(full));
  Write("replay", "truncated.replay", bytes(full.substr(0, full.size() / 2)));
  std::string flipped = full;
  // XOR with 0x40 flips a single bit of the byte a third of the way in.
  flipped[full.size() / 3] ^= 0x40;
  Write("replay", "flipped.replay", bytes(flipped));
}

int main(int argc, char** argv) {
  // Exactly one argument, the corpus folder; otherwise status 2.
  if (argc != 2) {
    std::cerr << "usage: make_seeds CORPUS_FOLDER (tests/fuzz/corpus)\n";
    return 2;
  }
  // Must be set before the writers run, since every Write joins its folder to it.
  g_root = argv[1];
  // Each writer fills its own target's folders, and every seed is built from fixed values, so
  // reruns write identical files.
  Pngs();
  Jpegs();
  Bmps();
  Tgas();
  Fonts();
  Sounds();
  Texts();
  Replays();
  return 0;
}
