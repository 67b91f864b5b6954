// Name entry: the one-character-a-frame editing step and the screen's
// confirmation rules.
#include <gtest/gtest.h>

#include "engine/frame.h"
#include "media/headless/headless.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "scores/scores.h"
#include "support/engine_support.h"
#include "support/harness.h"
#include "ui/nameentry.h"

namespace {

namespace hl = media::headless;

class NameEntryTest : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    harness::HeadlessTest::SetUp();
    media::input_events::ResetAll();
    enginetest::ResetProgram();
    scratch_ = std::make_unique<harness::ScratchDir>("nameentry");
  }
  void TearDown() override { scratch_.reset(); }
  std::unique_ptr<harness::ScratchDir> scratch_;
};

TEST_F(NameEntryTest, EditTextTakesOneCharacterPerCall) {
  hl::TypeText("a|\tb");
  media::Str text = "x";
  std::vector<media::Str> seen;
  for (int i = 0; i < 5; ++i) seen.push_back(text = ui::EditText(text));
  // Tab (below 32) is skipped; "|" is taken like any printable character.
  EXPECT_EQ(seen, (std::vector<media::Str>{"xa", "xa|", "xa|", "xa|b", "xa|b"}));
}

TEST_F(NameEntryTest, CharactersAboveCode255AreNotTaken) {
  media::input_events::Char(0x263A);
  media::input_events::Char(0xE9);  // Latin-1 e-acute is stored as one byte
  EXPECT_EQ(ui::EditText("A"), "A");
  EXPECT_EQ(ui::EditText("A"), "A\xE9");
}

TEST_F(NameEntryTest, BackspaceRemovesOneCharacterPerHitDownToEmpty) {
  media::Str name = "Player";
  for (int i = 0; i < 7; ++i) {
    hl::TapKey(media::key::Backspace);
    name = ui::EditText(name);
  }
  EXPECT_EQ(name, "");
}

// Backspace held down goes on deleting as the system repeats it, as a held
// letter goes on typing; a quick second press in the same frame counts too.
TEST_F(NameEntryTest, BackspaceHeldRepeatsLikeAHeldLetter) {
  hl::At(100, [] { hl::PressKey(media::key::Backspace); });
  for (int t = 600; t <= 630; t += 10) hl::At(t, [] { hl::RepeatKey(media::key::Backspace); });  // 4 repeats
  hl::At(700, [] { hl::ReleaseKey(media::key::Backspace); });
  hl::At(800, [] {
    hl::RepeatKey(media::key::Backspace);  // released: no longer repeats
    hl::TapKey(media::key::Backspace);
    hl::TapKey(media::key::Backspace);
  });
  hl::At(1000, [] { hl::TapKey(media::key::Enter); });
  scores::PlayerName = "Players Name";
  ui::EnterName();
  EXPECT_EQ(scores::PlayerName, "Playe");
}

// The name stops at the 24 characters a record is kept and shown under.
TEST_F(NameEntryTest, TheNameStopsAtTwentyFourCharacters) {
  hl::At(100, [] { hl::TypeText(std::string(50, 'w')); });
  hl::At(1500, [] { hl::TapKey(media::key::Enter); });
  scores::PlayerName = "";
  ui::EnterName();
  EXPECT_EQ(scores::PlayerName, std::string(24, 'w'));
}

TEST_F(NameEntryTest, EnterConfirmsAfterTypedCharactersArriveFrameByFrame) {
  hl::At(200, [] { hl::TypeText("Ann"); });
  hl::At(100, [] { hl::TapKey(media::key::Backspace); });
  hl::At(600, [] { hl::TapKey(media::key::Enter); });
  ui::EnterName();
  EXPECT_EQ(scores::PlayerName, "PlayeAnn");
  EXPECT_GE(media::Millisecs(), 600);
}

TEST_F(NameEntryTest, EscapeConfirmsAndIsWaitedOutBeforeReturning) {
  hl::At(300, [] { hl::PressKey(media::key::Escape); });
  hl::At(900, [] { hl::ReleaseKey(media::key::Escape); });
  ui::EnterName();
  EXPECT_EQ(scores::PlayerName, "Player");
  EXPECT_GE(media::Millisecs(), 900);
}

TEST_F(NameEntryTest, AHeldMouseButtonIsWaitedOutFirstAndThenConfirms) {
  hl::PressMouse(1);
  hl::At(400, [] { hl::ReleaseMouse(1); });
  hl::At(500, [] { hl::TypeText("Z"); });
  hl::At(800, [] { hl::PressMouse(1); });
  hl::At(1000, [] { hl::ReleaseMouse(1); });
  ui::EnterName();
  EXPECT_EQ(scores::PlayerName, "PlayerZ");
  EXPECT_GE(media::Millisecs(), 1000);
}

}  // namespace
