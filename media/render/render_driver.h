// TRenderDriver: what a display back end must do. The graphics module
// (media/graphics.cpp) keeps the render state, applies the transform and the
// virtual resolution, and hands the drivers quads in display pixels; a driver
// only rasterises them. Three drivers exist:
//   slot 0 "OpenGL"    - batched OpenGL (driver_gl.cpp)
//   slot 1 "DirectX 9" - the alternative GPU path on SDL's own 2D renderer
//   slot 2 "DirectX 7" - the software rasterizer (driver_soft.cpp), which
//                         also draws offscreen for the headless back end.
// Pixel (i, j) covers [i, i+1) x [j, j+1); drivers sample at pixel centres.
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>

#include "media/render/pixmap.h"

struct SDL_Window;

namespace media {

// Blend modes of the render state.
enum BlendMode : int {
  kBlendMask = 1,      // no blending; alpha below 0.5 not drawn
  kBlendSolid = 2,     // no blending, no alpha test
  kBlendAlpha = 3,     // src * a + dst * (1 - a)
  kBlendAdditive = 4,  // src * a + dst
  kBlendMultiply = 5,  // src * dst
};

// Image flags.
enum ImageFlags : int {
  kImageMasked = 1,
  kImageFiltered = 2,
  kImageMipmapped = 4,
  kImageDynamic = 8,
};

// A texture owned by one driver for one opening of the display.
class TTexture {
 public:
  virtual ~TTexture() = default;
  int width = 0, height = 0, flags = 0;
};

struct TColor {
  uint8_t r = 255, g = 255, b = 255;
  float a = 1.0f;  // 0..1
};

// One quad: corners in order top-left, top-right, bottom-right, bottom-left
// of the source, in display pixels; u, v in 0..1 over the texture.
struct TQuad {
  float x[4], y[4];
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

struct TDisplayRequest {
  int width = 800, height = 600;
  int depth = 0;   // 0 window; 16/24/32 full screen
  int hertz = 60;
  int flags = 0;
  Str caption;
  bool offscreen = false;  // headless: no window at all
};

class TRenderDriver {
 public:
  virtual ~TRenderDriver() = default;
  virtual const char* Name() const = 0;

  virtual bool Open(const TDisplayRequest& request) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual SDL_Window* Window() const { return nullptr; }

  virtual std::unique_ptr<TTexture> CreateTexture(const TPixmap& pixmap, int flags) = 0;
  virtual void UpdateTexture(TTexture& texture, const TPixmap& pixmap) = 0;

  virtual void SetViewport(int x, int y, int w, int h) = 0;
  virtual void Cls(uint8_t r, uint8_t g, uint8_t b) = 0;
  // texture null: a filled quad in the colour.
  virtual void DrawQuad(const TQuad& quad, TTexture* texture, TColor color, int blend) = 0;
  virtual void DrawLine(float x1, float y1, float x2, float y2, float width, TColor color,
                        int blend) = 0;
  // The back buffer's rectangle as RGBA (clipped to the display).
  virtual TPixmap Grab(int x, int y, int w, int h) = 0;
  // Hands every queued drawing command over to whatever rasterizes it, so
  // the work proceeds while the program waits for the frame's due time:
  // a GPU driver sends its batch and flushes, the software driver
  // rasterizes its command list. Drawing may go on afterwards (the frame
  // service draws its comments after the wait); Present shows it all.
  virtual void Submit() {}
  // Shows the finished frame (sync handled by the caller except vsync).
  virtual void Present(bool vsync) = 0;
};

// A colour alpha (0..1) as the byte every driver blends with: rounded to
// nearest, NaN and negatives 0, 1 and above 255.
inline uint8_t AlphaByte(float a) {
  if (!(a > 0.0f)) return 0;
  if (a >= 1.0f) return 255;
  return static_cast<uint8_t>(std::lround(a * 255.0f));
}

// A line as a quad, drawn the same by every driver: integer coordinates name
// pixel centres, the band is `width` display pixels wide (at least one) with
// square ends reaching half a width past both points.
TQuad LineQuad(float x1, float y1, float x2, float y2, float width);

// The three drivers, made on first use. Slot 0 OpenGL, 1 SDL renderer,
// 2 software. Returns null for an unknown slot.
TRenderDriver* RenderDriverSlot(int slot);
// Factories, each defined beside its driver.
std::unique_ptr<TRenderDriver> MakeGLDriver();
std::unique_ptr<TRenderDriver> MakeSDLRendererDriver();
std::unique_ptr<TRenderDriver> MakeSoftwareDriver();

// How the software driver splits a frame for rasterizing: threads (the
// program thread counts as one; 0 = one per core), horizontal bands (0 =
// chosen from the threads), and whether its span loops may take eight pixels
// at a time where the processor has AVX2 (four with SSE2 otherwise). The
// picture is the same whatever the choice; tests and benchmarks set it.
void ConfigureSoftwareRaster(int threads, int bands, bool wide_simd = true);
// Whether this processor runs the eight-wide span loops.
bool SoftwareRasterHasWideSimd();
// Frames (from a clear to their present or grab) the software driver
// rasterized, and frames it showed again without rasterizing because they
// were the commands of the picture it held; since the program started.
struct SoftwareFrameCounts {
  uint64_t drawn = 0, kept = 0;
};
SoftwareFrameCounts SoftwareRasterFrames();
// Whether the software driver shows such frames without rasterizing them
// (on unless turned off; benchmarks turn it off to time the drawing).
void KeepSoftwareFrames(bool on);

}  // namespace media
