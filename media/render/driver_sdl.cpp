// The alternative GPU render driver (slot 1, "DirectX 9"), on SDL's own 2D
// renderer: accelerated when SDL finds a GPU back end, its software renderer
// otherwise. Quads go through SDL_RenderGeometry, batched like the OpenGL
// driver (one call per run of quads sharing texture and blend mode).
//
// Blend modes are composed with SDL_ComposeCustomBlendMode to the same
// factors the OpenGL driver uses (alpha channel included); a renderer that
// refuses composed modes gets SDL's standard mode of identical colour result.
// SDL has no alpha test, so the mask mode draws a thresholded copy of the
// texture (alpha 0 or 255, by the same test texel alpha x colour alpha >= 0.5)
// with alpha blending: exact with nearest sampling, softened at the edges of a
// filtered texture. Mipmaps are not available through SDL's renderer.
//
// Drawing goes into a target texture of the display's size; Present copies
// it to the window (stretched when the window is another size) and shows
// it. The picture thus outlives the present, which leaves the window's back
// buffer undefined: an overlay drawn after a present, and Grab, see the frame
// as it was. A renderer without target textures draws to the window
// directly, scaled onto its output size.
//
// Submit sends the pending batch and has SDL issue its queued commands (and,
// on an OpenGL back end, flushes GL), so the rasterizing starts while the
// program waits for the frame's due time.
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "media/platform/internal.h"
#include "media/render/render_driver.h"
#include "media/platform/letterbox.h"
#include "media/render/window.h"

namespace media {

namespace {

constexpr int kMaxBatchQuads = 16384;

class SDLRendererDriver;

// Alive exactly as long as one opening of the display.
struct RendererLife {
  SDLRendererDriver* driver = nullptr;
};

class SDLTexture final : public TTexture {
 public:
  ~SDLTexture() override;
  SDL_Texture* texture = nullptr;
  SDL_Texture* mask_texture = nullptr;  // thresholded copy for the mask mode
  int mask_alpha = -1;                  // colour alpha (0-255) the copy was made for
  TPixmap pixels;                       // source of the thresholded copy
  std::weak_ptr<RendererLife> life;
};

// The mask test in bytes: texel alpha x colour alpha >= one half of 255 x 255.
bool PassesMask(int texel_alpha, int color_alpha) { return texel_alpha * color_alpha * 2 >= 255 * 255; }

// A copy of the pixmap with tight rows, at least 1x1 (transparent when empty
// or short, never read past its end).
TPixmap TightCopy(const TPixmap& src) {
  TPixmap p(std::max(src.width, 1), std::max(src.height, 1));
  if (src.width <= 0 || src.height <= 0 ||
      src.pixels.size() < static_cast<size_t>(src.pitch) * (src.height - 1) + src.width * 4)
    return p;
  for (int y = 0; y < src.height; ++y) std::memcpy(p.Row(y), src.Row(y), p.pitch);
  return p;
}

// ---- The driver ------------------------------------------------------------------
class SDLRendererDriver final : public TRenderDriver {
 public:
  ~SDLRendererDriver() override { Close(); }
  const char* Name() const override { return "DirectX 9"; }

  bool Open(const TDisplayRequest& request) override;
  void Close() override;
  bool IsOpen() const override { return renderer_ != nullptr; }
  SDL_Window* Window() const override { return window_; }

  std::unique_ptr<TTexture> CreateTexture(const TPixmap& pixmap, int flags) override;
  void UpdateTexture(TTexture& texture, const TPixmap& pixmap) override;

  void SetViewport(int x, int y, int w, int h) override;
  void Cls(uint8_t r, uint8_t g, uint8_t b) override;
  void DrawQuad(const TQuad& quad, TTexture* texture, TColor color, int blend) override;
  void DrawLine(float x1, float y1, float x2, float y2, float width, TColor color,
                int blend) override;
  TPixmap Grab(int x, int y, int w, int h) override;
  void Submit() override;
  void Present(bool vsync) override;

  // Called by a texture of this opening as it dies.
  void ReleaseTexture(SDL_Texture* texture);
  // Name of the SDL back end in use ("opengl", "software", ...), for logs and tests.
  const char* BackendName() const { return backend_name_; }

 private:
  bool Ours(const SDLTexture& t) const {
    return life_ && !t.life.owner_before(life_) && !life_.owner_before(t.life);
  }
  void Flush();
  // Makes the display-size target texture and draws into it from now on;
  // false, with nothing left behind, when the renderer cannot.
  bool MakeTarget();
  // Sets the clip rectangle the drawing wants, unless SDL already has it
  // (SDL drops the clip rectangle of a target whenever it switches targets,
  // which it also does itself on a window size change).
  void ApplyClip();
  // The pixels drawing lands in: the target texture's (the display's) or,
  // without one, the renderer output's.
  int TargetWidth() const { return target_ ? width_ : out_w_; }
  int TargetHeight() const { return target_ ? height_ : out_h_; }
  SDL_Texture* MakeSDLTexture(const TPixmap& tight, int flags);
  SDL_Texture* MaskCopy(SDLTexture& tex, int color_alpha);
  void PickBlendModes();
  // Follows the renderer's output size (a full-screen window may not get the
  // mode asked for): display pixels are scaled onto it.
  void TrackOutput();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::shared_ptr<RendererLife> life_;
  const char* backend_name_ = "";
  int width_ = 0, height_ = 0;  // display pixels
  int out_w_ = 0, out_h_ = 0;   // renderer output pixels
  int vsync_ = -1;              // what the renderer was last told (-1 unknown)
  SDL_BlendMode modes_[6] = {};  // by blend mode 1..5 (index 0 unused)
  SDL_Texture* target_ = nullptr;  // the picture, display size (null: draw to the window)
  bool clipped_ = false;           // clip rectangle in display pixels, when clipped_
  SDL_Rect clip_{};
  void (APIENTRY* gl_flush_)() = nullptr;  // glFlush, on an OpenGL back end

  // Pending batch: quads sharing one texture (null = untextured) and SDL blend mode.
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;  // fixed pattern, two triangles per quad
  SDL_Texture* batch_texture_ = nullptr;
  SDL_BlendMode batch_mode_ = SDL_BLENDMODE_NONE;
  uint64_t stale_draws_ = 0;  // quads skipped: texture of another opening
};

SDLTexture::~SDLTexture() {
  if (internal::PlatformGone()) return;  // process ending: no SDL calls
  if (auto l = life.lock(); l && l->driver) {
    l->driver->ReleaseTexture(texture);
    l->driver->ReleaseTexture(mask_texture);
  }
}

void SDLRendererDriver::PickBlendModes() {
  // The composed modes match the OpenGL driver's factors on every channel.
  const SDL_BlendMode alpha = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
      SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  const SDL_BlendMode additive = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
      SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
  const SDL_BlendMode multiply = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_DST_COLOR, SDL_BLENDFACTOR_ZERO, SDL_BLENDOPERATION_ADD,
      SDL_BLENDFACTOR_DST_ALPHA, SDL_BLENDFACTOR_ZERO, SDL_BLENDOPERATION_ADD);
  auto pick = [this](SDL_BlendMode composed, SDL_BlendMode standard) {
    return SDL_SetRenderDrawBlendMode(renderer_, composed) == 0 ? composed : standard;
  };
  modes_[kBlendMask] = pick(alpha, SDL_BLENDMODE_BLEND);  // draws the thresholded copy
  modes_[kBlendSolid] = SDL_BLENDMODE_NONE;
  modes_[kBlendAlpha] = pick(alpha, SDL_BLENDMODE_BLEND);
  modes_[kBlendAdditive] = pick(additive, SDL_BLENDMODE_ADD);
  modes_[kBlendMultiply] = pick(multiply, SDL_BLENDMODE_MOD);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
}

bool SDLRendererDriver::Open(const TDisplayRequest& request) {
  Close();
  if (request.offscreen || request.width <= 0 || request.height <= 0) return false;
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  window_ = CreateDisplayWindow(request, 0);
  if (!window_) return false;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    std::fprintf(stderr, "SDL renderer driver: no renderer: %s\n", SDL_GetError());
    Close();
    return false;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.name) backend_name_ = info.name;
  width_ = request.width;
  height_ = request.height;
  life_ = std::make_shared<RendererLife>();
  life_->driver = this;
  PickBlendModes();
  out_w_ = out_h_ = 0;
  if (!((info.flags & SDL_RENDERER_TARGETTEXTURE) && MakeTarget())) TrackOutput();
  // SDL's OpenGL back ends load the GL library; glFlush is then there.
  if (std::strncmp(backend_name_, "opengl", 6) == 0)
    gl_flush_ = reinterpret_cast<void(APIENTRY*)()>(SDL_GL_GetProcAddress("glFlush"));
  vsync_ = -1;
  clipped_ = false;
  batch_texture_ = nullptr;
  vertices_.clear();
  vertices_.reserve(static_cast<size_t>(kMaxBatchQuads) * 4);
  if (indices_.empty()) {
    indices_.resize(static_cast<size_t>(kMaxBatchQuads) * 6);
    for (int q = 0; q < kMaxBatchQuads; ++q) {
      int* d = &indices_[static_cast<size_t>(q) * 6];
      const int b = q * 4;
      d[0] = b, d[1] = b + 1, d[2] = b + 2, d[3] = b, d[4] = b + 2, d[5] = b + 3;
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  return true;
}

bool SDLRendererDriver::MakeTarget() {
  target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                              width_, height_);
  if (!target_) return false;
  if (SDL_SetRenderTarget(renderer_, target_) != 0) {
    SDL_DestroyTexture(target_);
    target_ = nullptr;
    return false;
  }
  // Copied over the window as it is, not blended.
  SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
  // A defined first picture (the window starts black too).
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  return true;
}

void SDLRendererDriver::Close() {
  if (life_) life_->driver = nullptr;  // textures of this opening become inert
  life_.reset();
  vertices_.clear();
  batch_texture_ = nullptr;
  // Frees every texture it made; once SDL has shut down there is nothing to call.
  if (renderer_ && SDL_WasInit(SDL_INIT_VIDEO)) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  target_ = nullptr;  // went with the renderer
  gl_flush_ = nullptr;
  DestroyDisplayWindow(window_);
  window_ = nullptr;
  backend_name_ = "";
  width_ = height_ = 0;
}

void SDLRendererDriver::ReleaseTexture(SDL_Texture* texture) {
  if (!texture || !renderer_) return;
  if (batch_texture_ == texture) Flush();
  SDL_DestroyTexture(texture);
}

// ---- Textures --------------------------------------------------------------------
SDL_Texture* SDLRendererDriver::MakeSDLTexture(const TPixmap& tight, int flags) {
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                     SDL_TEXTUREACCESS_STATIC, tight.width, tight.height);
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, tight.pixels.data(), tight.pitch);
  SDL_SetTextureScaleMode(t, (flags & kImageFiltered) ? SDL_ScaleModeLinear
                                                      : SDL_ScaleModeNearest);
  return t;
}

std::unique_ptr<TTexture> SDLRendererDriver::CreateTexture(const TPixmap& pixmap, int flags) {
  if (!renderer_) return nullptr;
  auto tex = std::make_unique<SDLTexture>();
  tex->width = pixmap.width;
  tex->height = pixmap.height;
  tex->flags = flags;
  tex->life = life_;
  tex->pixels = TightCopy(pixmap);
  tex->texture = MakeSDLTexture(tex->pixels, flags);
  if (!tex->texture) return nullptr;
  return tex;
}

void SDLRendererDriver::UpdateTexture(TTexture& texture, const TPixmap& pixmap) {
  auto* tex = dynamic_cast<SDLTexture*>(&texture);
  if (!tex || !renderer_ || !Ours(*tex)) return;
  if (batch_texture_ == tex->texture || batch_texture_ == tex->mask_texture) Flush();
  TPixmap tight = TightCopy(pixmap);
  if (tight.width == tex->pixels.width && tight.height == tex->pixels.height) {
    SDL_UpdateTexture(tex->texture, nullptr, tight.pixels.data(), tight.pitch);
  } else {
    SDL_Texture* fresh = MakeSDLTexture(tight, tex->flags);
    if (!fresh) return;
    SDL_DestroyTexture(tex->texture);
    tex->texture = fresh;
  }
  if (tex->mask_texture) SDL_DestroyTexture(tex->mask_texture);
  tex->mask_texture = nullptr;
  tex->mask_alpha = -1;
  tex->pixels = std::move(tight);
  tex->width = pixmap.width;
  tex->height = pixmap.height;
}

SDL_Texture* SDLRendererDriver::MaskCopy(SDLTexture& tex, int color_alpha) {
  if (tex.mask_texture && tex.mask_alpha == color_alpha) return tex.mask_texture;
  if (tex.mask_texture) {
    if (batch_texture_ == tex.mask_texture) Flush();
    SDL_DestroyTexture(tex.mask_texture);
  }
  TPixmap copy = tex.pixels;
  for (size_t i = 3; i < copy.pixels.size(); i += 4)
    copy.pixels[i] = PassesMask(copy.pixels[i], color_alpha) ? 255 : 0;
  tex.mask_texture = MakeSDLTexture(copy, tex.flags);
  tex.mask_alpha = tex.mask_texture ? color_alpha : -1;
  return tex.mask_texture;
}

// ---- Drawing ---------------------------------------------------------------------
void SDLRendererDriver::Flush() {
  if (vertices_.empty() || !renderer_) {
    vertices_.clear();
    return;
  }
  if (batch_texture_) SDL_SetTextureBlendMode(batch_texture_, batch_mode_);
  else SDL_SetRenderDrawBlendMode(renderer_, batch_mode_);
  ApplyClip();
  const int quads = static_cast<int>(vertices_.size() / 4);
  SDL_RenderGeometry(renderer_, batch_texture_, vertices_.data(),
                     static_cast<int>(vertices_.size()), indices_.data(), quads * 6);
  vertices_.clear();
}

void SDLRendererDriver::SetViewport(int x, int y, int w, int h) {
  if (!renderer_) return;
  Flush();
  clipped_ = !(x <= 0 && y <= 0 && x + w >= width_ && y + h >= height_);
  clip_ = SDL_Rect{x, y, std::max(w, 0), std::max(h, 0)};
  ApplyClip();
}

void SDLRendererDriver::ApplyClip() {
  if (!clipped_) {
    if (SDL_RenderIsClipEnabled(renderer_)) SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  SDL_Rect now{};
  SDL_RenderGetClipRect(renderer_, &now);
  // An empty clip rectangle reads back as "no clipping"; set it every time.
  if (SDL_RenderIsClipEnabled(renderer_) && !SDL_RectEmpty(&clip_) &&
      SDL_RectEquals(&now, &clip_))
    return;
  SDL_RenderSetClipRect(renderer_, &clip_);
}

void SDLRendererDriver::TrackOutput() {
  if (target_) return;  // drawing is in display pixels; Present stretches
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) w = width_, h = height_;
  if (w == out_w_ && h == out_h_) return;
  Flush();
  out_w_ = w;
  out_h_ = h;
  SDL_RenderSetScale(renderer_, static_cast<float>(w) / width_, static_cast<float>(h) / height_);
}

void SDLRendererDriver::Cls(uint8_t r, uint8_t g, uint8_t b) {
  if (!renderer_) return;
  Flush();
  TrackOutput();
  SDL_SetRenderDrawColor(renderer_, r, g, b, 255);
  SDL_RenderClear(renderer_);  // the whole target, clip rectangle or not
}

void SDLRendererDriver::DrawQuad(const TQuad& quad, TTexture* texture, TColor color, int blend) {
  if (!renderer_) return;
  if (blend < kBlendMask || blend > kBlendMultiply) blend = kBlendSolid;
  uint8_t a = AlphaByte(color.a);
  SDL_Texture* t = nullptr;
  SDL_BlendMode mode = modes_[blend];
  if (texture) {
    auto* tex = dynamic_cast<SDLTexture*>(texture);
    if (!tex || !Ours(*tex)) {
      ++stale_draws_;
      return;
    }
    t = tex->texture;
    if (blend == kBlendMask) {
      if (!PassesMask(255, a)) return;  // no texel can pass
      t = MaskCopy(*tex, a);
      if (!t) return;
      a = 255;  // the copy's alpha already decides
    }
  } else if (blend == kBlendMask) {
    if (!PassesMask(255, a)) return;
    mode = SDL_BLENDMODE_NONE;
  }
  if (t != batch_texture_ || mode != batch_mode_ ||
      vertices_.size() >= static_cast<size_t>(kMaxBatchQuads) * 4) {
    Flush();
    batch_texture_ = t;
    batch_mode_ = mode;
  }
  const float us[4] = {quad.u0, quad.u1, quad.u1, quad.u0};
  const float vs[4] = {quad.v0, quad.v0, quad.v1, quad.v1};
  for (int i = 0; i < 4; ++i) {
    SDL_Vertex v;
    v.position = SDL_FPoint{quad.x[i], quad.y[i]};
    v.color = SDL_Color{color.r, color.g, color.b, a};
    v.tex_coord = SDL_FPoint{us[i], vs[i]};
    vertices_.push_back(v);
  }
}

void SDLRendererDriver::DrawLine(float x1, float y1, float x2, float y2, float width,
                                 TColor color, int blend) {
  DrawQuad(LineQuad(x1, y1, x2, y2, width), nullptr, color, blend);
}

TPixmap SDLRendererDriver::Grab(int x, int y, int w, int h) {
  // Clip to the display.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + std::max(w, 0), width_));
  const int y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + std::max(h, 0), height_));
  if (!renderer_ || x1 <= x0 || y1 <= y0) return TPixmap(0, 0);
  Flush();
  // The same rectangle in target pixels (equal unless the window is drawn
  // to directly and scaled).
  const int tw = TargetWidth(), th = TargetHeight();
  const int fx0 = x0 * tw / width_, fy0 = y0 * th / height_;
  const int fx1 = std::max(x1 * tw / width_, fx0 + 1);
  const int fy1 = std::max(y1 * th / height_, fy0 + 1);
  TPixmap read(fx1 - fx0, fy1 - fy0);
  const SDL_Rect r{fx0, fy0, read.width, read.height};
  if (SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, read.pixels.data(),
                           read.pitch) != 0)
    return TPixmap(0, 0);
  if (read.width == x1 - x0 && read.height == y1 - y0) {
    for (size_t i = 3; i < read.pixels.size(); i += 4) read.pixels[i] = 255;  // opaque screen
    read.has_alpha = false;
    return read;
  }
  // Scaled output: sample back to display pixels (nearest).
  TPixmap out(x1 - x0, y1 - y0);
  out.has_alpha = false;
  for (int row = 0; row < out.height; ++row) {
    const uint8_t* src = read.Row(row * read.height / out.height);
    uint8_t* dst = out.Row(row);
    for (int i = 0; i < out.width; ++i) {
      std::memcpy(dst + i * 4, src + (i * read.width / out.width) * 4, 4);
      dst[i * 4 + 3] = 255;
    }
  }
  return out;
}

void SDLRendererDriver::Submit() {
  if (!renderer_) return;
  Flush();
  SDL_RenderFlush(renderer_);
  // SDL has issued its GL calls (its context is current after that); a GL
  // that rasterizes on its own threads starts only once flushed.
  if (gl_flush_ && SDL_GL_GetCurrentContext()) gl_flush_();
}

void SDLRendererDriver::Present(bool vsync) {
  if (!renderer_) return;
  Flush();
  if (target_) {
    SDL_SetRenderTarget(renderer_, nullptr);
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0)
      w = width_, h = height_;
    const PictureRect r = FitPicture(width_, height_, w, h);
    SDL_SetTextureScaleMode(target_, ShowsPixelsWhole(r.w, r.h, width_, height_) ? SDL_ScaleModeNearest
                                                                                 : SDL_ScaleModeLinear);
    if (r.w != w || r.h != h) {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);  // the bars
      SDL_RenderClear(renderer_);
    }
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_RenderCopy(renderer_, target_, nullptr, &dst);
  }
  if (static_cast<int>(vsync) != vsync_) {
    SDL_RenderSetVSync(renderer_, vsync ? 1 : 0);
    vsync_ = vsync ? 1 : 0;
  }
  SDL_RenderPresent(renderer_);
  if (target_) {
    // Drawing goes on into the kept picture.
    SDL_SetRenderTarget(renderer_, target_);
    ApplyClip();
  }
  TrackOutput();
}

}  // namespace

std::unique_ptr<TRenderDriver> MakeSDLRendererDriver() {
  return std::make_unique<SDLRendererDriver>();
}

}  // namespace media
