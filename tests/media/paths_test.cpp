// Where the assets are found and where the player's files go: the pure
// rules with the environment as input, then the folder preparation on real
// folders.
#include "media/platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

// AssetRootFor gets the program folder and an existence test and returns the folder holding Files,
// with a trailing slash and without folding "..": Files beside the program wins even when the
// share folder also exists, and with neither the result is empty.
TEST(AssetRoot, BesideTheProgramFirstThenTheInstalledShareFolder) {
  struct Case {
    const char* name;
    std::set<std::string> folders;  // what exists
    const char* want;
  } cases[] = {
      {"build folder", {"/b/Files", "/b/../share/thornwick/Files"}, "/b/"},
      {"installed tree", {"/opt/t/bin/../share/thornwick/Files"}, "/opt/t/bin/../share/thornwick/"},
      {"neither", {}, ""},
  };
  for (const auto& c : cases) {
    // The installed case passes the program folder with a trailing slash and the others without,
    // so "/b" still gives "/b/Files" to test.
    const std::string program = c.name == std::string("installed tree") ? "/opt/t/bin/" : "/b";
    EXPECT_EQ(media::AssetRootFor(program, [&](const media::Str& p) { return c.folders.count(p) > 0; }),
              c.want)
        << c.name;
  }
}

// With a writable Files folder, XDG variables are ignored and every folder string stays empty, so
// files are read and written beside the program.
TEST(UserFolders, WritableFilesFolderKeepsEverythingInPlace) {
  media::UserEnvironment env;
  env.vars = {{"HOME", "/home/p"}, {"XDG_CONFIG_HOME", "/x/config"}};
  const auto f = media::ChooseUserFolders(true, env, [](const media::Str&) { return true; });
  EXPECT_TRUE(f.inPlace);
  EXPECT_EQ(f.config, "");
  EXPECT_EQ(f.state, "");
  EXPECT_EQ(f.data, "");
  EXPECT_EQ(f.pictures, "");
}

// Only absolute values count. Empty or relative XDG values fall back to HOME's defaults, doubled
// or missing trailing slashes are normalised to one ("/d//" gives "/d/thornwick/"), and without an
// absolute HOME only absolute XDG values give a folder.
TEST(UserFolders, ReadOnlyFilesFolderUsesTheXdgFolders) {
  struct Case {
    const char* name;
    std::map<media::Str, media::Str> vars;
    const char* config;
    const char* state;
    const char* data;
  } cases[] = {
      {"unset: the defaults under HOME", {{"HOME", "/home/p"}},
       "/home/p/.config/thornwick/", "/home/p/.local/state/thornwick/", "/home/p/.local/share/thornwick/"},
      {"set", {{"HOME", "/home/p"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_STATE_HOME", "/s/"},
               {"XDG_DATA_HOME", "/d//"}},
       "/c/thornwick/", "/s/thornwick/", "/d/thornwick/"},
      {"empty values are unset", {{"HOME", "/home/p/"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}},
       "/home/p/.config/thornwick/", "/home/p/.local/state/thornwick/", "/home/p/.local/share/thornwick/"},
      {"relative values are ignored",
       {{"HOME", "/home/p"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_STATE_HOME", "./s"},
        {"XDG_DATA_HOME", "~/d"}},
       "/home/p/.config/thornwick/", "/home/p/.local/state/thornwick/", "/home/p/.local/share/thornwick/"},
      {"no HOME: only absolute XDG values", {{"XDG_DATA_HOME", "/d"}}, "", "", "/d/thornwick/"},
      {"relative HOME counts as none", {{"HOME", "home/p"}}, "", "", ""},
  };
  for (const auto& c : cases) {
    media::UserEnvironment env;
    env.vars = c.vars;
    const auto f = media::ChooseUserFolders(false, env, [](const media::Str&) { return true; });
    EXPECT_FALSE(f.inPlace) << c.name;
    EXPECT_EQ(f.config, c.config) << c.name;
    EXPECT_EQ(f.state, c.state) << c.name;
    EXPECT_EQ(f.data, c.data) << c.name;
    // With no user-dirs text the pictures folder is the data folder.
    EXPECT_EQ(f.pictures, c.data) << c.name << ": no user-dirs.dirs, so the data folder";
  }
}

TEST(UserFolders, PicturesFolderFromUserDirsWhenItExists) {
  struct Case {
    const char* name;
    const char* text;
    bool exists;
    const char* want;
  } cases[] = {
      {"$HOME form", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       true, "/home/p/Bilder/"},
      {"absolute form", "XDG_PICTURES_DIR=\"/media/pics\"\r\n", true, "/media/pics/"},
      {"folder missing", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", false, "/home/p/.local/share/thornwick/"},
      {"relative value", "XDG_PICTURES_DIR=\"Pictures\"\n", true, "/home/p/.local/share/thornwick/"},
      {"the home folder itself (disabled)", "XDG_PICTURES_DIR=\"$HOME/\"\n", true,
       "/home/p/.local/share/thornwick/"},
      {"commented out", "#XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", true, "/home/p/.local/share/thornwick/"},
      {"no file", "", true, "/home/p/.local/share/thornwick/"},
  };
  // Only XDG_PICTURES_DIR is read, with "$HOME" replaced by HOME and a CR line end tolerated; a
  // missing folder, a relative value, HOME itself or a commented line falls back to the data
  // folder.
  for (const auto& c : cases) {
    media::UserEnvironment env;
    env.vars = {{"HOME", "/home/p"}};
    env.userDirsText = c.text;
    const auto f = media::ChooseUserFolders(false, env, [&](const media::Str& p) {
      // When the folder is said to exist, the existence test must be asked about exactly the
      // expected folder; otherwise any path is accepted.
      EXPECT_EQ(p, c.exists ? media::Str(c.want) : p) << c.name;
      return c.exists;
    });
    EXPECT_EQ(f.pictures, c.want) << c.name;
  }
}

// Each test gets its own folder named after it in the working folder, emptied before the test and
// removed after.
class PrepareFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test: CTest runs the tests of this file side by side.
    root_ = fs::absolute(std::string("paths_") +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name())
                .string();
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    // Gives the owner full rights on the root again before removal, so that remove_all can delete
    // what a test left inside it.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }
  std::string root_;
};

TEST_F(PrepareFolders, CreatesEachFolderWithItsParents) {
  media::UserEnvironment env;
  env.vars = {{"HOME", root_ + "/home"}};
  // The existence test says no folder exists, so nothing from user-dirs is used;
  // PrepareUserFolders must create config, state and data along with the missing home parents and
  // report no problems.
  const auto f = media::ChooseUserFolders(false, env, [](const media::Str&) { return false; });
  EXPECT_TRUE(media::PrepareUserFolders(f).empty());
  for (const auto& folder : {f.config, f.state, f.data}) {
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_TRUE(media::FolderWritable(folder)) << folder;
  }
}

// XDG_CONFIG_HOME names a file, so the config folder beneath it cannot be made: exactly one
// problem, naming that path and Setup.ini, while state and data are still created.
TEST_F(PrepareFolders, ConfigHomeThatIsAFileIsReportedAndTheOthersStillWork) {
  std::ofstream(root_ + "/afile") << "x";
  media::UserEnvironment env;
  env.vars = {{"HOME", root_ + "/home"}, {"XDG_CONFIG_HOME", root_ + "/afile"}};
  const auto f = media::ChooseUserFolders(false, env, [](const media::Str&) { return false; });
  const auto problems = media::PrepareUserFolders(f);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find(root_ + "/afile/thornwick/"), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find("Setup.ini"), std::string::npos) << problems[0];
  EXPECT_TRUE(fs::is_directory(f.state));
  EXPECT_TRUE(fs::is_directory(f.data));
}

TEST_F(PrepareFolders, NoHomeReportsEveryKind) {
  // An empty environment has no HOME, so config, state and data are all empty and each gives its
  // own problem.
  const auto f = media::ChooseUserFolders(false, {}, [](const media::Str&) { return false; });
  EXPECT_EQ(media::PrepareUserFolders(f).size(), 3u);
}

TEST_F(PrepareFolders, InPlaceNeedsNothing) {
  // A default-built UserFolders yields no problems.
  EXPECT_TRUE(media::PrepareUserFolders(media::UserFolders{}).empty());
}

// A home whose folders cannot be made. Root may write anywhere, so the
// unwritable case is only checked when the test does not run as root.
TEST_F(PrepareFolders, UnwritableHomeIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root can write into a folder of mode 0500";
  fs::create_directories(root_ + "/home");
  // Mode 0500 lets the owner read and enter home but not write in it, so none of the three folders
  // can be made.
  fs::permissions(root_ + "/home", fs::perms::owner_read | fs::perms::owner_exec);
  media::UserEnvironment env;
  env.vars = {{"HOME", root_ + "/home"}};
  const auto f = media::ChooseUserFolders(false, env, [](const media::Str&) { return false; });
  EXPECT_EQ(media::PrepareUserFolders(f).size(), 3u);
  EXPECT_FALSE(media::FolderWritable(root_ + "/home"));
}

// The start-up choice on a real, writable Files folder: in place for a build
// folder or portable unpack, the XDG folders for an installed tree or when
// the writability check says no.
TEST_F(PrepareFolders, SetUpChoosesByWritabilityAndInstalledTree) {
  // SetUpUserFolders reads HOME from the process, so it is pointed at the test root here and
  // restored at the end; the value is copied because setenv may overwrite what getenv returned.
  const char* saved = std::getenv("HOME");
  const std::string savedHome = saved ? saved : "";
  setenv("HOME", (root_ + "/home").c_str(), 1);
  fs::create_directories(root_ + "/Files");
  struct Case {
    bool installed, writable, inPlace;
  } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}, {true, false, false}};
  for (const auto& c : cases) {
    // Cleared before each case so SetUpUserFolders chooses afresh instead of keeping the previous
    // case's folders.
    media::ResetUserFolders();
    media::SetInstalledTree(c.installed);
    media::SetFilesWritableCheck([&](const media::Str& folder) {
      EXPECT_EQ(folder, root_ + "/Files/");
      return c.writable;
    });
    const auto& f = media::SetUpUserFolders(root_ + "/Files/");
    EXPECT_EQ(f.inPlace, c.inPlace) << c.installed << c.writable;
    EXPECT_EQ(media::CurrentUserFolders().config, c.inPlace ? "" : root_ + "/home/.config/thornwick/");
    // The config folder exists whenever XDG folders were chosen; in the first, in-place case home
    // has not been made yet, so it must not exist.
    EXPECT_EQ(fs::is_directory(root_ + "/home/.config/thornwick"), !c.inPlace || fs::exists(root_ + "/home"));
  }
  media::ResetUserFolders();
  if (saved) setenv("HOME", savedHome.c_str(), 1);
  else unsetenv("HOME");
}

// True only for an existing folder that can be written; a plain file or a missing path gives
// false.
TEST_F(PrepareFolders, FolderWritableNeedsAFolder) {
  std::ofstream(root_ + "/afile") << "x";
  EXPECT_TRUE(media::FolderWritable(root_));
  EXPECT_FALSE(media::FolderWritable(root_ + "/afile"));
  EXPECT_FALSE(media::FolderWritable(root_ + "/missing"));
}

}  // namespace
