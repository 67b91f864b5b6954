// Replay benchmark, with the game's real pictures (run from the build folder,
// or give the folder holding Files/ as the argument):
//  1. 100 scripted games on each course, recorded with the clock jittering;
//     a third of them in slow-system mode, a third with the machine stalling
//     for seconds now and then (what a pause is, seen from the game: the
//     menu itself leaves the game's random sequence alone); each is
//     re-simulated without a display. Prints how many reproduce their score,
//     statistics and badges (the goal: all).
//  2. A two-minute game of busy play (full speed, the controls changing
//     every second, shots fired) on a course whose thorns cannot be touched,
//     so it lasts: its replay's size (goal: under 4 KiB) and its
//     re-simulation time against real time (goal: at least 200 times faster)
//     and against the recording run in this process (the same frames played
//     live, drawn on a small offscreen display).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/assets.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "engine/mainflow.h"
#include "engine/settings.h"
#include "game/objects.h"
#include "game/play.h"
#include "game/replay.h"
#include "game/reset.h"
#include "media/headless/headless.h"
#include "media/platform/files.h"
#include "media/platform/keys.h"
#include "media/platform/platform.h"
#include "media/render/graphics.h"
#include "media/render/image.h"
#include "scores/replay.h"

namespace {

namespace hl = media::headless;
constexpr int kRun = media::key::Right, kFire = media::key::Z;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int QuitAtOnce() { return engine::kPauseQuit; }

struct Script {
  uint32_t s;
  int changeEvery;  // frames between changes of the run key, at most
  int nextChange = 0;
  bool running = false;
  uint32_t Next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  void BeforeFrame(int f) {
    if (f >= nextChange) {
      running = !running;
      if (running) hl::PressKey(kRun);
      else hl::ReleaseKey(kRun);
      nextChange = f + 1 + static_cast<int>(Next() % static_cast<uint32_t>(running ? changeEvery : changeEvery / 4 + 1));
    }
    if (Next() % 37 == 0) hl::TapKey(kFire);
  }
};

// Plays one scripted game (quit from a stand-in pause menu at maxFrames).
scores::Replay Record(int mode, uint32_t seed, int maxFrames, int changeEvery, int stallEvery) {
  game::Choice.GameMode = mode;
  engine::Frame.PauseState = engine::PauseMode::kInGame;
  Script script{seed * 2654435761u + 1, changeEvery};
  game::StartGame();
  for (int f = 1;; ++f) {
    script.BeforeFrame(f);
    hl::AdvanceClock(static_cast<int>((seed * 7 + f * 13) % 5));
    if (stallEvery && f % stallEvery == 0) hl::AdvanceClock(3000 + static_cast<int>(seed % 5000));
    if (f == maxFrames) {
      engine::SetFrameHooks({&QuitAtOnce, nullptr, nullptr, nullptr});
      hl::PressKey(media::key::Escape);
    }
    if (!game::PlayFrame()) break;
  }
  hl::ReleaseKey(media::key::Escape);
  hl::ReleaseKey(kRun);
  engine::SetFrameHooks({});
  const game::GameResult result = game::FinishGame();
  scores::Scores record;
  record.Name = "Bench";
  record.Score = result.totals.GameScore;
  record.Badges = result.totals.GameBadges;
  for (size_t i = 1; i <= 30; ++i) record.Best[i] = result.totals.Best[i];
  record.Quit = result.quit ? 1 : 0;
  return game::RecordedReplay(record);
}

game::Verification Resimulate(const scores::Replay& replay) {
  media::CloseGraphics();
  const game::Verification v = game::Resimulate(replay);
  return v;
}

void OpenSmallDisplay() {
  media::OpenGraphics(32, 24);  // offscreen on the headless machine
  media::SetVirtualResolution(1280, 960);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = argc > 1 ? argv[1] : ".";
  if (!media::InitMedia(media::HeadlessBackend())) return 1;
  game::ResetGame();
  media::ChangeDir(root + "/");
  if (!engine::LoadRulesData()) {
    std::fprintf(stderr, "the game's pictures are not under %s/Files/\n", root.c_str());
    return 1;
  }
  engine::Frame.ShowDebug = 0;
  engine::Display.VirtualWidth = 1280;
  engine::Display.VirtualHeight = 960;

  std::printf("Replays: 100 scripted games per course, recorded and re-simulated without a display\n");
  int total = 0, reproduced = 0;
  long long frames = 0;
  for (int mode = 0; mode < game::kModeCount; ++mode) {
    int ok = 0;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
      OpenSmallDisplay();
      const int kind = static_cast<int>(seed % 3);  // 0 plain, 1 slow-system mode, 2 stalls
      engine::Settings[engine::ESS] = kind == 1 ? 1 : 0;
      const scores::Replay replay = Record(mode, seed, 6000, 90, kind == 2 ? 97 : 0);
      engine::Settings[engine::ESS] = 0;
      frames += replay.frames;
      const game::Verification v = Resimulate(scores::Replay(replay));
      ok += v.matches ? 1 : 0;
      if (!v.matches) std::printf("  %s seed %u: %s\n", game::kModeNames[mode], seed, v.mismatch.c_str());
    }
    std::printf("  %-7s %3d of 100 reproduce their record\n", game::kModeNames[mode], ok);
    total += 100;
    reproduced += ok;
  }
  std::printf("  all: %d of %d (%.1f%%), %lld frames played\n", reproduced, total, 100.0 * reproduced / total,
              frames);

  // The two-minute game of busy play.
  const media::ImagePtr spikes = engine::Loaded.Spikes;
  engine::Loaded.Spikes = media::TImage::Create(64, 64, 100, -1);  // transparent: untouchable
  OpenSmallDisplay();
  const double t0 = Now();
  const scores::Replay longGame = Record(0, 4242, 7200, 60, 0);
  const double recordSeconds = Now() - t0;
  const std::string bytes = scores::EncodeReplay(longGame);
  double best = 1e9;
  bool matches = true;
  for (int run = 0; run < 3; ++run) {
    const double t1 = Now();
    matches = matches && Resimulate(longGame).matches;
    best = std::min(best, Now() - t1);
  }
  engine::Loaded.Spikes = spikes;
  const double realSeconds = longGame.frames / 60.0;
  std::printf("Two-minute game: %d frames, %zu clock seeds, %zu input events, score %lld\n", longGame.frames,
              longGame.seedResiduals.size(), longGame.events.size(), static_cast<long long>(longGame.record.Score));
  std::printf("  replay size: %zu bytes (goal: < 4096)\n", bytes.size());
  std::printf("  re-simulation: %.3f s (fastest of 3), %s\n", best, matches ? "reproduces" : "DOES NOT REPRODUCE");
  std::printf("  ratio: real time / re-simulation = %.0f (goal: >= 200)\n", realSeconds / best);
  std::printf("  ratio: recording run in this process (drawn on 32x24) / re-simulation = %.1f\n",
              recordSeconds / best);
  return reproduced == total && matches ? 0 : 1;
}
