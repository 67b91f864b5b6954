// Shared set-up of the engine tests (see engine_support.h).
#include "support/engine_support.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/assets.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "engine/log.h"
#include "engine/reset.h"
#include "engine/settings.h"
#include "media/sound/audio.h"
#include "media/platform/files.h"
#include "media/render/graphics.h"
#include "media/headless/headless.h"
#include "media/render/image.h"
#include "media/render/pixmap.h"
#include "tools/sound_encode.h"

namespace fs = std::filesystem;

namespace enginetest {

namespace {
const char* const kFontNames[] = {"SVBasicManual.ttf", "November.ttf", "Blue Highway.ttf",
                                  "Acknowledge TT BRK.ttf"};

// A sheet of cells, each cell a filled disc of its own colour on
// transparency, so every frame is visible and tells its index.
void WriteSheet(const std::string& path, int cw, int ch, int cols, int rows) {
  media::TPixmap pm(cw * cols, ch * rows);
  for (int cy = 0; cy < rows; ++cy)
    for (int cx = 0; cx < cols; ++cx) {
      const int k = cy * cols + cx;
      const uint32_t rgb = (static_cast<uint32_t>(40 + k * 37 % 215) << 16) |
                           (static_cast<uint32_t>(60 + k * 91 % 195) << 8) |
                           static_cast<uint32_t>(80 + k * 53 % 175);
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
          const float dx = (x + 0.5f) / cw - 0.5f, dy = (y + 0.5f) / ch - 0.5f;
          const bool inside = dx * dx + dy * dy < 0.2f;
          pm.SetPixel(cx * cw + x, cy * ch + y, inside ? (0xFF000000u | rgb) : 0u);
        }
    }
  media::SavePixmapPNG(pm, path, 1);
}

void WriteTone(const std::string& path, bool ogg) {
  std::vector<float> samples(2205);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.3f * static_cast<float>(std::sin(static_cast<double>(i) * 0.0626));
  if (ogg) media::WriteOgg(path, samples, 1, 44100);
  else media::WriteWav(path, samples, 1, 44100);
}
}  // namespace

std::string SystemFace() {
  for (const char* p : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                        "/usr/share/fonts/truetype/freefont/FreeSans.ttf"})
    if (fs::exists(p)) return p;
  return "";
}

void MakeDataTree(const std::string& root, const DataOptions& o) {
  const std::string common = root + "/Files/Common/", game = root + "/Files/269/";
  fs::create_directories(game);
  auto want = [&](const std::string& name) { return o.omit.count(name) == 0; };
  if (o.common) {
    fs::create_directories(common);
    const std::string face = SystemFace();
    for (const char* name : kFontNames)
      if (!face.empty() && want(name)) fs::copy_file(face, common + name);
    if (want("icons.png")) WriteSheet(common + "icons.png", 16, 16, 8, 8);
    if (want("logo.png")) WriteSheet(common + "logo.png", 256, 96, 1, 1);
    if (want("Pellmoor.png")) WriteSheet(common + "Pellmoor.png", 192, 64, 1, 1);
    if (want("open.ogg")) WriteTone(common + "open.ogg", true);
  }
  if (want("badges.png")) WriteSheet(game + "badges.png", 64, 64, 4, 4);
  for (int n : o.effects) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.wav", n);
    WriteTone(game + name, false);
  }
  if (want("game logo.png")) WriteSheet(game + "logo.png", 320, 120, 1, 1);
  if (want("balls.png")) WriteSheet(game + "balls.png", 64, 64, 10, 10);
  if (want("spikes.png")) WriteSheet(game + "spikes.png", 64, 64, 10, 10);
  if (want("floor.png")) WriteSheet(game + "floor.png", 640, 16, 1, 40);
  if (want("bg.png")) WriteSheet(game + "bg.png", 640, 16, 1, 40);
  if (want("star.png")) WriteSheet(game + "star.png", 32, 32, 1, 1);
  if (want("bullet.png")) WriteSheet(game + "bullet.png", 16, 16, 1, 1);
  if (want("babystar.png")) WriteSheet(game + "babystar.png", 8, 8, 1, 1);
}

bool CopyGeneratedAssets(const std::string& root) {
  const fs::path built = fs::path(THORNWICK_BUILD_DIR) / "Files";
  if (!fs::exists(built / "Common") || !fs::exists(built / "269")) return false;
  fs::create_directories(root + "/Files");
  for (const char* folder : {"Common", "269"})
    fs::copy(built / folder, fs::path(root) / "Files" / folder, fs::copy_options::recursive);
  return true;
}

void ResetEngineState(void (*reset)()) {
  reset();
  media::capture::ClearReleases();
  engine::AudioDriverList = media::AudioDriverNames();
}

void ResetEngineState() { ResetEngineState(engine::ResetEngine); }

void DataTreeTest::SetUp() {
  harness::HeadlessTest::SetUp();
  ResetState();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  previous_ = media::CurrentDir();
  modes_.clear();
  for (int i = 0; i < media::CountDisplayModes(); ++i) modes_.push_back(media::GetDisplayMode(i));
  // The process id keeps tests that ctest runs side by side apart.
  root_ = std::string(THORNWICK_BUILD_DIR) + "/scratch/engine/" + name + "." +
          std::to_string(getpid());
  fs::remove_all(root_);
  fs::create_directories(root_ + "/Files/269");
}

void DataTreeTest::MakeTree(const DataOptions& options) {
  MakeDataTree(root_, options);
  media::ChangeDir(GameFolder());
  engine::OpenLog(Files() + "/Debug.txt");
}

void DataTreeTest::TearDown() {
  ResetState();
  media::headless::SetDisplayModes(modes_);
  media::ChangeDir(previous_);
  // A failed test keeps its tree for inspection.
  if (!HasFailure()) {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
}

std::vector<std::string> DataTreeTest::Log() { return harness::ReadLines(Files() + "/Debug.txt"); }

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

}  // namespace enginetest
