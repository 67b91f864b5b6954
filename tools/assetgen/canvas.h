// The asset generator's drawing kit: anti-aliased vector shapes described by
// signed distance functions, coverage masks, a premultiplied float canvas
// with gradients and glows, FreeType text, a deterministic random source and
// value noise, and the sprite-sheet writer.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/render/pixmap.h"

namespace assetgen {

// ---------------------------------------------------------------- colours
// Straight (not premultiplied) colour, channels 0..1.
struct RGBA {
  float r = 0, g = 0, b = 0, a = 0;
};
RGBA Hex(uint32_t rgb, float a = 1.0f);
RGBA Mix(const RGBA& a, const RGBA& b, float t);
RGBA Scale(const RGBA& c, float k);  // rgb * k, alpha kept
RGBA WithAlpha(const RGBA& c, float a);
float Clamp01(float v);
float SmoothStep(float e0, float e1, float x);

// A colour per point: solid fills and gradients are both paints.
using Paint = std::function<RGBA(float x, float y)>;
Paint Solid(const RGBA& c);
Paint Linear(float x0, float y0, const RGBA& c0, float x1, float y1, const RGBA& c1);
Paint Radial(float cx, float cy, float r, const RGBA& inner, const RGBA& outer);
// Several stops along a line: stops[i] at position t = i / (n - 1).
Paint LinearStops(float x0, float y0, float x1, float y1, std::vector<RGBA> stops);

// ----------------------------------------------------------------- shapes
struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Rect Grow(float d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
};
Rect Union(const Rect& a, const Rect& b);

// A shape: signed distance in pixels (negative inside) and a bounding box
// outside which the shape is known to be empty.
struct Shape {
  std::function<float(float, float)> sdf;
  Rect box;
};

Shape Circle(float cx, float cy, float r);
Shape Ellipse(float cx, float cy, float rx, float ry);
// Axis-aligned box with rounded corners (radius may be 0).
Shape RoundBox(float x0, float y0, float x1, float y1, float radius);
// A line segment with round ends of the given radius.
Shape Capsule(float x0, float y0, float x1, float y1, float r);
// A closed polygon (any winding, may be concave).
struct Pt {
  float x, y;
};
Shape Polygon(std::vector<Pt> pts);
// A ring (annulus) between two radii.
Shape Ring(float cx, float cy, float r_inner, float r_outer);
// A star with n points; rotation in degrees, 0 puts a point straight up.
Shape Star(float cx, float cy, int n, float r_outer, float r_inner, float rot_deg = 0);
// A thorn: a curved, tapering spike from a base centre (bx, by) of half
// width hw, pointing at (tx, ty), bent sideways by `bend` pixels.
Shape Thorn(float bx, float by, float hw, float tx, float ty, float bend);

Shape operator|(const Shape& a, const Shape& b);  // union
Shape operator&(const Shape& a, const Shape& b);  // intersection
Shape operator-(const Shape& a, const Shape& b);  // a without b
Shape Grow(const Shape& s, float d);               // rounded offset
Shape Rotate(const Shape& s, float cx, float cy, float deg);
Shape Move(const Shape& s, float dx, float dy);

// ------------------------------------------------------------------ masks
// Coverage 0..1 per pixel.
struct Mask {
  int w = 0, h = 0;
  std::vector<float> v;
  Mask() = default;
  Mask(int w_, int h_) : w(w_), h(h_), v(static_cast<size_t>(w_) * h_, 0.0f) {}
  float At(int x, int y) const {
    return (x < 0 || y < 0 || x >= w || y >= h) ? 0.0f : v[static_cast<size_t>(y) * w + x];
  }
  float& Ref(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
};
// Rasterises a shape: pixels far from the edge are decided by the distance,
// pixels near it by 4x4 supersampling.
Mask Rasterize(const Shape& s, int w, int h);
// The union of many shapes, each grown by `grow`; cheaper than one union
// shape because every part is only evaluated inside its own box.
Mask RasterizeAll(const std::vector<Shape>& parts, int w, int h, float grow = 0);
void BlurMask(Mask& m, float radius);  // three box passes ~ gaussian
Mask DilateMask(const Mask& m, float radius);
Mask ShiftMask(const Mask& m, float dx, float dy);

// ----------------------------------------------------------------- canvas
class Canvas {
 public:
  Canvas(int w, int h);
  int W() const { return w_; }
  int H() const { return h_; }

  // Source-over compositing of a paint through a shape or a mask; alpha
  // multiplies the coverage.
  void Fill(const Shape& s, const Paint& p, float alpha = 1.0f);
  void Fill(const Shape& s, const RGBA& c, float alpha = 1.0f);
  void FillMask(const Mask& m, const Paint& p, float alpha = 1.0f, int ox = 0, int oy = 0);
  // Additive light (brightens, also raises alpha).
  void AddMask(const Mask& m, const Paint& p, float alpha = 1.0f, int ox = 0, int oy = 0);
  // Fills a shape repeated at x - W and x + W so strips tile seamlessly.
  void FillWrapped(const Shape& s, const Paint& p, float alpha = 1.0f);
  // Keeps the canvas only where the mask is (multiplies every channel).
  void ClipTo(const Mask& m);
  // Draws a soft shadow/glow of the canvas's own alpha behind it.
  void DropShadow(float dx, float dy, float blur, const RGBA& c);
  void OuterGlow(float radius, const RGBA& c, float strength);
  // Paint over everything that is already there, keeping its alpha (a
  // colour wash such as shading applied after the fact).
  void Wash(const Paint& p, float alpha = 1.0f);
  // Draws another canvas on top at an offset.
  void Draw(const Canvas& src, int ox, int oy, float alpha = 1.0f);
  Mask Alpha() const;
  // Pixel access (premultiplied).
  float* At(int x, int y) { return &px_[(static_cast<size_t>(y) * w_ + x) * 4]; }
  const float* At(int x, int y) const { return &px_[(static_cast<size_t>(y) * w_ + x) * 4]; }

  // Into an RGBA8 pixmap at (ox, oy); (nearly) transparent pixels are
  // written as transparent black so colour-key masking agrees with the
  // alpha and no faint stray pixels remain.
  void CopyTo(media::TPixmap& dst, int ox, int oy) const;
  media::TPixmap ToPixmap() const;

 private:
  int w_, h_;
  std::vector<float> px_;
};

// ------------------------------------------------------------------- text
class Font {
 public:
  explicit Font(const std::string& path);  // throws when the file is unusable
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  // A line of text as coverage, tightly cropped; `baseline` receives the
  // baseline's row in the mask and `advance` the pen advance. tracking adds
  // pixels between letters.
  Mask Render(const std::string& text, int pixel_size, float tracking = 0,
              int* baseline = nullptr) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// ----------------------------------------------------------- randomness
// Deterministic across machines: xorshift-based, seeded per asset.
class Rng {
 public:
  explicit Rng(uint64_t seed);
  uint32_t Next();
  float Uniform(float lo, float hi);
  int Int(int lo, int hi);  // inclusive
 private:
  uint64_t s_;
};
// Smooth value noise in 0..1 that repeats every `period` units along x
// (so textures of strips tile); y does not repeat.
float Noise(float x, float y, int period, uint32_t seed);
float Fbm(float x, float y, int period, uint32_t seed, int octaves = 4);

// ------------------------------------------------------------------ files
// Writes a pixmap as PNG; throws on failure with the path in the message.
void SavePng(const media::TPixmap& pm, const std::string& path);
void MakeDirs(const std::string& path);

}  // namespace assetgen
