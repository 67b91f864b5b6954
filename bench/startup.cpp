// Start-up costs: opening and rasterising the 40 font faces, loading the
// images, and the heap over 50 reapplied graphics settings (which must stay
// flat). Runs headless on the generated assets ("Files/" of the build, or
// the folder given as the first argument). Prints figures; decides nothing.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "engine/settings.h"
#include "media/sound/audio.h"
#include "media/platform/files.h"
#include "media/render/graphics.h"
#include "media/headless/headless.h"
#include "media/render/image.h"
#include "media/render/pixmap.h"
#include "media/platform/platform.h"

namespace fs = std::filesystem;

namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Median of runs of body, in ms.
double Median(int runs, const std::function<void()>& body) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const double t0 = NowMs();
    body();
    t.push_back(NowMs() - t0);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

long long HeapBytes() {
  malloc_trim(0);
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<long long>(mi.uordblks + mi.hblkhd);
}

// Every glyph a screen may draw (Latin-1 printable), made into images now.
int RasteriseAll() {
  int glyphs = 0;
  auto touch = [&](const media::FontPtr& f) {
    if (!f) return;
    for (int c = 32; c < 256; ++c)
      if (c < 127 || c >= 160) glyphs += f->GetGlyph(c).image ? 1 : 0;
  };
  for (int slot = 1; slot <= 13; ++slot) touch(engine::Loaded.CommonFont[slot]);
  for (int k = 0; k < 30; ++k) touch(engine::Loaded.FontLadder[k]);
  return glyphs;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path exe = fs::canonical("/proc/self/exe");
  const fs::path source = argc > 1 ? fs::path(argv[1]) : exe.parent_path().parent_path() / "Files";
  if (!fs::exists(source / "Common") || !fs::exists(source / "269")) {
    std::printf("no generated assets in %s (build the 'assets' target)\n", source.c_str());
    return 0;
  }
  // A private copy: the display set-up writes its crash marker beside the assets.
  const fs::path root = fs::temp_directory_path() / ("thornwick_bench_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Files");
  fs::copy(source / "Common", root / "Files" / "Common", fs::copy_options::recursive);
  fs::copy(source / "269", root / "Files" / "269", fs::copy_options::recursive);

  media::InitMedia(media::HeadlessBackend());
  engine::ResetSettings();
  engine::ResetFrameService();
  engine::AudioDriverList = media::AudioDriverNames();
  media::SetGraphicsDriver(2);
  media::OpenGraphics(800, 600, 0, 60, 0);
  media::SetAutoMidHandle(true);
  const std::string common = (root / "Files" / "Common").string();
  const std::string game = (root / "Files" / "269").string();
  constexpr int kRuns = 7;

  std::printf("Start-up costs (median of %d runs, ms)\n", kRuns);
  // ---- Fonts ----------------------------------------------------------------
  media::ChangeDir(common);
  for (int width : {800, 1024}) {
    engine::Display.DisplayWidth = width;
    const double open = Median(kRuns, [] { engine::LoadFonts(); });
    int glyphs = 0;
    const double both = Median(kRuns, [&] {
      engine::LoadFonts();
      glyphs = RasteriseAll();
    });
    std::printf("  fonts at width %4d: open 40 faces %7.2f   + rasterise %d glyphs %8.2f"
                "   (%.1f x the opening)\n",
                width, open, glyphs, both, both / open);
  }

  // ---- Images ---------------------------------------------------------------
  const double commonImages = Median(kRuns, [] {
    engine::Loaded.Icons = media::TImage::LoadAnim("icons.png", 16, 16, 0, 64, 3);
    engine::Loaded.IconsUnfiltered = media::TImage::LoadAnim("icons.png", 16, 16, 0, 64, 1);
    engine::Loaded.EngineLogo = media::TImage::Load("logo.png", 3);
    engine::Loaded.SiteLogo = media::TImage::Load("Pellmoor.png", 3);
  });
  media::ChangeDir(game);
  const double gameImages = Median(kRuns, [] {
    engine::Loaded.Badges = media::TImage::LoadAnim("badges.png", 64, 64, 0, 16, 3);
    engine::LoadGameImages();
  });
  // Peer: decoding the same PNG files to pixel buffers, without cutting cells.
  const double decodeOnly = Median(kRuns, [&] {
    for (const char* f : {"icons.png", "icons.png", "logo.png", "Pellmoor.png"})
      media::LoadPixmap(common + "/" + f);
    for (const char* f : {"badges.png", "logo.png", "balls.png", "spikes.png", "floor.png",
                          "bg.png", "star.png", "bullet.png", "babystar.png"})
      media::LoadPixmap(game + "/" + f);
  });
  std::printf("  images: common %.2f + game %.2f = %.2f   (PNG decoding alone %.2f: %.2f x)\n",
              commonImages, gameImages, commonImages + gameImages, decodeOnly,
              (commonImages + gameImages) / decodeOnly);

  // ---- Reapplying graphics settings -----------------------------------------
  // A slow simulated machine keeps each engine test to two loads; the rest of
  // the reapply (display, 40 faces, images, sounds) is real.
  media::CloseGraphics();
  media::headless::SetDrawCost(0.05);
  std::vector<long long> heap;
  double applyMs = 0;
  for (int i = 1; i <= 50; ++i) {
    const double t0 = NowMs();
    engine::ApplyGraphicsSettings();
    applyMs += NowMs() - t0;
    heap.push_back(HeapBytes());
  }
  std::printf("  reapply x50: %.1f ms each; heap after 1: %lld KiB, 2: %lld KiB, 10: %lld KiB, 25: %lld KiB,"
              " 50: %lld KiB; growth 10->50: %lld bytes\n",
              applyMs / 50, heap[0] / 1024, heap[1] / 1024, heap[9] / 1024, heap[24] / 1024, heap[49] / 1024,
              heap[49] - heap[9]);
  fs::remove_all(root);
  return 0;
}
