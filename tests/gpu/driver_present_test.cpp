// What the GPU drivers show and keep across a present (run under Xvfb):
// the window is read back from the X server, so these check the picture the
// player sees, not only what Grab answers.
//
// A GPU may leave anything in a window's back buffer after a swap (Mesa
// under X happens to keep it); the tests spoil it on purpose after each
// present, so a driver that draws into the window's back buffer and relies
// on it surviving fails here as it would on such a GPU.
#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "media/platform/platform.h"
#include "media/render/render_driver.h"
#include "display_fixture.h"

// Last: Xlib's macros (None, Bool, ...) would otherwise clash with names in
// the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using media::TColor;
using media::TPixmap;
using media::TQuad;
using media::TRenderDriver;

using gputest::DriverCase;
using gputest::kGpuDrivers;
using gputest::kH;
using gputest::kW;
using gputest::Rect;

uint32_t Rgb(const TPixmap& p, int x, int y) {
  const uint8_t* d = p.Row(y) + x * 4;
  return (uint32_t{d[0]} << 16) | (uint32_t{d[1]} << 8) | d[2];
}

void Fill(TPixmap& p, int x0, int y0, int x1, int y1, uint32_t rgb) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint8_t* d = p.Row(y) + x * 4;
      d[0] = static_cast<uint8_t>(rgb >> 16), d[1] = static_cast<uint8_t>(rgb >> 8);
      d[2] = static_cast<uint8_t>(rgb);
    }
}

// Pixels whose colour differs between a and b (every pixel when the sizes
// differ). With scale > 1, b is compared as if each of its pixels were a
// scale x scale block (a window showing the display enlarged).
int Mismatches(const TPixmap& a, const TPixmap& b, int scale = 1) {
  if (a.width != b.width * scale || a.height != b.height * scale || a.width == 0)
    return std::max(a.width * a.height, 1);
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) n += Rgb(a, x, y) != Rgb(b, x / scale, y / scale);
  return n;
}

int g_x_error = 0;
int RecordXError(Display*, XErrorEvent* e) {
  g_x_error = e->error_code;
  return 0;
}

// The window's contents as the X server has them (top row first); empty
// when the window is not an X11 one or cannot be read.
TPixmap Shown(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return TPixmap(0, 0);
  Display* dpy = info.info.x11.display;
  const ::Window win = info.info.x11.window;
  XSync(dpy, False);  // whatever the present sent is on the screen
  XWindowAttributes attr{};
  if (!XGetWindowAttributes(dpy, win, &attr)) return TPixmap(0, 0);
  g_x_error = 0;
  auto* old_handler = XSetErrorHandler(RecordXError);
  XImage* img = XGetImage(dpy, win, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
  XSync(dpy, False);
  XSetErrorHandler(old_handler);
  if (!img || g_x_error) {
    if (img) XDestroyImage(img);
    return TPixmap(0, 0);
  }
  auto channel = [](unsigned long pixel, unsigned long mask) {
    if (!mask) return uint8_t{0};
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
  };
  TPixmap out(attr.width, attr.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const unsigned long px = XGetPixel(img, x, y);
      uint8_t* d = out.Row(y) + x * 4;
      d[0] = channel(px, img->red_mask);
      d[1] = channel(px, img->green_mask);
      d[2] = channel(px, img->blue_mask);
      d[3] = 255;
    }
  XDestroyImage(img);
  return out;
}

// Fills the window's back buffer with magenta behind the driver's back, as a
// GPU may leave it holding anything after a present. Slot 0 draws with its
// GL context current; slot 1 through SDL's renderer of the window.
void SpoilBackBuffer(int slot, TRenderDriver& d) {
  if (slot == 0) {
    auto bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(
        SDL_GL_GetProcAddress("glBindFramebuffer"));
    ASSERT_NE(bind, nullptr);
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    bind(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glDrawBuffer(GL_BACK);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    bind(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    bind(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    if (scissor) glEnable(GL_SCISSOR_TEST);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  } else {
    SDL_Renderer* r = SDL_GetRenderer(d.Window());
    ASSERT_NE(r, nullptr);
    SDL_Texture* target = SDL_GetRenderTarget(r);
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderDrawColor(r, 255, 0, 255, 255);
    SDL_RenderClear(r);
    SDL_RenderFlush(r);
    SDL_SetRenderTarget(r, target);
  }
}

class DriverPresent : public gputest::DisplayTest {
 protected:
  static std::unique_ptr<TRenderDriver> Opened(const DriverCase& c) {
    return DisplayTest::Opened(c, "present test");
  }
};

// Four coloured quadrants, a textured strip along the top and a translucent
// band: a picture whose every part (and row order) is told apart.
void DrawPicture(TRenderDriver& d, media::TTexture* tex) {
  d.Cls(20, 30, 40);
  d.DrawQuad(Rect(0, 0, kW / 2, kH / 2), nullptr, TColor{200, 40, 40, 1}, media::kBlendSolid);
  d.DrawQuad(Rect(kW / 2, kH / 2, kW / 2, kH / 2), nullptr, TColor{40, 200, 40, 1},
             media::kBlendSolid);
  d.DrawQuad(Rect(8, 4, 128, 16), tex, TColor{}, media::kBlendSolid);
  d.DrawQuad(Rect(0, 100, kW, 40), nullptr, TColor{255, 255, 0, 0.5f}, media::kBlendAlpha);
}

std::unique_ptr<media::TTexture> Checker(TRenderDriver& d) {
  TPixmap p(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* t = p.Row(y) + x * 4;
      const bool on = ((x ^ y) & 1) != 0;
      t[0] = on ? 240 : 30, t[1] = on ? 200 : 90, t[2] = on ? 40 : 160, t[3] = 255;
    }
  return d.CreateTexture(p, 0);
}

// After a present, the frame is still there to read and to draw over: a
// mark drawn afterwards (through a clip rectangle set before the present)
// shows on top of the old picture, even though the window's back buffer was
// lost in between.
TEST_F(DriverPresent, PictureOutlivesThePresent) {
  for (const DriverCase& c : kGpuDrivers) {
    SCOPED_TRACE(c.name);
    auto d = Opened(c);
    ASSERT_TRUE(d);
    auto tex = Checker(*d);
    ASSERT_TRUE(tex);
    DrawPicture(*d, tex.get());
    d->SetViewport(100, 60, 12, 8);
    const TPixmap frame = d->Grab(0, 0, kW, kH);
    ASSERT_EQ(frame.width, kW);
    // Top row first: red top left, green bottom right, backdrop top right.
    EXPECT_EQ(Rgb(frame, 0, 0), 0xC82828u);
    EXPECT_EQ(Rgb(frame, kW - 1, kH - 1), 0x28C828u);
    EXPECT_EQ(Rgb(frame, kW - 1, 0), 0x141E28u);
    d->Present(false);
    EXPECT_EQ(Mismatches(Shown(d->Window()), frame), 0) << "first present";

    SpoilBackBuffer(c.slot, *d);
    EXPECT_EQ(Mismatches(d->Grab(0, 0, kW, kH), frame), 0) << "grab after the present";

    // The mark overlaps the clip rectangle; only the rectangle takes it.
    d->DrawQuad(Rect(90, 50, 40, 30), nullptr, TColor{255, 255, 255, 1}, media::kBlendSolid);
    TPixmap marked = frame;
    Fill(marked, 100, 60, 112, 68, 0xFFFFFF);
    d->Present(false);
    EXPECT_EQ(Mismatches(Shown(d->Window()), marked), 0) << "second present";
    SpoilBackBuffer(c.slot, *d);
    EXPECT_EQ(Mismatches(d->Grab(0, 0, kW, kH), marked), 0) << "grab after the second present";
  }
}

// Drawing handed over early (Submit before the frame's wait, more drawing
// after it) comes out exactly as the same drawing presented in one go, clip
// rectangle, texture batch and all; the window shows the same too. So does a
// hand-over after the last drawing, where the present only swaps. (The
// software driver copies into the window's surface at hand-over the same way.)
TEST_F(DriverPresent, SubmitMidFrameMatchesOneGo) {
  for (const DriverCase& c : gputest::kDrivers) {
    SCOPED_TRACE(c.name);
    enum Handover { kNone, kMidFrame, kAtTheEnd };
    auto frame = [&c](Handover when) {
      const bool submit = when == kMidFrame;
      auto d = Opened(c);
      EXPECT_TRUE(d);
      if (!d) return std::make_pair(TPixmap(0, 0), TPixmap(0, 0));
      auto tex = Checker(*d);
      if (submit) d->Submit();  // nothing queued yet
      DrawPicture(*d, tex.get());
      d->DrawQuad(Rect(150, 30, 40, 40), tex.get(), TColor{}, media::kBlendSolid);
      d->SetViewport(140, 150, 100, 50);
      d->DrawQuad(Rect(130, 140, 50, 50), tex.get(), TColor{255, 255, 255, 0.7f},
                  media::kBlendAlpha);
      if (submit) {
        d->Submit();
        d->Submit();
      }
      // The same texture, mode and clip as before the hand-over.
      d->DrawQuad(Rect(190, 170, 60, 40), tex.get(), TColor{255, 255, 255, 0.7f},
                  media::kBlendAlpha);
      d->SetViewport(0, 0, kW, kH);
      d->DrawLine(10, 230, 310, 180, 3, TColor{0, 255, 255, 1}, media::kBlendAdditive);
      if (when == kAtTheEnd) d->Submit();
      d->Present(false);
      return std::make_pair(d->Grab(0, 0, kW, kH), Shown(d->Window()));
    };
    const auto one_go = frame(kNone);
    const auto handed_over = frame(kMidFrame);
    const auto at_the_end = frame(kAtTheEnd);
    ASSERT_EQ(one_go.first.width, kW);
    // The clipped quads really were clipped: the pixel left of the clip
    // rectangle is the backdrop, the one inside is textured.
    EXPECT_EQ(Rgb(one_go.first, 139, 160), 0x141E28u);
    EXPECT_NE(Rgb(one_go.first, 141, 160), 0x141E28u);
    EXPECT_EQ(Mismatches(handed_over.first, one_go.first), 0);
    EXPECT_EQ(Mismatches(handed_over.second, one_go.first), 0);
    EXPECT_EQ(Mismatches(one_go.second, one_go.first), 0);
    EXPECT_EQ(Mismatches(at_the_end.first, one_go.first), 0);
    EXPECT_EQ(Mismatches(at_the_end.second, one_go.first), 0);
  }
}

// A window made twice the display's size shows the picture enlarged, pixel
// for pixel, the right way up.
TEST_F(DriverPresent, LargerWindowShowsThePictureEnlarged) {
  for (const DriverCase& c : kGpuDrivers) {
    SCOPED_TRACE(c.name);
    auto d = Opened(c);
    ASSERT_TRUE(d);
    gputest::Resize(d->Window(), kW * 2, kH * 2);  // checked by the sizes below
    auto tex = Checker(*d);
    TPixmap frame;
    TPixmap shown;
    for (int attempt = 0; attempt < 3; ++attempt) {  // a frame or two to settle
      DrawPicture(*d, tex.get());
      frame = d->Grab(0, 0, kW, kH);
      d->Present(false);
      shown = Shown(d->Window());
      if (Mismatches(shown, frame, 2) == 0) break;
    }
    ASSERT_EQ(frame.width, kW);
    ASSERT_EQ(shown.width, kW * 2);
    EXPECT_EQ(Mismatches(shown, frame, 2), 0);
  }
}

// Closing the display with drawing queued (handed over or not) and freeing
// its textures afterwards is safe, and nothing of it turns up in the next
// opening.
TEST_F(DriverPresent, CloseWithDrawingQueued) {
  const auto& all = gputest::kDrivers;
  for (const DriverCase& c : all) {
    SCOPED_TRACE(c.name);
    auto d = Opened(c);
    ASSERT_TRUE(d);
    auto tex = Checker(*d);
    DrawPicture(*d, tex.get());
    d->Submit();
    d->SetViewport(10, 10, 100, 100);
    for (int i = 0; i < 50; ++i)
      d->DrawQuad(Rect(i * 6.0f, 0, 6, kH), tex.get(), TColor{}, media::kBlendAlpha);
    d->Close();
    EXPECT_FALSE(d->IsOpen());
    d->Submit();  // closed: nothing to do
    d->Present(false);
    EXPECT_EQ(d->Grab(0, 0, kW, kH).width, 0);
    tex.reset();

    media::TDisplayRequest req;
    req.width = kW;
    req.height = kH;
    ASSERT_TRUE(d->Open(req));
    // A fresh display starts black; quads of the closed one would show.
    d->DrawQuad(Rect(0, 0, 1, 1), nullptr, TColor{255, 255, 255, 1}, media::kBlendSolid);
    const TPixmap f = d->Grab(0, 0, kW, kH);
    TPixmap expect(kW, kH);
    Fill(expect, 0, 0, kW, kH, 0);
    Fill(expect, 0, 0, 1, 1, 0xFFFFFF);
    EXPECT_EQ(Mismatches(f, expect), 0);

    // And a driver let go of with work queued (and a texture still alive).
    auto tex2 = Checker(*d);
    d->DrawQuad(Rect(0, 0, 16, 16), tex2.get(), TColor{}, media::kBlendSolid);
    d->Submit();
    d->DrawQuad(Rect(16, 0, 16, 16), tex2.get(), TColor{}, media::kBlendSolid);
    d.reset();
    tex2.reset();
  }
}

}  // namespace
