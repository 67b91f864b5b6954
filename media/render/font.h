// TImageFont: a TrueType face rasterised at one pixel size through FreeType,
// each glyph turned into an image on first use. Default() is a small bitmap
// font of our own, used when no font is selected.
#pragma once
#include <memory>
#include <unordered_map>

#include "media/render/image.h"

namespace media {

class TImageFont {
 public:
  struct Glyph {
    ImagePtr image;       // null for blank glyphs (space)
    float advance = 0;    // pixels the pen moves
    float x_offset = 0;   // bitmap's top-left relative to the pen (pen at the
    float y_offset = 0;   //   text's top-left corner, not the baseline)
  };

  virtual ~TImageFont() = default;
  // Null when the file is missing or not a font. style: 1 bold, 2 italic
  // (synthesised when the face has none).
  static std::shared_ptr<TImageFont> Load(const Str& path, int size, int style = 0);
  static std::shared_ptr<TImageFont> Default();

  virtual int Height() const = 0;
  // The glyph of a character code 0-255, made on first use.
  virtual const Glyph& GetGlyph(int code) = 0;
};

using FontPtr = std::shared_ptr<TImageFont>;

}  // namespace media
