// TImage: one or more frames of the same size, each a pixel buffer plus the
// texture the current driver made of it. Loaded from PNG, JPEG, TGA or BMP;
// animation strips are cut into cells left to right, top to bottom.
#pragma once
#include <memory>
#include <vector>

#include "media/render/pixmap.h"
#include "media/render/render_driver.h"

namespace media {

struct TImageFrame {
  PixmapPtr pixmap;
  std::unique_ptr<TTexture> texture;  // made by the current driver on first draw
  uint32_t texture_epoch = 0;         // display opening the texture belongs to
  uint32_t seq = 1;                   // bumped whenever the pixels change
  uint32_t uploaded_seq = 0;          // seq the texture was made from
};

class TImage {
 public:
  int width = 0, height = 0;  // pixels of one frame
  int flags = 0;
  int mask_r = 0, mask_g = 0, mask_b = 0;
  float handle_x = 0, handle_y = 0;
  std::vector<TImageFrame> frames;

  // flags -1 means masked + filtered (3). Null when the file cannot be read.
  static std::shared_ptr<TImage> Load(const Str& path, int flags = -1);
  static std::shared_ptr<TImage> LoadAnim(const Str& path, int cell_width, int cell_height,
                                          int first_cell, int cell_count, int flags = -1);
  // A blank (transparent black) image; the dynamic flag is added.
  static std::shared_ptr<TImage> Create(int width, int height, int frame_count = 1,
                                        int flags = -1);
  // Cells cut from a pixel buffer (no file involved).
  static std::shared_ptr<TImage> FromPixmap(const TPixmap& pixmap, int cell_width,
                                            int cell_height, int first_cell, int cell_count,
                                            int flags = -1);

  int FrameCount() const { return static_cast<int>(frames.size()); }
  // The frame's pixels for rewriting; marks the frame changed.
  TPixmap& Lock(int frame);
};

using ImagePtr = std::shared_ptr<TImage>;

int ImageWidth(const ImagePtr& image);   // 0 for null
int ImageHeight(const ImagePtr& image);
// When on, images made afterwards get their handle at their centre.
void SetAutoMidHandle(bool on);
bool AutoMidHandle();
// The module's settings back to their start (tests).
void ResetImages();
void SetImageHandle(const ImagePtr& image, float x, float y);
void MidHandleImage(const ImagePtr& image);

// True when a non-transparent pixel of the first frame covers a
// non-transparent pixel of the second, each placed exactly as DrawImageFrame
// would place it under the current origin, rotation and scale.
bool ImagesOverlap(const ImagePtr& image1, float x1, float y1, int frame1,
                   const ImagePtr& image2, float x2, float y2, int frame2);
// A fingerprint (FNV-1a) of what ImagesOverlap reads of an image: its frame
// size, handle, frame count and which pixels are solid; 0 for null.
uint32_t CollisionFingerprint(const ImagePtr& image);

}  // namespace media
