// Setup.ini: the forgiving reader, the default audio back end, the writer's
// exact text and the round trip.
#include <filesystem>
#include <functional>

#include "engine/controls.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/setup.h"
#include "support/engine_support.h"
#include "media/sound/audio.h"
#include "media/platform/files.h"
#include "media/headless/headless.h"

namespace {

namespace hl = media::headless;
using engine::KeyBindings;
using engine::Settings;

class SetupTest : public enginetest::DataTreeTest {
 protected:
  void SetUp() override {
    DataTreeTest::SetUp();
    media::ChangeDir(Files());
    engine::OpenLog("Debug.txt");
    engine::AudioDriverList = {"FreeMixer", "DirectSound", "OpenAL"};
  }
  // Writes Setup.ini with exactly these bytes and reads it.
  void Load(const std::string& bytes) {
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    ASSERT_TRUE(media::WriteFileBytes("Setup.ini", data));
    engine::LoadSetup();
  }
};

struct ReadCase {
  const char* text;                            // the file (lines end with CR LF)
  std::function<bool()> holds;                 // what must hold afterwards
  const char* logLine;                         // a line the log must contain, or ""
};

TEST_F(SetupTest, ForgivingReaderTable) {
  const ReadCase cases[] = {
      // Keys in any case with spaces around; values TRUE/ON in any case.
      {"  fullscreen  =  on  ", [] { return Settings[engine::Fullscreen] == 1; },
       "\tSetting to Fullscreen"},
      {"FULLSCREEN=tRuE", [] { return Settings[engine::Fullscreen] == 1; }, ""},
      {"Fullscreen = 1", [] { return Settings[engine::Fullscreen] == 0; }, ""},
      {"Fullscreen = True = yes", [] { return Settings[engine::Fullscreen] == 1; }, ""},
      // Both key forms of the renderer; DX7/DX9 in any case; OpenGL keeps the default.
      {"gfxengine=dx7", [] { return Settings[engine::GfxEngine] == 2; }, "\tSoftware Mode"},
      {"GFX Engine = Dx9", [] { return Settings[engine::GfxEngine] == 1; }, "\tSDL Renderer Mode"},
      {"GFX ENGINE=DX7", [] { return Settings[engine::GfxEngine] == 2; }, ""},
      {"GFX Engine = OpenGL", [] { return Settings[engine::GfxEngine] == 0; }, ""},
      {"GFX Engine = DX8", [] { return Settings[engine::GfxEngine] == 0; }, ""},
      // ESS switches on whatever its value.
      {"ESS=0", [] { return Settings[engine::ESS] == 1; },
       "\tAssuming Emergency Slow System values."},
      {"ess", [] { return Settings[engine::ESS] == 1; }, ""},
      // Numbers: absolute values, hexadecimal and binary, letters give 0.
      {"Width=-1024", [] { return Settings[engine::Width] == 1024; },
       "\tRequested Resolution : 1024x600"},
      {"Height=$400", [] { return Settings[engine::Height] == 1024; }, ""},
      {"height = %1100", [] { return Settings[engine::Height] == 12; }, ""},
      {"Width=abc", [] { return Settings[engine::Width] == 0; }, ""},
      {"Width= 1280px ", [] { return Settings[engine::Width] == 1280; }, ""},
      {"Width=-2147483648", [] { return Settings[engine::Width] == 2147483647; }, ""},
      {"Width=99999999999", [] { return Settings[engine::Width] == 1215752191; }, ""},  // wraps at 32 bits
      // A line without "=" is its own key and value.
      {"WIDTH", [] { return Settings[engine::Width] == 0; }, ""},
      // Key bindings: index 0..99 only; without "," the value is both.
      {"Key=0,65", [] { return KeyBindings[0] == 65; }, ""},
      {"KEY = 100 , 65", [] { return KeyBindings[100] == 0; }, ""},
      {"Key=150,5", [] { return KeyBindings[50] == 0 && KeyBindings[0] == 38; }, ""},
      {"Key=42", [] { return KeyBindings[42] == 42; }, ""},
      {"Key=-3,-70", [] { return KeyBindings[3] == 70; }, ""},
      {"Key=21,301,7", [] { return KeyBindings[21] == 301; }, ""},
      {"Key=8,", [] { return KeyBindings[8] == 0; }, ""},
      // Volumes: absolute; more than 100 percent is clamped and logged.
      {"Master=-20", [] { return Settings[engine::Master] == 20; }, ""},
      {"Sound=500", [] { return Settings[engine::Sound] == 100; },
       "\tSound volume 500 out of range, set to 100"},
      {"music=x", [] { return Settings[engine::Music] == 0; }, ""},
      // Lines ended by LF alone are read the same.
      {"Width=640\nHeight=480", [] { return Settings[engine::Width] == 640 && Settings[engine::Height] == 480; },
       ""},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.text);
    engine::ResetSettings();
    engine::OpenLog("Debug.txt");
    std::string text = c.text;
    if (text.find('\n') == std::string::npos) text += "\r\n";
    Load(text);
    EXPECT_TRUE(c.holds());
    const auto log = harness::ReadLines("Debug.txt");
    EXPECT_TRUE(enginetest::HasLine(log, "\tReading Setup File"));
    if (*c.logLine) {
      EXPECT_TRUE(enginetest::HasLine(log, c.logLine));
    }
  }
}

TEST_F(SetupTest, EmptyDamagedAndBinaryFilesKeepDefaults) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 7919 + i / 13) & 0xFF));
  const std::string files[] = {"", "\r\n\r\n", "[Graphics\r\n=\r\n==\r\n;;;\r\n", binary,
                               std::string("Width=1024\0Height=768", 21)};
  for (const std::string& f : files) {
    engine::ResetSettings();
    engine::OpenLog("Debug.txt");
    Load(f);
    EXPECT_EQ(Settings[engine::Fullscreen], 0);
    EXPECT_EQ(Settings[engine::GfxEngine], 0);
    EXPECT_EQ(Settings[engine::Master], 50);
    EXPECT_EQ(KeyBindings[0], 38);
    EXPECT_EQ(Settings[engine::AudioDriver], 1);  // the default walk ran: DirectSound
    const auto log = harness::ReadLines("Debug.txt");
    EXPECT_TRUE(enginetest::HasLine(log, "\tSetup Loaded"));
  }
  // The zero byte ends a line: both halves are read.
  EXPECT_EQ(Settings[engine::Width], 1024);
  EXPECT_EQ(Settings[engine::Height], 768);
}

TEST_F(SetupTest, UnrecognisedLinesAreCountedInTheLog) {
  Load("[Graphics]\r\n; a comment\r\n\r\nwidht=1024\r\nrubbish\r\nWidth=1024\r\n");
  EXPECT_EQ(Settings[engine::Width], 1024);
  EXPECT_TRUE(enginetest::HasLine(harness::ReadLines("Debug.txt"),
                                  "\tIgnored 2 unrecognised line(s) in Setup.ini"));
}

TEST_F(SetupTest, MissingFileLogsNoReadingLineAndKeepsDefaults) {
  engine::LoadSetup();
  const std::vector<std::string> want = {"Setting Audio Driver",
                                         "\tAudio driver \"DirectSound\" not available, using the default",
                                         "Set Audio Driver",
                                         "",
                                         "\tRequested Resolution : 800x600",
                                         "\tSetup Loaded",
                                         ""};
  EXPECT_EQ(harness::ReadLines("Debug.txt"), want);
  EXPECT_EQ(Settings[engine::Width], 800);
}

TEST_F(SetupTest, DefaultAudioDriverWalk) {
  struct Case {
    std::vector<media::Str> list;
    int want;
  };
  const Case cases[] = {
      {{"FreeMixer", "DirectSound", "OpenAL"}, 1},   // Direct... wins
      {{"FreeMixer", "OpenAL"}, 0},                  // the first of OpenAL/Free
      {{"OpenAL Default", "FreeMixer"}, 0},
      {{"Null", "freemixer ALSA"}, 1},               // compared upper-cased
      {{"DirectSound", "FreeMixer", "DirectX"}, 2},  // the last Direct...
      {{"Null", "Other"}, 0},
      {{}, 0},
  };
  for (const Case& c : cases) {
    engine::ResetSettings();
    engine::AudioDriverList = c.list;
    engine::LoadSetup();
    EXPECT_EQ(Settings[engine::AudioDriver], c.want) << (c.list.empty() ? "empty" : c.list[0]);
  }
}

TEST_F(SetupTest, NamedDriverIsMatchedExactlyAndStopsTheWalk) {
  Load("AudioDriver = OpenAL\r\n");
  EXPECT_EQ(Settings[engine::AudioDriver], 2);
  engine::ResetSettings();
  Load("AudioDriver = openal\r\n");  // case matters here: no match, and no walk
  EXPECT_EQ(Settings[engine::AudioDriver], 0);
}

TEST_F(SetupTest, RealDriverIsSelectedQuietly) {
  engine::AudioDriverList = media::AudioDriverNames();
  ASSERT_FALSE(engine::AudioDriverList.empty());
  Load("AudioDriver = FreeMixer\r\n");
  EXPECT_EQ(engine::AudioDriverList[static_cast<size_t>(Settings[engine::AudioDriver])], "FreeMixer");
  const auto log = harness::ReadLines("Debug.txt");
  EXPECT_TRUE(enginetest::HasLine(log, "Set Audio Driver"));
  for (const auto& line : log) EXPECT_EQ(line.find("not available"), std::string::npos) << line;
}

TEST_F(SetupTest, WriterLinesOrderAndLineEnds) {
  engine::AudioDriverList = {"FreeMixer", "OpenAL"};
  engine::LoadSetup();
  Settings[engine::ESS] = 1;
  Settings[engine::AudioDriver] = 1;
  KeyBindings[99] = 380;
  KeyBindings[100] = 5;  // entry 100 is never written
  media::ChangeDir("269");
  engine::SaveSetup();
  EXPECT_EQ(media::CurrentDir(), GameFolder());
  const std::string want =
      "[Graphics]\r\nFullscreen = False\r\nGFX Engine = OpenGL\r\nWidth=800\r\nHeight=600\r\n"
      "ESS=1 ; This is a slow system, and things must run a wee bit slower for it.  Awww..\r\n"
      "\r\n[Audio]\r\nMaster = 50\r\nSound = 50\r\nMusic = 50\r\nAudioDriver = OpenAL\r\n"
      "; AudioDriver = FreeMixer\r\n; AudioDriver = OpenAL\r\n\r\n[Controls]\r\n"
      "Key=0,38\r\nKey=3,37\r\nKey=5,39\r\nKey=8,40\r\nKey=10,90\r\nKey=11,88\r\nKey=12,67\r\n"
      "Key=13,86\r\nKey=99,380\r\n\r\n[Player]\r\nThorns Passed = 0\r\n";
  EXPECT_EQ(harness::ReadFile(Files() + "/Setup.ini"), want);
  EXPECT_FALSE(std::filesystem::exists(Files() + "/Setup.ini.tmp"));
}

TEST_F(SetupTest, WriterLeavesOutValuesItHasNoWordFor) {
  engine::LoadSetup();
  Settings[engine::Fullscreen] = 2;
  Settings[engine::GfxEngine] = 7;
  Settings[engine::Width] = -5;
  Settings[engine::AudioDriver] = 9;  // beyond the list: no name to write
  engine::SaveSetup();
  const std::string text = harness::ReadFile("Setup.ini");
  EXPECT_EQ(text.find("Fullscreen"), std::string::npos);
  EXPECT_EQ(text.find("GFX Engine"), std::string::npos);
  EXPECT_NE(text.find("Width=-5\r\n"), std::string::npos);
  EXPECT_EQ(text.find("\r\nAudioDriver"), std::string::npos);
  EXPECT_NE(text.find("; AudioDriver = OpenAL\r\n"), std::string::npos);
}

// The count of thorns passed behind the play screen's hint: a new player
// (no file) starts at 0; a file from before the count was kept is a player
// who has played, so the hint stays away; the count is made positive and
// kept no higher than the hint needs, and it survives a write and a read.
TEST_F(SetupTest, ThornsPassedForTheHint) {
  engine::LoadSetup();
  EXPECT_EQ(Settings[engine::ThornsPassed], 0) << "no Setup.ini";
  const std::pair<const char*, int> cases[] = {
      {"[Graphics]\r\nWidth=1024\r\n", engine::kHintThorns},
      {"", engine::kHintThorns},
      {"[Player]\r\nThorns Passed = 3\r\n", 3},
      {"thorns passed=0", 0},
      {"Thorns Passed = -4", 4},
      {"Thorns Passed = 99999", engine::kHintThorns},
      {"Thorns Passed = lots", 0},
  };
  for (const auto& [text, want] : cases) {
    engine::ResetSettings();
    Load(text);
    EXPECT_EQ(Settings[engine::ThornsPassed], want) << text;
  }
  engine::ResetSettings();
  Settings[engine::ThornsPassed] = 7;
  engine::SaveSetup();
  engine::ResetSettings();
  engine::LoadSetup();
  EXPECT_EQ(Settings[engine::ThornsPassed], 7);
}

TEST_F(SetupTest, WrittenThenReadReproducesTheSettings) {
  struct State {
    int fullscreen, engine, width, height, ess, master, sound, music, driver;
  };
  const State states[] = {{1, 2, 1366, 768, 1, 0, 100, 37, 2}, {0, 1, 640, 480, 0, 73, 5, 0, 0},
                          {1, 0, 1920, 1080, 0, 50, 50, 50, 1}};
  engine::LoadSetup();
  for (const State& s : states) {
    engine::ResetSettings();
    engine::AudioDriverList = {"FreeMixer", "DirectSound", "OpenAL"};
    Settings[engine::Fullscreen] = s.fullscreen;
    Settings[engine::GfxEngine] = s.engine;
    Settings[engine::Width] = s.width;
    Settings[engine::Height] = s.height;
    Settings[engine::ESS] = s.ess;
    Settings[engine::Master] = s.master;
    Settings[engine::Sound] = s.sound;
    Settings[engine::Music] = s.music;
    Settings[engine::AudioDriver] = s.driver;
    KeyBindings.fill(0);
    for (int i = 0; i < 100; i += 7) KeyBindings[static_cast<size_t>(i)] = 250 + i * 3;
    const auto keys = KeyBindings;
    const auto written = Settings;
    engine::SaveSetup();

    engine::ResetSettings();
    KeyBindings.fill(0);
    engine::LoadSetup();
    for (int slot : {engine::Fullscreen, engine::GfxEngine, engine::Width, engine::Height,
                     engine::ESS, engine::Master, engine::Sound, engine::Music,
                     engine::AudioDriver})
      EXPECT_EQ(Settings[slot], written[slot]) << "slot " << slot;
    EXPECT_EQ(KeyBindings, keys);
  }
}

// A restart: the defaults are set, then the file is read. A binding the
// player cleared stays cleared; a file from before cleared bindings were
// written (no line for them) keeps the defaults.
TEST_F(SetupTest, ClearedBindingsStayClearedAcrossARestart) {
  struct Case {
    const char* what;
    std::vector<int> cleared;  // entries cleared before the save
  };
  const Case cases[] = {
      {"up", {0}},
      {"every default", {0, 3, 5, 8, 10, 11, 12, 13}},
      {"none", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::ResetSettings();
    engine::LoadSetup();
    for (int e : c.cleared) KeyBindings[static_cast<size_t>(e)] = 0;
    KeyBindings[13] = KeyBindings[13] == 0 ? 0 : 75;  // a changed one beside them
    const auto bindings = KeyBindings;
    engine::SaveSetup();
    engine::ResetSettings();
    engine::LoadSetup();
    EXPECT_EQ(KeyBindings, bindings);
  }
  // Written by an older copy: a binding the player had cleared has no line.
  engine::ResetSettings();
  Load("[Controls]\r\nKey=3,37\r\nKey=5,39\r\nKey=8,40\r\nKey=10,90\r\nKey=11,88\r\nKey=12,67\r\n"
       "Key=13,86\r\nKey=20,65\r\n");
  EXPECT_EQ(KeyBindings[0], 38);
  EXPECT_EQ(KeyBindings[20], 65);
}

// The joypad list's on/off switches outlast a restart; a file without them
// (an older one) leaves every pad on.
TEST_F(SetupTest, JoypadSwitchesAreKeptAndOlderFilesLeaveEveryPadOn) {
  hl::AttachJoystick(0, "One", 4);
  hl::AttachJoystick(1, "Two", 4);
  struct Case {
    const char* what;
    std::vector<int> off;  // pads switched off before the save
  };
  const Case cases[] = {{"pad 2 off", {2}}, {"pads 1 and 4 off", {1, 4}}, {"all on", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::ResetControls();
    engine::CalibrateJoysticks();
    engine::LoadSetup();
    for (int n : c.off) engine::SwitchJoypad(n, 0);
    const auto switched = engine::Controls.SwitchedOn;
    engine::SaveSetup();
    engine::ResetControls();  // a restart: calibrated before the file is read
    engine::CalibrateJoysticks();
    engine::LoadSetup();
    EXPECT_EQ(engine::Controls.SwitchedOn, switched);
    for (int p = 1; p <= 2; ++p) EXPECT_EQ(engine::Controls.Joy[static_cast<size_t>(p)].enabled, switched[p]) << p;
  }
  engine::ResetControls();
  engine::CalibrateJoysticks();
  Load("[Controls]\r\nKey=0,38\r\n");
  EXPECT_EQ(engine::Controls.SwitchedOn, (std::array<int, 5>{1, 1, 1, 1, 1}));
  EXPECT_EQ(engine::Controls.Joy[2].enabled, 1);
  Load("Joypad=2,0\r\nJoypad=9,0\r\nJoypad=2\r\n");  // the last line switches it on again
  EXPECT_EQ(engine::Controls.Joy[2].enabled, 1);
  Load("Joypad=2,0\r\nJoypad=9,0\r\n");
  EXPECT_EQ(engine::Controls.Joy[2].enabled, 0);
}

TEST_F(SetupTest, SaveGoesWhereTheFileWasReadWhicheverFolderIsCurrent) {
  engine::LoadSetup();  // in Files/
  Settings[engine::Width] = 1024;
  // The game folder is missing: the program stays in Files/ and saves there.
  engine::SaveSetup();
  EXPECT_NE(harness::ReadFile(Files() + "/Setup.ini").find("Width=1024"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/Setup.ini"));
  EXPECT_EQ(media::CurrentDir(), Files());
}

}  // namespace
