// Screens benchmark: CPU time per frame of the pause menu and of the
// settings panel, headless on the software driver (an 800 x 600 display
// under the 1280 x 960 virtual screen), each beside the peer it is judged
// against in the same run: a frame of the title menu alone. The settings
// panel's own share is the title menu with the panel open less the title
// menu alone. Also the wall time of one screenshot (PNG at level 9).
// CPU time is the whole process's: the software driver rasterizes on a pool
// of threads, and their time is part of a frame's cost.
//
// Runs from build/bench with the generated assets in build/Files.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "app/program.h"
#include "engine/assets.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "engine/log.h"
#include "media/platform/files.h"
#include "media/render/graphics.h"
#include "media/headless/headless.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "media/platform/platform.h"
#include "ui/pause.h"
#include "ui/screens.h"

namespace {

namespace hl = media::headless;
constexpr int kSettle = 60;    // frames before measuring (slides, textures)
constexpr int kMeasure = 300;  // frames measured

struct Unwind {};

long long CpuNs() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Runs screen, calls setup at the first flip, measures flips kSettle to
// kSettle + kMeasure, then leaves the screen; ms of CPU per frame.
double MeasureFrames(const std::function<void()>& screen, const std::function<void()>& setup) {
  long long start = 0, end = 0;
  const int first = hl::FlipCount() + 1;
  hl::OnFlip([&](int flip) {
    const int n = flip - first;
    if (n == 0 && setup) setup();
    if (n == kSettle) start = CpuNs();
    if (n == kSettle + kMeasure) {
      end = CpuNs();
      throw Unwind{};
    }
    return true;
  });
  try {
    screen();
  } catch (const Unwind&) {
  }
  hl::ResetScript();
  return (end - start) / 1e6 / kMeasure;
}

int g_width = 800, g_height = 600;  // display pixels

void Fresh() {
  app::ResetAll();
  media::SetGraphicsDriver(2);
  engine::Display.DisplayWidth = g_width;
  engine::Display.DisplayHeight = g_height;
  media::OpenGraphics(g_width, g_height, 0, 60, 0);
  media::SetVirtualResolution(1280, 960);
  engine::Display.DisplayOpen = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "small") g_width = 32, g_height = 24;
  media::ChangeToProgramDir();
  media::InitMedia(media::HeadlessBackend());
  media::ChangeDir("../Files/269/");
  if (media::PathType("../Common") != 2) {
    std::fprintf(stderr, "bench_screens: run it from build/bench with the generated assets in build/Files\n");
    return 1;
  }
  Fresh();
  engine::LoadCommonObjects();
  const engine::Assets assets = engine::Loaded;
  auto prepared = [&] {
    Fresh();
    engine::Loaded = assets;
    engine::Frame.ShowDebug = 0;
  };

  prepared();
  const double title = MeasureFrames([] { ui::TitleMenu(); }, nullptr);
  prepared();
  const double withPanel = MeasureFrames([] { ui::TitleMenu(); }, [] {
    hl::TapKey(media::key::Tab);
    hl::MoveMouseTo(1010, 100);  // over a slider: the hover paths run too
  });
  prepared();
  engine::Frame.PauseState = engine::PauseMode::kMenuOpen;
  const double pause = MeasureFrames([] { ui::PauseMenu(); }, nullptr);
  engine::Frame.PauseState = engine::PauseMode::kFrontEnd;

  std::printf("CPU per frame, software driver, %dx%d display, 1280x960 virtual (%d frames each)\n", g_width,
              g_height, kMeasure);
  std::printf("  title menu alone (peer)        %7.3f ms\n", title);
  std::printf("  title menu + settings panel    %7.3f ms   panel's share %7.3f ms  (%.2fx the title frame)\n",
              withPanel, withPanel - title, (withPanel - title) / title);
  std::printf("  pause menu                     %7.3f ms   (%.2fx the title frame)\n", pause, pause / title);

  // One screenshot, written beside the game folder and removed again.
  prepared();
  media::LocalTime when;
  hl::SetLocalTime(when);
  const auto t0 = std::chrono::steady_clock::now();
  ui::TakeScreenshot();
  const double shotMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("  screenshot 800x600, PNG level 9: %.0f ms wall\n", shotMs);
  media::DeleteFile("../" + ui::ScreenshotFileName(when));
  return 0;
}
