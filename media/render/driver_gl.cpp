// The batched OpenGL render driver (slot 0, "OpenGL").
//
// Quads are appended to one client-side vertex array (position, uv, colour per
// vertex) and sent as one indexed draw call whenever the texture, the blend
// mode or the clip rectangle changes, and before Cls, Grab and Present. Three
// small GLSL 1.20 programs do the work: one plain, one with the alpha test of
// the mask blend mode, and one for flat colour without a texture lookup. GL
// 1.1 entry points come from libGL; everything newer is looked up through
// SDL_GL_GetProcAddress after the context exists.
// In the mask, alpha and additive modes a quad is first shrunk to the part of
// its texture that has visible texels (same picture, fewer pixels to fill).
// Quads arrive in display pixels and are drawn into an offscreen framebuffer
// object of exactly the display's size, which Present copies to the window
// (stretched when the window is another size) before swapping. That picture
// is kept top row first and in the window's byte order, so the copy to a
// window of the same size is a plain copy of memory on a software GL. The
// picture thus outlives the swap: drawing after a present (an overlay on the
// last frame) and Grab see the frame as it was, whatever the GPU leaves in a
// swapped back buffer. A GL without framebuffer objects draws straight into
// the back buffer instead, with the projection stretched over a window of
// another size.
//
// Submit sends the pending batch and flushes GL, so a GL that rasterizes on
// its own threads (Mesa's software GL) works through the frame while the
// program waits for the frame's due time; Present then copies and swaps.
//
// Textures belong to one opening of the display: each holds a weak link to the
// opening's "life" token, so a texture that outlives Close (or survives into
// a later Open) never deletes or binds a GL name that now means something else.
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/platform/internal.h"
#include "media/render/render_driver.h"
#include "media/platform/letterbox.h"
#include "media/render/window.h"

namespace media {

namespace {

// ---- Entry points beyond GL 1.1 ------------------------------------------------
struct GLFunctions {
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLATTACHSHADERPROC AttachShader = nullptr;
  PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
  PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
  PFNGLUSEPROGRAMPROC UseProgram = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC Uniform1i = nullptr;
  PFNGLUNIFORM1FPROC Uniform1f = nullptr;
  PFNGLUNIFORM2FPROC Uniform2f = nullptr;
  PFNGLGENBUFFERSPROC GenBuffers = nullptr;
  PFNGLBINDBUFFERPROC BindBuffer = nullptr;
  PFNGLBUFFERDATAPROC BufferData = nullptr;
  PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
  PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;
  PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;
  PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
  PFNGLGENERATEMIPMAPPROC GenerateMipmap = nullptr;  // optional (GL 3.0 / FBO extension)
  // Offscreen drawing (see LoadOffscreen); all null when unavailable.
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
  // GLX, on X11 only: the window's real size (see FramebufferSize).
  void* (*GetCurrentDisplay)() = nullptr;
  unsigned long (*GetCurrentDrawable)() = nullptr;
  void (*QueryDrawable)(void*, unsigned long, int, unsigned int*) = nullptr;

  bool Load() {
    bool ok = true;
    auto get = [&ok](auto& fn, const char* name, bool required = true) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_GL_GetProcAddress(name));
      if (!fn && required) ok = false;
    };
    get(CreateShader, "glCreateShader");
    get(ShaderSource, "glShaderSource");
    get(CompileShader, "glCompileShader");
    get(GetShaderiv, "glGetShaderiv");
    get(GetShaderInfoLog, "glGetShaderInfoLog");
    get(DeleteShader, "glDeleteShader");
    get(CreateProgram, "glCreateProgram");
    get(AttachShader, "glAttachShader");
    get(BindAttribLocation, "glBindAttribLocation");
    get(LinkProgram, "glLinkProgram");
    get(GetProgramiv, "glGetProgramiv");
    get(GetProgramInfoLog, "glGetProgramInfoLog");
    get(DeleteProgram, "glDeleteProgram");
    get(UseProgram, "glUseProgram");
    get(GetUniformLocation, "glGetUniformLocation");
    get(Uniform1i, "glUniform1i");
    get(Uniform1f, "glUniform1f");
    get(Uniform2f, "glUniform2f");
    get(GenBuffers, "glGenBuffers");
    get(BindBuffer, "glBindBuffer");
    get(BufferData, "glBufferData");
    get(DeleteBuffers, "glDeleteBuffers");
    get(EnableVertexAttribArray, "glEnableVertexAttribArray");
    get(VertexAttribPointer, "glVertexAttribPointer");
    get(ActiveTexture, "glActiveTexture");
    get(GenerateMipmap, "glGenerateMipmap", false);
    if (!GenerateMipmap) get(GenerateMipmap, "glGenerateMipmapEXT", false);
    const char* video = SDL_GetCurrentVideoDriver();
    if (video && std::strcmp(video, "x11") == 0) {
      get(GetCurrentDisplay, "glXGetCurrentDisplay", false);
      get(GetCurrentDrawable, "glXGetCurrentDrawable", false);
      get(QueryDrawable, "glXQueryDrawable", false);
    }
    return ok;
  }

  // The framebuffer object entry points: GL 3.0 or ARB_framebuffer_object
  // under their core names, else the EXT_framebuffer_object and
  // EXT_framebuffer_blit pair. GLX hands out an address for any name, so
  // support is decided from the version and the extension list, not from
  // null pointers. False (and all null) when the GL has neither.
  bool LoadOffscreen() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const int major = version ? std::atoi(version) : 0;
    const char* suffix = nullptr;
    if (major >= 3 || SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object"))
      suffix = "";
    else if (SDL_GL_ExtensionSupported("GL_EXT_framebuffer_object") &&
             SDL_GL_ExtensionSupported("GL_EXT_framebuffer_blit"))
      suffix = "EXT";
    else
      return false;
    bool ok = true;
    auto get = [&ok, suffix](auto& fn, const char* name) {
      char full[64];
      std::snprintf(full, sizeof full, "%s%s", name, suffix);
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_GL_GetProcAddress(full));
      if (!fn) ok = false;
    };
    get(GenFramebuffers, "glGenFramebuffers");
    get(DeleteFramebuffers, "glDeleteFramebuffers");
    get(BindFramebuffer, "glBindFramebuffer");
    get(FramebufferTexture2D, "glFramebufferTexture2D");
    get(CheckFramebufferStatus, "glCheckFramebufferStatus");
    get(BlitFramebuffer, "glBlitFramebuffer");
    if (!ok) {
      GenFramebuffers = nullptr, DeleteFramebuffers = nullptr, BindFramebuffer = nullptr;
      FramebufferTexture2D = nullptr, CheckFramebufferStatus = nullptr, BlitFramebuffer = nullptr;
    }
    return ok;
  }
};

// One vertex as the GPU reads it (20 bytes).
struct Vertex {
  float x, y;  // display pixels
  float u, v;  // 0..1 over the texture
  uint8_t r, g, b, a;
};

constexpr int kMaxBatchQuads = 16384;  // 4 vertices each keeps indices in 16 bits

const char* kVertexShader = R"(#version 120
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec2 u_scale;  // 2 / display size in pixels (y negative: rows run upwards)
uniform float u_top;   // clip-space y of the display's top edge
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_pos.x * u_scale.x - 1.0, u_top - a_pos.y * u_scale.y, 0.0, 1.0);
}
)";

const char* kFragmentShader = R"(#version 120
uniform sampler2D u_texture;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  gl_FragColor = texture2D(u_texture, v_uv) * v_color;
}
)";

// Flat colour (the white texture's quads): the same as sampling white, with
// no texture work per pixel.
const char* kFlatFragmentShader = R"(#version 120
varying vec4 v_color;
void main() {
  gl_FragColor = v_color;
}
)";

// The mask blend mode: fragments whose alpha falls below one half are dropped.
const char* kMaskFragmentShader = R"(#version 120
uniform sampler2D u_texture;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  vec4 c = texture2D(u_texture, v_uv) * v_color;
  if (c.a < 0.5) discard;
  gl_FragColor = c;
}
)";

class GLDriver;

// Alive exactly as long as one opening of the display.
struct ContextLife {
  GLDriver* driver = nullptr;
};

class GLTexture final : public TTexture {
 public:
  ~GLTexture() override;
  GLuint id = 0;
  std::weak_ptr<ContextLife> life;
  // Where texels with alpha > 0 can reach a sample, in texture coordinates
  // (0..1), widened for the filter. Outside it every sample is transparent,
  // which lets DrawQuad shrink quads drawn in modes where a transparent
  // sample changes nothing (fewer pixels to fill, same picture).
  bool empty = false;  // no visible texel at all
  bool trim = false;   // the box is smaller than the texture
  float box_u0 = 0, box_v0 = 0, box_u1 = 1, box_v1 = 1;
};

// The box of texels with alpha > 0, widened by half a texel for linear
// filtering (a sample that close still mixes in an edge texel) plus a
// sliver so that pixel centres on the box's edge stay inside.
void MeasureVisibleBox(GLTexture& tex, const TPixmap& pixmap, bool has_pixels) {
  tex.empty = true;
  tex.trim = false;
  if (!has_pixels) return;
  int x0 = pixmap.width, y0 = pixmap.height, x1 = -1, y1 = -1;
  for (int y = 0; y < pixmap.height; ++y) {
    const uint8_t* row = pixmap.Row(y);
    for (int x = 0; x < pixmap.width; ++x)
      if (row[x * 4 + 3] != 0) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  }
  if (x1 < 0) return;
  tex.empty = false;
  if (tex.flags & kImageMipmapped) return;  // smaller levels spread every texel
  const float grow = ((tex.flags & kImageFiltered) ? 0.5f : 0.0f) + 1.0f / 64;
  tex.box_u0 = std::max(0.0f, (x0 - grow) / pixmap.width);
  tex.box_v0 = std::max(0.0f, (y0 - grow) / pixmap.height);
  tex.box_u1 = std::min(1.0f, (x1 + 1 + grow) / pixmap.width);
  tex.box_v1 = std::min(1.0f, (y1 + 1 + grow) / pixmap.height);
  tex.trim = tex.box_u0 > 0 || tex.box_v0 > 0 || tex.box_u1 < 1 || tex.box_v1 < 1;
}

// Shrinks a quad to the part whose samples fall in the texture's visible
// box. Only for parallelograms (all the graphics module makes), where the
// sub-quad is exact. False when nothing of the quad is visible.
bool TrimQuad(TQuad& q, const GLTexture& tex) {
  const float du = q.u1 - q.u0, dv = q.v1 - q.v0;
  if (du == 0 || dv == 0) return true;
  const float ex = q.x[0] + q.x[2] - q.x[1] - q.x[3], ey = q.y[0] + q.y[2] - q.y[1] - q.y[3];
  if (std::fabs(ex) > 1e-3f || std::fabs(ey) > 1e-3f) return true;
  float s0 = (tex.box_u0 - q.u0) / du, s1 = (tex.box_u1 - q.u0) / du;
  float t0 = (tex.box_v0 - q.v0) / dv, t1 = (tex.box_v1 - q.v0) / dv;
  if (s0 > s1) std::swap(s0, s1);  // mirrored texture coordinates
  if (t0 > t1) std::swap(t0, t1);
  s0 = std::max(s0, 0.0f), s1 = std::min(s1, 1.0f);
  t0 = std::max(t0, 0.0f), t1 = std::min(t1, 1.0f);
  if (s0 >= s1 || t0 >= t1) return false;
  if (s0 == 0 && t0 == 0 && s1 == 1 && t1 == 1) return true;
  const float ax = q.x[1] - q.x[0], ay = q.y[1] - q.y[0];  // along u
  const float bx = q.x[3] - q.x[0], by = q.y[3] - q.y[0];  // along v
  const float ox = q.x[0], oy = q.y[0];
  const float ss[4] = {s0, s1, s1, s0}, ts[4] = {t0, t0, t1, t1};
  for (int i = 0; i < 4; ++i) {
    q.x[i] = ox + ax * ss[i] + bx * ts[i];
    q.y[i] = oy + ay * ss[i] + by * ts[i];
  }
  const float u0 = q.u0, v0 = q.v0;
  q.u0 = u0 + du * s0, q.u1 = u0 + du * s1;
  q.v0 = v0 + dv * t0, q.v1 = v0 + dv * t1;
  return true;
}

// ---- The driver ------------------------------------------------------------------
class GLDriver final : public TRenderDriver {
 public:
  ~GLDriver() override { Close(); }
  const char* Name() const override { return "OpenGL"; }

  bool Open(const TDisplayRequest& request) override;
  void Close() override;
  bool IsOpen() const override { return context_ != nullptr; }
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
  void ReleaseTexture(GLuint id);

  // Quads skipped because their texture belonged to another opening.
  uint64_t stale_texture_draws() const { return stale_draws_; }

 private:
  bool MakeProgram(const char* fragment_source, GLuint& program);
  GLuint CompileShader(GLenum type, const char* source);
  void Flush();
  // Makes the offscreen framebuffer (display size) and binds it for
  // drawing; false, with nothing left behind, when the GL cannot.
  bool MakeOffscreen();
  // Sets every program's mapping of display pixels to clip space for the
  // target drawn into (the offscreen picture or the window).
  void SetProjection();
  // Copies the offscreen picture over the window's back buffer.
  void BlitToWindow();
  // The pixels drawing lands in: the offscreen framebuffer's (the display's)
  // or, without one, the window framebuffer's.
  int TargetWidth() const { return fbo_ ? width_ : drawable_w_; }
  int TargetHeight() const { return fbo_ ? height_ : drawable_h_; }
  // Whether the display is open, with our context made current (another
  // GL user in the process, such as SDL's renderer, may have taken it).
  bool Ready() {
    if (!context_) return false;
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
    return true;
  }
  // Follows the window framebuffer's size (a full-screen window may not get
  // the mode asked for) and sets the viewport over it; the caller has the
  // window framebuffer bound.
  void TrackDrawable();
  void FramebufferSize(int& w, int& h);
  // Sets GL's blending for a blend mode (when it changed) and the program the
  // batch needs: the mask mode's, the flat one for the white texture, else
  // the plain one.
  void ApplyBlend(int blend);
  void SetBlendFunction(int blend);
  void ApplyScissor();
  void Upload(GLTexture& tex, const TPixmap& pixmap, bool resized);
  void ResetState();
  // Whether a texture was made by this opening (same life token).
  bool Ours(const GLTexture& t) const {
    return life_ && !t.life.owner_before(life_) && !life_.owner_before(t.life);
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::shared_ptr<ContextLife> life_;
  GLFunctions gl_;
  int width_ = 0, height_ = 0;              // display pixels (projection)
  int drawable_w_ = 0, drawable_h_ = 0;     // framebuffer pixels
  GLuint program_ = 0, mask_program_ = 0, flat_program_ = 0;
  GLuint vbo_ = 0, ibo_ = 0;
  GLuint white_ = 0;                        // 1x1 white texture for untextured quads
  GLuint fbo_ = 0;                          // offscreen framebuffer (0: draw to the window)
  GLuint fbo_color_ = 0;                    // its colour texture, display size
  int swap_interval_ = -2;                  // what SDL was last told (-2 unknown)

  // Pending batch: vertices that share one texture and blend mode.
  std::vector<Vertex> vertices_;
  GLuint batch_texture_ = 0;
  int batch_blend_ = 0;
  // GL state last applied (0 / -1 = unknown).
  GLuint bound_texture_ = 0;
  int applied_blend_ = -1;
  GLuint used_program_ = 0;
  // Clip rectangle in display pixels; full display disables the scissor test.
  int clip_x_ = 0, clip_y_ = 0, clip_w_ = 0, clip_h_ = 0;
  uint64_t stale_draws_ = 0;
};

GLTexture::~GLTexture() {
  if (internal::PlatformGone()) return;  // process ending: no GL calls
  if (auto l = life.lock(); l && l->driver) l->driver->ReleaseTexture(id);
}

GLuint GLDriver::CompileShader(GLenum type, const char* source) {
  GLuint s = gl_.CreateShader(type);
  gl_.ShaderSource(s, 1, &source, nullptr);
  gl_.CompileShader(s);
  GLint ok = 0;
  gl_.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    gl_.GetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "OpenGL driver: shader did not compile: %s\n", log);
    gl_.DeleteShader(s);
    return 0;
  }
  return s;
}

bool GLDriver::MakeProgram(const char* fragment_source, GLuint& program) {
  GLuint vs = CompileShader(GL_VERTEX_SHADER, kVertexShader);
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment_source);
  if (!vs || !fs) {
    if (vs) gl_.DeleteShader(vs);
    if (fs) gl_.DeleteShader(fs);
    return false;
  }
  program = gl_.CreateProgram();
  gl_.AttachShader(program, vs);
  gl_.AttachShader(program, fs);
  gl_.BindAttribLocation(program, 0, "a_pos");
  gl_.BindAttribLocation(program, 1, "a_uv");
  gl_.BindAttribLocation(program, 2, "a_color");
  gl_.LinkProgram(program);
  gl_.DeleteShader(vs);  // kept alive by the program
  gl_.DeleteShader(fs);
  GLint ok = 0;
  gl_.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    gl_.GetProgramInfoLog(program, sizeof log, nullptr, log);
    std::fprintf(stderr, "OpenGL driver: program did not link: %s\n", log);
    gl_.DeleteProgram(program);
    program = 0;
    return false;
  }
  gl_.UseProgram(program);
  gl_.Uniform1i(gl_.GetUniformLocation(program, "u_texture"), 0);
  return true;
}

void GLDriver::SetProjection() {
  // The window framebuffer keeps GL's rows, bottom first. The offscreen
  // picture is kept top row first, the way the window system stores a
  // window: the copy at present is then a vertical flip in GL's terms but a
  // straight copy of memory, which a software GL does with memcpy instead of
  // running a shader over every pixel.
  const float top = fbo_ ? -1.0f : 1.0f;
  for (GLuint program : {program_, mask_program_, flat_program_}) {
    gl_.UseProgram(program);
    gl_.Uniform2f(gl_.GetUniformLocation(program, "u_scale"), 2.0f / width_, 2.0f / height_ * top);
    gl_.Uniform1f(gl_.GetUniformLocation(program, "u_top"), top);
  }
}

bool GLDriver::Open(const TDisplayRequest& request) {
  Close();
  if (request.offscreen || request.width <= 0 || request.height <= 0) return false;
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;

  // Attributes left by an earlier opening (or another user of SDL) must not leak in.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  window_ = CreateDisplayWindow(request, SDL_WINDOW_OPENGL);
  if (!window_) return false;
  context_ = SDL_GL_CreateContext(window_);
  if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0 || !gl_.Load()) {
    std::fprintf(stderr, "OpenGL driver: no usable context: %s\n", SDL_GetError());
    Close();
    return false;
  }
  width_ = request.width;
  height_ = request.height;
  FramebufferSize(drawable_w_, drawable_h_);
  if (drawable_w_ <= 0 || drawable_h_ <= 0) drawable_w_ = width_, drawable_h_ = height_;

  if (!MakeProgram(kFragmentShader, program_) || !MakeProgram(kMaskFragmentShader, mask_program_) ||
      !MakeProgram(kFlatFragmentShader, flat_program_)) {
    Close();
    return false;
  }
  life_ = std::make_shared<ContextLife>();
  life_->driver = this;

  // Streamed vertices and a fixed index buffer of quads (two triangles each).
  gl_.GenBuffers(1, &vbo_);
  gl_.GenBuffers(1, &ibo_);
  std::vector<uint16_t> indices(static_cast<size_t>(kMaxBatchQuads) * 6);
  for (int q = 0; q < kMaxBatchQuads; ++q) {
    const uint16_t b = static_cast<uint16_t>(q * 4);
    uint16_t* d = &indices[static_cast<size_t>(q) * 6];
    d[0] = b, d[1] = b + 1, d[2] = b + 2, d[3] = b, d[4] = b + 2, d[5] = b + 3;
  }
  gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(uint16_t), indices.data(),
                 GL_STATIC_DRAW);
  gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl_.EnableVertexAttribArray(0);
  gl_.EnableVertexAttribArray(1);
  gl_.EnableVertexAttribArray(2);
  gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, x)));
  gl_.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
  gl_.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, r)));

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

  gl_.ActiveTexture(GL_TEXTURE0);
  if (MakeOffscreen()) {
    glViewport(0, 0, width_, height_);
  } else {
    glViewport(0, 0, drawable_w_, drawable_h_);
  }
  SetProjection();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);  // mirrored (negative scale) quads must still draw
  glDisable(GL_DITHER);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  ResetState();
  vertices_.reserve(static_cast<size_t>(kMaxBatchQuads) * 4);
  return true;
}

bool GLDriver::MakeOffscreen() {
  if (!gl_.LoadOffscreen()) return false;
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenTextures(1, &fbo_color_);
  glBindTexture(GL_TEXTURE_2D, fbo_color_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // An unsized internal format with BGRA data lets the GL pick the layout of
  // a typical window (BGRA bytes), so the copy at present needs no
  // conversion either.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  // Never left bound for sampling while it is being drawn into.
  glBindTexture(GL_TEXTURE_2D, 0);
  gl_.GenFramebuffers(1, &fbo_);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fbo_color_, 0);
  const bool complete = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!complete || glGetError() != GL_NO_ERROR) {
    // Too large for a texture, or a format the GL will not draw into.
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_.DeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &fbo_color_);
    fbo_ = fbo_color_ = 0;
    while (glGetError() != GL_NO_ERROR) {
    }
    return false;
  }
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // A defined first picture (the window starts black too).
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  return true;
}

void GLDriver::ResetState() {
  vertices_.clear();
  batch_texture_ = 0;
  batch_blend_ = 0;
  bound_texture_ = 0;
  applied_blend_ = -1;
  used_program_ = 0;
  swap_interval_ = -2;
  clip_x_ = 0, clip_y_ = 0, clip_w_ = width_, clip_h_ = height_;
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
}

void GLDriver::Close() {
  // Every texture of this opening becomes inert from here on.
  if (life_) life_->driver = nullptr;
  life_.reset();
  vertices_.clear();
  if (context_) {
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GL_GetCurrentContext() == context_) {
      if (program_) gl_.DeleteProgram(program_);
      if (mask_program_) gl_.DeleteProgram(mask_program_);
      if (flat_program_) gl_.DeleteProgram(flat_program_);
      if (vbo_) gl_.DeleteBuffers(1, &vbo_);
      if (ibo_) gl_.DeleteBuffers(1, &ibo_);
      if (white_) glDeleteTextures(1, &white_);
      if (fbo_) {
        gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl_.DeleteFramebuffers(1, &fbo_);
      }
      if (fbo_color_) glDeleteTextures(1, &fbo_color_);
    }
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
  }
  context_ = nullptr;
  program_ = mask_program_ = flat_program_ = vbo_ = ibo_ = white_ = fbo_ = fbo_color_ = 0;
  gl_ = GLFunctions{};
  DestroyDisplayWindow(window_);
  window_ = nullptr;
  width_ = height_ = drawable_w_ = drawable_h_ = 0;
}

void GLDriver::ReleaseTexture(GLuint id) {
  if (!id || !Ready()) return;
  if (batch_texture_ == id) Flush();  // pending quads still need it
  if (bound_texture_ == id) bound_texture_ = 0;
  glDeleteTextures(1, &id);
}

// ---- Textures --------------------------------------------------------------------
void GLDriver::Upload(GLTexture& tex, const TPixmap& pixmap, bool resized) {
  Flush();
  glBindTexture(GL_TEXTURE_2D, tex.id);
  bound_texture_ = tex.id;
  const int w = std::max(pixmap.width, 1), h = std::max(pixmap.height, 1);
  const bool has_pixels = pixmap.width > 0 && pixmap.height > 0 &&
                          pixmap.pixels.size() >= static_cast<size_t>(pixmap.pitch) *
                                                      (pixmap.height - 1) + pixmap.width * 4;
  std::vector<uint8_t> blank;
  const void* data = nullptr;
  if (has_pixels) {
    data = pixmap.pixels.data();
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pixmap.pitch / 4);
  } else {
    // An empty or short buffer uploads as transparent rather than reading past its end.
    blank.assign(static_cast<size_t>(w) * h * 4, 0);
    data = blank.data();
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  if (resized)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
  else
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, data);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if ((tex.flags & kImageMipmapped) && gl_.GenerateMipmap) gl_.GenerateMipmap(GL_TEXTURE_2D);
  MeasureVisibleBox(tex, pixmap, has_pixels);
}

std::unique_ptr<TTexture> GLDriver::CreateTexture(const TPixmap& pixmap, int flags) {
  if (!Ready()) return nullptr;
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (pixmap.width > max_size || pixmap.height > max_size) return nullptr;

  auto tex = std::make_unique<GLTexture>();
  tex->width = pixmap.width;
  tex->height = pixmap.height;
  tex->flags = flags;
  tex->life = life_;
  Flush();
  glGenTextures(1, &tex->id);
  glBindTexture(GL_TEXTURE_2D, tex->id);
  bound_texture_ = tex->id;
  const bool filtered = flags & kImageFiltered;
  const bool mipmapped = (flags & kImageMipmapped) && gl_.GenerateMipmap;
  GLint min_filter = filtered ? GL_LINEAR : GL_NEAREST;
  if (mipmapped) min_filter = filtered ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtered ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  Upload(*tex, pixmap, true);
  if (glGetError() == GL_OUT_OF_MEMORY) return nullptr;  // the destructor frees the name
  return tex;
}

void GLDriver::UpdateTexture(TTexture& texture, const TPixmap& pixmap) {
  auto* tex = dynamic_cast<GLTexture*>(&texture);
  if (!tex || !Ours(*tex) || !Ready()) return;  // another opening's texture
  const bool resized = pixmap.width != tex->width || pixmap.height != tex->height;
  tex->width = pixmap.width;
  tex->height = pixmap.height;
  Upload(*tex, pixmap, resized);
}

// ---- Drawing ---------------------------------------------------------------------
void GLDriver::ApplyBlend(int blend) {
  if (blend != applied_blend_) SetBlendFunction(blend);
  const GLuint program = blend == kBlendMask         ? mask_program_
                         : batch_texture_ == white_ ? flat_program_
                                                    : program_;
  if (program != used_program_) {
    gl_.UseProgram(program);
    used_program_ = program;
  }
}

void GLDriver::SetBlendFunction(int blend) {
  applied_blend_ = blend;
  switch (blend) {
    case kBlendAlpha:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case kBlendAdditive:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case kBlendMultiply:
      glEnable(GL_BLEND);
      glBlendFunc(GL_DST_COLOR, GL_ZERO);
      break;
    default:  // mask and solid: no blending (mask drops fragments in its program)
      glDisable(GL_BLEND);
      break;
  }
}

void GLDriver::Flush() {
  if (vertices_.empty() || !Ready()) {
    vertices_.clear();
    return;
  }
  ApplyBlend(batch_blend_);
  if (bound_texture_ != batch_texture_) {
    glBindTexture(GL_TEXTURE_2D, batch_texture_);
    bound_texture_ = batch_texture_;
  }
  // Orphan and refill: the driver need not wait for the previous draw.
  gl_.BufferData(GL_ARRAY_BUFFER, vertices_.size() * sizeof(Vertex), vertices_.data(),
                 GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices_.size() / 4 * 6), GL_UNSIGNED_SHORT,
                 nullptr);
  vertices_.clear();
}

void GLDriver::ApplyScissor() {
  const bool full = clip_x_ <= 0 && clip_y_ <= 0 && clip_x_ + clip_w_ >= width_ &&
                    clip_y_ + clip_h_ >= height_;
  if (full) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  // Display pixels to target pixels (the same offscreen), with the window
  // framebuffer's rows counted from the bottom (the offscreen picture's run
  // from the top).
  const int tw = TargetWidth(), th = TargetHeight();
  const double sx = static_cast<double>(tw) / width_;
  const double sy = static_cast<double>(th) / height_;
  const int x0 = static_cast<int>(std::lround(clip_x_ * sx));
  const int x1 = static_cast<int>(std::lround((clip_x_ + clip_w_) * sx));
  const int y0 = static_cast<int>(std::lround(clip_y_ * sy));
  const int y1 = static_cast<int>(std::lround((clip_y_ + clip_h_) * sy));
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, fbo_ ? y0 : th - y1, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
}

// SDL reports the size it asked the window system for; without a window
// manager a full-screen request is never carried out, so on X11 the window's
// real size comes from GLX.
void GLDriver::FramebufferSize(int& w, int& h) {
  w = h = 0;
  if (gl_.GetCurrentDisplay && gl_.GetCurrentDrawable && gl_.QueryDrawable) {
    void* display = gl_.GetCurrentDisplay();
    const unsigned long drawable = gl_.GetCurrentDrawable();
    unsigned int gw = 0, gh = 0;
    if (display && drawable) {
      gl_.QueryDrawable(display, drawable, 0x801D, &gw);  // GLX_WIDTH
      gl_.QueryDrawable(display, drawable, 0x801E, &gh);  // GLX_HEIGHT
    }
    w = static_cast<int>(gw);
    h = static_cast<int>(gh);
  }
  if (w <= 0 || h <= 0) SDL_GL_GetDrawableSize(window_, &w, &h);
}

void GLDriver::TrackDrawable() {
  int w = 0, h = 0;
  FramebufferSize(w, h);
  if (w <= 0 || h <= 0) return;
  // Set even when unchanged: software GL (Mesa's) only re-reads the window's
  // size when the viewport is set with the window framebuffer bound, and a
  // full-screen resize may land late.
  glViewport(0, 0, w, h);
  if (w == drawable_w_ && h == drawable_h_) return;
  drawable_w_ = w;
  drawable_h_ = h;
  if (!fbo_) ApplyScissor();
}

void GLDriver::SetViewport(int x, int y, int w, int h) {
  if (!Ready()) return;
  if (x == clip_x_ && y == clip_y_ && w == clip_w_ && h == clip_h_) return;
  Flush();
  clip_x_ = x, clip_y_ = y, clip_w_ = std::max(w, 0), clip_h_ = std::max(h, 0);
  ApplyScissor();
}

void GLDriver::Cls(uint8_t r, uint8_t g, uint8_t b) {
  if (!Ready()) return;
  Flush();
  if (!fbo_) TrackDrawable();
  // The whole picture, whatever the clip rectangle.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ApplyScissor();
}

void GLDriver::DrawQuad(const TQuad& quad_in, TTexture* texture, TColor color, int blend) {
  if (!context_) return;
  if (blend < kBlendMask || blend > kBlendMultiply) blend = kBlendSolid;
  GLuint id = white_;
  TQuad quad = quad_in;
  if (texture) {
    auto* tex = dynamic_cast<GLTexture*>(texture);
    // A texture of an earlier opening (or another driver) would name a dead
    // or reused GL object.
    if (!tex || !Ours(*tex)) {
      ++stale_draws_;
      return;
    }
    id = tex->id;
    // In these modes a transparent sample leaves the screen as it is.
    if (blend == kBlendMask || blend == kBlendAlpha || blend == kBlendAdditive) {
      if (tex->empty) return;
      if (tex->trim && !TrimQuad(quad, *tex)) return;
    }
  }
  // An opaque flat colour blended over the picture replaces it: the same
  // pixels without reading the picture back (the backdrop's stripes).
  if (!texture && blend == kBlendAlpha && AlphaByte(color.a) == 255)
    blend = kBlendSolid;
  if (id != batch_texture_ || blend != batch_blend_ ||
      vertices_.size() >= static_cast<size_t>(kMaxBatchQuads) * 4) {
    Flush();
    batch_texture_ = id;
    batch_blend_ = blend;
  }
  const uint8_t a = AlphaByte(color.a);
  const float us[4] = {quad.u0, quad.u1, quad.u1, quad.u0};
  const float vs[4] = {quad.v0, quad.v0, quad.v1, quad.v1};
  for (int i = 0; i < 4; ++i)
    vertices_.push_back(Vertex{quad.x[i], quad.y[i], us[i], vs[i], color.r, color.g, color.b, a});
}

void GLDriver::DrawLine(float x1, float y1, float x2, float y2, float width, TColor color,
                        int blend) {
  DrawQuad(LineQuad(x1, y1, x2, y2, width), nullptr, color, blend);
}

TPixmap GLDriver::Grab(int x, int y, int w, int h) {
  // Clip to the display.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + std::max(w, 0), width_));
  const int y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + std::max(h, 0), height_));
  if (x1 <= x0 || y1 <= y0 || !Ready()) return TPixmap(0, 0);
  Flush();
  // The same rectangle in target pixels (equal unless the window framebuffer
  // is drawn to directly and stretched).
  const int tw = TargetWidth(), th = TargetHeight();
  const int fx0 = x0 * tw / width_, fy0 = y0 * th / height_;
  const int fx1 = std::max(x1 * tw / width_, fx0 + 1);
  const int fy1 = std::max(y1 * th / height_, fy0 + 1);
  TPixmap read(fx1 - fx0, fy1 - fy0);
  glReadBuffer(fbo_ ? GL_COLOR_ATTACHMENT0 : GL_BACK);
  glReadPixels(fx0, fbo_ ? fy0 : th - fy1, read.width, read.height, GL_RGBA, GL_UNSIGNED_BYTE,
               read.pixels.data());
  // The window framebuffer counts rows from the bottom (the offscreen
  // picture from the top); a stretched framebuffer is sampled back to display
  // pixels (nearest); the picture reads back opaque.
  TPixmap out(x1 - x0, y1 - y0);
  out.has_alpha = false;
  for (int row = 0; row < out.height; ++row) {
    const int down = row * read.height / out.height;
    const int src_row = fbo_ ? down : read.height - 1 - down;
    const uint8_t* src = read.Row(src_row);
    uint8_t* dst = out.Row(row);
    if (read.width == out.width) {
      std::memcpy(dst, src, out.pitch);
    } else {
      for (int i = 0; i < out.width; ++i)
        std::memcpy(dst + i * 4, src + (i * read.width / out.width) * 4, 4);
    }
    for (int i = 3; i < out.pitch; i += 4) dst[i] = 255;
  }
  return out;
}

void GLDriver::Submit() {
  if (!Ready()) return;
  Flush();
  glFlush();
}

void GLDriver::BlitToWindow() {
  gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  TrackDrawable();
  const int w = drawable_w_, h = drawable_h_;
  glDisable(GL_SCISSOR_TEST);  // the scissor would cut the copy
  const PictureRect r = FitPicture(width_, height_, w, h);
  if (r.w != w || r.h != h) {
    glClearColor(0, 0, 0, 1);  // the bars
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The offscreen picture is stored top row first (SetProjection); GL counts
  // window rows from the bottom.
  gl_.BlitFramebuffer(0, 0, width_, height_, r.x, h - r.y, r.x + r.w, h - r.y - r.h, GL_COLOR_BUFFER_BIT,
                      ShowsPixelsWhole(r.w, r.h, width_, height_) ? GL_NEAREST : GL_LINEAR);
}

void GLDriver::Present(bool vsync) {
  if (!Ready()) return;
  Flush();
  if (fbo_) BlitToWindow();
  const int interval = vsync ? 1 : 0;
  if (interval != swap_interval_) {
    SDL_GL_SetSwapInterval(interval);  // may be refused (no vblank under Xvfb); harmless
    swap_interval_ = interval;
  }
  SDL_GL_SwapWindow(window_);
  if (fbo_) {
    // Drawing goes on into the kept picture, in display pixels.
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
    ApplyScissor();
  } else {
    TrackDrawable();
  }
}

}  // namespace

std::unique_ptr<TRenderDriver> MakeGLDriver() { return std::make_unique<GLDriver>(); }

}  // namespace media
