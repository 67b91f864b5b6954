// Asset loading: the font scale and the main face by display width, the
// font sizes (truncated), UseFont's clamping, the sound-effect scan, and
// missing files and folders.
#include <filesystem>

#include "audio/sfx.h"
#include "engine/assets.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "support/engine_support.h"
#include "media/platform/files.h"
#include "media/render/graphics.h"
#include "media/headless/headless.h"

namespace {

using engine::Display;
using engine::Loaded;

class LoadingTest : public enginetest::DataTreeTest {
 protected:
  void LoadFontsAt(int width) {
    Display.DisplayWidth = width;
    media::ChangeDir(Files() + "/Common");
    engine::LoadFonts();
    media::ChangeDir(GameFolder());
  }
  int HeightAt(const std::string& face, int size) {
    auto font = media::TImageFont::Load(Files() + "/Common/" + face, size, 4);
    return font ? font->Height() : -1;
  }
};

TEST_F(LoadingTest, FontScaleAndMainFaceByDisplayWidth) {
  struct Case {
    int width;
    float s1, s2, s3;
    bool november;  // main face "November" (else "SVBasicManual")
  };
  const Case cases[] = {{1024, 1.0f, 1.0f, 1.0f, true},   {900, 1.0f, 1.0f, 1.0f, true},
                        {899, 1.2f, 1.4f, 1.8f, true},    {801, 1.2f, 1.4f, 1.8f, true},
                        {800, 1.2f, 1.4f, 1.8f, false},   {640, 1.2f, 1.4f, 1.8f, false},
                        {600, 1.2f, 1.4f, 1.8f, false},   {599, 1.5f, 2.0f, 2.5f, false},
                        {512, 1.5f, 2.0f, 2.5f, false}};
  // Only "November" exists, so the main face shows in which slots load.
  MakeTree({.common = true, .omit = {"SVBasicManual.ttf"}, .effects = {3}});
  if (enginetest::SystemFace().empty()) GTEST_SKIP() << "no TrueType face on this system";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Loaded = engine::Assets{};
    LoadFontsAt(c.width);
    EXPECT_EQ(Loaded.FontScale[0], c.s1);
    EXPECT_EQ(Loaded.FontScale[1], c.s2);
    EXPECT_EQ(Loaded.FontScale[2], c.s3);
    for (int slot : {1, 2, 3, 4, 8, 9}) EXPECT_EQ(Loaded.CommonFont[slot] != nullptr, c.november);
    for (int size = 0; size <= 8; ++size)
      EXPECT_EQ(Loaded.FontLadder[size] != nullptr, c.november);
    for (int slot : {5, 6, 7, 10, 11, 12, 13}) EXPECT_TRUE(Loaded.CommonFont[slot]) << slot;
    for (int k : {10, 18, 20, 28}) EXPECT_TRUE(Loaded.FontLadder[k]) << k;
    for (int k : {9, 19, 29}) EXPECT_FALSE(Loaded.FontLadder[k]) << k;
  }
  EXPECT_TRUE(enginetest::HasLine(Log(), "\tMissing : SVBasicManual.ttf"));
}

// Sizes are the base times the factor times the face's fit (the faces
// shipped as SVBasicManual and Blue Highway load at 0.7 and 0.88 of the
// size asked, so that their lines keep to the layout), truncated: the
// heights match faces loaded at exactly those sizes and not at the next
// size up.
TEST_F(LoadingTest, FontSizesAreTruncatedProducts) {
  MakeTree();
  if (enginetest::SystemFace().empty()) GTEST_SKIP() << "no TrueType face on this system";
  struct Case {
    int width;
    bool common;  // CommonFont slot, else FontLadder entry
    int index;
    const char* face;
    int size;
  };
  const Case cases[] = {
      {800, true, 1, "SVBasicManual.ttf", 20},      // 24 x 1.2 x 0.7 = 20.16
      {800, true, 2, "SVBasicManual.ttf", 15},      // 16 x 1.4 x 0.7 = 15.68
      {800, true, 9, "SVBasicManual.ttf", 11},      // 14 x 1.2 x 0.7 = 11.76
      {512, true, 7, "Blue Highway.ttf", 42},       // 32 x 1.5 x 0.88 = 42.24
      {512, true, 10, "Acknowledge TT BRK.ttf", 112},  // no factor, no fit
      {1024, true, 4, "November.ttf", 20},
      {800, false, 2, "SVBasicManual.ttf", 15},     // 18 x 1.2 x 0.7 = 15.12
      {640, false, 14, "Blue Highway.ttf", 33},     // 32 x 1.2 x 0.88 = 33.79
      {512, false, 27, "Acknowledge TT BRK.ttf", 96},  // 64 x 1.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.common ? " common " : " ladder ") +
                 std::to_string(c.index));
    LoadFontsAt(c.width);
    const media::FontPtr& font = c.common ? Loaded.CommonFont[c.index] : Loaded.FontLadder[c.index];
    ASSERT_TRUE(font);
    ASSERT_NE(HeightAt(c.face, c.size), HeightAt(c.face, c.size + 1));
    EXPECT_EQ(font->Height(), HeightAt(c.face, c.size));
  }
}

TEST_F(LoadingTest, UseFontClampsFamilyAndSize) {
  // A distinct stand-in per entry, so the selected entry can be told apart.
  struct StandIn : media::TImageFont {
    int Height() const override { return 1; }
    const Glyph& GetGlyph(int) override { return glyph; }
    Glyph glyph;
  };
  for (auto& f : Loaded.FontLadder) f = std::make_shared<StandIn>();
  struct Case {
    int family, size, entry;
  };
  const Case cases[] = {{5, 12, 0},  {1, 0, 0},  {2, 3, 13}, {3, 8, 28}, {0, -1, 0},
                        {4, 4, 4},   {1, 9, 0},  {3, 9, 20}, {-2, 8, 8}, {2, 0, 10}};
  for (const Case& c : cases) {
    engine::UseFont(c.family, c.size);
    EXPECT_EQ(media::GetImageFont(), Loaded.FontLadder[c.entry])
        << "UseFont(" << c.family << ", " << c.size << ")";
  }
}

TEST_F(LoadingTest, OnlyPresentSoundEffectsAreLoggedAndLoaded) {
  struct Case {
    std::vector<int> present;
  };
  const Case cases[] = {{{3}}, {{1, 2, 200}}, {{}}};
  for (const Case& c : cases) {
    enginetest::ResetEngineState();
    std::filesystem::remove_all(root_ + "/Files");
    MakeTree({.common = true, .omit = {}, .effects = c.present});
    media::headless::SetDrawCost(0.05);
    engine::ApplyGraphicsSettings();
    std::vector<std::string> want;
    for (int n : c.present) want.push_back("\tSFX(" + std::to_string(n) + ")");
    std::vector<std::string> got;
    for (const auto& line : Log())
      if (line.rfind("\tSFX(", 0) == 0) got.push_back(line);
    EXPECT_EQ(got, want);
    for (int n = 0; n <= 200; ++n) {
      const bool present = std::find(c.present.begin(), c.present.end(), n) != c.present.end();
      EXPECT_EQ(audio::SfxTable[n] != nullptr, present) << n;
    }
  }
}

// A damaged effect file is logged (it is there) but leaves its slot empty.
TEST_F(LoadingTest, DamagedSoundEffectLeavesAnEmptySlot) {
  MakeTree({.common = true, .omit = {}, .effects = {}});
  ASSERT_TRUE(media::WriteFileBytes("005.wav", {'R', 'I', 'F', 'F', 1, 2, 3}));
  media::headless::SetDrawCost(0.05);
  engine::ApplyGraphicsSettings();
  EXPECT_TRUE(enginetest::HasLine(Log(), "\tSFX(5)"));
  EXPECT_FALSE(audio::SfxTable[5]);
}

// Missing files leave empty handles and one line each; a missing "Common/"
// folder is said once and the program ends up back in the game folder.
TEST_F(LoadingTest, MissingFilesAndFoldersAreLoggedAndSurvived) {
  struct Case {
    enginetest::DataOptions options;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{.common = true, .omit = {"icons.png", "balls.png", "Blue Highway.ttf"}, .effects = {3}},
       {"\tMissing : icons.png", "\tMissing : balls.png", "\tMissing : Blue Highway.ttf"}},
      {{.common = false, .omit = {}, .effects = {3}},
       {"\tMissing folder : Common/", "\tMissing : icons.png", "\tMissing : open.ogg"}},
  };
  for (const Case& c : cases) {
    enginetest::ResetEngineState();
    std::filesystem::remove_all(root_ + "/Files");
    MakeTree(c.options);
    media::headless::SetDrawCost(0.05);
    engine::ApplyGraphicsSettings();
    const auto log = Log();
    for (const auto& line : c.lines) {
      int count = 0;
      for (const auto& l : log) count += l == line;
      EXPECT_EQ(count, 1) << line;
    }
    EXPECT_EQ(media::CurrentDir(), GameFolder());
    EXPECT_TRUE(Loaded.Badges);  // the game folder still loads
    EXPECT_FALSE(std::filesystem::exists(GameFolder() + "/crash.dat"));
  }
  EXPECT_FALSE(Loaded.Icons);
  EXPECT_FALSE(Loaded.CommonFont[1]);
}

}  // namespace
