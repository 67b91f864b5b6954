// Sprite benchmark: the start-up benchmark's load, measured for every render
// driver of ours and, in the same run, for SDL's own 2D renderer on its
// "opengl" and "software" back ends drawing the same sprites.
//
// One frame: clear, N sprites in transparent black (colour alpha 0), then N
// opaque white ones; each a 16x16 image drawn at scale 2 with a random
// rotation and position on a 1280x960 virtual screen shown in an 800x600
// window, alpha blending. For each renderer the largest N whose median frame
// time still allows 58 frames per second is found by doubling and then
// halving the interval. Other programs on the machine disturb single runs,
// so every renderer is measured in several interleaved rounds and its best
// round counts. Because wall-clock rates suffer most from a busy machine, the
// processor time one frame of a fixed load costs (all threads of this
// process, so Mesa's rasterizer threads count too) is reported beside them.
// Run under Xvfb: bench/run_sprites.sh.
//
// Then the start-up benchmark itself (the engine test) runs on each of our
// drivers through the program's real display set-up and paced frame loop,
// and its best load is set beside the unpaced figures: the paced loop should
// lose little to the unpaced one when drawing overlaps the pacing wait. The
// engine test ends at the first load whose eight frames fall below 58 per
// second, so one disturbance from elsewhere on the machine cuts a run short:
// it runs several times per driver and the median counts.
//
// Arguments: frames=<timed frames per load> (default 7), rounds=<rounds>
// (default 3), only=<parts of renderer names, comma-separated>,
// enginetest=<runs per driver> (default 5; 0 skips them), threads=<n>, bands=<n> and
// simd=4 to run the software rasterizer on n threads, in n bands or four
// pixels at a time.
#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/enginetest.h"
#include "engine/frame.h"
#include "engine/mainflow.h"
#include "engine/settings.h"
#include "media/sound/audio.h"
#include "media/base/band_pool.h"
#include "media/platform/files.h"
#include "media/sdl/sdl_backend.h"
#include "media/render/graphics.h"
#include "media/platform/paths.h"
#include "media/platform/platform.h"
#include "media/base/random.h"
#include "scores/scramble.h"

namespace {

constexpr int kWindowW = 800, kWindowH = 600;      // display pixels
constexpr float kVirtualW = 1280, kVirtualH = 960;  // virtual units
constexpr int kSprite = 16;                         // sprite side, pixels
constexpr float kScale = 2;
constexpr double kTargetFps = 58;
constexpr int kMaxLoad = 262144;  // sprites per group; beyond this we stop looking
constexpr int kResolution = 50;   // the search stops when the bracket is this narrow
constexpr int kCostLoad = 1000;   // sprites per group for the processor-time figure

int g_timed_frames = 7;
int g_rounds = 3;

// Pre-drawn random placements, shared by every renderer so all draw the same
// sprites and no renderer pays for the generator.
struct Placement {
  float x, y, deg;  // virtual units, degrees
};
std::vector<Placement> g_places;

void MakePlacements() {
  media::SeedRandom(12345);
  g_places.resize(1 << 20);
  for (Placement& p : g_places) {
    p.deg = static_cast<float>(media::RandInt(1, 360));
    p.x = static_cast<float>(media::RandInt(1, static_cast<int>(kVirtualW)));
    p.y = static_cast<float>(media::RandInt(1, static_cast<int>(kVirtualH)));
  }
}

const Placement& PlaceAt(size_t i) { return g_places[i & (g_places.size() - 1)]; }

// The sprite: a rounded tile with a transparent border pixel, like an icon.
media::TPixmap SpritePixels() {
  media::TPixmap p;
  p.width = p.height = kSprite;
  p.pitch = kSprite * 4;
  p.pixels.assign(kSprite * kSprite * 4, 0);
  for (int y = 1; y < kSprite - 1; ++y)
    for (int x = 1; x < kSprite - 1; ++x) {
      uint8_t* d = p.Row(y) + x * 4;
      d[0] = static_cast<uint8_t>(80 + x * 10);
      d[1] = static_cast<uint8_t>(200 - y * 8);
      d[2] = 160;
      d[3] = 255;
    }
  return p;
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double Now() {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

// Frames per second at a load, from the median of the timed frames (after
// two untimed ones that warm caches and upload textures).
double MeasureFps(const std::function<void(int, int)>& frame, int load) {
  static int frame_no = 0;
  for (int i = 0; i < 2; ++i) frame(load, frame_no++);
  std::vector<double> times;
  for (int i = 0; i < g_timed_frames; ++i) {
    const double t0 = Now();
    frame(load, frame_no++);
    times.push_back(Now() - t0);
  }
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  const double median = times[times.size() / 2];
  return median > 0 ? 1.0 / median : 1e9;
}

struct Result {
  int load = -1;        // sprites per group at the target rate
  double cpu_ms = 0;    // processor time per frame at kCostLoad
};

// Processor milliseconds one frame at a load costs (median of the frames).
double CpuPerFrame(const std::function<void(int, int)>& frame, int load) {
  static int frame_no = 100000;
  for (int i = 0; i < 2; ++i) frame(load, frame_no++);
  std::vector<double> costs;
  for (int i = 0; i < g_timed_frames; ++i) {
    const double c0 = CpuSeconds();
    frame(load, frame_no++);
    costs.push_back((CpuSeconds() - c0) * 1000.0);
  }
  std::nth_element(costs.begin(), costs.begin() + costs.size() / 2, costs.end());
  return costs[costs.size() / 2];
}

// The largest load (sprites per group) that holds the target rate.
int MaxLoad(const std::function<void(int, int)>& frame) {
  int good = 0, bad = 0;
  for (int load = 256; load <= kMaxLoad; load *= 2) {
    if (MeasureFps(frame, load) >= kTargetFps) {
      good = load;
    } else {
      bad = load;
      break;
    }
  }
  if (bad == 0) return good;
  while (bad - good > std::max(kResolution, good / 50)) {
    const int mid = (good + bad) / 2;
    if (MeasureFps(frame, mid) >= kTargetFps) good = mid;
    else bad = mid;
  }
  return good;
}

// ---- Our drivers through the graphics module -----------------------------------
Result Measure(const std::function<void(int, int)>& frame) {
  Result r;
  r.cpu_ms = CpuPerFrame(frame, kCostLoad);
  r.load = MaxLoad(frame);
  return r;
}

Result MeasureOurs(int slot, std::string& detail) {
  media::SetGraphicsDriver(slot);
  if (!media::OpenGraphics(kWindowW, kWindowH, 0, 60, 0)) {
    detail = "could not open";
    return Result{};
  }
  detail = media::CurrentDriver()->Name();
  media::SetVirtualResolution(kVirtualW, kVirtualH);
  media::ImagePtr sprite = media::TImage::FromPixmap(SpritePixels(), kSprite, kSprite, 0, 1, 0);
  if (!sprite) {
    media::CloseGraphics();
    detail = "no sprite image";
    return Result{};
  }
  sprite->handle_x = sprite->handle_y = kSprite / 2.0f;  // centre-handled, as the icon sheet
  media::SetBlend(media::kBlendAlpha);
  auto frame = [&](int load, int frame_no) {
    media::Cls();
    size_t k = static_cast<size_t>(frame_no) * 7919;
    for (int group = 0; group < 2; ++group) {
      if (group == 0) media::SetColor(0, 0, 0), media::SetAlpha(0);
      else media::SetColor(255, 255, 255), media::SetAlpha(1);
      for (int i = 0; i < load; ++i) {
        const Placement& p = PlaceAt(k++);
        media::SetRotation(p.deg);
        media::SetScale(kScale, kScale);
        media::DrawImageFrame(sprite, p.x, p.y, 0);
      }
    }
    media::FlipDisplay(0);
  };
  const Result result = Measure(frame);
  media::SetRotation(0);
  media::SetScale(1, 1);
  sprite.reset();
  media::CloseGraphics();
  return result;
}

// ---- SDL's own renderer ----------------------------------------------------------
Result MeasureSdl(const char* backend, std::string& detail) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, backend);
  // A renderer picked by name runs unbatched unless asked: ask, to measure SDL
  // at its best.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  SDL_Window* window = SDL_CreateWindow("SDL renderer", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, kWindowW, kWindowH, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_RendererInfo info{};
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 ||
      std::strcmp(info.name, backend) != 0) {
    detail = std::string("not available: ") + SDL_GetError();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    return Result{};
  }
  detail = info.name;
  SDL_RenderSetLogicalSize(renderer, static_cast<int>(kVirtualW), static_cast<int>(kVirtualH));
  const media::TPixmap pixels = SpritePixels();
  SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                       kSprite, kSprite);
  SDL_UpdateTexture(tex, nullptr, pixels.pixels.data(), pixels.pitch);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
  const float side = kSprite * kScale;
  auto frame = [&](int load, int frame_no) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    size_t k = static_cast<size_t>(frame_no) * 7919;
    for (int group = 0; group < 2; ++group) {
      const uint8_t level = group == 0 ? 0 : 255;
      SDL_SetTextureColorMod(tex, level, level, level);
      SDL_SetTextureAlphaMod(tex, level);
      for (int i = 0; i < load; ++i) {
        const Placement& p = PlaceAt(k++);
        const SDL_FRect dst{p.x - side / 2, p.y - side / 2, side, side};
        SDL_RenderCopyExF(renderer, tex, nullptr, &dst, p.deg, nullptr, SDL_FLIP_NONE);
      }
    }
    SDL_RenderPresent(renderer);
    SDL_PumpEvents();
  };
  const Result result = Measure(frame);
  SDL_DestroyTexture(tex);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  SDL_ResetHint(SDL_HINT_RENDER_BATCHING);
  return result;
}

// Whether a renderer's label contains one of the comma-separated parts of
// the only= argument (all are selected without one).
bool Selected(const std::string& only, const std::string& label) {
  if (only.empty()) return true;
  size_t start = 0;
  while (start <= only.size()) {
    const size_t comma = std::min(only.find(',', start), only.size());
    const std::string part = only.substr(start, comma - start);
    if (!part.empty() && label.find(part) != std::string::npos) return true;
    start = comma + 1;
  }
  return false;
}

// ---- The engine test through the program's own set-up --------------------------
// The generated assets are copied to a scratch folder (the display set-up
// writes a marker beside them and the scores load from there); then, for each
// driver, the display is applied as the program applies it, which runs the
// engine test in the real paced loop. Returns the best load per slot (-1 when
// the slot was not run or no assets were found).
std::vector<int> EngineTestBests(const std::string& only, const std::vector<std::string>& labels,
                                 int runs) {
  namespace fs = std::filesystem;
  std::vector<int> best(3, -1);
  const fs::path source = fs::canonical("/proc/self/exe").parent_path().parent_path() / "Files";
  const std::string game = engine::GameFolderName();
  if (!fs::exists(source / "Common") || !fs::exists(source / game)) {
    std::printf("engine test: no generated assets in %s\n", source.c_str());
    return best;
  }
  const fs::path root = fs::temp_directory_path() / ("thornwick_sprites_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Files");
  fs::copy(source / "Common", root / "Files" / "Common", fs::copy_options::recursive);
  fs::copy(source / game, root / "Files" / game, fs::copy_options::recursive);
  const media::Str before = media::CurrentDir();
  engine::ResetDisplay();
  engine::ResetSettings();
  engine::ResetFrameService();
  scores::BuildDefaultKey();
  media::ChangeDir((root / "Files").string());
  media::SetUpUserFolders(media::CurrentDir());
  engine::AudioDriverList = media::AudioDriverNames();
  media::ChangeDir(game);
  for (int slot = 0; slot < 3; ++slot) {
    if (!Selected(only, labels[static_cast<size_t>(slot)])) continue;
    engine::ChooseDriver(slot);  // named: the display set-up must not pick another
    engine::Settings[engine::Fullscreen] = 0;
    std::printf("  engine test, %-30s best", labels[static_cast<size_t>(slot)].c_str());
    std::vector<int> bests;
    for (int run = 0; run < runs; ++run) {
      engine::Settings[engine::ESS] = 0;  // a run found slow must not slow the next
      engine::Display.DisplayWidth = kWindowW;
      engine::Display.DisplayHeight = kWindowH;
      engine::ApplyGraphicsSettings();
      if (!engine::Display.DisplayOpen) break;
      bests.push_back(engine::EngineTestBest());
      std::printf(" %6d", bests.back());
      std::fflush(stdout);
    }
    std::sort(bests.begin(), bests.end());
    if (!bests.empty()) best[static_cast<size_t>(slot)] = bests[bests.size() / 2];
    std::printf("   median %6d\n", best[static_cast<size_t>(slot)]);
    std::fflush(stdout);
  }
  media::CloseGraphics();
  engine::Display.DisplayOpen = 0;
  media::ChangeDir(before);
  fs::remove_all(root);
  return best;
}

struct Row {
  std::string label, detail;
  int load = -1;        // best round
  double cpu_ms = 0;    // best (lowest) round
};

}  // namespace

int main(int argc, char** argv) {
  std::string only;
  int engine_tests = 5;
  int raster_threads = 0, raster_bands = 0;
  bool wide_simd = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "frames=", 7) == 0) g_timed_frames = std::max(3, std::atoi(argv[i] + 7));
    else if (std::strncmp(argv[i], "rounds=", 7) == 0) g_rounds = std::max(1, std::atoi(argv[i] + 7));
    else if (std::strncmp(argv[i], "only=", 5) == 0) only = argv[i] + 5;
    else if (std::strncmp(argv[i], "enginetest=", 11) == 0)
      engine_tests = std::max(0, std::atoi(argv[i] + 11));
    else if (std::strncmp(argv[i], "threads=", 8) == 0) raster_threads = std::max(0, std::atoi(argv[i] + 8));
    else if (std::strcmp(argv[i], "simd=4") == 0) wide_simd = false;
    else if (std::strncmp(argv[i], "bands=", 6) == 0) raster_bands = std::max(0, std::atoi(argv[i] + 6));
  }
  if (!media::InitMedia(media::SdlBackend())) {
    std::fprintf(stderr, "no display (run under xvfb-run: bench/run_sprites.sh)\n");
    return 1;
  }
  MakePlacements();
  media::ConfigureSoftwareRaster(raster_threads, raster_bands, wide_simd);
  std::printf("Sprite benchmark: 2 x N sprites of %dx%d at scale %.0f, virtual %.0fx%.0f in a "
              "%dx%d window, target %.0f fps, %d timed frames per load, best of %d rounds\n",
              kSprite, kSprite, kScale, kVirtualW, kVirtualH, kWindowW, kWindowH, kTargetFps,
              g_timed_frames, g_rounds);
  const media::Str gl = media::OpenGLRenderer();
  std::printf("OpenGL: %s%s\n", gl.empty() ? "?" : gl.c_str(),
              media::IsSoftwareRenderer(gl) ? " (a software rasterizer)" : "");
  std::printf("Software rasterizer: %d threads, %s pixels at a time\n\n",
              raster_threads > 0 ? raster_threads : media::CoreCount(),
              wide_simd && media::SoftwareRasterHasWideSimd() ? "8 (AVX2)" : "4 (SSE2)");
  std::fflush(stdout);

  std::vector<Row> rows = {
      {"ours, slot 0 (OpenGL driver)", ""},
      {"ours, slot 1 (SDL renderer driver)", ""},
      {"ours, slot 2 (software rasterizer)", ""},
      {"SDL_Renderer opengl (RenderCopyEx)", ""},
      {"SDL_Renderer software (RenderCopyEx)", ""},
  };
  for (int round = 1; round <= g_rounds; ++round) {
    std::printf("round %d%*s %8s %14s\n", round, 33, "", "N @58fps", "cpu ms/frame");
    for (size_t i = 0; i < rows.size(); ++i) {
      Row& row = rows[i];
      if (!Selected(only, row.label)) continue;
      const Result r = i < 3 ? MeasureOurs(static_cast<int>(i), row.detail)
                             : MeasureSdl(i == 3 ? "opengl" : "software", row.detail);
      row.load = std::max(row.load, r.load);
      if (r.cpu_ms > 0 && (row.cpu_ms == 0 || r.cpu_ms < row.cpu_ms)) row.cpu_ms = r.cpu_ms;
      std::printf("  %-38s %8d %14.2f   (%s)\n", row.label.c_str(), r.load, r.cpu_ms,
                  row.detail.c_str());
      std::fflush(stdout);
    }
  }

  std::printf("\n%-40s %10s %12s %14s\n", "renderer (best round)", "N @58fps", "sprites/frm",
              "cpu ms/frame");
  std::printf("%-40s %10s %12s %14s\n", "", "", "", "(N = 1000)");
  for (const Row& r : rows)
    std::printf("%-40s %10d %12d %14.2f\n", r.label.c_str(), r.load, r.load > 0 ? 2 * r.load : 0,
                r.cpu_ms);
  auto ratio = [&](int a, int b) {
    return rows[a].load > 0 && rows[b].load > 0 ? static_cast<double>(rows[a].load) / rows[b].load
                                                : 0.0;
  };
  auto cost_ratio = [&](int a, int b) {  // how many times cheaper a is than b
    return rows[a].cpu_ms > 0 && rows[b].cpu_ms > 0 ? rows[b].cpu_ms / rows[a].cpu_ms : 0.0;
  };
  std::printf("\n%-36s %14s %18s\n", "", "sprites @58fps", "cpu cost per frame");
  std::printf("%-36s %13.2fx %17.2fx   (goal >= 1)\n", "ours-GL vs SDL-opengl:", ratio(0, 3),
              cost_ratio(0, 3));
  std::printf("%-36s %13.2fx %17.2fx   (goal >= 5)\n", "ours-software vs SDL-software:",
              ratio(2, 4), cost_ratio(2, 4));

  if (engine_tests > 0) {
    // The engine test's best is sprites of one group a frame; the unpaced
    // figures above hold two groups, so they compare as sprites a frame.
    std::printf("\nThe engine test in the paced frame loop (800x600 window)\n");
    const std::vector<int> best =
        EngineTestBests(only, {rows[0].label, rows[1].label, rows[2].label}, engine_tests);
    const int sdl_gl = rows[3].load > 0 ? 2 * rows[3].load : 0;
    auto per = [](int a, int b) { return a > 0 && b > 0 ? static_cast<double>(a) / b : 0.0; };
    std::printf("\n%-40s %12s %14s %14s\n", "driver", "median best", "unpaced/frm",
                "paced/unpaced");
    for (int slot = 0; slot < 3; ++slot) {
      const int unpaced = rows[static_cast<size_t>(slot)].load > 0 ? 2 * rows[static_cast<size_t>(slot)].load : 0;
      std::printf("%-40s %12d %14d %13.2fx\n", rows[static_cast<size_t>(slot)].label.c_str(),
                  best[static_cast<size_t>(slot)], unpaced, per(best[static_cast<size_t>(slot)], unpaced));
    }
    std::printf("\n%-44s %8.2fx   (goal >= 0.8)\n", "engine test ours-GL vs SDL-opengl sprites/frame:",
                per(best[0], sdl_gl));
    std::printf("%-44s %8.2fx   (goal >= 2.5)\n", "engine test ours-software vs SDL-opengl:",
                per(best[2], sdl_gl));
  }
  media::ShutdownMedia();
  return 0;
}
