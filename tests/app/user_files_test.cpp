// The whole program headless with a read-only Files folder (an installed
// game): the player's files go to the XDG folders and nothing is written
// beside the assets. Root can write anywhere, so the read-only folder is
// stood in for by the injectable writability check.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "app/program.h"
#include "engine/frame.h"
#include "engine/mainflow.h"
#include "media/platform/clock.h"
#include "media/platform/files.h"
#include "media/platform/keys.h"
#include "media/platform/paths.h"
#include "scores/scorefile.h"
#include "scores/scores.h"
#include "scores/scramble.h"
#include "support/engine_support.h"
#include "ui/screens.h"

namespace {

namespace fs = std::filesystem;

class EndToEndUserFiles : public enginetest::DataTreeTest {
 protected:
  void ResetState() override { enginetest::ResetEngineState(app::ResetAll); }
  void SetUp() override {
    DataTreeTest::SetUp();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
      if (const char* v = std::getenv(name)) saved_[name] = v;
  }
  void TearDown() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"}) {
      auto it = saved_.find(name);
      if (it == saved_.end()) unsetenv(name);
      else setenv(name, it->second.c_str(), 1);
    }
    DataTreeTest::TearDown();
  }
  // Start-up, the title menu left with Escape and the closing, which saves
  // Setup.ini and the scores.
  void RunGame(bool filesWritable, const std::function<void()>& inTree = nullptr) {
    MakeTree();
    if (inTree) inTree();
    // The fixture's own log is not part of what the game writes.
    fs::remove(Files() + "/Debug.txt");
    media::ChangeDir(root_);
    EXPECT_TRUE(harness::RunUntilEnd([&] {
      media::SetFilesWritableCheck([=](const media::Str&) { return filesWritable; });
      engine::StartUp();
      harness::HoldKey(media::key::Escape, media::Millisecs() + 200);
      ui::TitleMenu();
      harness::HoldKey(media::key::Space, media::Millisecs() + 500);  // the farewell's key
      ui::CloseProgram();
    }));
  }
  std::string Home() const { return root_ + "/home"; }
  std::map<std::string, std::string> saved_;
};

TEST_F(EndToEndUserFiles, ReadOnlyFilesFolderWritesToTheXdgFolders) {
  setenv("HOME", Home().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  setenv("XDG_STATE_HOME", "relative/state", 1);  // ignored: the default is used
  setenv("XDG_DATA_HOME", (root_ + "/xdgdata").c_str(), 1);
  fs::create_directories(Home() + "/.config");
  fs::create_directories(Home() + "/Bilder");
  std::ofstream(Home() + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  RunGame(false);

  const std::string config = Home() + "/.config/thornwick/", state = Home() + "/.local/state/thornwick/",
                    data = root_ + "/xdgdata/thornwick/";
  EXPECT_TRUE(fs::exists(config + "Setup.ini"));
  EXPECT_TRUE(fs::exists(state + "Debug.txt"));
  EXPECT_TRUE(fs::exists(data + "nuscores.dat"));
  EXPECT_EQ(media::ScreenshotFolder(), Home() + "/Bilder/");
  EXPECT_FALSE(fs::exists(config + "crash.dat"));  // removed once loading finished

  const auto log = harness::ReadLines(state + "Debug.txt");
  ASSERT_GE(log.size(), 9u);
  EXPECT_EQ(log[0], "Brenwick's Orvane Engine");
  EXPECT_EQ(log[8], "\tPlayer files: settings in " + config + ", log in " + state + ", scores in " + data +
                        ", screenshots in " + Home() + "/Bilder/");
  // Nothing but the assets under the Files folder.
  for (const auto& entry : fs::recursive_directory_iterator(Files())) {
    const std::string name = entry.path().filename().string();
    for (const char* written : {"Setup.ini", "Debug.txt", "nuscores.dat", "crash.dat"})
      EXPECT_NE(name, written) << entry.path();
  }
}

// A score file a copy left beside the assets when it ran in place: the
// installed game carries its records into the player's file at start-up,
// says so in the log, and leaves the old file as it was.
TEST_F(EndToEndUserFiles, AScoreFileBesideTheAssetsIsCarriedIntoTheDataFolder) {
  setenv("HOME", Home().c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_STATE_HOME");
  std::string old;
  RunGame(false, [&] {
    scores::BuildDefaultKey();
    auto r = std::make_shared<scores::Scores>();
    r->Score = 77;
    r->Name = "Before";
    r->Timestamp = 1000;
    old = scores::Scramble("kim|pw", scores::GameCode) + "\r\n" + scores::Scramble(scores::RecordText(*r), "") + "\r\n";
    std::ofstream(GameFolder() + "/nuscores.dat", std::ios::binary) << old;
  });
  const std::string data = Home() + "/.local/share/thornwick/";
  EXPECT_EQ(harness::ReadFile(GameFolder() + "/nuscores.dat"), old);
  EXPECT_TRUE(fs::exists(data + "nuscores.dat.carried"));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(media::ReadFileBytes(data + "nuscores.dat", bytes));
  const std::string mine(bytes.begin(), bytes.end());
  EXPECT_NE(mine.find(scores::Scramble("kim|pw", scores::GameCode)), std::string::npos);
  const auto log = harness::ReadLines(Home() + "/.local/state/thornwick/Debug.txt");
  EXPECT_TRUE(enginetest::HasLine(log, "\tCarried 1 record(s) from " + GameFolder() + "/nuscores.dat"));
}

TEST_F(EndToEndUserFiles, WritableFilesFolderKeepsTheOldPlaces) {
  setenv("HOME", Home().c_str(), 1);
  RunGame(true);
  EXPECT_TRUE(fs::exists(Files() + "/Setup.ini"));
  EXPECT_TRUE(fs::exists(Files() + "/Debug.txt"));
  EXPECT_TRUE(fs::exists(GameFolder() + "/nuscores.dat"));
  EXPECT_EQ(media::ScreenshotFolder(), "");
  EXPECT_FALSE(fs::exists(Home()));
  for (const auto& line : harness::ReadLines(Files() + "/Debug.txt"))
    EXPECT_EQ(line.find("Player files"), std::string::npos) << line;
}

// XDG_CONFIG_HOME naming a file: the game starts with default settings, says
// so on stderr, and still writes its log and scores.
TEST_F(EndToEndUserFiles, ConfigHomeThatIsAFileRunsWithDefaults) {
  setenv("HOME", Home().c_str(), 1);
  fs::create_directories(Home());
  std::ofstream(Home() + "/notafolder") << "x";
  setenv("XDG_CONFIG_HOME", (Home() + "/notafolder").c_str(), 1);
  unsetenv("XDG_STATE_HOME");
  unsetenv("XDG_DATA_HOME");
  testing::internal::CaptureStderr();
  RunGame(false);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("thornwick: cannot write to " + Home() + "/notafolder/thornwick/"), std::string::npos)
      << err;
  EXPECT_NE(err.find("defaults are used"), std::string::npos) << err;
  EXPECT_TRUE(fs::exists(Home() + "/.local/state/thornwick/Debug.txt"));
  EXPECT_TRUE(fs::exists(Home() + "/.local/share/thornwick/nuscores.dat"));
  EXPECT_FALSE(fs::exists(Files() + "/Setup.ini"));
  EXPECT_TRUE(fs::is_regular_file(Home() + "/notafolder"));
}

}  // namespace
