// A whole headless start-up: the log line by line, the loading screen as a
// golden image, the generated assets, and start-ups from bad set-up files
// and a missing common folder.
#include <filesystem>

#include "engine/assets.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "engine/log.h"
#include "engine/mainflow.h"
#include "engine/settings.h"
#include "engine/setup.h"
#include "support/engine_support.h"
#include "media/platform/clock.h"
#include "media/platform/files.h"
#include "media/headless/headless.h"

namespace {

namespace fs = std::filesystem;

class StartUpTest : public enginetest::DataTreeTest {
 protected:
  // Runs the start-up from the folder that holds "Files/".
  void StartUp(double costPerQuad) {
    media::ChangeDir(root_);
    media::headless::SetDrawCost(costPerQuad);
    engine::StartUp();
  }
  void WriteSetup(const std::string& bytes) {
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    ASSERT_TRUE(media::WriteFileBytes(Files() + "/Setup.ini", data));
  }
};

// 0.005 ms per quad: loads up to 3000 sprites hold 60 frames per second.
constexpr double kMiddleMachine = 0.005;

TEST_F(StartUpTest, LogOfAFullStartUp) {
  enginetest::MakeDataTree(root_);  // effects: only 003.wav
  if (enginetest::SystemFace().empty()) GTEST_SKIP() << "no TrueType face on this system";
  StartUp(kMiddleMachine);
  const std::string ruler = "-=-=-=-=-=-=-=-=-=-=-=-=-=-", hyphens(28, '-');
  const std::vector<std::string> want = {
      "Brenwick's Orvane Engine", hyphens, "Week #269", hyphens, "#269 : Dudiz Thornwick",
      hyphens, "", "Loading",
      "Setting Audio Driver", "Set Audio Driver", "",
      "\tRequested Resolution : 800x600", "\tSetup Loaded", "",
      "Grabbing Previous Scores", "",
      "", ruler, "Applying Graphical Settings", "\tUsing OpenGL Driver",
      "\tResolution : 800x600,0",
      "", "Loading : Common Objects", "", "Switching to Default Folder", "",
      "\tDefault Fonts", "\tDefault Icons", "\tLogos", "\tBadgeGet",
      "", "Switching to Game Folder",
      "", "Loading Sound effects", "\tSFX(3)", "Sounds loaded", "",
      "Starting Engine Test", "Aiming for 60,2", "Test Complete",
      "", "Engine Test Results", "",
      "\tMaximum Sprites Allowed for 60 Frames Per Second",
      "\tMain sprites : 1200", "\tGlowy Sprites : 1200", "\tParticles : 600", "", "",
      ruler, "Finished Loading"};
  const auto log = Log();
  for (size_t i = 0; i < std::max(log.size(), want.size()); ++i)
    EXPECT_EQ(i < log.size() ? log[i] : "<none>", i < want.size() ? want[i] : "<none>")
        << "line " << i + 1;
  EXPECT_EQ(media::CurrentDir(), GameFolder());
  EXPECT_GE(media::Millisecs(), 2500);  // the loading screen's hold
  EXPECT_EQ(engine::Frame.TargetFPS, 60);
  EXPECT_EQ(engine::Display.DisplayOpen, 1);
  EXPECT_FALSE(fs::exists(GameFolder() + "/crash.dat"));
}

// The first frame shown is the loading screen (software driver, 800 x 600).
TEST_F(StartUpTest, LoadingScreenGolden) {
  enginetest::MakeDataTree(root_);
  media::headless::CapturePresented(true);
  media::TPixmap loading;
  media::headless::AtFlip(1, [&] { loading = media::headless::LastPresented(); });
  StartUp(0.05);
  ASSERT_EQ(loading.width, 800);
  EXPECT_TRUE(harness::MatchesGolden(loading, "engine_loading_screen"));
}

// The assets the build generated load without a single missing file.
TEST_F(StartUpTest, GeneratedAssetsLoadCompletely) {
  if (!enginetest::CopyGeneratedAssets(root_)) GTEST_SKIP() << "assets not generated in this build";
  StartUp(0.05);
  for (const auto& line : Log()) EXPECT_EQ(line.find("Missing"), std::string::npos) << line;
  const engine::Assets& a = engine::Loaded;
  for (int slot = 1; slot <= 13; ++slot) EXPECT_TRUE(a.CommonFont[slot]) << slot;
  for (const auto& image : {a.Icons, a.IconsUnfiltered, a.EngineLogo, a.SiteLogo, a.Badges,
                            a.GameLogo, a.Balls, a.Spikes, a.Floor, a.Background, a.Star,
                            a.Bullet, a.BabyStar})
    EXPECT_TRUE(image);
  EXPECT_EQ(a.Icons ? a.Icons->FrameCount() : 0, 64);
  EXPECT_EQ(a.Balls ? a.Balls->FrameCount() : 0, 100);
  EXPECT_EQ(a.Floor ? a.Floor->FrameCount() : 0, 40);
}

// Bad set-up files and a missing common folder: the program starts with
// defaults, says what it did, and the settings can be saved again.
TEST_F(StartUpTest, BadInputStartsWithDefaults) {
  std::string binary;
  for (int i = 0; i < 2048; ++i) binary.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
  struct Case {
    const char* name;
    std::string setup;  // "" for none
    bool common;
    std::vector<std::string> lines;  // the log must hold each
  };
  const Case cases[] = {
      {"binary", binary, true, {"\tReading Setup File", "\tResolution : 800x600,0"}},
      {"absurd numbers",
       "Width=-99999999\r\nHeight=$FFFFFFFF\r\nMaster=4000000000\r\nKey=-99999,-5\r\nSound=x\r\n",
       true,
       {"\tRequested Resolution : 99999999x1", "\tResolution : 800x600,0",
        "\tMaster volume 294967296 out of range, set to 100"}},
      {"no common folder", "", false,
       {"\tMissing folder : Common/", "\tMissing : icons.png", "Finished Loading"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enginetest::ResetEngineState();
    fs::remove_all(root_ + "/Files");
    enginetest::MakeDataTree(root_, {.common = c.common, .omit = {}, .effects = {3}});
    if (!c.setup.empty()) WriteSetup(c.setup);
    StartUp(0.05);
    const auto log = Log();
    for (const auto& line : c.lines) EXPECT_TRUE(enginetest::HasLine(log, line)) << line;
    EXPECT_EQ(engine::Settings[engine::Width], 800);
    EXPECT_EQ(engine::Settings[engine::Height], 600);
    EXPECT_EQ(media::CurrentDir(), GameFolder());
    // Saving afterwards lands in "Files/" and reads back.
    fs::remove(Files() + "/Setup.ini");
    engine::SaveSetup();
    EXPECT_NE(harness::ReadFile(Files() + "/Setup.ini").find("Width=800\r\n"), std::string::npos);
  }
}

}  // namespace
