// libFuzzer target: font files as far as our own code touches them. FreeType
// reads the face; what we do with what it hands back (line metrics, glyph
// bitmaps of every pixel mode turned into images, offsets, advances, text
// drawn and measured) must stay sane for any file. The first byte picks the
// pixel size (1 + byte % 64), the second the style (bold 1, italic 2); the
// rest is the font file.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/headless/headless.h"
#include "media/platform/files.h"
#include "media/render/font.h"
#include "media/render/graphics.h"
#include "media/platform/platform.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

bool IsControl(int code) { return code < 32 || (code >= 127 && code < 160); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  media::InitMedia(media::HeadlessBackend());
  char dir[] = "/tmp/thornwick_font_fuzzXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  media::SetGraphicsDriver(2);
  if (!media::OpenGraphics(160, 120, 0, 60, 0)) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int pixels = 1 + data[0] % 64, style = data[1] & 3;
  if (!media::WriteFileBytes("face", std::vector<uint8_t>(data + 2, data + size))) abort();
  const media::FontPtr font = media::TImageFont::Load("face", pixels, style);
  if (!font) return 0;
  Check(font->Height() > 0);

  for (int code = -1; code <= 256; ++code) {
    const media::TImageFont::Glyph& g = font->GetGlyph(code);
    Check(std::isfinite(g.advance) && std::isfinite(g.x_offset) && std::isfinite(g.y_offset));
    if (code < 0 || code > 255 || IsControl(code)) {
      Check(!g.image && g.advance == 0);
      continue;
    }
    if (!g.image) continue;
    // A white image whose alpha is the coverage, its handle at the top-left.
    Check(g.image->width > 0 && g.image->height > 0 && g.image->FrameCount() == 1);
    Check(g.image->handle_x == 0 && g.image->handle_y == 0);
    const media::TPixmap& p = *g.image->frames[0].pixmap;
    Check(p.width == g.image->width && p.height == g.image->height && p.pitch == p.width * 4);
    Check(p.pixels.size() == static_cast<size_t>(p.pitch) * p.height);
    for (size_t i = 0; i < p.pixels.size(); ++i)
      if (i % 4 != 3) Check(p.pixels[i] == 255);
    Check(&font->GetGlyph(code) == &g);  // made once
  }

  // Every character drawn and measured, plain and turned.
  std::string text;
  for (int code = 1; code <= 255; ++code) text.push_back(static_cast<char>(code));
  media::SetImageFont(font);
  media::Cls();
  media::DrawString(text, 4, 60);
  media::SetRotation(30);
  media::SetScale(0.5f, 2);
  media::DrawString(text, 80, 10);
  media::SetRotation(0);
  media::SetScale(1, 1);
  Check(media::TextHeight() == font->Height());
  Check(media::TextWidth("") == 0);
  media::TextWidth(text);
  media::SetImageFont(nullptr);
  return 0;
}
