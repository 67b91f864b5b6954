// Image fonts. TImageFont::Load rasterises a TrueType (or other FreeType
// readable) face at one pixel size; each glyph becomes a white image whose
// alpha is the glyph's coverage, made on first use. Character codes are bytes
// 0-255 read as Latin-1, which maps each code to the same Unicode code point.
// Bold and italic are synthesised (emboldened outline, sheared outline) when
// the face itself is not bold or italic.
//
// TImageFont::Default() is a small bitmap font drawn below as a picture.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cmath>
#include <optional>

#include "media/render/font.h"

namespace media {

namespace {

// A glyph image from an alpha map (white everywhere, alpha = coverage).
// The handle stays at the top-left whatever SetAutoMidHandle says: text
// placement relies on it.
ImagePtr GlyphImage(const std::vector<uint8_t>& alpha, int w, int h) {
  TPixmap pm;
  pm.width = w;
  pm.height = h;
  pm.pitch = w * 4;
  pm.has_alpha = true;
  pm.pixels.assign(static_cast<size_t>(w) * h * 4, 255);
  for (size_t i = 0; i < alpha.size(); ++i) pm.pixels[i * 4 + 3] = alpha[i];
  ImagePtr image = TImage::FromPixmap(pm, w, h, 0, 1, kImageFiltered);
  if (image) image->handle_x = image->handle_y = 0;
  return image;
}

// Control codes (C0, DEL, C1) draw nothing and take no room.
bool IsControl(int code) { return code < 32 || (code >= 127 && code < 160); }

// ---- FreeType faces ------------------------------------------------------------
// One library for every face; each font keeps it alive until its face is gone.
std::shared_ptr<FT_LibraryRec_> SharedLibrary() {
  static std::weak_ptr<FT_LibraryRec_> cached;
  if (auto lib = cached.lock()) return lib;
  FT_Library raw = nullptr;
  if (FT_Init_FreeType(&raw) != 0) return nullptr;
  std::shared_ptr<FT_LibraryRec_> lib(raw, [](FT_Library l) { FT_Done_FreeType(l); });
  cached = lib;
  return lib;
}

class FreeTypeFont final : public TImageFont {
 public:
  FreeTypeFont(std::shared_ptr<FT_LibraryRec_> lib, FT_Face face, int pixels, bool bold,
               bool italic)
      : lib_(std::move(lib)), face_(face), pixels_(pixels), bold_(bold), italic_(italic) {
    const FT_Size_Metrics& m = face_->size->metrics;
    ascender_ = static_cast<int>((m.ascender + 63) >> 6);  // 26.6 to whole pixels, up
    height_ = static_cast<int>((m.height + 63) >> 6);
    const int descent = static_cast<int>((-m.descender + 63) >> 6);
    height_ = std::max(height_, ascender_ + descent);
  }
  ~FreeTypeFont() override { FT_Done_Face(face_); }

  int Height() const override { return height_; }
  // The farthest, in pixels, a glyph may reach from its pen position: a few
  // times the size asked for (not the face's own metrics, which a damaged
  // file can make as large as it likes).
  int MaxGlyphSpan() const { return 8 * pixels_ + 64; }

  const Glyph& GetGlyph(int code) override {
    if (code < 0 || code > 255) return empty_;
    auto& slot = glyphs_[static_cast<size_t>(code)];
    if (!slot) slot = Render(code);
    return *slot;
  }

 private:
  Glyph Render(int code);

  std::shared_ptr<FT_LibraryRec_> lib_;
  FT_Face face_;
  int pixels_;          // the size asked for
  bool bold_, italic_;  // synthesise these
  int ascender_ = 0;    // pixels from the line's top to the baseline
  int height_ = 0;      // line height, pixels
  std::array<std::optional<Glyph>, 256> glyphs_;
  Glyph empty_;
};

TImageFont::Glyph FreeTypeFont::Render(int code) {
  Glyph glyph;
  if (IsControl(code)) return glyph;
  // Latin-1 code = Unicode code point; a missing character gives the face's
  // own "missing glyph" (index 0), usually a box.
  const FT_UInt index = FT_Get_Char_Index(face_, static_cast<FT_ULong>(code));
  if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) != 0) return glyph;
  FT_GlyphSlot slot = face_->glyph;
  if (bold_) FT_GlyphSlot_Embolden(slot);  // also widens the advance
  if (italic_) FT_GlyphSlot_Oblique(slot);
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
    return glyph;
  // A damaged face can place or size a glyph anywhere (outline points far
  // outside the em, absurd advances): nothing real reaches beyond a few line
  // heights, so such a glyph is blank and its advance held to that span,
  // rather than an image of gigabytes or a pen that runs off to infinity.
  const float span = static_cast<float>(MaxGlyphSpan());
  glyph.advance = std::clamp(std::round(slot->advance.x / 64.0f), -span, span);

  const FT_Bitmap& bm = slot->bitmap;
  const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
  if (w <= 0 || h <= 0 || !bm.buffer) return glyph;  // blank (space)
  if (w > span || h > span || std::abs(slot->bitmap_left) > span ||
      std::abs(slot->bitmap_top) > span)
    return glyph;
  std::vector<uint8_t> alpha(static_cast<size_t>(w) * h, 0);
  if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
    const int levels = std::max(static_cast<int>(bm.num_grays) - 1, 1);
    for (int y = 0; y < h; ++y) {
      const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      for (int x = 0; x < w; ++x)
        alpha[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(row[x] * 255 / levels);
    }
  } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
    for (int y = 0; y < h; ++y) {
      const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      for (int x = 0; x < w; ++x)
        alpha[static_cast<size_t>(y) * w + x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
  } else if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) {
    for (int y = 0; y < h; ++y) {
      const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      for (int x = 0; x < w; ++x) alpha[static_cast<size_t>(y) * w + x] = row[x * 4 + 3];
    }
  } else {
    // 2- and 4-bit grey: convert to one byte per pixel, 0..num_grays-1.
    FT_Bitmap conv;
    FT_Bitmap_Init(&conv);
    if (FT_Bitmap_Convert(lib_.get(), &bm, &conv, 1) == 0) {
      const int levels = std::max(static_cast<int>(conv.num_grays) - 1, 1);
      for (int y = 0; y < h && y < static_cast<int>(conv.rows); ++y)
        for (int x = 0; x < w && x < static_cast<int>(conv.width); ++x)
          alpha[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(
              std::min(conv.buffer[static_cast<ptrdiff_t>(y) * conv.pitch + x] * 255 / levels, 255));
    }
    FT_Bitmap_Done(lib_.get(), &conv);
  }
  glyph.image = GlyphImage(alpha, w, h);
  glyph.x_offset = static_cast<float>(slot->bitmap_left);
  glyph.y_offset = static_cast<float>(ascender_ - slot->bitmap_top);
  return glyph;
}

// ---- The built-in bitmap font ---------------------------------------------------
// Our own 5x9 design in cells of 6x11 (one column of spacing, one blank row
// above and below): rows 0-6 hold capitals and digits with the baseline under
// row 6, rows 7-8 descenders. Six bands of 16 characters, codes 32 to 127;
// the last cell (code 127) is the box shown for characters the font lacks.
constexpr int kCellW = 5, kCellRows = 9, kBand = 16;
constexpr int kScale = 2;            // each design pixel is drawn 2x2
constexpr int kAdvance = 6 * kScale;  // pixels
constexpr int kLineHeight = 11 * kScale;
constexpr int kTopPad = 1 * kScale;
constexpr int kBoxCode = 127;

const char* const kSheet[] = {
    //   ! " # $ % & ' ( ) * + , - . /
    "..... ..#.. .#.#. .#.#. ..#.. ##... .##.. ..#.. ...#. .#... ..... ..... ..... ..... ..... ....#",
    "..... ..#.. .#.#. .#.#. .#### ##..# #..#. ..#.. ..#.. ..#.. ..#.. ..#.. ..... ..... ..... ....#",
    "..... ..#.. ..... ##### #.#.. ...#. #.#.. ..... .#... ...#. #.#.# ..#.. ..... ..... ..... ...#.",
    "..... ..#.. ..... .#.#. .###. ..#.. .#... ..... .#... ...#. .###. ##### ..... ##### ..... ..#..",
    "..... ..#.. ..... ##### ..#.# .#... #.#.# ..... .#... ...#. #.#.# ..#.. ..... ..... ..... .#...",
    "..... ..... ..... .#.#. ####. #..## #..#. ..... ..#.. ..#.. ..#.. ..#.. ..... ..... ..... #....",
    "..... ..#.. ..... .#.#. ..#.. ...## .##.# ..... ...#. .#... ..... ..... ..#.. ..... ..#.. #....",
    "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .#... ..... ..... .....",
    "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....",
    // 0 1 2 3 4 5 6 7 8 9 : ; < = > ?
    ".###. ..#.. .###. ##### ...#. ##### ..##. ##### .###. .###. ..... ..... ..... ..... ..... .###.",
    "#...# .##.. #...# ...#. ..##. #.... .#... ....# #...# #...# ..... ..... ...#. ..... .#... #...#",
    "#..## ..#.. ....# ..#.. .#.#. ####. #.... ...#. #...# #...# ..#.. ..#.. ..#.. ##### ..#.. ....#",
    "#.#.# ..#.. ...#. ...#. #..#. ....# ####. ..#.. .###. .#### ..... ..... .#... ..... ...#. ...#.",
    "##..# ..#.. ..#.. ....# ##### ....# #...# .#... #...# ....# ..... ..... ..#.. ##### ..#.. ..#..",
    "#...# ..#.. .#... #...# ...#. #...# #...# .#... #...# ...#. ..#.. ..... ...#. ..... .#... .....",
    ".###. .###. ##### .###. ...#. .###. .###. .#... .###. .##.. ..... ..#.. ..... ..... ..... ..#..",
    "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .#... ..... ..... ..... .....",
    "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....",
    // @ A B C D E F G H I J K L M N O
    ".###. .###. ####. .###. ####. ##### ##### .###. #...# .###. ..### #...# #.... #...# #...# .###.",
    "#...# #...# #...# #...# #...# #.... #.... #...# #...# ..#.. ...#. #..#. #.... ##.## #...# #...#",
    "#.### #...# #...# #.... #...# #.... #.... #.... #...# ..#.. ...#. #.#.. #.... #.#.# ##..# #...#",
    "#.#.# ##### ####. #.... #...# ####. ####. #.### ##### ..#.. ...#. ##... #.... #.#.# #.#.# #...#",
    "#.### #...# #...# #.... #...# #.... #.... #...# #...# ..#.. ...#. #.#.. #.... #...# #..## #...#",
    "#.... #...# #...# #...# #...# #.... #.... #...# #...# ..#.. #..#. #..#. #.... #...# #...# #...#",
    ".#### #...# ####. .###. ####. ##### #.... .#### #...# .###. .##.. #...# ##### #...# #...# .###.",
    "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....",
    "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....",
    // P Q R S T U V W X Y Z [ \ ] ^ _
    "####. .###. ####. .#### ##### #...# #...# #...# #...# #...# ##### .###. #.... .###. ..#.. .....",
    "#...# #...# #...# #.... ..#.. #...# #...# #...# #...# #...# ....# .#... #.... ...#. .#.#. .....",
    "#...# #...# #...# #.... ..#.. #...# #...# #...# .#.#. .#.#. ...#. .#... .#... ...#. #...# .....",
    "####. #...# ####. .###. ..#.. #...# #...# #.#.# ..#.. ..#.. ..#.. .#... ..#.. ...#. ..... .....",
    "#.... #.#.# #.#.. ....# ..#.. #...# #...# #.#.# .#.#. ..#.. .#... .#... ...#. ...#. ..... .....",
    "#.... #..#. #..#. ....# ..#.. #...# .#.#. #.#.# #...# ..#.. #.... .#... ....# ...#. ..... .....",
    "#.... .##.# #...# ####. ..#.. .###. ..#.. .#.#. #...# ..#.. ##### .###. ....# .###. ..... .....",
    "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... #####",
    "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....",
    // ` a b c d e f g h i j k l m n o
    ".#... ..... #.... ..... ....# ..... ..##. ..... #.... ..#.. ...#. #.... .##.. ..... ..... .....",
    "..#.. ..... #.... ..... ....# ..... .#..# ..... #.... ..... ..... #.... ..#.. ..... ..... .....",
    "..... .###. #.##. .###. .##.# .###. .#... .#### #.##. .##.. ..##. #..#. ..#.. ##.#. #.##. .###.",
    "..... ....# ##..# #.... #..## #...# ###.. #...# ##..# ..#.. ...#. #.#.. ..#.. #.#.# ##..# #...#",
    "..... .#### #...# #.... #...# ##### .#... #...# #...# ..#.. ...#. ##... ..#.. #.#.# #...# #...#",
    "..... #...# #...# #...# #...# #.... .#... #...# #...# ..#.. ...#. #.#.. ..#.. #.#.# #...# #...#",
    "..... .#### ####. .###. .#### .###. .#... .#### #...# .###. ...#. #..#. .###. #.#.# #...# .###.",
    "..... ..... ..... ..... ..... ..... ..... ....# ..... ..... #..#. ..... ..... ..... ..... .....",
    "..... ..... ..... ..... ..... ..... ..... .###. ..... ..... .##.. ..... ..... ..... ..... .....",
    // p q r s t u v w x y z { | } ~ box
    "..... ..... ..... ..... .#... ..... ..... ..... ..... ..... ..... ...## ..#.. ##... ..... .....",
    "..... ..... ..... ..... .#... ..... ..... ..... ..... ..... ..... ..#.. ..#.. ..#.. ..... .....",
    "####. .#### #.##. .#### ###.. #...# #...# #...# #...# #...# ##### ..#.. ..#.. ..#.. .#... ####.",
    "#...# #...# ##..# #.... .#... #...# #...# #...# .#.#. #...# ...#. .#... ..#.. ...#. #.#.# #..#.",
    "#...# #...# #.... .###. .#... #...# #...# #.#.# ..#.. #...# ..#.. ..#.. ..#.. ..#.. ...#. #..#.",
    "#...# #...# #.... ....# .#..# #..## .#.#. #.#.# .#.#. #...# .#... ..#.. ..#.. ..#.. ..... #..#.",
    "####. .#### #.... ####. ..##. .##.# ..#.. .#.#. #...# .#### ##### ...## ..#.. ##... ..... ####.",
    "#.... ....# ..... ..... ..... ..... ..... ..... ..... ....# ..... ..... ..#.. ..... ..... .....",
    "#.... ....# ..... ..... ..... ..... ..... ..... ..... .###. ..... ..... ..#.. ..... ..... .....",
};
static_assert(sizeof(kSheet) / sizeof(kSheet[0]) == 6 * kCellRows, "six bands of nine rows");

// Latin-1 160-255 drawn as their base letter or a near sign; \177 = the box.
constexpr char kLatin1Base[97] =
    " !cL\177Y|S\"ca<--r-o+23'uP.,1o>\177\177\177?"  // 160-191
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPB"   // 192-223
    "aaaaaaaceeeeiiiidnooooo/ouuuuypy";  // 224-255

class BitmapFont final : public TImageFont {
 public:
  int Height() const override { return kLineHeight; }

  const Glyph& GetGlyph(int code) override {
    if (code < 0 || code > 255) code = 256;  // not a character: the box
    auto& slot = glyphs_[static_cast<size_t>(code)];
    if (!slot) slot = Make(code);
    return *slot;
  }

 private:
  static Glyph Make(int code) {
    Glyph glyph;
    if (code < 256 && IsControl(code)) return glyph;
    int cell = code;
    if (code >= 256) cell = kBoxCode;
    else if (code >= 160) cell = static_cast<unsigned char>(kLatin1Base[code - 160]);
    glyph.advance = kAdvance;
    if (cell == ' ') return glyph;
    const int band = (cell - 32) / kBand, column = (cell - 32) % kBand;
    const int w = kCellW * kScale, h = kCellRows * kScale;
    std::vector<uint8_t> alpha(static_cast<size_t>(w) * h, 0);
    for (int r = 0; r < kCellRows; ++r) {
      const char* line = kSheet[band * kCellRows + r] + column * (kCellW + 1);
      for (int c = 0; c < kCellW; ++c) {
        if (line[c] != '#') continue;
        for (int sy = 0; sy < kScale; ++sy)
          for (int sx = 0; sx < kScale; ++sx)
            alpha[static_cast<size_t>(r * kScale + sy) * w + c * kScale + sx] = 255;
      }
    }
    glyph.image = GlyphImage(alpha, w, h);
    glyph.y_offset = kTopPad;
    return glyph;
  }

  // 256 codes plus one slot for codes outside 0-255.
  std::array<std::optional<Glyph>, 257> glyphs_;
};

}  // namespace

std::shared_ptr<TImageFont> TImageFont::Load(const Str& path, int size, int style) {
  if (size <= 0 || size > 4096 || path.empty()) return nullptr;
  auto lib = SharedLibrary();
  if (!lib) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(lib.get(), path.c_str(), 0, &face) != 0) return nullptr;  // missing or not a font
  // Latin-1 codes are Unicode code points; keep the face's own map when it has
  // no Unicode one (symbol fonts).
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0 || !face->size ||
      face->size->metrics.height <= 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  const bool bold = (style & 1) && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  const bool italic = (style & 2) && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  return std::make_shared<FreeTypeFont>(std::move(lib), face, size, bold, italic);
}

std::shared_ptr<TImageFont> TImageFont::Default() {
  static const std::shared_ptr<TImageFont> font = std::make_shared<BitmapFont>();
  return font;
}

}  // namespace media
