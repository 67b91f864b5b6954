// The score table's costs at 10,000 records of 24 game variants: one frame
// of the local score screen (ranking the whole list, drawing the shown
// variant), and writing the score file after a game. Each is printed beside
// a bare sort of the same list by score, measured in the same run. Runs
// headless on the generated assets. Prints figures; decides nothing.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include "engine/assets.h"
#include "engine/display.h"
#include "media/headless/headless.h"
#include "media/platform/files.h"
#include "media/render/graphics.h"
#include "media/render/image.h"
#include "media/platform/platform.h"
#include "scores/scorefile.h"
#include "scores/scores.h"
#include "scores/scramble.h"
#include "ui/scoretable.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 10000;
constexpr int kRuns = 15;

double CpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Median CPU time of body over kRuns, each after an untimed prepare.
double Median(const std::function<void()>& prepare, const std::function<void()>& body) {
  std::vector<double> t;
  for (int i = 0; i < kRuns; ++i) {
    prepare();
    const double t0 = CpuMs();
    body();
    t.push_back(CpuMs() - t0);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// 10,000 records, newest first, spread over 3 modes x 4 levels x 2 flags.
void FillTable() {
  std::mt19937 rng(269);
  scores::ScoreList.Clear();
  for (int i = 0; i < kRecords; ++i) {
    auto r = std::make_shared<scores::Scores>();
    r->Score = rng() % 5000;
    r->Timestamp = 62000000000LL + i * 97;
    r->Name = "Player " + std::to_string(rng() % 300);
    r->GameMode = static_cast<int>(rng() % 3);
    r->Level = static_cast<int>(rng() % 4);
    r->GameFlags = static_cast<int>(rng() % 2);
    for (int b = 1; b <= 30; ++b) r->Best[static_cast<size_t>(b)] = static_cast<int>(rng() % 100);
    scores::ScoreList.AddLast(r);
  }
  scores::SortScoreList();
}

double BareSort() {
  std::vector<std::shared_ptr<scores::Scores>> copy;
  return Median(
      [&] {
        copy.clear();
        for (const auto& r : scores::ScoreList) copy.push_back(r);
      },
      [&] {
        std::sort(copy.begin(), copy.end(), [](const auto& a, const auto& b) { return a->Score > b->Score; });
      });
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path exe = fs::canonical("/proc/self/exe");
  const fs::path source = argc > 1 ? fs::path(argv[1]) : exe.parent_path().parent_path() / "Files";
  if (!fs::exists(source / "Common")) {
    std::printf("no generated assets in %s (build the 'assets' target)\n", source.c_str());
    return 0;
  }
  const fs::path root = fs::temp_directory_path() / ("thornwick_bench_scores_" + std::to_string(getpid()));
  fs::create_directories(root);

  media::InitMedia(media::HeadlessBackend());
  media::SetGraphicsDriver(2);
  media::OpenGraphics(800, 600, 0, 60, 0);
  media::SetVirtualResolution(1280, 960);
  engine::Display.VirtualWidth = 1280;
  engine::Display.VirtualHeight = 960;
  engine::Display.DisplayWidth = 800;
  media::ChangeDir((source / "Common").string());
  engine::LoadFonts();
  engine::Loaded.Icons = media::TImage::LoadAnim("icons.png", 16, 16, 0, 64, 3);
  media::ChangeDir(root.string());
  scores::BuildDefaultKey();

  FillTable();
  const double sort = BareSort();
  // The shown variant is pruned by its first active call, as in the game;
  // each run starts again from the full table.
  const double frame = Median(FillTable, [] {
    ui::ShowScoreTable(scores::ScoreList, 1280 - 335 - 5, 335, 1, 2, 1, 1);
  });
  // Later frames: the shown variant is pruned, the other 23 are still full.
  const double steady = Median([] {}, [] {
    ui::ShowScoreTable(scores::ScoreList, 1280 - 335 - 5, 335, 1, 2, 1, 1);
  });
  const double ranking = Median([] {}, [] {
    ui::ShowScoreTable(scores::ScoreList, 1280 - 335 - 5, 335, 1, 2, 1, 0);
  });
  FillTable();
  scores::ResetScoreFile();
  // The first save of a run reads the file back to merge it; later saves
  // after each game find it as they left it.
  const double firstSave = Median([] { scores::ResetScoreFile(); }, [] { scores::SaveScores(); });
  int game = 0;
  const double save = Median(
      [&] {
        auto r = std::make_shared<scores::Scores>();
        r->Score = 100;
        r->Timestamp = 63000000000LL + ++game;
        r->Name = "Latest";
        scores::AddScore(r);
      },
      [] { scores::SaveScores(); });

  std::printf("Score table at %d records (CPU ms, median of %d)\n", kRecords, kRuns);
  std::printf("  bare sort by score                 %8.3f\n", sort);
  std::printf("  first score screen frame (+ prune) %7.3f   %.2f x the sort\n", frame, frame / sort);
  std::printf("  later score screen frames          %8.3f   %.2f x the sort\n", steady, steady / sort);
  std::printf("  ranking alone (screen not shown)   %8.3f   %.2f x the sort\n", ranking, ranking / sort);
  std::printf("  writing nuscores.dat after a game  %8.3f   %.2f x the sort\n", save, save / sort);
  std::printf("  the same, reading it back first    %8.3f   %.2f x the sort\n", firstSave, firstSave / sort);
  fs::remove_all(root);
  return 0;
}
