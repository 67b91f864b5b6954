// The pause menu (its input rules, its picture, its answer reaching the
// game's record) and screenshots (name, file, log, notice, a folder that
// cannot be written).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/backdrop.h"
#include "engine/controls.h"
#include "engine/draw.h"
#include "engine/settings.h"
#include "game/play.h"
#include "media/platform/clock.h"
#include "media/platform/keys.h"
#include "media/platform/paths.h"
#include "media/render/pixmap.h"
#include "media/base/random.h"
#include "scores/scores.h"
#include "screen_fixture.h"
#include "ui/nameentry.h"
#include "ui/pause.h"
#include "ui/screens.h"

namespace {

namespace hl = media::headless;
namespace key = media::key;
using harness::HoldKey;

class PauseTest : public screentest::ScreenTest {
 protected:
  // The menu as EndFrame runs it.
  int RunMenu() {
    engine::Frame.PauseState = engine::PauseMode::kMenuOpen;
    const int result = ui::PauseMenu();
    engine::Frame.PauseState = engine::PauseMode::kInGame;
    return result;
  }
};

struct MenuCase {
  const char* name;
  std::function<void()> script;  // input from virtual time 0
  int result;
  int notBefore;  // ms: the menu may not answer earlier
};

TEST_F(PauseTest, InputRules) {
  engine::KeyBindings[20 + engine::kControlDown] = 380;  // player 2: joystick 2, button 0
  hl::AttachJoystick(0, "Pad one", 4);
  hl::AttachJoystick(1, "Pad two", 4);
  engine::CalibrateJoysticks();
  const MenuCase cases[] = {
      // Escape that opened the menu does nothing until let go; the next
      // press answers with the lit item.
      {"escape continues", [] { HoldKey(key::Escape, 0, 300); HoldKey(key::Escape, 600); }, 1, 600},
      // One step per press: Up on "Continue" lights "Quit" at once.
      {"up selects quit", [] { HoldKey(key::Up, 100, 400); HoldKey(key::Escape, 700); }, 99, 700},
      {"up twice wraps back", [] { HoldKey(key::Up, 100); HoldKey(key::Up, 300); HoldKey(key::Escape, 700); }, 1, 700},
      {"down from quit wraps", [] { HoldKey(key::Up, 100); HoldKey(key::Down, 300); HoldKey(key::Escape, 700); }, 1, 700},
      {"action picks continue", [] { HoldKey(key::Z, 200); }, 1, 200},
      {"space picks quit", [] { HoldKey(key::Up, 100); HoldKey(key::Space, 400); }, 99, 400},
      // An action held while the menu opens picks nothing until let go.
      {"held action picks nothing", [] { HoldKey(key::Z, 0, 500); HoldKey(key::Up, 700); HoldKey(key::X, 1000); }, 99, 1000},
      // Player 2's joystick (its down control) steers too.
      {"player 2 joystick", [] {
         hl::At(100, [] { hl::SetJoyButton(1, 0, true); });
         hl::At(200, [] { hl::SetJoyButton(1, 0, false); });
         HoldKey(key::Escape, 500);
       }, 99, 500},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    hl::ResetScript();
    hl::AttachJoystick(0, "Pad one", 4);
    hl::AttachJoystick(1, "Pad two", 4);
    hl::SetClock(0);
    c.script();
    EXPECT_EQ(RunMenu(), c.result);
    EXPECT_GE(media::Millisecs(), c.notBefore);
    EXPECT_EQ(media::KeyIsDown(key::Escape), 0);  // returns only once Escape is up
  }
}

TEST_F(PauseTest, LeavesTheGamesRandomSequenceAsItFoundIt) {
  // The menu reseeds and draws for its backdrop; a game paused and resumed
  // must draw on as if it had not been, or its replay would differ.
  media::SeedRandom(123456);
  media::RandInt(1, 10);
  const int before = media::RandomSeedState();
  HoldKey(key::Escape, 300);
  RunMenu();
  EXPECT_EQ(media::RandomSeedState(), before);
  EXPECT_GE(media::Millisecs(), 400);
}

TEST_F(PauseTest, MenuPictureGolden) {
  // A small display keeps the golden image small.
  harness::OpenDisplay(320, 240, 1280, 960);
  engine::Display.DisplayWidth = 320;
  engine::Display.DisplayHeight = 240;
  // The interrupted screen: the backdrop and a white bar.
  engine::BeginDrawFrame(1);
  engine::ResetDrawState();
  engine::DrawBackdrop();
  engine::SetDrawColour(255, 255, 255);
  media::DrawRect(100, 400, 1080, 160);
  hl::CapturePresented(true);
  media::TPixmap shot;
  hl::AtFlip(hl::FlipCount() + 30, [&] { shot = hl::LastPresented(); });
  hl::At(1000, [] { hl::PressKey(key::Escape); });
  hl::At(1100, [] { hl::ReleaseKey(key::Escape); });
  RunMenu();
  ASSERT_GT(shot.width, 0);
  EXPECT_TRUE(harness::MatchesGolden(shot, "pause_menu"));
}

// Escape in a game opens the menu through the frame service, and "Quit"
// ends the game: the record filed for it has Quit 1.
TEST_F(PauseTest, QuitEndsTheGameWithAQuitRecord) {
  scores::ScoreList.Clear();
  scores::LatestScore = nullptr;
  engine::Frame.PauseState = engine::PauseMode::kInGame;
  HoldKey(key::Escape, 500);
  HoldKey(key::Up, 800);
  HoldKey(key::Z, 1000);
  hl::OnFlip([](int) {
    // The game is over: Enter confirms the name.
    if (engine::Frame.PauseState == engine::PauseMode::kFrontEnd) hl::TapKey(key::Enter);
    return true;
  });
  ui::FileGame(game::PlayGame());
  ASSERT_TRUE(scores::LatestScore);
  EXPECT_EQ(scores::LatestScore->Quit, 1);
  EXPECT_EQ(engine::Frame.PauseState, engine::PauseMode::kFrontEnd);
}

// ---- Screenshots --------------------------------------------------------------

TEST(ScreenshotName, FilteredTitleDateAndTime) {
  media::LocalTime t;
  t.year = 2011, t.month = 1, t.day = 5, t.hour = 9, t.minute = 3, t.second = 7;
  EXPECT_EQ(ui::ScreenshotFileName(t), "Dudiz Thornwick (Screenshot_05 Jan 2011_090307).png");
  EXPECT_EQ(ui::FilterFileName("a#b'c,d`e.f\\g/h:i|j*k?l\"m n(o)"), "abcdefghijklm n(o)");
}

class ScreenshotTest : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    media::LocalTime t;
    t.year = 2024, t.month = 12, t.day = 31, t.hour = 23, t.minute = 59, t.second = 58;
    hl::SetLocalTime(t);
    name_ = ui::ScreenshotFileName(t);
    // Something to see: a red left half.
    engine::BeginDrawFrame(1);
    engine::ResetDrawState();
    engine::SetDrawColour(255, 0, 0);
    media::DrawRect(0, 0, 640, 960);
  }
  std::string name_;
};

TEST_F(ScreenshotTest, SavesTheBackBufferBesideTheGameFolder) {
  hl::CapturePresented(true);
  const std::string folder = media::CurrentDir();
  ui::TakeScreenshot();
  EXPECT_EQ(media::CurrentDir(), folder);
  const std::string path = Root() + "/" + name_;
  auto png = media::LoadPixmap(path);
  ASSERT_TRUE(png) << path;
  EXPECT_EQ(png->width, 800);
  EXPECT_EQ(png->height, 600);
  EXPECT_EQ(png->Pixel(10, 300) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(png->Pixel(790, 300) & 0xFFFFFF, 0x000000u);
  // The notice was shown (white text in the black right half).
  const media::TPixmap& shown = hl::LastPresented();
  int white = 0;
  for (int x = 400; x < 800; ++x)
    for (int y = 250; y < 350; ++y) white += (shown.Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(white, 50);
  const auto log = Log();
  const std::vector<std::string> want = {"", "\tScreenshot", "\tGrabbing Screenshot",
                                         "\tSaving Screenshot : " + name_, "\tSaved Screenshot 1", ""};
  ASSERT_GE(log.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<long>(want.size()), log.end()), want);
  ASSERT_EQ(engine::Frame.CommentList.Count(), 1);
  EXPECT_EQ(engine::Frame.CommentList.First()->txt, "Saved Screenshot");
}

// A picture that cannot be written is logged as 0, leaves nothing behind,
// and its notice says it was not saved. Root writes anywhere, so the
// unwritable places are stood in for by what stands in the way.
TEST_F(ScreenshotTest, AFileThatCannotBeWrittenIsLoggedAsZeroAndSaidSo) {
  const std::string home = Root() + "/home";
  const char* savedHome = std::getenv("HOME");
  const std::string homeBefore = savedHome ? savedHome : "";
  struct Case {
    const char* what;
    std::function<std::string()> block;  // returns where the picture would have gone
  };
  const Case cases[] = {
      {"a folder where the picture would go",
       [&] {
         std::filesystem::create_directory(Root() + "/" + name_);
         return Root() + "/" + name_;
       }},
      {"a screenshot folder that is a file",
       [&] {
         // An installed game: screenshots go to the player's folder.
         setenv("HOME", home.c_str(), 1);
         media::SetFilesWritableCheck([](const media::Str&) { return false; });
         const std::string folder = media::SetUpUserFolders(Root() + "/").pictures;
         std::filesystem::remove_all(folder);
         std::ofstream(folder.substr(0, folder.size() - 1)) << "x";
         return folder + name_;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Frame.CommentList.Clear();
    const std::string path = c.block();
    ui::TakeScreenshot();
    const auto log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "\tSaved Screenshot 0"), log.end());
    ASSERT_EQ(engine::Frame.CommentList.Count(), 1);
    EXPECT_EQ(engine::Frame.CommentList.First()->txt, "Screenshot could not be saved");
    EXPECT_FALSE(std::filesystem::is_regular_file(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  }
  media::ResetUserFolders();
  if (savedHome) setenv("HOME", homeBefore.c_str(), 1);
  else unsetenv("HOME");
}

TEST_F(ScreenshotTest, F11OnAnyScreenTakesOne) {
  hl::TapKey(key::F11);
  engine::EndFrame(60, 1, 0);
  EXPECT_TRUE(std::filesystem::exists(Root() + "/" + name_));
}

}  // namespace
