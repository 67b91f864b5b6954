// libFuzzer target: image files (PNG, JPEG, BMP, TGA; the content picks the
// reader). The bytes are written to a file and loaded the way the game loads
// its pictures: LoadPixmap on the path, then TImage::Load and TImage::LoadAnim
// with the cell sizes the game uses and with cells cut from the picture's own
// size. A picture that loads must be whole and sane, read the same from
// memory as from the file, and survive a PNG round trip unchanged; the
// images made from it must be cut exactly as asked.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/headless/headless.h"
#include "media/platform/files.h"
#include "media/render/image.h"
#include "media/render/pixmap.h"
#include "media/platform/platform.h"

namespace {

constexpr int kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t{1} << 26;

void Check(bool ok) {
  if (!ok) abort();
}

bool SamePixels(const media::TPixmap& a, const media::TPixmap& b) {
  return a.width == b.width && a.height == b.height && a.pitch == b.pitch &&
         a.has_alpha == b.has_alpha && a.pixels == b.pixels;
}

// The pixmap holds width x height RGBA pixels within the readers' limits; a
// picture without alpha of its own is opaque throughout.
void CheckPixmap(const media::TPixmap& p) {
  Check(p.width > 0 && p.height > 0 && p.width <= kMaxSide && p.height <= kMaxSide);
  Check(int64_t{p.width} * p.height <= kMaxPixels);
  Check(p.format == 4 && p.pitch == p.width * 4);
  Check(p.pixels.size() == static_cast<size_t>(p.pitch) * p.height);
  if (!p.has_alpha)
    for (size_t i = 3; i < p.pixels.size(); i += 4) Check(p.pixels[i] == 255);
}

// An image cut from the picture: count frames of cw x ch, frame k being cell
// first + k of the strip read left to right, top to bottom.
void CheckCells(const media::ImagePtr& image, const media::TPixmap& p, int cw, int ch, int first,
                int count, bool masked) {
  const int64_t cells = int64_t{p.width / cw} * (p.height / ch);
  if (first + count > cells) {
    Check(!image);
    return;
  }
  Check(image && image->width == cw && image->height == ch && image->FrameCount() == count);
  const int columns = p.width / cw;
  for (int k = 0; k < count; ++k) {
    const media::TPixmap& f = *image->frames[static_cast<size_t>(k)].pixmap;
    Check(f.width == cw && f.height == ch && f.pitch == cw * 4 &&
          f.pixels.size() == static_cast<size_t>(cw) * ch * 4 && f.has_alpha);
    const int x0 = (first + k) % columns * cw, y0 = (first + k) / columns * ch;
    for (int y = 0; y < ch; ++y) {
      const uint8_t* s = p.Row(y0 + y) + x0 * 4;
      const uint8_t* d = f.Row(y);
      for (int x = 0; x < cw * 4; ++x) {
        if (x % 4 == 3 && masked) {  // black is the mask colour
          const bool black = s[x - 3] == 0 && s[x - 2] == 0 && s[x - 1] == 0;
          Check(d[x] == (black ? 0 : 255));
        } else {
          Check(d[x] == s[x]);
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  media::InitMedia(media::HeadlessBackend());
  char dir[] = "/tmp/thornwick_image_fuzzXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  if (!media::WriteFileBytes("picture", bytes)) abort();
  const media::PixmapPtr p = media::LoadPixmap("picture");
  const media::PixmapPtr from_memory = media::LoadPixmapFromMemory(data, size);
  Check(!p == !from_memory);
  if (!p) {
    Check(!media::TImage::Load("picture"));
    return 0;
  }
  CheckPixmap(*p);
  Check(SamePixels(*p, *from_memory));

  const int64_t pixels = int64_t{p->width} * p->height;
  if (pixels <= 65536) {  // what we write we read back exactly
    std::vector<uint8_t> png;
    Check(media::EncodePNG(*p, 1, png));
    const media::PixmapPtr back = media::LoadPixmapFromMemory(png.data(), png.size());
    Check(back && SamePixels(*back, *p));
  }
  if (pixels > (1 << 20)) return 0;  // the cutting below is the same for big pictures

  // As the game loads pictures: whole (masked by default) and as strips.
  const media::ImagePtr whole = media::TImage::Load("picture");
  CheckCells(whole, *p, p->width, p->height, 0, 1, !p->has_alpha);
  const media::ImagePtr plain = media::TImage::Load("picture", 0);
  CheckCells(plain, *p, p->width, p->height, 0, 1, false);
  struct Strip {
    int cw, ch, first, count;
  } strips[] = {
      {16, 16, 0, 64},  // the icons
      {64, 64, 0, 16},  // the badges
      // Cells cut from the picture's own size; the last byte picks the shape.
      {1 + (p->width - 1) / (1 + data[size - 1] % 4), 1 + (p->height - 1) / (1 + data[size - 1] / 4 % 4),
       data[size - 1] / 16 % 3, 1 + data[size - 1] / 64},
      {p->width, p->height, 1, 1},  // past the end
  };
  for (const Strip& s : strips) {
    const media::ImagePtr anim = media::TImage::LoadAnim("picture", s.cw, s.ch, s.first, s.count, 1);
    CheckCells(anim, *p, s.cw, s.ch, s.first, s.count, !p->has_alpha);
  }
  return 0;
}
