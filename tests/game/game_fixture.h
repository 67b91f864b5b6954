// Shared set-up of the game tests: a headless run with the 1280 x 960
// virtual screen, player 1's default controls, a fresh game world, drawn
// test images for every game sprite, and a recorder of the game's sounds.
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/assets.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "engine/settings.h"
#include "game/objects.h"
#include "game/play.h"
#include "game/reset.h"
#include "game/sound.h"
#include "media/headless/headless.h"
#include "media/render/image.h"
#include "media/platform/keys.h"
#include "scores/scorefile.h"
#include "scores/scores.h"
#include "support/harness.h"

namespace gametest {

struct SoundCall {
  int frame;  // game frame in which it played (1 = first)
  int n;
  double rate, volume, pan;
};

inline std::vector<SoundCall>& Sounds() {
  static std::vector<SoundCall> calls;
  return calls;
}

inline void RecordSound(int n, double rate, double volume, double pan) {
  Sounds().push_back({game::G.state.Frame, n, rate, volume, pan});
}

inline std::vector<int> FramesOfSound(int n) {
  std::vector<int> frames;
  for (const auto& s : Sounds())
    if (s.n == n) frames.push_back(s.frame);
  return frames;
}

// An image of frame_count cells; paint(x, y, frame) gives 0xAARRGGBB.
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

// Stage tints, so that cross-fades and stage frames can be told apart.
inline uint32_t StageTint(int stage, int shade) {
  static const uint32_t kTints[10] = {0x3050c0, 0x30a050, 0xa04040, 0x9050a0, 0xa08030,
                                      0x3090a0, 0x606060, 0xa06090, 0x50a0a0, 0x8080c0};
  const uint32_t t = kTints[stage % 10];
  auto ch = [&](int s) { return std::min(255, static_cast<int>((t >> s) & 255) + shade); };
  return 0xff000000u | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

// Round ball, triangular spikes (taller with the height step), striped rows,
// a four-pointed star, round sparks and bullets.
inline void LoadTestImages() {
  using engine::Loaded;
  Loaded.Balls = MakeImage(64, 64, 100, [](int x, int y, int f) -> uint32_t {
    const double dx = x - 31.5, dy = y - 31.5;
    if (dx * dx + dy * dy > 30 * 30) return 0;
    return StageTint(f / 10, (f % 10) * 8 + (dx + dy < -20 ? 60 : 0));
  });
  Loaded.Spikes = MakeImage(64, 64, 100, [](int x, int y, int f) -> uint32_t {
    const int half = y / 2;  // apex at the top centre, full width at the bottom
    if (x < 32 - half || x > 31 + half) return 0;
    return StageTint(f / 10, 40 + (f % 10) * 12);
  });
  auto rows = [](int x, int y, int f) -> uint32_t {
    return StageTint(f / 4, ((x / 40 + y / 4 + f) % 2) * 30 + 60);
  };
  Loaded.Background = MakeImage(640, 16, 40, rows);
  Loaded.Floor = MakeImage(640, 16, 40, rows);
  Loaded.Star = MakeImage(256, 256, 1, [](int x, int y, int) -> uint32_t {
    const double dx = std::fabs(x - 127.5), dy = std::fabs(y - 127.5);
    return (dx * dy < 300 && dx + dy < 120) ? 0xffffffffu : 0;
  });
  auto dot = [](int x, int y, int) -> uint32_t {
    const double dx = x - 7.5, dy = y - 7.5;
    return dx * dx + dy * dy < 49 ? 0xffffffffu : 0;
  };
  Loaded.BabyStar = MakeImage(16, 16, 1, dot);
  Loaded.Bullet = MakeImage(16, 16, 1, dot);
}

inline void UnloadImages() {
  using engine::Loaded;
  Loaded.Balls = Loaded.Spikes = Loaded.Background = Loaded.Floor = nullptr;
  Loaded.Star = Loaded.BabyStar = Loaded.Bullet = nullptr;
}

// Empties the whole course, then places values at the given columns.
inline void SetCourse(std::initializer_list<std::pair<int, int>> columns) {
  game::G.course.ColumnValue.fill(0);
  for (auto [i, v] : columns) game::G.course.ColumnValue[static_cast<size_t>(i)] = v;
}

class GameTest : public harness::HeadlessTest {
 protected:
  // The game and the layers under it back to their start; a fixture of a
  // higher layer resets that layer too.
  virtual void ResetLayers() { game::ResetGame(); }
  void SetUp() override {
    harness::HeadlessTest::SetUp();
    // A finished game writes the score file: each test writes its own.
    scratch_ = std::make_unique<harness::ScratchDir>("game");
    ResetLayers();
    engine::Frame.ShowDebug = 0;
    engine::Frame.DrawLimit[3] = 50000;  // sparks (the engine test sets this at start-up)
    engine::Display.VirtualWidth = 1280;
    engine::Display.VirtualHeight = 960;
    UnloadImages();
    Sounds().clear();
    game::OnGameSound = &RecordSound;
  }
  void TearDown() override {
    game::OnGameSound = nullptr;
    UnloadImages();
    scratch_.reset();
  }
  std::unique_ptr<harness::ScratchDir> scratch_;

  // Drawing and the crash test need the display and the images.
  void OpenWithImages() {
    harness::OpenDisplay(320, 240, 1280, 960);  // small: the rasterizer dominates otherwise
    LoadTestImages();
  }

  // Runs frames; false when the game ended on the way.
  static bool Frames(int n) {
    for (int i = 0; i < n; ++i)
      if (!game::PlayFrame()) return false;
    return true;
  }
};

constexpr int kRight = media::key::Right, kFire = media::key::Z;

}  // namespace gametest
