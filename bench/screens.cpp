// Screens benchmark: CPU time per frame of the pause menu and of the
// settings panel, headless on the software driver (an 800 x 600 display
// under the 1280 x 960 virtual screen), each beside the peer it is judged
// against in the same run: a frame of the title menu alone, rasterized every
// frame. The settings panel's own share is the title menu with the panel
// open less the title menu alone. Then the same idle screens as the game
// runs them, where a frame that repeats the last one is not rasterized
// again, with how many frames were kept. Also the wall time of one
// screenshot (PNG at level 9).
// CPU time is the whole process's: the software driver rasterizes on a pool
// of threads, and their time is part of a frame's cost.
//
// Runs from build/bench with the generated assets in build/Files.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <utility>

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

// ms of CPU per frame, and the share of the frames the software driver kept
// (showed again without rasterizing).
struct Measured {
  double ms = 0, kept = 0;
};

// Runs screen, calls setup at the first flip, measures flips kSettle to
// kSettle + kMeasure, then leaves the screen.
Measured MeasureFrames(const std::function<void()>& screen, const std::function<void()>& setup) {
  long long start = 0, end = 0;
  media::SoftwareFrameCounts before, after;
  const int first = hl::FlipCount() + 1;
  hl::OnFlip([&](int flip) {
    const int n = flip - first;
    if (n == 0 && setup) setup();
    if (n == kSettle) {
      before = media::SoftwareRasterFrames();
      start = CpuNs();
    }
    if (n == kSettle + kMeasure) {
      end = CpuNs();
      after = media::SoftwareRasterFrames();
      throw Unwind{};
    }
    return true;
  });
  try {
    screen();
  } catch (const Unwind&) {
  }
  hl::ResetScript();
  Measured m;
  m.ms = (end - start) / 1e6 / kMeasure;
  const double kept = static_cast<double>(after.kept - before.kept);
  const double frames = kept + static_cast<double>(after.drawn - before.drawn);
  m.kept = frames > 0 ? kept / frames : 0;
  return m;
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

  auto title = [] { ui::TitleMenu(); };
  auto panelOpen = [] {
    hl::TapKey(media::key::Tab);
    hl::MoveMouseTo(1010, 100);  // over a slider: the hover paths run too
  };
  auto pauseMenu = [] {
    engine::Frame.PauseState = engine::PauseMode::kMenuOpen;
    ui::PauseMenu();
  };
  // Each screen as drawn (every frame rasterized), then as it runs (a frame
  // that repeats the last one kept); kept: the share of measured frames kept.
  struct Figures {
    double drawn = 0, running = 0, kept = 0;
  };
  auto measure = [&](const std::function<void()>& screen, const std::function<void()>& setup) {
    Figures f;
    media::KeepSoftwareFrames(false);
    prepared();
    f.drawn = MeasureFrames(screen, setup).ms;
    media::KeepSoftwareFrames(true);
    prepared();
    const Measured running = MeasureFrames(screen, setup);
    f.running = running.ms;
    f.kept = running.kept;
    engine::Frame.PauseState = engine::PauseMode::kFrontEnd;
    return f;
  };
  const Figures alone = measure(title, nullptr);
  const Figures withPanel = measure(title, panelOpen);
  const Figures pause = measure(pauseMenu, nullptr);

  std::printf("CPU per frame, software driver, %dx%d display, 1280x960 virtual (%d frames each)\n", g_width,
              g_height, kMeasure);
  std::printf("every frame rasterized:\n");
  std::printf("  title menu alone (peer)        %7.3f ms\n", alone.drawn);
  std::printf("  title menu + settings panel    %7.3f ms   panel's share %7.3f ms  (%.2fx the title frame)\n",
              withPanel.drawn, withPanel.drawn - alone.drawn, (withPanel.drawn - alone.drawn) / alone.drawn);
  std::printf("  pause menu                     %7.3f ms   (%.2fx the title frame)\n", pause.drawn,
              pause.drawn / alone.drawn);
  std::printf("idle, a frame that repeats the last one kept (as the game runs):\n");
  for (const auto& [name, f] : {std::pair{"title menu alone", alone}, {"title menu + settings panel", withPanel},
                                {"pause menu", pause}})
    std::printf("  %-30s %7.3f ms   (%.2fx the title frame rasterized; %3.0f%% of frames kept)\n", name,
                f.running, f.running / alone.drawn, 100 * f.kept);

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
