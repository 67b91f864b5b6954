// What all render drivers share.
#include "media/render/render_driver.h"

#include <cmath>

namespace media {

// Shifts both points half a pixel to their centres, scales the direction to half the width, and
// pushes each end and side out by it. Zero or NaN width becomes 1; a zero-length line uses
// direction (half, 0). Example: (0,0)-(10,0), width 2 gives corners (-0.5,1.5), (11.5,1.5),
// (11.5,-0.5), (-0.5,-0.5).
TQuad LineQuad(float x1, float y1, float x2, float y2, float width) {
  if (!(width > 0.0f)) width = 1.0f;
  const float ax = x1 + 0.5f, ay = y1 + 0.5f, bx = x2 + 0.5f, by = y2 + 0.5f;
  float dx = bx - ax, dy = by - ay;
  const float len = std::sqrt(dx * dx + dy * dy);
  const float half = width * 0.5f;
  if (len > 0.0f) {
    dx = dx / len * half;
    dy = dy / len * half;
  } else {  // a point: a square of the width
    dx = half;
    dy = 0.0f;
  }
  TQuad q;
  q.x[0] = ax - dx - dy, q.y[0] = ay - dy + dx;
  q.x[1] = bx + dx - dy, q.y[1] = by + dy + dx;
  q.x[2] = bx + dx + dy, q.y[2] = by + dy - dx;
  q.x[3] = ax - dx + dy, q.y[3] = ay - dy - dx;
  return q;
}

}  // namespace media
