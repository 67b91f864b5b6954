// Images: loading (whole pictures and animation strips), blank images,
// handles, masking, and the pixel-exact collision test. Textures are made
// lazily by the graphics module from each frame's pixel buffer.
#include "media/render/image.h"

#include <algorithm>
#include <cmath>

#include "media/render/graphics.h"

namespace media {

namespace {

// The module's state (per run; wiped by ResetImages).
struct ImageState {
  bool auto_mid_handle = false;  // images made afterwards get a centred handle
};
ImageState g_images;

constexpr int kDefaultFlags = kImageMasked | kImageFiltered;
constexpr int kOpaqueAlpha = 128;  // collision: alpha at or above this counts

int EffectiveFlags(int flags) { return flags == -1 ? kDefaultFlags : flags; }

// Pixels of the mask colour become transparent, all others opaque; only for
// pictures that carry no alpha of their own.
void ApplyMask(TPixmap& p, const TImage& image) {
  for (int y = 0; y < p.height; ++y) {
    uint8_t* d = p.Row(y);
    for (int x = 0; x < p.width; ++x, d += 4) {
      const bool mask = d[0] == image.mask_r && d[1] == image.mask_g && d[2] == image.mask_b;
      d[3] = mask ? 0 : 255;
    }
  }
}

std::shared_ptr<TImage> NewImage(int width, int height, int flags) {
  auto image = std::make_shared<TImage>();
  image->width = width;
  image->height = height;
  image->flags = flags;
  if (g_images.auto_mid_handle) {
    image->handle_x = width * 0.5f;
    image->handle_y = height * 0.5f;
  }
  return image;
}

// The inverse of a frame's placement: virtual position -> texel position.
struct FrameInverse {
  double ox, oy;          // top-left corner
  double sx_x, sx_y;      // texel x per virtual unit in x and in y
  double sy_x, sy_y;      // texel y per virtual unit in x and in y
  const TPixmap* pixels;

  bool Setup(const TImage& image, const TPixmap& pm, float x, float y) {
    const FramePlacement p = PlaceFrame(image, x, y);
    // Texel (u, v) lands at TL + u/w * (TR - TL) + v/h * (BL - TL).
    const double ax = p.x[1] - p.x[0], ay = p.y[1] - p.y[0];
    const double bx = p.x[3] - p.x[0], by = p.y[3] - p.y[0];
    const double p1 = ax * by, p2 = ay * bx;
    const double det = p1 - p2;
    if (!(std::fabs(det) > 0) || !std::isfinite(det)) return false;
    ox = p.x[0];
    oy = p.y[0];
    sx_x = by / det * image.width;
    sx_y = -bx / det * image.width;
    sy_x = -ay / det * image.height;
    sy_y = ax / det * image.height;
    pixels = &pm;
    return true;
  }
  // Whether the texel under virtual point (px, py) is solid.
  bool Solid(double px, double py) const {
    const double dx = px - ox, dy = py - oy;
    // Products apart from the sums, so no fused multiply-add makes the
    // result differ between machines.
    const double ux = dx * sx_x, uy = dy * sx_y, vx = dx * sy_x, vy = dy * sy_y;
    const double u = ux + uy, v = vx + vy;
    if (!(u >= 0 && v >= 0 && u < pixels->width && v < pixels->height)) return false;
    const int tx = static_cast<int>(u), ty = static_cast<int>(v);
    return pixels->Row(ty)[tx * 4 + 3] >= kOpaqueAlpha;
  }
};

struct Bounds {
  double x0, y0, x1, y1;
};

Bounds PlacementBounds(const TImage& image, float x, float y) {
  const FramePlacement p = PlaceFrame(image, x, y);
  Bounds b{p.x[0], p.y[0], p.x[0], p.y[0]};
  for (int k = 1; k < 4; ++k) {
    b.x0 = std::min<double>(b.x0, p.x[k]), b.x1 = std::max<double>(b.x1, p.x[k]);
    b.y0 = std::min<double>(b.y0, p.y[k]), b.y1 = std::max<double>(b.y1, p.y[k]);
  }
  return b;
}

// Whether the buffer really holds width x height pixels at its pitch.
bool Consistent(const TPixmap& p) {
  return p.width > 0 && p.height > 0 && p.pitch >= p.width * 4 &&
         p.pixels.size() >= static_cast<size_t>(p.pitch) * p.height;
}

const TPixmap* FramePixels(const ImagePtr& image, int frame) {
  if (!image || frame < 0 || frame >= image->FrameCount()) return nullptr;
  const PixmapPtr& p = image->frames[static_cast<size_t>(frame)].pixmap;
  if (!p || !Consistent(*p)) return nullptr;
  return p.get();
}

}  // namespace

// ---- Making images --------------------------------------------------------------
std::shared_ptr<TImage> TImage::Load(const Str& path, int flags) {
  PixmapPtr pixmap = LoadPixmap(path);
  if (!pixmap) return nullptr;
  return FromPixmap(*pixmap, pixmap->width, pixmap->height, 0, 1, flags);
}

std::shared_ptr<TImage> TImage::LoadAnim(const Str& path, int cell_width, int cell_height,
                                         int first_cell, int cell_count, int flags) {
  PixmapPtr pixmap = LoadPixmap(path);
  if (!pixmap) return nullptr;
  return FromPixmap(*pixmap, cell_width, cell_height, first_cell, cell_count, flags);
}

std::shared_ptr<TImage> TImage::FromPixmap(const TPixmap& pixmap, int cell_width,
                                           int cell_height, int first_cell, int cell_count,
                                           int flags) {
  if (cell_width <= 0 || cell_height <= 0 || first_cell < 0 || cell_count <= 0 ||
      !Consistent(pixmap))
    return nullptr;
  const int columns = pixmap.width / cell_width, rows = pixmap.height / cell_height;
  const int64_t cells = int64_t{columns} * rows;
  if (int64_t{first_cell} + cell_count > cells) return nullptr;  // the strip is too small
  auto image = NewImage(cell_width, cell_height, EffectiveFlags(flags));
  const bool mask = (image->flags & kImageMasked) != 0 && !pixmap.has_alpha;
  image->frames.resize(static_cast<size_t>(cell_count));
  for (int k = 0; k < cell_count; ++k) {
    const int cell = first_cell + k;  // left to right, top to bottom
    auto frame = std::make_shared<TPixmap>(pixmap.Window(
        (cell % columns) * cell_width, (cell / columns) * cell_height, cell_width, cell_height));
    if (mask) ApplyMask(*frame, *image);
    frame->has_alpha = true;  // from here on the alpha is the image's own
    image->frames[static_cast<size_t>(k)].pixmap = std::move(frame);
  }
  return image;
}

std::shared_ptr<TImage> TImage::Create(int width, int height, int frame_count, int flags) {
  if (width <= 0 || height <= 0 || frame_count <= 0) return nullptr;
  auto image = NewImage(width, height, EffectiveFlags(flags) | kImageDynamic);
  image->frames.resize(static_cast<size_t>(frame_count));
  for (auto& f : image->frames) f.pixmap = std::make_shared<TPixmap>(width, height);
  return image;
}

TPixmap& TImage::Lock(int frame) {
  static TPixmap nothing;  // for a frame that does not exist
  if (frame < 0 || frame >= FrameCount() || !frames[static_cast<size_t>(frame)].pixmap) {
    nothing = TPixmap();
    return nothing;
  }
  TImageFrame& f = frames[static_cast<size_t>(frame)];
  ++f.seq;
  return *f.pixmap;
}

// ---- Sizes and handles ---------------------------------------------------------
int ImageWidth(const ImagePtr& image) { return image ? image->width : 0; }
int ImageHeight(const ImagePtr& image) { return image ? image->height : 0; }

void SetAutoMidHandle(bool on) { g_images.auto_mid_handle = on; }
bool AutoMidHandle() { return g_images.auto_mid_handle; }
void ResetImages() { g_images = ImageState{}; }

void SetImageHandle(const ImagePtr& image, float x, float y) {
  if (!image) return;
  image->handle_x = x;
  image->handle_y = y;
}

void MidHandleImage(const ImagePtr& image) {
  if (image) SetImageHandle(image, image->width * 0.5f, image->height * 0.5f);
}

// ---- Collision -----------------------------------------------------------------
// Both frames are placed as drawing places them. Every cell of the virtual
// unit grid inside both bounding boxes is tested at its centre: the point is
// mapped back into each frame's texels and both texels must be solid.
bool ImagesOverlap(const ImagePtr& image1, float x1, float y1, int frame1,
                   const ImagePtr& image2, float x2, float y2, int frame2) {
  const TPixmap* p1 = FramePixels(image1, frame1);
  const TPixmap* p2 = FramePixels(image2, frame2);
  if (!p1 || !p2) return false;
  FrameInverse f1, f2;
  if (!f1.Setup(*image1, *p1, x1, y1) || !f2.Setup(*image2, *p2, x2, y2)) return false;

  const Bounds b1 = PlacementBounds(*image1, x1, y1), b2 = PlacementBounds(*image2, x2, y2);
  const double lx = std::max(b1.x0, b2.x0), hx = std::min(b1.x1, b2.x1);
  const double ly = std::max(b1.y0, b2.y0), hy = std::min(b1.y1, b2.y1);
  if (!(lx < hx && ly < hy)) return false;
  // Cells [i, i+1) whose centre can lie inside: i + 0.5 in [lx, hx).
  const double ci0 = std::ceil(lx - 0.5), ci1 = std::ceil(hx - 0.5);
  const double cj0 = std::ceil(ly - 0.5), cj1 = std::ceil(hy - 0.5);
  if (!(ci1 - ci0 < 1e7 && cj1 - cj0 < 1e7)) return false;  // absurd placements
  const int64_t i0 = static_cast<int64_t>(ci0), i1 = static_cast<int64_t>(ci1);
  const int64_t j0 = static_cast<int64_t>(cj0), j1 = static_cast<int64_t>(cj1);
  for (int64_t j = j0; j < j1; ++j) {
    const double py = static_cast<double>(j) + 0.5;
    for (int64_t i = i0; i < i1; ++i) {
      const double px = static_cast<double>(i) + 0.5;
      if (f1.Solid(px, py) && f2.Solid(px, py)) return true;
    }
  }
  return false;
}

uint32_t CollisionFingerprint(const ImagePtr& image) {
  if (!image) return 0;
  uint32_t h = 2166136261u;
  const auto mix = [&h](int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<uint8_t>(v >> (8 * i));
      h *= 16777619u;
    }
  };
  mix(image->width);
  mix(image->height);
  mix(static_cast<int64_t>(image->handle_x * 1024));
  mix(static_cast<int64_t>(image->handle_y * 1024));
  mix(image->FrameCount());
  for (int f = 0; f < image->FrameCount(); ++f) {
    const TPixmap* p = FramePixels(image, f);
    if (!p) {
      mix(-1);
      continue;
    }
    mix(p->width);
    mix(p->height);
    for (int y = 0; y < p->height; ++y) {
      const uint8_t* row = p->Row(y);
      int64_t bits = 0;
      for (int x = 0; x < p->width; ++x) {
        bits = (bits << 1) | (row[x * 4 + 3] >= kOpaqueAlpha ? 1 : 0);
        if ((x & 63) == 63) mix(bits), bits = 0;
      }
      mix(bits);
    }
  }
  return h;
}

}  // namespace media
