// Display set-up: the usable-mode list from a fake adapter, the resolution
// settled against it, full-screen depth, the virtual resolution by aspect,
// the driver choice, the crash marker's life and fallback, and reopening.
#include <filesystem>

#include "audio/sfx.h"
#include "engine/assets.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "engine/frame.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/setup.h"
#include "support/engine_support.h"
#include "media/sound/audio.h"
#include "media/platform/files.h"
#include "media/render/graphics.h"
#include "media/headless/headless.h"
#include "media/platform/keys.h"

namespace {

using engine::Display;
using engine::Settings;
namespace fs = std::filesystem;

class DisplayTest : public enginetest::DataTreeTest {
 protected:
  void SetUp() override {
    DataTreeTest::SetUp();
    MakeTree();
    // A slow machine ends the engine test after two loads; its result does
    // not matter here.
    media::headless::SetDrawCost(0.05);
  }
  void Apply(int width, int height) {
    Settings[engine::Width] = width;
    Settings[engine::Height] = height;
    engine::ApplyGraphicsSettings();
  }
  bool Marker() { return fs::exists(GameFolder() + "/crash.dat"); }
};

const std::vector<media::DisplayMode> kAdapter = {
    {1024, 768, 32, 60}, {1366, 768, 32, 60}, {1280, 1024, 32, 60}, {1024, 768, 16, 60},
    {800, 600, 32, 60},  {1280, 800, 32, 75}, {1024, 768, 32, 75}};

TEST_F(DisplayTest, UsableModesAreFourThreeSixteenNineAndSixteenTenOnce) {
  media::headless::SetDisplayModes(kAdapter);
  Apply(1024, 768);
  ASSERT_EQ(Display.ModeCount, 4);
  const int widths[] = {1024, 1366, 800, 1280}, heights[] = {768, 768, 600, 800};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(Display.ModeWidths[k], widths[k - 1]) << k;
    EXPECT_EQ(Display.ModeHeights[k], heights[k - 1]) << k;
  }
}

TEST_F(DisplayTest, ResolutionAndVirtualResolutionByRequest) {
  struct Case {
    int w, h;              // requested
    int dw, dh, index;     // opened, ModeIndex
    int vw, vh, wide;      // virtual resolution, Widescreen
    const char* wideLine;  // "" for none
  };
  const Case cases[] = {
      {1024, 768, 1024, 768, 1, 1280, 960, 0, ""},
      {1366, 768, 1366, 768, 2, 1600, 900, 1, "\tWidescreen mode!"},
      {1280, 800, 1280, 800, 4, 1440, 900, 1, "\tWidescreen mode B (10:16)!"},
      {1280, 1024, 800, 600, 0, 1280, 960, 0, ""},  // 5:4 is never usable
      {0, 0, 800, 600, 0, 1280, 960, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    enginetest::ResetEngineState();
    media::headless::SetDisplayModes(kAdapter);
    engine::OpenLog(Files() + "/Debug.txt");
    Apply(c.w, c.h);
    EXPECT_EQ(Display.DisplayWidth, c.dw);
    EXPECT_EQ(Display.DisplayHeight, c.dh);
    EXPECT_EQ(Settings[engine::Width], c.dw);
    EXPECT_EQ(Settings[engine::Height], c.dh);
    EXPECT_EQ(Settings[engine::ModeIndex], c.index);
    EXPECT_EQ(media::GraphicsWidth(), c.dw);
    EXPECT_EQ(media::GraphicsHeight(), c.dh);
    EXPECT_EQ(Display.VirtualWidth, c.vw);
    EXPECT_EQ(Display.VirtualHeight, c.vh);
    EXPECT_EQ(media::VirtualResolutionWidth(), static_cast<float>(c.vw));
    EXPECT_EQ(media::VirtualResolutionHeight(), static_cast<float>(c.vh));
    EXPECT_EQ(Settings[engine::Widescreen], c.wide);
    const auto log = Log();
    EXPECT_TRUE(enginetest::HasLine(
        log, "\tResolution : " + std::to_string(c.dw) + "x" + std::to_string(c.dh) + ",0"));
    if (*c.wideLine) {
      EXPECT_TRUE(enginetest::HasLine(log, c.wideLine));
    }
    EXPECT_EQ(enginetest::HasLine(log, "\tWidescreen mode!") ||
                  enginetest::HasLine(log, "\tWidescreen mode B (10:16)!"),
              c.wide == 1);
  }
}

TEST_F(DisplayTest, UnusableRequestKeepsThePreviousResolution) {
  media::headless::SetDisplayModes(kAdapter);
  Apply(1366, 768);
  Apply(1280, 1024);
  EXPECT_EQ(Display.DisplayWidth, 1366);
  EXPECT_EQ(Display.DisplayHeight, 768);
  EXPECT_EQ(Settings[engine::Width], 1366);
  EXPECT_EQ(Settings[engine::Height], 768);
  EXPECT_EQ(Display.VirtualWidth, 1600);
}

TEST_F(DisplayTest, FullScreenTakesTheDeepestOfferedDepth) {
  struct Case {
    std::vector<media::DisplayMode> modes;
    int w, h, depth;
    bool notice;
  };
  const Case cases[] = {
      {{{1024, 768, 16, 60}, {1024, 768, 24, 60}, {800, 600, 32, 60}}, 1024, 768, 24, false},
      {{{1024, 768, 16, 60}, {800, 600, 32, 60}}, 1024, 768, 16, false},  // only at 16 bits
      {{{1024, 768, 32, 60}, {800, 600, 16, 60}}, 800, 600, 16, false},
      {{{1024, 768, 8, 60}}, 1024, 768, 0, true},  // no depth of ours: a window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    enginetest::ResetEngineState();
    media::headless::SetDisplayModes(c.modes);
    engine::OpenLog(Files() + "/Debug.txt");
    Settings[engine::Fullscreen] = 1;
    Apply(c.w, c.h);
    EXPECT_TRUE(enginetest::HasLine(Log(), "\tResolution : " + std::to_string(c.w) + "x" +
                                               std::to_string(c.h) + "," +
                                               std::to_string(c.depth)));
    bool posted = false;
    for (const auto& comment : engine::Frame.CommentList)
      posted = posted || comment->txt == "Can't set to fullscreen in this resolution.";
    EXPECT_EQ(posted, c.notice);
    EXPECT_EQ(Settings[engine::Fullscreen], 1);  // the setting itself stays
  }
}

TEST_F(DisplayTest, GfxEngineChoosesTheDriver) {
  struct Case {
    int engine;
    int slot;
    const char* line;
  };
  const Case cases[] = {{0, 0, "\tUsing OpenGL Driver"},
                        {1, 1, "\tUsing SDL Renderer Driver"},
                        {2, 2, "\tUsing Software Driver"},
                        {5, 2, ""}};  // unknown: the driver already current stays
  media::SetGraphicsDriver(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    engine::OpenLog(Files() + "/Debug.txt");
    Settings[engine::GfxEngine] = c.engine;
    engine::ApplyGraphicsSettings();
    EXPECT_EQ(media::GraphicsDriverSlot(), c.slot);
    const auto log = Log();
    int driverLines = 0;
    for (const auto& l : log) {
      driverLines += l.rfind("\tUsing ", 0) == 0;
      EXPECT_EQ(l.find("DirectX"), std::string::npos) << l;  // no DirectX on this platform
    }
    EXPECT_EQ(driverLines, *c.line ? 1 : 0);
    if (*c.line) {
      EXPECT_TRUE(enginetest::HasLine(log, c.line));
    }
  }
}

TEST_F(DisplayTest, CrashMarkerExistsOnlyWhileOpeningAndLoading) {
  bool seenDuringLoad = false;
  media::headless::AtFlip(1, [&] { seenDuringLoad = Marker(); });  // the loading screen
  EXPECT_FALSE(Marker());
  engine::ApplyGraphicsSettings();
  EXPECT_TRUE(seenDuringLoad);
  EXPECT_FALSE(Marker());
}

TEST_F(DisplayTest, CrashMarkerFoundAtStartMovesOpenGLToTheSecondDriver) {
  struct Case {
    int engine, after;
    const char* line;
  };
  const Case cases[] = {{0, 1, "\tUsing SDL Renderer Driver"},
                        {1, 1, "\tUsing SDL Renderer Driver"},
                        {2, 2, "\tUsing Software Driver"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    enginetest::ResetEngineState();
    engine::OpenLog(Files() + "/Debug.txt");
    ASSERT_TRUE(media::WriteFileBytes("crash.dat", {}));
    Settings[engine::GfxEngine] = c.engine;
    engine::ApplyGraphicsSettings();
    EXPECT_EQ(Settings[engine::GfxEngine], c.after);
    EXPECT_EQ(media::GraphicsDriverSlot(), c.after);
    EXPECT_TRUE(enginetest::HasLine(Log(), c.line));
    EXPECT_FALSE(Marker());  // the successful call removes it
  }
}

// A crash while loading leaves the marker; the next opening avoids OpenGL.
TEST_F(DisplayTest, CrashWhileLoadingLeavesTheMarkerForTheNextStart) {
  struct Crash {};
  media::headless::AtFlip(1, [] { throw Crash{}; });
  EXPECT_THROW(engine::ApplyGraphicsSettings(), Crash);
  EXPECT_TRUE(Marker());

  enginetest::ResetEngineState();  // the next start, back in the game folder
  media::ChangeDir(GameFolder());
  engine::OpenLog(Files() + "/Debug.txt");
  engine::ApplyGraphicsSettings();
  EXPECT_EQ(Settings[engine::GfxEngine], 1);
  EXPECT_TRUE(enginetest::HasLine(Log(), "\tUsing SDL Renderer Driver"));
  EXPECT_FALSE(Marker());
}

// Closing the window while the display opens, the assets load or the engine
// test runs is an orderly close, not a crash: the closing sequence removes
// the marker and the next start keeps OpenGL.
// Applying again with another driver reopens the display, reloads every
// asset for it, and neither shows the loading screen nor plays the jingle
// again.
TEST_F(DisplayTest, ReapplyingSwitchesDriverAndReloadsEverything) {
  engine::ApplyGraphicsSettings();
  const engine::Assets first = engine::Loaded;
  const media::SoundPtr effect = audio::SfxTable[3];
  ASSERT_TRUE(first.Icons && first.CommonFont[1] && first.Badges && first.Balls && effect);
  const int flips = media::headless::FlipCount();

  engine::OpenLog(Files() + "/Debug.txt");
  Settings[engine::GfxEngine] = 2;
  engine::ApplyGraphicsSettings();
  const auto log = Log();
  EXPECT_TRUE(enginetest::HasLine(log, "\tChanged Graphics Mode ingame."));
  EXPECT_TRUE(enginetest::HasLine(log, "\tUsing Software Driver"));
  EXPECT_EQ(media::GraphicsDriverSlot(), 2);
  const engine::Assets& now = engine::Loaded;
  for (const auto& [before, after] :
       {std::pair{first.Icons, now.Icons}, {first.IconsUnfiltered, now.IconsUnfiltered},
        {first.EngineLogo, now.EngineLogo}, {first.SiteLogo, now.SiteLogo},
        {first.Badges, now.Badges}, {first.GameLogo, now.GameLogo}, {first.Balls, now.Balls},
        {first.Spikes, now.Spikes}, {first.Floor, now.Floor}, {first.Background, now.Background},
        {first.Star, now.Star}, {first.Bullet, now.Bullet}, {first.BabyStar, now.BabyStar}}) {
    ASSERT_TRUE(after);
    EXPECT_NE(before, after);
  }
  for (int slot = 1; slot <= 13; ++slot) EXPECT_NE(first.CommonFont[slot], now.CommonFont[slot]);
  EXPECT_NE(audio::SfxTable[3], effect);
  EXPECT_TRUE(audio::SfxTable[3]);

  // No loading screen this time: only the engine test's frames were shown,
  // and the jingle was released once in the whole run.
  int jingles = 0;
  for (const auto& r : media::capture::Releases()) {
    if (r.sound.find("open.ogg") == std::string::npos) continue;
    ++jingles;
    EXPECT_FLOAT_EQ(r.volume, 0.25f);  // Sound 50 % x Master 50 %
  }
  EXPECT_EQ(jingles, 1);
  EXPECT_TRUE(audio::Channels[audio::kJingleSlot]);
  EXPECT_EQ(Display.DisplayOpen, 1);
  EXPECT_GT(media::headless::FlipCount(), flips);

  // The new opening draws the reloaded sheet.
  engine::BeginDrawFrame(1);
  engine::ResetDrawState();
  engine::SetDrawScale(8);
  media::DrawImageFrame(now.Icons, 640, 480, 0);
  const media::TPixmap screen = media::headless::Screen();
  EXPECT_NE(screen.Pixel(400, 300) & 0xFFFFFF, 0u);
}

// A mode the driver refuses: every driver is tried, the log says nothing
// opened, loading still completes, and the next apply opens normally.
TEST_F(DisplayTest, DisplayThatCannotOpenIsReportedAndSurvived) {
  media::headless::SetDisplayModes({{20000, 15000, 32, 60}, {800, 600, 32, 60}});
  Apply(20000, 15000);
  EXPECT_FALSE(media::GraphicsOpen());
  const auto log = Log();
  EXPECT_TRUE(enginetest::HasLine(log, "\tThe display did not open; trying the other drivers"));
  EXPECT_TRUE(enginetest::HasLine(log, "\tNo display could be opened"));
  EXPECT_TRUE(engine::Loaded.Balls);
  EXPECT_FALSE(Marker());

  Apply(800, 600);
  EXPECT_TRUE(media::GraphicsOpen());
  EXPECT_EQ(media::GraphicsWidth(), 800);
}

// Where the OpenGL is itself a software rasterizer and no driver was named,
// the software driver opens instead, the log says why in one line, and
// Setup.ini is written without a driver so the next start picks again. A
// driver named in Setup.ini is always kept; an empty, unreadable or GPU
// renderer string keeps OpenGL.
TEST_F(DisplayTest, SoftwareOpenGLGivesTheSoftwareDriverUnlessOneIsNamed) {
  const std::string llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
  struct Case {
    std::string renderer;
    const char* setupLine;  // Setup.ini's driver line; null: no Setup.ini
    int slot;
    const char* written;  // the driver line SaveSetup writes; "" none
  };
  const Case cases[] = {
      {llvmpipe, nullptr, 2, ""},
      {"softpipe", nullptr, 2, ""},
      {"Google SwiftShader", nullptr, 2, ""},
      {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", nullptr, 2, ""},
      {"Software Rasterizer", nullptr, 2, ""},
      {"AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)", nullptr, 0, ""},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", nullptr, 0, ""},
      {"", nullptr, 0, ""},  // unreadable: as today
      {llvmpipe, "GFX Engine = OpenGL", 0, "GFX Engine = OpenGL"},
      {llvmpipe, "gfxengine = opengl", 0, "GFX Engine = OpenGL"},
      {llvmpipe, "GFX Engine = DX9", 1, "GFX Engine = DX9"},
      {llvmpipe, "GFX Engine = DX7", 2, "GFX Engine = DX7"},
      {llvmpipe, "GFX Engine = Vulkan", 2, ""},  // no driver of ours: not named
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.renderer + " / " + (c.setupLine ? c.setupLine : "no Setup.ini"));
    enginetest::ResetEngineState();
    media::ChangeDir(Files());
    std::filesystem::remove("Setup.ini");
    if (c.setupLine) {
      ASSERT_TRUE(media::WriteFileBytes("Setup.ini", std::vector<uint8_t>(
                                                         c.setupLine, c.setupLine + strlen(c.setupLine))));
    }
    engine::OpenLog("Debug.txt");
    engine::LoadSetup();
    media::ChangeDir(GameFolder());
    media::headless::SetGLRenderer(c.renderer);
    engine::ApplyGraphicsSettings();
    EXPECT_EQ(Settings[engine::GfxEngine], c.slot);
    EXPECT_EQ(media::GraphicsDriverSlot(), c.slot);
    const auto log = Log();
    const std::string why = "\tOpenGL draws in software here (" + c.renderer + "): using the software driver";
    const bool picked = !*c.written && c.slot == 2;
    EXPECT_EQ(enginetest::HasLine(log, why), picked);
    EXPECT_TRUE(enginetest::HasLine(log, c.slot == 2 ? "\tUsing Software Driver"
                                         : c.slot == 1 ? "\tUsing SDL Renderer Driver"
                                                       : "\tUsing OpenGL Driver"));

    engine::SaveSetup();
    const std::string text = harness::ReadFile(Files() + "/Setup.ini");
    const size_t line = text.find("\nGFX Engine");
    if (*c.written) {
      EXPECT_NE(text.find(std::string("\n") + c.written + "\r\n"), std::string::npos) << text;
    } else {
      EXPECT_EQ(line, std::string::npos) << text;
    }
  }
}

// The pick is made again at every opening, and a file written after a pick
// reads back as unnamed: the next start picks again.
TEST_F(DisplayTest, APickedDriverIsPickedAgainNotKept) {
  media::headless::SetGLRenderer("llvmpipe (LLVM 15.0.6, 256 bits)");
  engine::ApplyGraphicsSettings();
  EXPECT_EQ(Settings[engine::GfxEngine], 2);
  engine::ApplyGraphicsSettings();  // the panel's Apply with nothing changed
  EXPECT_EQ(Settings[engine::GfxEngine], 2);
  EXPECT_EQ(media::GraphicsDriverSlot(), 2);
  engine::SaveSetup();

  enginetest::ResetEngineState();  // the next start
  media::ChangeDir(Files());
  engine::OpenLog("Debug.txt");
  engine::LoadSetup();
  media::ChangeDir(GameFolder());
  EXPECT_FALSE(engine::DriverNamed);
  media::headless::SetGLRenderer("AMD Radeon RX 580 Series (radeonsi, polaris10)");  // a GPU now
  engine::ApplyGraphicsSettings();
  EXPECT_EQ(Settings[engine::GfxEngine], 0);
  EXPECT_EQ(media::GraphicsDriverSlot(), 0);
}

// The picked software driver does not open: OpenGL is tried next, and the
// log says so.
TEST_F(DisplayTest, PickedSoftwareDriverThatFailsFallsBackToOpenGL) {
  media::headless::SetGLRenderer("llvmpipe (LLVM 15.0.6, 256 bits)");
  media::headless::RefuseDriver(2);
  engine::ApplyGraphicsSettings();
  EXPECT_TRUE(media::GraphicsOpen());
  EXPECT_EQ(media::GraphicsDriverSlot(), 0);
  EXPECT_EQ(Settings[engine::GfxEngine], 0);
  const auto log = Log();
  const std::vector<std::string> want = {
      "\tOpenGL draws in software here (llvmpipe (LLVM 15.0.6, 256 bits)): using the software driver",
      "\tUsing Software Driver", "\tResolution : 800x600,0",
      "\tThe software driver did not open; trying the OpenGL driver", "\tUsing OpenGL Driver",
      "\tResolution : 800x600,0"};
  auto at = std::find(log.begin(), log.end(), want[0]);
  ASSERT_NE(at, log.end());
  EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(std::min<size_t>(want.size(), log.end() - at))), want);
}

}  // namespace
