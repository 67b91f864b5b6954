// The whole program's reset: every module's state, pushed away from its
// start one piece per case, is back at its start after one app::ResetAll.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/program.h"
#include "audio/music.h"
#include "audio/sfx.h"
#include "audio/song.h"
#include "engine/assets.h"
#include "engine/backdrop.h"
#include "engine/controls.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "engine/enginetest.h"
#include "engine/frame.h"
#include "engine/settings.h"
#include "engine/setup.h"
#include "game/objects.h"
#include "game/play.h"
#include "game/sound.h"
#include "media/base/random.h"
#include "media/platform/files.h"
#include "media/render/font.h"
#include "media/render/graphics.h"
#include "media/render/image.h"
#include "scores/online.h"
#include "scores/scores.h"
#include "support/harness.h"
#include "ui/online_tab.h"
#include "ui/scoretable.h"
#include "ui/screens.h"
#include "ui/settings_screen.h"
#include "ui/title.h"

namespace {

namespace fs = std::filesystem;

// One piece of program state per case; the cases run in array order, so a later case's dirty step
// must not put back a piece an earlier case moved, and the third loop of the test catches any that
// does.
struct StateCase {
  const char* name;
  std::function<void()> dirty;    // moves the state away from its start
  std::function<bool()> atStart;  // reads it; true while it is as at the start
};

// Each test gets its own scratch folder; TearDown runs the reset before removing that folder, so
// the next test starts from the start state whatever this one left dirty, including a remembered
// setup folder inside the scratch tree.
class ResetAllTest : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    harness::HeadlessTest::SetUp();
    scratch_ = std::make_unique<harness::ScratchDir>("reset_all");
  }
  void TearDown() override {
    app::ResetAll();
    scratch_.reset();
  }
  std::unique_ptr<harness::ScratchDir> scratch_;
};

// A default-built record; the cases that use it only test whether a list, pointer or candidate
// holds a record, never its fields.
std::shared_ptr<scores::Scores> Record() { return std::make_shared<scores::Scores>(); }

// Matches the listener's signature so OnGameSound can be set to something other than null; the
// body stays empty because only the pointer is compared.
void IgnoreSound(int, double, double, double) {}

TEST_F(ResetAllTest, PutsEveryModuleBackToItsStart) {
  const std::string root = scratch_->path();
  // Setup.ini goes back where LoadSetup read it; before any read, beside
  // the game folder.
  fs::create_directories(root + "/read/269");
  // Two separate game folders: read/269's parent is where LoadSetup reads from, and other/269 is
  // where the check below saves from, so a remembered read folder and the default place never
  // coincide.
  fs::create_directories(root + "/other/269");
  // Checks the default place for Setup.ini: from inside other/269, with no folder remembered,
  // SaveSetup writes beside the game folder, so the file appears. After LoadSetup in read, the
  // save goes back to the read folder instead and other/Setup.ini stays absent, which makes this
  // check false. The old file is removed first so an earlier save cannot pass it, and the current
  // folder returns to root so the folder itself is not part of the state.
  const auto setupWrittenBesideGameFolder = [root] {
    media::ChangeDir(root + "/other/269");
    fs::remove(root + "/other/Setup.ini");
    engine::SaveSetup();
    media::ChangeDir(root);
    return fs::exists(root + "/other/Setup.ini");
  };
  // A font file from the built Files folder; loading it gives a font that compares unequal to the
  // default one.
  const std::string face = std::string(THORNWICK_BUILD_DIR) + "/Files/Common/November.ttf";

  // Several cases share a structure (Frame, Display, G, Title, TableView) but each moves a
  // different field, so each field is checked on its own.
  const StateCase cases[] = {
      // First: its frames run the frame service, which sets fonts, budgets
      // and comments of its own.
      {"engine test", [] {
         // The engine test draws frames, so it needs an open display; this also leaves the display
         // open, which the separate "display" case expects the reset to close.
         harness::OpenDisplay(80, 60, 1280, 960);
         engine::EngineTest(60, 2);
       },
       [] { return engine::EngineTestBest() == 0; }},
      // The media services the program sets.
      {"display", [] { harness::OpenDisplay(80, 60, 1280, 960); }, [] { return !media::GraphicsOpen(); }},
      {"graphics driver", [] { media::SetGraphicsDriver(2); },
       [] { return media::GraphicsDriverSlot() == 0; }},
      {"image font", [face] { media::SetImageFont(media::TImageFont::Load(face, 20)); },
       [] { return media::GetImageFont() == media::TImageFont::Default(); }},
      {"images' handles", [] { media::SetAutoMidHandle(true); }, [] { return !media::AutoMidHandle(); }},
      {"random generator", [] { media::SeedRandom(99); },
       [] { return media::RandomSeedState() == 4660; }},
      // Audio.
      {"music player", [] { audio::Player.Step = 12; }, [] { return audio::Player.Step == -1; }},
      {"effect ring", [] { audio::RingPosition = 100; },
       [] { return audio::RingPosition == audio::kRingFirst; }},
      {"song file", [] { audio::Song.Stretch[audio::BASS] = audio::kStretchFalse; },
       [] { return audio::Song.Stretch[audio::BASS] == audio::kStretchDefault; }},
      {"music samples", [] { audio::VariantCount[1] = 4; }, [] { return audio::VariantCount[1] == 0; }},
      {"levels", [] { audio::SetLevels(1, 2, 3); }, [] { return audio::Levels.master == 50; }},
      // Scores.
      {"score table", [] { scores::ScoreList.AddLast(Record()); },
       [] { return scores::ScoreList.IsEmpty(); }},
      {"latest score", [] { scores::LatestScore = Record(); }, [] { return !scores::LatestScore; }},
      {"player name", [] { scores::PlayerName = "Ada"; }, [] { return scores::PlayerName == "Player"; }},
      {"login", [] { scores::OnlineName = "tess"; }, [] { return scores::OnlineName.empty(); }},
      {"online table", [] { scores::OnlineScoreList.AddLast(Record()); },
       [] { return scores::OnlineScoreList.IsEmpty(); }},
      // The framework.
      {"settings", [] { engine::Settings[engine::Master] = 7; },
       [] { return engine::Settings[engine::Master] == 50; }},
      {"key bindings", [] { engine::KeyBindings[engine::kControlUp] = 87; },
       [] { return engine::KeyBindings[engine::kControlUp] == 38; }},
      {"audio drivers", [] { engine::AudioDriverList = {"FreeMixer"}; },
       [] { return engine::AudioDriverList.empty(); }},
      {"setup folder",
       [root] {
         // Loading here makes the engine remember the read folder, which only a reset can forget;
         // returning to root keeps the current folder out of what is compared.
         media::ChangeDir(root + "/read");
         engine::LoadSetup();
         media::ChangeDir(root);
       },
       setupWrittenBesideGameFolder},
      {"display state", [] { engine::Display.ModeCount = 3; }, [] { return engine::Display.ModeCount == 0; }},
      {"driver named", [] { engine::ChooseDriver(1); }, [] { return !engine::DriverNamed; }},
      {"driver picked", [] { engine::Display.DriverPicked = true; },
       [] { return !engine::Display.DriverPicked; }},
      {"assets", [] { engine::Loaded.Icons = media::TImage::Create(16, 16, 1, 1); },
       [] { return !engine::Loaded.Icons; }},
      {"view offset", [] { engine::Frame.ViewOffsetX = -110; }, [] { return engine::Frame.ViewOffsetX == 0; }},
      {"pause mode", [] { engine::Frame.PauseState = engine::PauseMode::kInGame; },
       [] { return engine::Frame.PauseState == engine::PauseMode::kFrontEnd; }},
      {"sprite budgets", [] { engine::Frame.DrawLimit[engine::kImages] = 1000; },
       [] { return engine::Frame.DrawLimit[engine::kImages] == 50000; }},
      {"comments", [] { engine::PostComment("Saved Screenshot", 1); },
       [] { return engine::Frame.CommentList.IsEmpty(); }},
      {"frame hooks", [] { engine::SetFrameHooks({}); },
       [] { return engine::CurrentFrameHooks().pauseMenu == &ui::PauseMenu; }},
      {"controls", [] { engine::Controls.ControlMode = 1; }, [] { return engine::Controls.ControlMode == 0; }},
      {"backdrop", [] { engine::BackdropTarget = {1.0f, 0.0f, 0.0f}; },
       [] { return engine::BackdropTarget[0] == 0.0f; }},
      // The game.
      {"game state", [] { game::G.state.Crashed = game::CrashState::kQuit; },
       [] { return game::G.state.Crashed == game::CrashState::kPlaying; }},
      {"course", [] { game::G.course.MaxHeight = 9; }, [] { return game::G.course.MaxHeight == 2; }},
      {"bullets", [] { game::G.BulletList.AddLast(std::make_shared<game::Bullet>()); },
       [] { return game::G.BulletList.IsEmpty(); }},
      {"selection", [] { game::Choice.GameMode = 2; }, [] { return game::Choice.GameMode == 0; }},
      {"frame profile", [] { game::Profile.enabled = true; }, [] { return !game::Profile.enabled; }},
      {"sound listener", [] { game::OnGameSound = &IgnoreSound; },
       [] { return game::OnGameSound == nullptr; }},
      // The screens.
      {"title tab", [] { ui::Title.tab = ui::TitleTab::kAbout; },
       [] { return ui::Title.tab == ui::TitleTab::kHiscores; }},
      {"form focus", [] { ui::Title.focus = ui::FormFocus::kPassword; },
       [] { return ui::Title.focus == ui::FormFocus::kNone; }},
      {"online tab", [] { ui::Online.refresh = ui::kRefreshFetch; },
       [] { return ui::Online.refresh == ui::kRefreshIdle; }},
      {"score table mark", [] { ui::TableView.focus.mark = ui::ScoreMark::Row(3); },
       [] { return ui::TableView.focus.mark == ui::ScoreMark{}; }},
      {"upload candidate", [] { ui::TableView.uploadCandidate = Record(); },
       [] { return !ui::TableView.uploadCandidate; }},
      {"settings panel", [] { ui::PanelOffset = ui::kPanelOpen; },
       [] { return ui::PanelOffset == ui::kPanelHidden; }},
  };

  // The first reset clears whatever earlier tests or the fixture left, so the first loop checks
  // the start values themselves, for example that the music player's Step is -1 and the master
  // level 50.
  app::ResetAll();
  for (const StateCase& c : cases) EXPECT_TRUE(c.atStart()) << c.name << " not at its start";
  // Dirty steps run in array order, so the engine test's frames run before the later cases move
  // the fonts, budgets and comments they also touch.
  for (const StateCase& c : cases) c.dirty();
  // Every piece away from its start: none of the cases undid another.
  for (const StateCase& c : cases) EXPECT_FALSE(c.atStart()) << c.name << " was not moved";
  // One call must bring every piece back; the message names each case whose state it missed.
  app::ResetAll();
  for (const StateCase& c : cases) EXPECT_TRUE(c.atStart()) << c.name << " escaped the reset";
}

}  // namespace
