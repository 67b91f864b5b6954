// The asset generator's drawing kit (see canvas.h).
#include "tools/assetgen/canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace assetgen {

namespace {
constexpr float kPi = 3.14159265358979f;
float Rad(float deg) { return deg * kPi / 180.0f; }
}  // namespace

// ---------------------------------------------------------------- colours
float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Clamps the position within [e0, e1] to t in 0..1, then eases it with 3t² − 2t³, so the result is
// flat at both ends. For example, x a quarter of the way along gives t = 0.25 and 0.0625 × 2.5 =
// 0.15625, and halfway gives exactly 0.5.
float SmoothStep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Splits 0xRRGGBB into three channels in 0..1, ignoring any bits above the low 24, and passes
// alpha through. For example, 0xff8000 gives r = 1, g = 128/255 ≈ 0.502 and b = 0.
RGBA Hex(uint32_t rgb, float a) {
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}

// Interpolates all four channels linearly. t is not clamped, so values outside 0..1 extrapolate
// past either colour.
RGBA Mix(const RGBA& a, const RGBA& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// Scales only the colour channels and clamps each to 1, so brightening saturates; alpha is kept.
RGBA Scale(const RGBA& c, float k) {
  return {Clamp01(c.r * k), Clamp01(c.g * k), Clamp01(c.b * k), c.a};
}

RGBA WithAlpha(const RGBA& c, float a) { return {c.r, c.g, c.b, a}; }

// A Paint maps a pixel-centre position to a colour; this one ignores the position.
Paint Solid(const RGBA& c) {
  return [c](float, float) { return c; };
}

// Projects the point onto the axis from (x0, y0) to (x1, y1) and clamps, so c0 holds before the
// start and c1 beyond the end. For example, an axis from (0, 0) to (0, 16) gives t = 0.25 at y =
// 4. A zero-length axis uses len2 = 1, and every point then gets c0 because the dot product is 0.
Paint Linear(float x0, float y0, const RGBA& c0, float x1, float y1, const RGBA& c1) {
  float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  if (len2 <= 0) len2 = 1;
  return [=](float x, float y) {
    float t = Clamp01(((x - x0) * dx + (y - y0) * dy) / len2);
    return Mix(c0, c1, t);
  };
}

// Colour depends only on distance from the centre: inner at the centre, outer from radius r
// outward.
Paint Radial(float cx, float cy, float r, const RGBA& inner, const RGBA& outer) {
  return [=](float x, float y) {
    float t = Clamp01(std::hypot(x - cx, y - cy) / r);
    return Mix(inner, outer, t);
  };
}

// Spreads the stops evenly along the axis. f picks the segment, and i is capped at size − 2 so
// that t = 1 lands at the end of the last segment. For example, with 3 stops and t = 0.75, f =
// 1.5, i = 1, and the result is halfway from stops[1] to stops[2].
Paint LinearStops(float x0, float y0, float x1, float y1, std::vector<RGBA> stops) {
  float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  if (len2 <= 0) len2 = 1;
  return [=](float x, float y) {
    float t = Clamp01(((x - x0) * dx + (y - y0) * dy) / len2);
    if (stops.size() == 1) return stops[0];
    float f = t * (stops.size() - 1);
    size_t i = std::min(static_cast<size_t>(f), stops.size() - 2);
    return Mix(stops[i], stops[i + 1], f - i);
  };
}

// ----------------------------------------------------------------- shapes
Rect Union(const Rect& a, const Rect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// A Shape is a signed distance function, negative inside and zero on the outline, plus a bounding
// box that limits which pixels get sampled.
Shape Circle(float cx, float cy, float r) {
  return {[=](float x, float y) { return std::hypot(x - cx, y - cy) - r; },
          {cx - r, cy - r, cx + r, cy + r}};
}

Shape Ellipse(float cx, float cy, float rx, float ry) {
  return {[=](float x, float y) {
            // A close approximation of the true distance near the outline.
            float px = (x - cx), py = (y - cy);
            // k0 is the radius scaled to the ellipse and is 1 on the outline. Dividing k0·(k0 − 1)
            // by the gradient length k1 turns this into an approximate distance in pixels.
            float k0 = std::hypot(px / rx, py / ry);
            float k1 = std::hypot(px / (rx * rx), py / (ry * ry));
            // At the exact centre the gradient vanishes, so the distance is taken as the smaller
            // semi-axis instead of dividing by zero.
            if (k1 < 1e-6f) return -std::min(rx, ry);
            return k0 * (k0 - 1.0f) / k1;
          },
          {cx - rx, cy - ry, cx + rx, cy + ry}};
}

Shape RoundBox(float x0, float y0, float x1, float y1, float radius) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  // Shrinks the half extents by the radius; the corner arcs then add the radius back. With radius
  // 0 the corners stay sharp.
  float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  return {[=](float x, float y) {
            // qx and qy are positive on the axes where the point lies outside the inner box.
            // Outside, the hypot of the positive parts gives the distance. Inside, the max of the
            // negative parts does.
            float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
            float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
            return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - radius;
          },
          {x0, y0, x1, y1}};
}

// Distance to the segment minus r. h is the clamped projection onto the segment, and a zero-length
// segment reduces to a circle at (x0, y0).
Shape Capsule(float x0, float y0, float x1, float y1, float r) {
  return {[=](float x, float y) {
            float pax = x - x0, pay = y - y0, bax = x1 - x0, bay = y1 - y0;
            float l2 = bax * bax + bay * bay;
            float h = l2 > 0 ? Clamp01((pax * bax + pay * bay) / l2) : 0.0f;
            return std::hypot(pax - bax * h, pay - bay * h) - r;
          },
          {std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r,
           std::max(y0, y1) + r}};
}

Shape Polygon(std::vector<Pt> pts) {
  Rect box{1e9f, 1e9f, -1e9f, -1e9f};
  for (const Pt& p : pts) {
    box.x0 = std::min(box.x0, p.x);
    box.y0 = std::min(box.y0, p.y);
    box.x1 = std::max(box.x1, p.x);
    box.y1 = std::max(box.y1, p.y);
  }
  // The vertex list is held once behind a shared_ptr, so each copy of the distance function shares
  // it.
  auto shared = std::make_shared<std::vector<Pt>>(std::move(pts));
  return {[shared](float x, float y) {
            const std::vector<Pt>& v = *shared;
            size_t n = v.size();
            float d = 1e30f;
            bool inside = false;
            // Walks each edge from vertex j (the previous one) to vertex i. It starts with the
            // closing edge from the last vertex back to the first.
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
              float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
              float wx = x - v[i].x, wy = y - v[i].y;
              float l2 = ex * ex + ey * ey;
              float t = l2 > 0 ? Clamp01((wx * ex + wy * ey) / l2) : 0.0f;
              float bx = wx - ex * t, by = wy - ey * t;
              // Keeps the smallest squared distance to any edge segment; the square root is taken
              // once, at the end.
              d = std::min(d, bx * bx + by * by);
              bool c1 = y >= v[i].y, c2 = y < v[j].y, c3 = ex * wy > ey * wx;
              // An even-odd crossing test. The flag flips when the edge spans the point's row and
              // the point lies on the matching side of the edge.
              if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) inside = !inside;
            }
            float s = std::sqrt(d);
            return inside ? -s : s;
          },
          box};
}

// The distance to the middle circle minus half the thickness. For example, inner 1 and outer 2
// give mid 1.5 and half 0.5, so a point 1.5 from the centre gets −0.5.
Shape Ring(float cx, float cy, float r_inner, float r_outer) {
  float mid = (r_inner + r_outer) / 2, half = (r_outer - r_inner) / 2;
  return {[=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - mid) - half; },
          {cx - r_outer, cy - r_outer, cx + r_outer, cy + r_outer}};
}

// Places 2n vertices every 180/n degrees, alternating outer and inner radii, measured from
// straight up and turning clockwise because y grows downward. For example, n = 4 gives a vertex
// every 45°, with points at 0°, 90°, 180° and 270°.
Shape Star(float cx, float cy, int n, float r_outer, float r_inner, float rot_deg) {
  std::vector<Pt> pts;
  for (int i = 0; i < n * 2; ++i) {
    float a = Rad(rot_deg + 180.0f * i / n);
    float r = (i % 2 == 0) ? r_outer : r_inner;
    pts.push_back({cx + std::sin(a) * r, cy - std::cos(a) * r});
  }
  return Polygon(std::move(pts));
}

Shape Thorn(float bx, float by, float hw, float tx, float ty, float bend) {
  // A quadratic curve from the base to the tip; the control point sits
  // halfway, pushed sideways by `bend`.
  float dx = tx - bx, dy = ty - by, len = std::hypot(dx, dy);
  if (len < 1e-3f) len = 1e-3f;
  // The unit normal to the base-to-tip line; bend moves the curve's control point along it.
  float nx = -dy / len, ny = dx / len;
  float mx = (bx + tx) / 2 + nx * bend, my = (by + ty) / 2 + ny * bend;
  const int steps = 14;
  std::vector<Pt> left, right;
  for (int i = 0; i <= steps; ++i) {
    float t = static_cast<float>(i) / steps;
    float u = 1 - t;
    float px = u * u * bx + 2 * u * t * mx + t * t * tx;
    float py = u * u * by + 2 * u * t * my + t * t * ty;
    // Tangent for the local normal.
    float gx = 2 * u * (mx - bx) + 2 * t * (tx - mx);
    float gy = 2 * u * (my - by) + 2 * t * (ty - my);
    float gl = std::hypot(gx, gy);
    if (gl < 1e-4f) gl = 1e-4f;
    float lx = -gy / gl, ly = gx / gl;
    // The half-width tapers from hw at the base to 0 at the tip. For example, t = 0.5 gives hw ×
    // 0.5^1.15 ≈ 0.45 hw.
    float w = hw * std::pow(1 - t, 1.15f);
    left.push_back({px + lx * w, py + ly * w});
    right.push_back({px - lx * w, py - ly * w});
  }
  // Goes up one side from base to tip and back down the other, closing the outline; the two tip
  // points coincide because the width there is 0.
  std::vector<Pt> pts = left;
  for (auto it = right.rbegin(); it != right.rend(); ++it) pts.push_back(*it);
  return Polygon(std::move(pts));
}

Shape operator|(const Shape& a, const Shape& b) {
  auto fa = a.sdf, fb = b.sdf;
  // Union keeps the nearer of the two surfaces and merges the boxes.
  return {[fa, fb](float x, float y) { return std::min(fa(x, y), fb(x, y)); }, Union(a.box, b.box)};
}

Shape operator&(const Shape& a, const Shape& b) {
  auto fa = a.sdf, fb = b.sdf;
  Rect box{std::max(a.box.x0, b.box.x0), std::max(a.box.y0, b.box.y0),
           std::min(a.box.x1, b.box.x1), std::min(a.box.y1, b.box.y1)};
  // Intersection keeps the farther surface; the box is the overlap of both boxes.
  return {[fa, fb](float x, float y) { return std::max(fa(x, y), fb(x, y)); }, box};
}

Shape operator-(const Shape& a, const Shape& b) {
  auto fa = a.sdf, fb = b.sdf;
  // Subtraction intersects a with the inside-out b, so a's box still bounds the result.
  return {[fa, fb](float x, float y) { return std::max(fa(x, y), -fb(x, y)); }, a.box};
}

Shape Grow(const Shape& s, float d) {
  auto f = s.sdf;
  // Subtracting d moves the outline out by d. Only positive d widens the box; a shrunk shape
  // already fits the old box.
  return {[f, d](float x, float y) { return f(x, y) - d; }, s.box.Grow(std::max(d, 0.0f))};
}

Shape Rotate(const Shape& s, float cx, float cy, float deg) {
  float c = std::cos(Rad(deg)), sn = std::sin(Rad(deg));
  auto f = s.sdf;
  // The box of the rotated box.
  Rect b = s.box;
  Pt corners[4] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x0, b.y1}, {b.x1, b.y1}};
  Rect nb{1e9f, 1e9f, -1e9f, -1e9f};
  for (const Pt& p : corners) {
    float x = cx + (p.x - cx) * c - (p.y - cy) * sn;
    float y = cy + (p.x - cx) * sn + (p.y - cy) * c;
    nb = Union(nb, {x, y, x, y});
  }
  return {[=](float x, float y) {
            // Samples the source at the point rotated back by −deg, so the shape turns by +deg and
            // distances are kept. With y pointing down this looks clockwise.
            float rx = cx + (x - cx) * c + (y - cy) * sn;
            float ry = cy - (x - cx) * sn + (y - cy) * c;
            return f(rx, ry);
          },
          nb};
}

Shape Move(const Shape& s, float dx, float dy) {
  auto f = s.sdf;
  return {[=](float x, float y) { return f(x - dx, y - dy); },
          {s.box.x0 + dx, s.box.y0 + dy, s.box.x1 + dx, s.box.y1 + dy}};
}

// ------------------------------------------------------------------ masks
namespace {

// Calls fn(x, y, coverage) for every pixel of the w x h grid that the shape
// may touch.
template <typename Fn>
void ForCoverage(const Shape& s, int w, int h, Fn fn) {
  // Samples the box plus one pixel of margin on each side, clipped to the grid.
  int x0 = std::max(0, static_cast<int>(std::floor(s.box.x0)) - 1);
  int y0 = std::max(0, static_cast<int>(std::floor(s.box.y0)) - 1);
  int x1 = std::min(w - 1, static_cast<int>(std::ceil(s.box.x1)) + 1);
  int y1 = std::min(h - 1, static_cast<int>(std::ceil(s.box.y1)) + 1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      float d = s.sdf(x + 0.5f, y + 0.5f);
      float cov;
      // A pixel centre at least a pixel outside the outline is skipped, and one at least a pixel
      // inside is full. Only the band between gets 4 × 4 supersampling; for example, 6 of 16
      // samples inside gives coverage 0.375.
      if (d >= 1.0f) continue;
      if (d <= -1.0f) {
        cov = 1.0f;
      } else {
        int in = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            if (s.sdf(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) < 0) ++in;
        cov = in / 16.0f;
      }
      if (cov > 0) fn(x, y, cov);
    }
  }
}

// A moving average of width 2r + 1 along every row or column. Each line is copied out first
// because the result overwrites it. Samples beyond the ends count as zero, so values fade toward
// the borders.
void BoxPass(std::vector<float>& v, int w, int h, int r, bool horizontal) {
  std::vector<float> line(horizontal ? w : h), out(line.size());
  int n = static_cast<int>(line.size()), lines = horizontal ? h : w;
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < n; ++i)
      line[i] = horizontal ? v[static_cast<size_t>(l) * w + i] : v[static_cast<size_t>(i) * w + l];
    float acc = 0;
    // Primes the window around index 0; the loop below then slides it by adding the entering
    // sample and dropping the leaving one.
    for (int i = -r; i <= r; ++i) acc += (i >= 0 && i < n) ? line[i] : 0.0f;
    for (int i = 0; i < n; ++i) {
      out[i] = acc / (2 * r + 1);
      int add = i + r + 1, sub = i - r;
      acc += (add < n ? line[add] : 0.0f) - (sub >= 0 ? line[sub] : 0.0f);
    }
    for (int i = 0; i < n; ++i) {
      if (horizontal)
        v[static_cast<size_t>(l) * w + i] = out[i];
      else
        v[static_cast<size_t>(i) * w + l] = out[i];
    }
  }
}

}  // namespace

Mask Rasterize(const Shape& s, int w, int h) {
  Mask m(w, h);
  // Writes coverage directly; RasterizeAll is the variant that combines several parts.
  ForCoverage(s, w, h, [&](int x, int y, float c) { m.Ref(x, y) = c; });
  return m;
}

Mask RasterizeAll(const std::vector<Shape>& parts, int w, int h, float grow) {
  Mask m(w, h);
  for (const Shape& part : parts)
    ForCoverage(grow != 0 ? Grow(part, grow) : part, w, h,
                [&](int x, int y, float c) { m.Ref(x, y) = std::max(m.Ref(x, y), c); });
  return m;
}

void BlurMask(Mask& m, float radius) {
  // The radius is rounded to whole pixels, with a minimum of 1. Three rounds of box passes
  // approximate a Gaussian; for example, a radius of 1.28 gives r = 1, a 3-wide box applied three
  // times.
  int r = std::max(1, static_cast<int>(std::lround(radius)));
  for (int pass = 0; pass < 3; ++pass) {
    BoxPass(m.v, m.w, m.h, r, true);
    BoxPass(m.v, m.w, m.h, r, false);
  }
}

Mask DilateMask(const Mask& m, float radius) {
  Mask out(m.w, m.h);
  int r = static_cast<int>(std::ceil(radius)) + 1;
  std::vector<std::pair<std::pair<int, int>, float>> offs;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      // Each offset gets a soft disc weight: 1 well inside the radius, falling to 0 half a pixel
      // beyond it. For example, radius 1 at offset (1, 1), a distance of 1.414, gets 1.5 − 1.414 ≈
      // 0.086.
      float wgt = Clamp01(radius + 0.5f - std::hypot(static_cast<float>(dx), static_cast<float>(dy)));
      if (wgt > 0) offs.push_back({{dx, dy}, wgt});
    }
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      float best = 0;
      for (const auto& o : offs) {
        float v = m.At(x + o.first.first, y + o.first.second) * o.second;
        if (v > best) best = v;
        // Coverage cannot exceed 1, so the search stops as soon as a full neighbour is found.
        if (best >= 1) break;
      }
      out.Ref(x, y) = best;
    }
  return out;
}

Mask ShiftMask(const Mask& m, float dx, float dy) {
  Mask out(m.w, m.h);
  int ix = static_cast<int>(std::floor(dx)), iy = static_cast<int>(std::floor(dy));
  float fx = dx - ix, fy = dy - iy;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      int sx = x - ix, sy = y - iy;
      float a = m.At(sx, sy), b = m.At(sx - 1, sy), c = m.At(sx, sy - 1), d = m.At(sx - 1, sy - 1);
      // Bilinear resampling spreads a fractional shift over neighbours; for example, dx = 0.5
      // makes each output pixel the average of two source pixels.
      out.Ref(x, y) = (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
    }
  return out;
}

// ----------------------------------------------------------------- canvas
Canvas::Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4, 0.0f) {}

namespace {
inline void Over(float* d, const RGBA& c, float a) {
  // a: effective source alpha (paint alpha x coverage x layer alpha).
  d[0] = c.r * a + d[0] * (1 - a);
  d[1] = c.g * a + d[1] * (1 - a);
  d[2] = c.b * a + d[2] * (1 - a);
  d[3] = a + d[3] * (1 - a);
}
}  // namespace

void Canvas::Fill(const Shape& s, const Paint& p, float alpha) {
  ForCoverage(s, w_, h_, [&](int x, int y, float cov) {
    RGBA c = p(x + 0.5f, y + 0.5f);
    // Effective alpha is the paint's alpha times the pixel's coverage times the layer alpha.
    Over(At(x, y), c, c.a * cov * alpha);
  });
}

void Canvas::Fill(const Shape& s, const RGBA& c, float alpha) {
  ForCoverage(s, w_, h_, [&](int x, int y, float cov) { Over(At(x, y), c, c.a * cov * alpha); });
}

// A shape crossing the left or right edge is drawn again one width over, so it reappears on the
// other side and the strips tile across the wrap.
void Canvas::FillWrapped(const Shape& s, const Paint& p, float alpha) {
  Fill(s, p, alpha);
  if (s.box.x0 < 0) Fill(Move(s, static_cast<float>(w_), 0), p, alpha);
  if (s.box.x1 > w_) Fill(Move(s, static_cast<float>(-w_), 0), p, alpha);
}

// Places the mask's top-left at (ox, oy) and skips pixels that fall outside the canvas.
void Canvas::FillMask(const Mask& m, const Paint& p, float alpha, int ox, int oy) {
  for (int y = 0; y < m.h; ++y) {
    int ty = y + oy;
    if (ty < 0 || ty >= h_) continue;
    for (int x = 0; x < m.w; ++x) {
      int tx = x + ox;
      if (tx < 0 || tx >= w_) continue;
      float cov = m.v[static_cast<size_t>(y) * m.w + x];
      if (cov <= 0) continue;
      RGBA c = p(tx + 0.5f, ty + 0.5f);
      Over(At(tx, ty), c, c.a * cov * alpha);
    }
  }
}

void Canvas::AddMask(const Mask& m, const Paint& p, float alpha, int ox, int oy) {
  for (int y = 0; y < m.h; ++y) {
    int ty = y + oy;
    if (ty < 0 || ty >= h_) continue;
    for (int x = 0; x < m.w; ++x) {
      int tx = x + ox;
      if (tx < 0 || tx >= w_) continue;
      float cov = m.v[static_cast<size_t>(y) * m.w + x];
      if (cov <= 0) continue;
      RGBA c = p(tx + 0.5f, ty + 0.5f);
      // Additive light: colour is added and each channel capped at 1.
      float k = c.a * cov * alpha;
      float* d = At(tx, ty);
      d[0] = std::min(1.0f, d[0] + c.r * k);
      d[1] = std::min(1.0f, d[1] + c.g * k);
      d[2] = std::min(1.0f, d[2] + c.b * k);
      // Alpha is raised to at least the brightest channel, so light added on transparent pixels
      // stays visible and colour never exceeds alpha.
      d[3] = std::min(1.0f, std::max(d[3], std::max(d[0], std::max(d[1], d[2]))));
    }
  }
}

void Canvas::ClipTo(const Mask& m) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float k = m.At(x, y);
      float* d = At(x, y);
      // Scaling all four premultiplied channels alike fades a pixel without shifting its hue.
      for (int i = 0; i < 4; ++i) d[i] *= k;
    }
}

Mask Canvas::Alpha() const {
  Mask m(w_, h_);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) m.Ref(x, y) = At(x, y)[3];
  return m;
}

void Canvas::DropShadow(float dx, float dy, float blur, const RGBA& c) {
  // The shadow is the canvas's own alpha, shifted and optionally blurred.
  Mask m = ShiftMask(Alpha(), dx, dy);
  if (blur > 0) BlurMask(m, blur);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float* d = At(x, y);
      float sa = m.At(x, y) * c.a;
      // Shadow and glow go behind: they fill only what the pixel's alpha leaves open. For example,
      // a transparent pixel under a full shadow with c.a = 0.5 gets alpha 0.5.
      float k = 1 - d[3];
      d[0] += c.r * sa * k;
      d[1] += c.g * sa * k;
      d[2] += c.b * sa * k;
      d[3] += sa * k;
    }
}

void Canvas::OuterGlow(float radius, const RGBA& c, float strength) {
  Mask m = Alpha();
  BlurMask(m, radius);
  // Strength scales the blurred alpha before clamping, so values above 1 thicken the glow.
  for (float& v : m.v) v = Clamp01(v * strength);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float* d = At(x, y);
      float sa = m.At(x, y) * c.a;
      float k = 1 - d[3];
      d[0] += c.r * sa * k;
      d[1] += c.g * sa * k;
      d[2] += c.b * sa * k;
      d[3] += sa * k;
    }
}

void Canvas::Wash(const Paint& p, float alpha) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float* d = At(x, y);
      // Tints only what is already drawn. The paint colour is weighted by the pixel's alpha to
      // keep it premultiplied, and alpha itself does not change.
      if (d[3] <= 0) continue;
      RGBA c = p(x + 0.5f, y + 0.5f);
      float a = c.a * alpha;
      d[0] = c.r * a * d[3] + d[0] * (1 - a);
      d[1] = c.g * a * d[3] + d[1] * (1 - a);
      d[2] = c.b * a * d[3] + d[2] * (1 - a);
    }
}

void Canvas::Draw(const Canvas& src, int ox, int oy, float alpha) {
  for (int y = 0; y < src.h_; ++y) {
    int ty = y + oy;
    if (ty < 0 || ty >= h_) continue;
    for (int x = 0; x < src.w_; ++x) {
      int tx = x + ox;
      if (tx < 0 || tx >= w_) continue;
      const float* s = src.At(x, y);
      float* d = At(tx, ty);
      float a = s[3] * alpha;
      // The source is premultiplied, so its colour is scaled only by the layer alpha, not by its
      // own alpha again.
      for (int i = 0; i < 3; ++i) d[i] = s[i] * alpha + d[i] * (1 - a);
      d[3] = a + d[3] * (1 - a);
    }
  }
}

void Canvas::CopyTo(media::TPixmap& dst, int ox, int oy) const {
  for (int y = 0; y < h_; ++y) {
    int ty = y + oy;
    if (ty < 0 || ty >= dst.height) continue;
    uint8_t* row = dst.Row(ty);
    for (int x = 0; x < w_; ++x) {
      int tx = x + ox;
      if (tx < 0 || tx >= dst.width) continue;
      const float* s = At(x, y);
      uint8_t* o = row + tx * 4;
      int a = static_cast<int>(std::lround(Clamp01(s[3]) * 255));
      // Pixels whose 8-bit alpha rounds to 0 or 1 are written as fully transparent black.
      if (a <= 1) {  // the faintest tails of glows and shadows are dropped
        o[0] = o[1] = o[2] = o[3] = 0;
        continue;
      }
      // Converts premultiplied colour to the file's straight colour by dividing by alpha. For
      // example, premultiplied red 0.25 at alpha 0.5 becomes 0.5, which is 128.
      float inv = 1.0f / Clamp01(s[3]);
      for (int i = 0; i < 3; ++i)
        o[i] = static_cast<uint8_t>(std::lround(Clamp01(s[i] * inv) * 255));
      o[3] = static_cast<uint8_t>(a);
    }
  }
}

media::TPixmap Canvas::ToPixmap() const {
  media::TPixmap pm(w_, h_);
  CopyTo(pm, 0, 0);
  return pm;
}

// ------------------------------------------------------------------- text
struct Font::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
};

Font::Font(const std::string& path) : impl_(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&impl_->lib) != 0) throw std::runtime_error("FreeType did not start");
  // An exception from the constructor means the destructor never runs, so the library is released
  // here before throwing.
  if (FT_New_Face(impl_->lib, path.c_str(), 0, &impl_->face) != 0) {
    FT_Done_FreeType(impl_->lib);
    impl_->lib = nullptr;
    throw std::runtime_error("cannot open font " + path);
  }
}

Font::~Font() {
  if (impl_->face) FT_Done_Face(impl_->face);
  if (impl_->lib) FT_Done_FreeType(impl_->lib);
}

// Two passes. The first copies each glyph's bitmap and records its pen position and the ink
// extents. The second allocates a mask just around the ink and adds the glyphs in. The text is
// walked byte by byte, each byte looked up as a character code.
Mask Font::Render(const std::string& text, int pixel_size, float tracking, int* baseline) const {
  FT_Face face = impl_->face;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size));
  struct Placed {
    std::vector<uint8_t> bits;
    int w, h, left, top;
    float pen;
  };
  std::vector<Placed> glyphs;
  float pen = 0;
  FT_UInt prev = 0;
  int min_x = 1 << 30, max_x = -(1 << 30), max_top = -(1 << 30), max_bottom = -(1 << 30);
  for (unsigned char ch : text) {
    FT_UInt gi = FT_Get_Char_Index(face, ch);
    if (prev && gi && FT_HAS_KERNING(face)) {
      FT_Vector k;
      // Kerning and advances come in 26.6 fixed point, hence the division by 64.
      if (FT_Get_Kerning(face, prev, gi, FT_KERNING_UNFITTED, &k) == 0) pen += k.x / 64.0f;
    }
    // A glyph that fails to load is skipped without advancing the pen.
    if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
    FT_GlyphSlot g = face->glyph;
    Placed p;
    p.w = static_cast<int>(g->bitmap.width);
    p.h = static_cast<int>(g->bitmap.rows);
    p.left = g->bitmap_left;
    p.top = g->bitmap_top;
    p.pen = pen;
    p.bits.resize(static_cast<size_t>(p.w) * p.h);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) p.bits[static_cast<size_t>(y) * p.w + x] = g->bitmap.buffer[y * g->bitmap.pitch + x];
    // Empty bitmaps such as spaces still advance the pen but do not widen the mask.
    if (p.w > 0 && p.h > 0) {
      int gx = static_cast<int>(std::lround(pen)) + p.left;
      min_x = std::min(min_x, gx);
      max_x = std::max(max_x, gx + p.w);
      max_top = std::max(max_top, p.top);
      max_bottom = std::max(max_bottom, p.h - p.top);
    }
    glyphs.push_back(std::move(p));
    pen += g->advance.x / 64.0f + tracking;
    prev = gi;
  }
  // Text with no ink gives a 1 × 1 mask and leaves the baseline untouched.
  if (max_x <= min_x) return Mask(1, 1);
  Mask m(max_x - min_x, max_top + max_bottom);
  for (const Placed& p : glyphs) {
    int gx = static_cast<int>(std::lround(p.pen)) + p.left - min_x;
    // Each glyph's top is placed so that every baseline falls on row max_top, which is also the
    // reported baseline.
    int gy = max_top - p.top;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        float v = p.bits[static_cast<size_t>(y) * p.w + x] / 255.0f;
        float& d = m.Ref(gx + x, gy + y);
        d = std::min(1.0f, d + v);
      }
  }
  if (baseline) *baseline = max_top;
  return m;
}

// ----------------------------------------------------------- randomness
Rng::Rng(uint64_t seed) {
  // splitmix64 to spread the seed.
  uint64_t z = seed + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  // Or-ing in 1 keeps the state nonzero; an all-zero xorshift state would stay zero forever.
  s_ = (z ^ (z >> 31)) | 1;
}

uint32_t Rng::Next() {
  s_ ^= s_ >> 12;
  s_ ^= s_ << 25;
  s_ ^= s_ >> 27;
  // Returns the high 32 bits of the scrambled state.
  return static_cast<uint32_t>((s_ * 0x2545F4914F6CDD1Dull) >> 32);
}

// Next() / 2^32 lies in [0, 1), scaled onto lo..hi.
float Rng::Uniform(float lo, float hi) { return lo + (hi - lo) * (Next() / 4294967296.0f); }

// Both ends are included; for example, Int(0, 9) has ten outcomes.
int Rng::Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1)); }

namespace {
float Lattice(int x, int y, uint32_t seed) {
  // Hashes a lattice corner to a value in 0..1 using the low 24 bits.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / 16777215.0f;
}
}  // namespace

float Noise(float x, float y, int period, uint32_t seed) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  // The double modulo also maps negative cells into range; for example, −1 with period 10 gives 9.
  // Only x wraps, so the noise repeats every period cells horizontally, and period 0 or less
  // disables wrapping.
  auto wrap = [period](int v) { return period > 0 ? ((v % period) + period) % period : v; };
  float a = Lattice(wrap(ix), iy, seed), b = Lattice(wrap(ix + 1), iy, seed);
  float c = Lattice(wrap(ix), iy + 1, seed), d = Lattice(wrap(ix + 1), iy + 1, seed);
  // Corner values are blended with eased weights, so the noise has no creases at cell edges.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  return (a * (1 - sx) + b * sx) * (1 - sy) + (c * (1 - sx) + d * sx) * sy;
}

float Fbm(float x, float y, int period, uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += Noise(x, y, period, seed + o * 101u) * amp;
    norm += amp;
    x *= 2;
    y *= 2;
    // Frequency and period double together, so every octave still repeats at the same x and the
    // sum tiles.
    period *= 2;
    amp *= 0.5f;
  }
  // Dividing by the sum of amplitudes keeps the result in 0..1; for example, 3 octaves weigh 0.5,
  // 0.25 and 0.125 out of 0.875.
  return sum / norm;
}

// ------------------------------------------------------------------ files
void SavePng(const media::TPixmap& pm, const std::string& path) {
  // Any return value other than 1 counts as failure and throws.
  if (media::SavePixmapPNG(pm, path, 6) != 1) throw std::runtime_error("cannot write " + path);
}

void MakeDirs(const std::string& path) {
  std::error_code ec;
  // Folders that already exist are not an error; a failure is turned into an exception that
  // carries the system's message.
  std::filesystem::create_directories(path, ec);
  if (ec) throw std::runtime_error("cannot create folder " + path + ": " + ec.message());
}

}  // namespace assetgen
