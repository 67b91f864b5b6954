// The frame service: pacing on the virtual clock, comments, key handling by
// frame parity, the mouse latch, the settings toggle and the close request.
#include <gtest/gtest.h>

#include "engine/assets.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "engine/frame.h"
#include "engine/reset.h"
#include "engine/settings.h"
#include "media/platform/clock.h"
#include "media/platform/files.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "support/harness.h"

using engine::EndFrame;
using engine::Frame;
namespace hl = media::headless;

namespace {

class FrameService : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    engine::ResetEngine();
    // Tab saves the settings beside the game folder: keep that in a scratch tree.
    scratch_ = std::make_unique<harness::ScratchDir>("frame_service");
    media::MakeDir("269");
    media::ChangeDir("269/");
    harness::OpenDisplay(800, 600, 1280, 960);
    Frame.ShowDebug = 0;
    Frame.LastFrameMillis = media::Millisecs();
  }
  void TearDown() override { scratch_.reset(); }

  std::unique_ptr<harness::ScratchDir> scratch_;

  // A white screen, then the frame's end.
  int WhiteFrame() {
    engine::BeginDrawFrame(1);
    engine::ResetDrawState();
    media::DrawRect(0, 0, 1280, 960);
    return EndFrame(60, 1, 0);
  }
};

TEST_F(FrameService, PacesFramesAtFifteenVirtualMilliseconds) {
  std::vector<int> lengths;
  int last = media::Millisecs();
  for (int i = 0; i < 5; ++i) {
    EndFrame(60, 1, 0);
    lengths.push_back(media::Millisecs() - last);
    last = media::Millisecs();
  }
  EXPECT_EQ(lengths, (std::vector<int>{15, 15, 15, 15, 15}));
  EXPECT_EQ(Frame.FrameMillis, 15);
  EXPECT_GT(Frame.FPS, 0);

  // A frame whose own work overran still sleeps once before it ends.
  hl::AdvanceClock(40);
  const int before = media::Millisecs();
  EndFrame(60, 1, 0);
  EXPECT_EQ(media::Millisecs() - before, 1);

  // A clock that jumps back does not hold the frame until it catches up.
  hl::SetClock(media::Millisecs() - 100000);
  const int jumped = media::Millisecs();
  EndFrame(60, 1, 0);
  EXPECT_EQ(media::Millisecs() - jumped, 1);
  EndFrame(60, 1, 0);
  EXPECT_EQ(Frame.FrameMillis, 15);  // and pacing goes on from there
}

TEST_F(FrameService, CommentsAreYellowThenBlackAndLeaveAfter180Frames) {
  // Blanks only: the box shows without glyphs on it.
  engine::PostComment("        ", 0);
  // The comment's box starts at the left edge, 16 units above the bottom.
  auto box_pixel = [] { return hl::Screen().Pixel(2, 600 - 8) & 0xFFFFFF; };
  WhiteFrame();
  EXPECT_EQ(box_pixel(), 0xFFFF4Cu) << std::hex << box_pixel();  // yellow at 0.7 over white
  for (int i = 2; i <= 59; ++i) WhiteFrame();
  EXPECT_EQ(box_pixel(), 0xFFFF4Cu);
  WhiteFrame();  // tick 60
  EXPECT_EQ(box_pixel(), 0x4C4C4Cu);  // black at 0.7 over white
  for (int i = 61; i < 180; ++i) WhiteFrame();
  EXPECT_EQ(Frame.CommentList.Count(), 1);
  WhiteFrame();
  EXPECT_EQ(Frame.CommentList.Count(), 0);
}

TEST_F(FrameService, NewerCommentsStackAboveOlderOnes) {
  engine::PostComment("        ", 0);
  engine::PostComment("        ", 0);
  WhiteFrame();
  const media::TPixmap s = hl::Screen();
  const int h = media::TextHeight();  // the built-in font here
  ASSERT_GT(h, 16);
  // Display rows are 0.625 virtual units: the older box fills the bottom
  // line, from virtual 960 - h; the newer one lies a whole line above it.
  const auto row = [](double virtualY) { return static_cast<int>(virtualY * 0.625); };
  EXPECT_EQ(s.Pixel(2, 599) & 0xFFFFFF, 0xFFFF4Cu);                  // older
  EXPECT_EQ(s.Pixel(2, row(960 - h) + 1) & 0xFFFFFF, 0xFFFF4Cu);     // its top
  EXPECT_EQ(s.Pixel(2, row(960 - h) - 2) & 0xFFFFFF, 0xFFFF4Cu);     // newer, not over it
  EXPECT_EQ(s.Pixel(2, row(960 - 2 * h) + 1) & 0xFFFFFF, 0xFFFF4Cu);  // its top
  EXPECT_EQ(s.Pixel(2, row(960 - 2 * h) - 2) & 0xFFFFFF, 0xFFFFFFu);  // above the newest: the screen
  for (int y = row(960 - 2 * h) + 1; y < 600; ++y)
    EXPECT_NE(s.Pixel(2, y) & 0xFFFFFF, 0xFFFF17u) << y;  // nowhere yellow over yellow
}

// With the game's own font, taller on small displays, every line of the
// stack is drawn whole inside the window.
TEST_F(FrameService, CommentLinesLieInsideTheWindowAtEveryDisplaySize) {
  const media::Str folder = media::CurrentDir();
  for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1024, 768}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(w);
    harness::OpenDisplay(w, h, 1280, 960);
    engine::Display.DisplayWidth = w;
    media::ChangeDir(std::string(THORNWICK_BUILD_DIR) + "/Files/Common/");
    engine::LoadFonts();
    media::ChangeDir(folder);
    engine::UseCommonFont(3);
    const int line = media::TextHeight();
    Frame.CommentList.Clear();
    for (int i = 0; i < 3; ++i) engine::PostComment("        ", 0);
    WhiteFrame();
    const media::TPixmap s = hl::Screen();
    // The three boxes, unbroken from the bottom row up: 3 lines' height.
    int yellow = 0;
    while (yellow < h && (s.Pixel(2, h - 1 - yellow) & 0xFFFFFF) == 0xFFFF4Cu) ++yellow;
    const double want = 3.0 * line * h / 960.0;
    EXPECT_NEAR(yellow, want, 2.0) << "line height " << line;
  }
}

TEST_F(FrameService, ScreenshotKeyWaitsForAShownFrameInSlowSystemMode) {
  engine::Settings[engine::ESS] = 1;
  Frame.FrameParity = 1;
  hl::TapKey(media::key::F11);
  EndFrame(60, 1, 0);  // parity 1: F11 stays counted
  EXPECT_EQ(Frame.FrameParity, 0);
  EXPECT_EQ(media::KeyHitCount(media::key::F11), 1);
  hl::TapKey(media::key::F11);
  EndFrame(60, 1, 0);  // parity 0: taken
  EXPECT_EQ(media::KeyHitCount(media::key::F11), 0);
}

// Stands in for the front end's pause menu: runs until Escape is let go,
// pressed again and let go.
int PauseUntilEscapeAgain() {
  while (media::KeyIsDown(media::key::Escape)) media::Delay(10);
  while (!media::KeyIsDown(media::key::Escape)) media::Delay(10);
  while (media::KeyIsDown(media::key::Escape)) media::Delay(10);
  return engine::kPauseContinue;
}

TEST_F(FrameService, EscapePausesOnlyWhileAGameRuns) {
  engine::FrameHooks hooks = engine::CurrentFrameHooks();
  hooks.pauseMenu = &PauseUntilEscapeAgain;
  engine::SetFrameHooks(hooks);
  hl::PressKey(media::key::Escape);
  Frame.PauseState = engine::PauseMode::kFrontEnd;
  EXPECT_EQ(EndFrame(60, 1, 0), 0);
  // In a game: the pause menu runs until Escape is let go and pressed again,
  // and its time is added to the game's start so play time leaves it out.
  Frame.PauseState = engine::PauseMode::kInGame;
  Frame.PlayStartMillis = 1000;
  hl::At(media::Millisecs() + 100, [] { hl::ReleaseKey(media::key::Escape); });
  harness::HoldKey(media::key::Escape, media::Millisecs() + 300);
  EXPECT_EQ(EndFrame(60, 1, 0), 1);
  EXPECT_EQ(Frame.PauseState, engine::PauseMode::kInGame);
  EXPECT_GE(Frame.PlayStartMillis, 1400);
}

TEST_F(FrameService, TabTogglesTheSettingsPanelAndF12TheOverlay) {
  hl::TapKey(media::key::Tab);
  EndFrame(60, 1, 0);
  EXPECT_EQ(Frame.SettingsOpen, 1);
  hl::TapKey(media::key::Tab);
  hl::TapKey(media::key::F12);
  EndFrame(60, 1, 0);
  EXPECT_EQ(Frame.SettingsOpen, 0);
  EXPECT_EQ(Frame.ShowDebug, 1);
}

TEST_F(FrameService, LatchesTheMouseOncePerFrame) {
  // The frame service's own latch: the settings panel, which takes the
  // clicks first for its widgets, is left out here.
  engine::FrameHooks hooks = engine::CurrentFrameHooks();
  hooks.settingsScreen = nullptr;
  engine::SetFrameHooks(hooks);
  hl::MoveMouseTo(640.6f, 480.9f);
  hl::PressMouse(1);
  hl::ReleaseMouse(1);
  EndFrame(60, 1, 0);
  EXPECT_EQ(std::make_pair(Frame.MouseX, Frame.MouseY), std::make_pair(640, 480));
  EXPECT_EQ(Frame.MouseClick1, 1);
  hl::MoveMouseTo(10, 20);
  EndFrame(60, 1, 0);
  EXPECT_EQ(std::make_pair(Frame.OldMouseX, Frame.OldMouseY), std::make_pair(640, 480));
  EXPECT_EQ(Frame.MouseClick1, 0);
}

TEST_F(FrameService, AltF4AndTheWindowCloseButtonEndTheProgram) {
  hl::PressKey(media::key::LeftAlt);
  hl::PressKey(media::key::F4);
  EXPECT_TRUE(harness::RunUntilEnd([] { EndFrame(60, 1, 0); }));
  hl::ResetScript();
  hl::RequestClose();
  // The request is let go at once; a second one ends the farewell.
  hl::At(media::Millisecs() + 500, [] { hl::RequestClose(); });
  EXPECT_TRUE(harness::RunUntilEnd([] { EndFrame(60, 1, 0); }));
  EXPECT_FALSE(harness::RunUntilEnd([] { EndFrame(60, 1, 0); }));
}

// The frame service knows the screens only as hooks: each runs where its
// step says, the pause menu's answer comes back from EndFrame, and without
// hooks the frame still ends (pause continues, a close ends the program).
struct HookCalls {
  int pause = 0, settings = 0, screenshot = 0, close = 0;
};
HookCalls g_calls;

TEST_F(FrameService, RunsTheScreensThroughTheProgramsHooks) {
  g_calls = {};
  engine::FrameHooks hooks;
  hooks.pauseMenu = [] { return ++g_calls.pause, 99; };
  hooks.settingsScreen = [] { ++g_calls.settings; };
  hooks.takeScreenshot = [] { ++g_calls.screenshot; };
  hooks.closeProgram = [] { ++g_calls.close; };
  engine::SetFrameHooks(hooks);
  Frame.PauseState = engine::PauseMode::kInGame;
  hl::TapKey(media::key::F11);
  hl::PressKey(media::key::Escape);
  EXPECT_EQ(EndFrame(60, 1, 0), 99);
  EXPECT_EQ(g_calls.pause, 1);
  EXPECT_EQ(g_calls.screenshot, 1);
  EXPECT_EQ(g_calls.settings, 1);
  hl::ReleaseKey(media::key::Escape);
  hl::RequestClose();
  // A close hook that comes back still ends the program.
  EXPECT_TRUE(harness::RunUntilEnd([] { EndFrame(60, 1, 0); }));
  EXPECT_EQ(g_calls.close, 1);
  EXPECT_EQ(g_calls.settings, 2);

  engine::SetFrameHooks({});
  hl::ResetScript();
  hl::PressKey(media::key::Escape);
  EXPECT_EQ(EndFrame(60, 1, 0), 1);
  hl::RequestClose();
  EXPECT_TRUE(harness::RunUntilEnd([] { EndFrame(60, 1, 0); }));
}

}  // namespace
