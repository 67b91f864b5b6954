// The quad the software rasterizer's tests draw most: the rectangle from
// (x0, y0) to (x1, y1), corners clockwise from the top-left.
#pragma once
#include "media/render/render_driver.h"

namespace mediatest {

inline media::TQuad Box(float x0, float y0, float x1, float y1) {
  media::TQuad q;
  q.x[0] = x0, q.y[0] = y0;
  q.x[1] = x1, q.y[1] = y0;
  q.x[2] = x1, q.y[2] = y1;
  q.x[3] = x0, q.y[3] = y1;
  return q;
}

}  // namespace mediatest
