// The 2D renderer as the framework uses it: the display, the render state
// TRenderGraphics with its transform, and the drawing operations. Positions
// are virtual units; the current driver receives display pixels.
#pragma once
#include <vector>

#include "media/platform/backend.h"
#include "media/render/font.h"
#include "media/render/image.h"
#include "media/render/render_driver.h"

namespace media {

struct TRenderGraphics {
  int color_red = 255, color_green = 255, color_blue = 255;
  float color_alpha = 1;
  int clscolor_red = 0, clscolor_green = 0, clscolor_blue = 0;
  float line_width = 1;
  float tform_rot = 0, tform_scale_x = 1, tform_scale_y = 1;  // degrees, factors
  float tform_ix = 1, tform_iy = 0, tform_jx = 0, tform_jy = 1;
  int viewport_x = 0, viewport_y = 0, viewport_w = 0, viewport_h = 0;  // display pixels
  float origin_x = 0, origin_y = 0;
  float handle_x = 0, handle_y = 0;
  FontPtr image_font;
  int blend_mode = kBlendMask;
  float vres_width = 0, vres_height = 0;             // virtual resolution
  float vres_mousexscale = 1, vres_mouseyscale = 1;  // virtual units per window pixel
};

TRenderGraphics& RenderState();

// ---- Display -----------------------------------------------------------------
// Makes a driver slot current (0 OpenGL, 1 SDL renderer, 2 software); takes
// effect at the next OpenGraphics. A machine without a display (the tests')
// always draws with the software driver offscreen.
void SetGraphicsDriver(int slot);
int GraphicsDriverSlot();
TRenderDriver* CurrentDriver();

// What the OpenGL driver would draw with on this machine (GL_RENDERER);
// "" when there is no OpenGL or it cannot be read.
Str OpenGLRenderer();
// Whether a GL_RENDERER string names an OpenGL that rasterizes on the
// processor (llvmpipe, softpipe, SwiftShader and the like). An empty or
// unknown string counts as hardware.
bool IsSoftwareRenderer(const Str& renderer);

// Opens the window (depth 0) or full screen (16/24/32). False on failure.
bool OpenGraphics(int width, int height, int depth = 0, int hertz = 60, int flags = 0);
void CloseGraphics();
bool GraphicsOpen();
int GraphicsWidth();   // display pixels
int GraphicsHeight();
// Bumped by every OpenGraphics; textures of an older opening are remade.
uint32_t DisplayEpoch();

int CountDisplayModes();
DisplayMode GetDisplayMode(int index);
// A 0 argument matches any value.
bool DisplayModeExists(int width, int height, int depth, int hertz);

// sync 0: return at once; 1: wait for vertical blank; -1: vertical blank in
// full screen, software pacing at the opening's hertz in a window.
void FlipDisplay(int sync = -1);
// Hands the drawing queued so far to the driver (see TRenderDriver::Submit);
// the frame service calls it just before its pacing wait.
void SubmitDrawing();

void SetVirtualResolution(float width, float height);
float VirtualResolutionWidth();
float VirtualResolutionHeight();

// ---- Render state ------------------------------------------------------------
void SetColor(int r, int g, int b);
void GetColor(int& r, int& g, int& b);
void SetAlpha(float alpha);
float GetAlpha();
void SetBlend(int mode);  // setting the mode in force does nothing
int GetBlend();
void SetRotation(float degrees);
float GetRotation();
void SetScale(float x, float y);
void GetScale(float& x, float& y);
void SetOrigin(float x, float y);
void SetHandle(float x, float y);
void SetClsColor(int r, int g, int b);
void SetLineWidth(float width);
void SetViewport(int x, int y, int w, int h);

// ---- Drawing -----------------------------------------------------------------
void Cls();
void DrawLine(float x1, float y1, float x2, float y2);
void DrawRect(float x, float y, float w, float h);
void DrawImageFrame(const ImagePtr& image, float x, float y, int frame = 0);
void DrawString(const Str& text, float x, float y);
void SetImageFont(const FontPtr& font);  // null selects the built-in font
FontPtr GetImageFont();
int TextWidth(const Str& text);
int TextHeight();
PixmapPtr GrabPixmap(int x, int y, int w, int h);  // virtual units

// ---- Drawn text (for layout tests) -------------------------------------------
// The ink box of one drawn string in display pixels: the bounds of its
// glyphs' images as placed, with the alpha it was drawn at.
struct DrawnText {
  Str text;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float alpha = 1;
  bool turned = false;  // drawn rotated (a spinning title)
  int layer = 0;        // raised by each overlay drawn over the picture
  int group = 0;        // nonzero: the lines of one moving thing (an award)
};
// Starts (or stops and forgets) noting every string drawn. The notes run from
// one Cls to the next, like the picture they describe; PresentedText gives
// those of the picture last presented.
void RecordDrawnText(bool on);
const std::vector<DrawnText>& PresentedText();
// An overlay's backing now lies over the text drawn so far: what follows is
// laid out on its own. Groups mark texts that move on their own, so that
// lines of two groups may pass over each other and over the still ones.
void RaiseTextLayer();
void SetTextGroup(int group);
void GrabImageFrame(const ImagePtr& image, int x, int y, int frame = 0);

// Where a frame lands: the four corners (top-left, top-right, bottom-right,
// bottom-left of the frame) in virtual units. Drawing and ImagesOverlap both
// use it, so collisions match what is seen.
struct FramePlacement {
  float x[4], y[4];
};
FramePlacement PlaceFrame(const TImage& image, float x, float y);

// Sprites drawn since the display opened (all kinds): the headless slow-machine
// simulation and the benchmarks read it.
uint64_t DrawCallCount();

}  // namespace media
