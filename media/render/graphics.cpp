// The renderer front: the display, the render state and its transform, and
// the drawing operations. Everything here works in virtual units and hands
// the current driver quads in display pixels.
#include "media/render/graphics.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "media/platform/backend.h"
#include "media/platform/clock.h"
#include "media/platform/input.h"
#include "media/platform/internal.h"
#include "media/platform/platform.h"

namespace media {

// ---- State (per run; the display part is wiped by CloseGraphics) ---------------
namespace {
struct GraphicsState {
  TRenderGraphics rs;
  int slot = 0;                                          // driver made current
  std::array<std::unique_ptr<TRenderDriver>, 3> drivers; // made on first use
  TRenderDriver* driver = nullptr;                       // driver of the open display
  bool open = false;
  int width = 0, height = 0, depth = 0, hertz = 0;       // display pixels, bits, Hz
  uint32_t epoch = 0;
  uint64_t quads = 0;
  int flip_target = 0;        // ms, software pacing: when the next frame is due
  int flip_remainder = 0;     // carried fraction of a period, in 1/hertz ms
  // At process end the drivers are let go, not closed: closing would talk
  // to the window system from a static destructor (a dead connection there
  // spins for ever).
  ~GraphicsState() {
    if (!internal::PlatformGone()) return;
    [[maybe_unused]] static TRenderDriver* let_go[3];  // still reachable: not a leak to a checker
    for (size_t i = 0; i < drivers.size(); ++i) let_go[i] = drivers[i].release();
  }
};
GraphicsState g;

// Notes of drawn text while a test asks for them (RecordDrawnText).
struct TextNotes {
  bool on = false;
  int layer = 0, group = 0;
  std::vector<DrawnText> picture;    // since the last Cls
  std::vector<DrawnText> presented;  // the picture last presented
};
TextNotes g_text;

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

void RebuildMatrix() {
  TRenderGraphics& rs = g.rs;
  const float c = std::cos(rs.tform_rot * kDegToRad), s = std::sin(rs.tform_rot * kDegToRad);
  rs.tform_ix = c * rs.tform_scale_x;
  rs.tform_iy = -s * rs.tform_scale_y;
  rs.tform_jx = s * rs.tform_scale_x;
  rs.tform_jy = c * rs.tform_scale_y;
}

// Virtual units to display pixels.
float ScaleX() { return g.rs.vres_width > 0 ? g.width / g.rs.vres_width : 1.0f; }
float ScaleY() { return g.rs.vres_height > 0 ? g.height / g.rs.vres_height : 1.0f; }

TColor CurrentColor() {
  const TRenderGraphics& rs = g.rs;
  return TColor{static_cast<uint8_t>(rs.color_red), static_cast<uint8_t>(rs.color_green),
                static_cast<uint8_t>(rs.color_blue), rs.color_alpha};
}

// The local rectangle (x0,y0)-(x1,y1), relative to the drawing position,
// through the transform, in virtual units.
FramePlacement PlaceRect(float x, float y, float x0, float y0, float x1, float y1) {
  const TRenderGraphics& rs = g.rs;
  const float lx[4] = {x0, x1, x1, x0}, ly[4] = {y0, y0, y1, y1};
  FramePlacement p;
  for (int i = 0; i < 4; ++i) {
    p.x[i] = x + rs.origin_x + lx[i] * rs.tform_ix + ly[i] * rs.tform_iy;
    p.y[i] = y + rs.origin_y + lx[i] * rs.tform_jx + ly[i] * rs.tform_jy;
  }
  return p;
}

TQuad ToDisplay(const FramePlacement& p) {
  TQuad q;
  const float sx = ScaleX(), sy = ScaleY();
  for (int i = 0; i < 4; ++i) {
    q.x[i] = p.x[i] * sx;
    q.y[i] = p.y[i] * sy;
  }
  return q;
}

bool Drawable() { return g.open && g.driver; }

// The frame's texture for the open display, made or refreshed as needed.
TTexture* EnsureTexture(TImage& image, int frame) {
  if (frame < 0 || frame >= image.FrameCount()) return nullptr;
  TImageFrame& f = image.frames[static_cast<size_t>(frame)];
  if (!f.pixmap) return nullptr;
  if (!f.texture || f.texture_epoch != g.epoch) {
    f.texture = g.driver->CreateTexture(*f.pixmap, image.flags);
    f.texture_epoch = g.epoch;
    f.uploaded_seq = f.seq;
  } else if (f.uploaded_seq != f.seq) {
    g.driver->UpdateTexture(*f.texture, *f.pixmap);
    f.uploaded_seq = f.seq;
  }
  return f.texture.get();
}

void SubmitQuad(const FramePlacement& p, TTexture* texture) {
  ++g.quads;
  g.driver->DrawQuad(ToDisplay(p), texture, CurrentColor(), g.rs.blend_mode);
}

const FontPtr& EffectiveFont() {
  static const FontPtr builtin = TImageFont::Default();
  return g.rs.image_font ? g.rs.image_font : builtin;
}
}  // namespace

TRenderGraphics& RenderState() { return g.rs; }

TRenderDriver* RenderDriverSlot(int slot) {
  if (slot < 0 || slot > 2) return nullptr;
  auto& d = g.drivers[static_cast<size_t>(slot)];
  if (!d) {
    if (slot == 0) d = MakeGLDriver();
    else if (slot == 1) d = MakeSDLRendererDriver();
    else d = MakeSoftwareDriver();
  }
  return d.get();
}

// ---- Display -------------------------------------------------------------------
void SetGraphicsDriver(int slot) {
  if (slot >= 0 && slot <= 2) g.slot = slot;
}
int GraphicsDriverSlot() { return g.slot; }
TRenderDriver* CurrentDriver() { return g.open ? g.driver : RenderDriverSlot(g.slot); }

Str OpenGLRenderer() { return Machine().gl_renderer(); }

bool IsSoftwareRenderer(const Str& renderer) {
  // Mesa's llvmpipe, softpipe and swrast (also behind zink or a "Software
  // Rasterizer" label), Google's SwiftShader, and the software devices of
  // other systems.
  static const char* const kSoftware[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                          "swiftshader", "lavapipe", "gdi generic",
                                          "basic render driver"};
  const Str lower = Lower(renderer);
  for (const char* name : kSoftware)
    if (lower.find(name) != Str::npos) return true;
  return false;
}

bool OpenGraphics(int width, int height, int depth, int hertz, int flags) {
  if (g.open) CloseGraphics();
  if (Machine().refuses_driver(g.slot)) return false;
  // A machine without a display (the tests') rasterises in software, offscreen.
  const bool offscreen = Machine().offscreen_displays;
  TRenderDriver* driver = RenderDriverSlot(offscreen ? 2 : g.slot);
  if (!driver) return false;
  TDisplayRequest req;
  req.width = width;
  req.height = height;
  req.depth = depth;
  req.hertz = hertz;
  req.flags = flags;
  req.caption = WindowCaption();
  req.offscreen = offscreen;
  if (!driver->Open(req)) return false;
  Machine().display_opened(driver->Window());
  internal::SetDisplayCloser(CloseGraphics);
  g.driver = driver;
  g.open = true;
  g.width = width;
  g.height = height;
  g.depth = depth;
  g.hertz = hertz;
  ++g.epoch;
  g.flip_target = Millisecs();
  g.flip_remainder = 0;
  TRenderGraphics& rs = g.rs;
  rs.viewport_x = rs.viewport_y = 0;
  rs.viewport_w = width;
  rs.viewport_h = height;
  driver->SetViewport(0, 0, width, height);
  SetVirtualResolution(static_cast<float>(width), static_cast<float>(height));
  RebuildMatrix();
  return true;
}

void CloseGraphics() {
  if (!g.open) return;
  g.driver->Close();
  g.driver = nullptr;
  g.open = false;
  Machine().display_opened(nullptr);
}

bool GraphicsOpen() { return g.open; }
int GraphicsWidth() { return g.width; }
int GraphicsHeight() { return g.height; }
uint32_t DisplayEpoch() { return g.epoch; }

int CountDisplayModes() { return Machine().display_mode_count(); }

DisplayMode GetDisplayMode(int index) { return Machine().display_mode(index); }

bool DisplayModeExists(int width, int height, int depth, int hertz) {
  const int n = CountDisplayModes();
  for (int i = 0; i < n; ++i) {
    const DisplayMode m = GetDisplayMode(i);
    if ((width == 0 || m.width == width) && (height == 0 || m.height == height) &&
        (depth == 0 || m.depth == depth) && (hertz == 0 || m.hertz == hertz))
      return true;
  }
  return false;
}

void SubmitDrawing() {
  if (!Drawable()) return;
  g.driver->Submit();
  Machine().drawing_submitted();
}

void FlipDisplay(int sync) {
  if (!Drawable()) {
    // Scripted machines still see the frame end, display or not.
    Machine().frame_ended();
    return;
  }
  const bool fullscreen = g.depth != 0;
  const bool vsync = sync == 1 || (sync == -1 && fullscreen);
  if (sync == -1 && !fullscreen && g.hertz > 0) {
    // Software pacing: the target advances by one refresh period per frame,
    // the fraction carried in whole numbers; a target already passed
    // restarts from now.
    g.flip_target += 1000 / g.hertz;
    g.flip_remainder += 1000 % g.hertz;
    if (g.flip_remainder >= g.hertz) {
      g.flip_remainder -= g.hertz;
      ++g.flip_target;
    }
    const int now = Millisecs();
    if (g.flip_target > now) Delay(g.flip_target - now);
    else g.flip_target = now;
  }
  if (g_text.on) g_text.presented = g_text.picture;
  Machine().before_present();
  g.driver->Present(vsync);
  Machine().frame_ended();
  PumpEvents();
}

void SetVirtualResolution(float width, float height) {
  if (width <= 0 || height <= 0) return;
  TRenderGraphics& rs = g.rs;
  rs.vres_width = width;
  rs.vres_height = height;
  rs.vres_mousexscale = g.width > 0 ? width / static_cast<float>(g.width) : 1.0f;
  rs.vres_mouseyscale = g.height > 0 ? height / static_cast<float>(g.height) : 1.0f;
  input_events::VirtualScale(width, height, rs.vres_mousexscale, rs.vres_mouseyscale);
}

float VirtualResolutionWidth() { return g.rs.vres_width; }
float VirtualResolutionHeight() { return g.rs.vres_height; }

// ---- Render state --------------------------------------------------------------
void SetColor(int r, int g_, int b) {
  auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  g.rs.color_red = clamp(r);
  g.rs.color_green = clamp(g_);
  g.rs.color_blue = clamp(b);
}
void GetColor(int& r, int& g_, int& b) {
  r = g.rs.color_red;
  g_ = g.rs.color_green;
  b = g.rs.color_blue;
}
void SetAlpha(float alpha) { g.rs.color_alpha = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha; }
float GetAlpha() { return g.rs.color_alpha; }

void SetBlend(int mode) {
  if (mode == g.rs.blend_mode) return;
  g.rs.blend_mode = mode;  // drivers draw unknown modes as solid
}
int GetBlend() { return g.rs.blend_mode; }

void SetRotation(float degrees) {
  g.rs.tform_rot = degrees;
  RebuildMatrix();
}
float GetRotation() { return g.rs.tform_rot; }

void SetScale(float x, float y) {
  g.rs.tform_scale_x = x;
  g.rs.tform_scale_y = y;
  RebuildMatrix();
}
void GetScale(float& x, float& y) {
  x = g.rs.tform_scale_x;
  y = g.rs.tform_scale_y;
}

void SetOrigin(float x, float y) {
  g.rs.origin_x = x;
  g.rs.origin_y = y;
}
void SetHandle(float x, float y) {
  g.rs.handle_x = x;
  g.rs.handle_y = y;
}
void SetClsColor(int r, int g_, int b) {
  g.rs.clscolor_red = r;
  g.rs.clscolor_green = g_;
  g.rs.clscolor_blue = b;
}
void SetLineWidth(float width) { g.rs.line_width = width; }

void SetViewport(int x, int y, int w, int h) {
  TRenderGraphics& rs = g.rs;
  rs.viewport_x = x;
  rs.viewport_y = y;
  rs.viewport_w = w;
  rs.viewport_h = h;
  if (Drawable()) g.driver->SetViewport(x, y, w, h);
}

// ---- Drawing -------------------------------------------------------------------
void Cls() {
  if (!Drawable()) return;
  const TRenderGraphics& rs = g.rs;
  g_text.picture.clear();
  g_text.layer = 0;
  g.driver->Cls(static_cast<uint8_t>(rs.clscolor_red), static_cast<uint8_t>(rs.clscolor_green),
                static_cast<uint8_t>(rs.clscolor_blue));
}

void DrawLine(float x1, float y1, float x2, float y2) {
  if (!Drawable()) return;
  // Both ends are offsets from the first point through the transform.
  const FramePlacement p =
      PlaceRect(x1, y1, -g.rs.handle_x, -g.rs.handle_y, x2 - x1 - g.rs.handle_x,
                y2 - y1 - g.rs.handle_y);
  const float sx = ScaleX(), sy = ScaleY();
  ++g.quads;
  g.driver->DrawLine(p.x[0] * sx, p.y[0] * sy, p.x[2] * sx, p.y[2] * sy,
                     g.rs.line_width * sx, CurrentColor(), g.rs.blend_mode);
}

void DrawRect(float x, float y, float w, float h) {
  if (!Drawable()) return;
  const float hx = g.rs.handle_x, hy = g.rs.handle_y;
  SubmitQuad(PlaceRect(x, y, -hx, -hy, w - hx, h - hy), nullptr);
}

FramePlacement PlaceFrame(const TImage& image, float x, float y) {
  return PlaceRect(x, y, -image.handle_x, -image.handle_y, image.width - image.handle_x,
                   image.height - image.handle_y);
}

void DrawImageFrame(const ImagePtr& image, float x, float y, int frame) {
  if (!image || !Drawable()) return;
  TTexture* tex = EnsureTexture(*image, frame);
  if (!tex) return;
  SubmitQuad(PlaceFrame(*image, x, y), tex);
}

void DrawString(const Str& text, float x, float y) {
  if (!Drawable() || text.empty()) return;
  const FontPtr& font = EffectiveFont();
  if (!font) return;
  // The pen walks along the text's own x axis; the transform turns it.
  float pen = -g.rs.handle_x;
  const float top = -g.rs.handle_y;
  // The text itself is copied in only when the note is kept (tests).
  DrawnText note{{},   1e9f, 1e9f, -1e9f, -1e9f, g.rs.color_alpha, g.rs.tform_rot != 0, g_text.layer,
                 g_text.group};
  for (unsigned char c : text) {
    const TImageFont::Glyph& glyph = font->GetGlyph(c);
    if (glyph.image) {
      TTexture* tex = EnsureTexture(*glyph.image, 0);
      if (tex) {
        const float lx = pen + glyph.x_offset, ly = top + glyph.y_offset;
        const FramePlacement p =
            PlaceRect(x, y, lx, ly, lx + glyph.image->width, ly + glyph.image->height);
        SubmitQuad(p, tex);
        if (g_text.on) {
          const TQuad q = ToDisplay(p);
          for (int i = 0; i < 4; ++i) {
            note.x0 = std::min(note.x0, q.x[i]), note.x1 = std::max(note.x1, q.x[i]);
            note.y0 = std::min(note.y0, q.y[i]), note.y1 = std::max(note.y1, q.y[i]);
          }
        }
      }
    }
    pen += glyph.advance;
  }
  if (g_text.on && note.x1 > note.x0) {
    note.text = text;
    g_text.picture.push_back(std::move(note));
  }
}

void RecordDrawnText(bool on) { g_text = TextNotes{on, 0, 0, {}, {}}; }
void RaiseTextLayer() { ++g_text.layer; }
void SetTextGroup(int group) { g_text.group = group; }
const std::vector<DrawnText>& PresentedText() { return g_text.presented; }

void SetImageFont(const FontPtr& font) { g.rs.image_font = font; }
FontPtr GetImageFont() { return EffectiveFont(); }

int TextWidth(const Str& text) {
  const FontPtr& font = EffectiveFont();
  if (!font) return 0;
  float w = 0;
  for (unsigned char c : text) w += font->GetGlyph(c).advance;
  return static_cast<int>(w);
}

int TextHeight() {
  const FontPtr& font = EffectiveFont();
  return font ? font->Height() : 0;
}

PixmapPtr GrabPixmap(int x, int y, int w, int h) {
  if (!Drawable()) return nullptr;
  const float sx = ScaleX(), sy = ScaleY();
  const int px = static_cast<int>(std::floor(x * sx)), py = static_cast<int>(std::floor(y * sy));
  const int pw = static_cast<int>(std::ceil(w * sx)), ph = static_cast<int>(std::ceil(h * sy));
  auto out = std::make_shared<TPixmap>(g.driver->Grab(px, py, pw, ph));
  if (out->width <= 0 || out->height <= 0) return nullptr;
  return out;
}

void GrabImageFrame(const ImagePtr& image, int x, int y, int frame) {
  if (!image || !Drawable() || frame < 0 || frame >= image->FrameCount()) return;
  PixmapPtr shot = GrabPixmap(x, y, image->width, image->height);
  if (!shot) return;
  // The grab is in display pixels; resample (nearest) to the frame's size.
  TPixmap& dst = image->Lock(frame);
  for (int j = 0; j < dst.height; ++j)
    for (int i = 0; i < dst.width; ++i) {
      const int si = i * shot->width / dst.width, sj = j * shot->height / dst.height;
      dst.SetPixel(i, j, shot->Pixel(si, sj));
    }
}

uint64_t DrawCallCount() { return g.quads; }

}  // namespace media
