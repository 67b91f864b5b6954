// Game benchmark: replays a scripted 3000-frame game of Path A headless with
// the software driver and reports the CPU time per frame of the game's logic
// and of its drawing, separately (EndFrame is not counted).
//
// The script keeps every column of the course occupied and turns the spikes
// that reach the ball out of reach, so the game never ends and every frame
// is close to the heaviest one: 26 spikes twice, 16 after-images, a pass
// (award and spark burst) every five or six frames, a shot volley every 40
// frames, and the stage cross-fades; a pause every 600 frames lets the combo
// lapse. Drawing is measured on a 32 x 24 display, where the rasterizer has
// almost nothing to fill and what remains is our code and the renderer
// front; with the argument "full" also on an 800 x 600 display (rasterizer
// included; slow). As a peer, the same number of sprites per frame is drawn
// with bare media::DrawImageFrame calls on the small display. With no
// display at all the media calls return at once and only the game's own
// drawing code (and engine::DrawSprite) is left.
//
// The software driver records drawing and rasterizes it over its threads when
// the frame is handed over, inside EndFrame; so on the 800 x 600 display the
// whole frame (logic, drawing, rasterizing, the frame service; the headless
// pacing wait takes no time) is also timed by the wall clock, against the
// goal of 8 ms for the heaviest frame. A single frame's wall time also holds
// whatever else the machine did meanwhile, so the replay runs three times and
// each frame's fastest time counts for the heaviest frame's own cost.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <ctime>
#include <vector>

#include "engine/assets.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "engine/settings.h"
#include "game/objects.h"
#include "game/play.h"
#include "media/render/graphics.h"
#include "media/headless/headless.h"
#include "media/render/image.h"
#include "media/platform/platform.h"
#include "media/base/random.h"

namespace {

constexpr int kFrames = 3000;
constexpr int kRight = 39, kFire = 90;

long long CpuNs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

template <typename Paint>
media::ImagePtr MakeImage(int w, int h, int frames, Paint paint) {
  auto image = media::TImage::Create(w, h, frames, -1);
  media::MidHandleImage(image);
  for (int f = 0; f < frames; ++f) {
    media::TPixmap& p = image->Lock(f);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.SetPixel(x, y, paint(x, y, f));
  }
  return image;
}

void LoadImages() {
  using engine::Loaded;
  auto disc = [](double r, uint32_t c) {
    return [r, c](int x, int y, int) -> uint32_t {
      const double dx = x - 31.5, dy = y - 31.5;
      return dx * dx + dy * dy < r * r ? c : 0;
    };
  };
  Loaded.Balls = MakeImage(64, 64, 100, disc(30, 0xff4060c0));
  Loaded.Spikes = MakeImage(64, 64, 100, [](int x, int y, int) -> uint32_t {
    return (x >= 32 - y / 2 && x <= 31 + y / 2) ? 0xff80a0ff : 0;
  });
  auto rows = [](int x, int y, int f) -> uint32_t { return ((x / 40 + y / 4 + f) % 2) ? 0xff305080 : 0xff406090; };
  Loaded.Background = MakeImage(640, 16, 40, rows);
  Loaded.Floor = MakeImage(640, 16, 40, rows);
  Loaded.Star = MakeImage(256, 256, 1, [](int x, int y, int) -> uint32_t {
    const double dx = std::fabs(x - 127.5), dy = std::fabs(y - 127.5);
    return (dx * dy < 300 && dx + dy < 120) ? 0xffffffffu : 0;
  });
  Loaded.BabyStar = MakeImage(16, 16, 1, [](int x, int y, int) -> uint32_t {
    return (x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) < 49 ? 0xffffffffu : 0;
  });
  Loaded.Bullet = Loaded.BabyStar;
}

// Every column occupied; those that can reach the ball are lifted out of
// reach (still passed and scored), so the game never ends.
void KeepCourseBusy() {
  auto& v = game::G.course.ColumnValue;
  for (int i = 0; i < game::kColumnCount; ++i) {
    int& c = v[static_cast<size_t>(i)];
    if (!game::Occupied(c)) c = 1 + (i * 7) % 9;
    if (i < 6 && c < 41) c = 41 + (c % 9);
  }
}

struct Stats {
  std::vector<long long> logic, draw;
  std::vector<long long> whole;  // wall ns of each whole frame
  int sprites = 0;  // sprites of the heaviest frame
};

double Mean(const std::vector<long long>& v) {
  double s = 0;
  for (long long x : v) s += static_cast<double>(x);
  return v.empty() ? 0 : s / static_cast<double>(v.size());
}
long long Max(const std::vector<long long>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

Stats Replay(int width, int height) {
  media::headless::ResetScript();
  media::headless::SetClock(0);
  media::SetGraphicsDriver(2);
  if (width > 0) {  // 0: no display, every media drawing call returns at once
    media::OpenGraphics(width, height, 0, 60, 0);
    media::SetVirtualResolution(1280, 960);
  }
  engine::ResetFrameService();
  engine::ResetSettings();
  engine::Frame.ShowDebug = 0;
  engine::Frame.DrawLimit[3] = 50000;
  engine::Display.VirtualWidth = 1280;
  engine::Display.VirtualHeight = 960;
  game::ResetWorld();
  game::Choice = game::Selection{};
  game::Profile.enabled = true;

  Stats st;
  game::StartGame();
  media::headless::PressKey(kRight);
  for (int f = 1; f <= kFrames; ++f) {
    KeepCourseBusy();
    game::G.state.Shots = game::G.state.Shots > 0 ? game::G.state.Shots : 1;
    // A pause of 60 frames every 600 lets the combo lapse, as players do.
    if (f % 600 == 540) media::headless::ReleaseKey(kRight);
    if (f % 600 == 0) media::headless::PressKey(kRight);
    if (f % 40 == 0) media::headless::PressKey(kFire);
    if (f % 40 == 1) media::headless::ReleaseKey(kFire);
    const auto w0 = std::chrono::steady_clock::now();
    if (!game::PlayFrame()) break;
    st.whole.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now() - w0).count());
    st.logic.push_back(game::Profile.logicNs);
    st.draw.push_back(game::Profile.drawNs);
    st.sprites = std::max(st.sprites, engine::Frame.DrawnCount[1] + engine::Frame.DrawnCount[3]);
  }
  game::Profile.enabled = false;
  if (width > 0) media::CloseGraphics();
  return st;
}

// The peer: the same number of 64x64 sprites at scale 2 drawn with bare calls.
double PeerNsPerFrame(int sprites) {
  media::OpenGraphics(32, 24, 0, 60, 0);
  media::SetVirtualResolution(1280, 960);
  media::SetScale(2, 2);
  const int frames = 300;
  const long long t0 = CpuNs();
  for (int f = 0; f < frames; ++f) {
    media::Cls();
    for (int s = 0; s < sprites; ++s)
      media::DrawImageFrame(engine::Loaded.Spikes, static_cast<float>((s * 97) % 1280),
                            static_cast<float>((s * 53) % 960), s % 100);
  }
  const long long t1 = CpuNs();
  media::CloseGraphics();
  return static_cast<double>(t1 - t0) / frames;
}

void Report(const char* what, const std::vector<long long>& v) {
  std::printf("  %-34s mean %8.1f us   heaviest %8.1f us\n", what, Mean(v) / 1000.0,
              static_cast<double>(Max(v)) / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  const bool full = argc > 1 && std::string(argv[1]) == "full";
  media::InitMedia(media::HeadlessBackend());
  LoadImages();
  std::printf("Game replay: %d frames of Path A, every column occupied\n", kFrames);
  if (full) {
    const Stats big = Replay(800, 600);
    Report("game logic (800x600)", big.logic);
    Report("drawing, 800x600 (recorded)", big.draw);
    Report("whole frame, 800x600 (wall)", big.whole);
    std::vector<long long> fastest = big.whole;
    for (int again = 1; again < 3; ++again) {
      const Stats more = Replay(800, 600);
      for (size_t f = 0; f < std::min(fastest.size(), more.whole.size()); ++f)
        fastest[f] = std::min(fastest[f], more.whole[f]);
    }
    std::vector<long long> sorted = big.whole;
    std::sort(sorted.begin(), sorted.end());
    std::printf("  whole frame, 800x600, one replay: 99th percentile %.2f ms, heaviest %.2f ms\n",
                static_cast<double>(sorted[sorted.size() * 99 / 100]) / 1e6,
                static_cast<double>(sorted.back()) / 1e6);
    std::printf("  whole frame, 800x600, fastest of 3 replays: heaviest %.2f ms (goal: <= 8 ms)\n",
                static_cast<double>(Max(fastest)) / 1e6);
  }
  const Stats small = Replay(32, 24);
  std::printf("frames played: %zu, sprites in the heaviest frame: %d, stage reached: %d\n",
              small.logic.size(), small.sprites, game::G.state.Stage);
  Report("game logic (32x24)", small.logic);
  Report("drawing, 32x24 (our code + front)", small.draw);
  const Stats none = Replay(0, 0);
  Report("drawing, no display (game code)", none.draw);
  const double peer = PeerNsPerFrame(small.sprites);
  std::printf("  %-34s %8.1f us per frame (%d bare sprite calls)\n", "peer, 32x24", peer / 1000.0,
              small.sprites);
  // The peer's sprites all land on the screen; many of the game's (spikes
  // out of reach, tiles beyond the edges) are culled, so the ratio flatters.
  std::printf("  ratio: our drawing (mean) / the same number of bare calls = %.2f\n",
              Mean(small.draw) / peer);
  return 0;
}
