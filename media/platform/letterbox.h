// Where the picture goes in a window of another shape: as large as it fits
// with its proportions kept, centred, bars filling the rest. The drivers
// present the picture there and the pointer is mapped back through it, so
// both agree to the pixel.
#pragma once

namespace media {

// A rectangle of window pixels, top-left corner first.
struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The picture (pic_w x pic_h) fitted into the window (win_w x win_h). A
// window of the picture's own shape is filled whole; a window only a pixel
// wide or high still gets a picture of at least one pixel. Sizes of 0 or
// less give the whole window (nothing to keep in proportion).
PictureRect FitPicture(int pic_w, int pic_h, int win_w, int win_h);

}  // namespace media
