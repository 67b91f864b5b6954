// Fitting the picture into the window with its proportions kept.
#include "media/platform/letterbox.h"

#include <algorithm>
#include <cstdint>

namespace media {

PictureRect FitPicture(int pic_w, int pic_h, int win_w, int win_h) {
  PictureRect r{0, 0, std::max(win_w, 0), std::max(win_h, 0)};
  if (pic_w <= 0 || pic_h <= 0 || win_w <= 0 || win_h <= 0) return r;
  // Compared in 64 bits: the products of two sizes overflow an int.
  const int64_t wide = static_cast<int64_t>(win_w) * pic_h, tall = static_cast<int64_t>(win_h) * pic_w;
  if (wide > tall) {
    // Wider than the picture: bars left and right.
    r.w = static_cast<int>(std::clamp<int64_t>((tall + pic_h / 2) / pic_h, 1, win_w));
    r.x = (win_w - r.w) / 2;
  } else if (tall > wide) {
    // Taller: bars above and below.
    r.h = static_cast<int>(std::clamp<int64_t>((wide + pic_w / 2) / pic_w, 1, win_h));
    r.y = (win_h - r.h) / 2;
  }
  return r;
}

}  // namespace media
