// TPixmap: a pixel buffer of 8-bit RGBA (bytes R, G, B, A in memory order),
// and the image file formats: PNG load/save (libpng, compression 0-9), BMP,
// TGA and JPEG load. Loaders return null for a missing or damaged file.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "media/base/mstring.h"

namespace media {

struct TPixmap {
  std::vector<uint8_t> pixels;  // width * height * 4 bytes, rows top to bottom
  int width = 0, height = 0;
  int pitch = 0;                // bytes per row (width * 4)
  int format = 4;               // bytes per pixel; always RGBA8 here
  size_t capacity() const { return pixels.size(); }
  // Whether the source file carried an alpha channel (masking applies only
  // to pictures without one).
  bool has_alpha = true;

  TPixmap() = default;
  TPixmap(int w, int h);
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * pitch; }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * pitch; }
  uint32_t Pixel(int x, int y) const;  // 0xAARRGGBB
  void SetPixel(int x, int y, uint32_t argb);
  // A copy of the rectangle (clipped to the buffer).
  TPixmap Window(int x, int y, int w, int h) const;
};

using PixmapPtr = std::shared_ptr<TPixmap>;

// Any supported format, chosen by the file's content (not its name).
PixmapPtr LoadPixmap(const Str& path);
PixmapPtr LoadPixmapFromMemory(const uint8_t* data, size_t size);
// 1 on success, 0 on failure. level 0-9 is zlib's compression level.
int SavePixmapPNG(const TPixmap& pixmap, const Str& path, int level = 6);
// PNG bytes in memory (the asset generator and tests use it).
bool EncodePNG(const TPixmap& pixmap, int level, std::vector<uint8_t>& out);

}  // namespace media
