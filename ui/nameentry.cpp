// Name entry.
#include "ui/nameentry.h"

#include "engine/assets.h"
#include "engine/backdrop.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "engine/frame.h"
#include "engine/log.h"
#include "game/replay.h"
#include "media/platform/clock.h"
#include "media/render/graphics.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "media/base/random.h"
#include "scores/dates.h"
#include "scores/replay_store.h"
#include "scores/scorefile.h"
#include "scores/scores.h"
#include "scores/wire.h"

namespace ui {

namespace {

constexpr int kCursorPeriodMs = 600;  // "_" for the first half, blank for the second

bool ConfirmInputHeld() {
  return media::KeyIsDown(media::key::Escape) || media::MouseIsDown(1) || media::KeyIsDown(media::key::Enter);
}

// Waits, without drawing, until nothing that confirms is held, so that an
// input held over from play or from the confirmation does not act twice.
void WaitForRelease() {
  while (ConfirmInputHeld()) media::Delay(1);
}

}  // namespace

media::Str EditText(const media::Str& text, const TextRules& rules) {
  media::Str result = text;
  const int c = media::NextChar();
  // Text is one byte per character: codes above 255 cannot be stored and
  // would make the whole score record unreadable, so they are not taken.
  const bool full = rules.maxLength > 0 && media::Len(result) >= rules.maxLength;
  if (c >= 32 && c <= 255 && !full) {
    const char typed = static_cast<char>(c);
    result += media::Str(rules.replaced).find(typed) == media::Str::npos ? typed : '_';
  }
  // Each press of Backspace, and each repeat while it is held, removes one.
  for (int n = media::KeyTypedCount(media::key::Backspace); n > 0 && !result.empty(); --n) result.pop_back();
  return result;
}

void EnterName() {
  media::FlushInput();
  WaitForRelease();
  const int vw = engine::Display.VirtualWidth, vh = engine::Display.VirtualHeight;
  for (;;) {
    media::Cls();
    engine::DrawBackdrop();
    // No longer than a record is kept and shown under.
    scores::PlayerName = EditText(scores::PlayerName, {"", scores::MaxNameLength});

    engine::SetDrawColour(0, 255, 0);
    engine::UseCommonFont(6);
    engine::DrawTextAligned(vw / 2, vh / 2 - 100, "Enter Your Name", 1, 1);
    engine::UseCommonFont(5);
    const char* cursor = media::Millisecs() % kCursorPeriodMs < kCursorPeriodMs / 2 ? "_" : " ";
    // Centred on the name alone, so the cursor does not shift it.
    const int x = vw / 2 - media::TextWidth(scores::PlayerName) / 2;
    engine::DrawTextAligned(x, vh / 2, scores::PlayerName + cursor, 0, 1);

    const bool confirmed =
        media::KeyHitCount(media::key::Enter) > 0 || media::MouseDownOrClicked(1) ||
        media::KeyDownOrTapped(media::key::Escape);
    engine::EndFrame(engine::Frame.TargetFPS, 1, 1);
    if (confirmed) break;
  }
  media::SeedRandom(media::Millisecs());
  WaitForRelease();
}

void FileGame(const game::GameResult& result) {
  EnterName();
  auto record = std::make_shared<scores::Scores>();
  record->Score = result.totals.GameScore;
  record->Timestamp = scores::MakeTimestamp("");
  record->Badges = result.totals.GameBadges;
  record->Name = scores::PlayerName;
  for (size_t i = 1; i <= 30; ++i) record->Best[i] = result.totals.Best[i];
  record->Level = result.choice.Level;
  record->GameMode = result.choice.GameMode;
  record->GameFlags = result.choice.GameFlags;
  record->Quit = result.quit ? 1 : 0;
  scores::LatestScore = record;
  scores::AddScore(record);
  // Written at once, so a crash or a kill later in the run loses no game.
  const scores::ScoreFileReport saved = scores::SaveScores();
  if (!saved.note.empty()) engine::LogLine(saved.note);
  // The game's replay beside the score file, tied to the record; then the
  // replays of records the table no longer holds go (only after a save that
  // worked, which took in the records other copies of the game filed).
  media::Str note;
  if (!scores::SaveReplay(game::RecordedReplay(*record), note)) engine::LogLine(note);
  if (saved.ok) scores::PruneReplays();
}

}  // namespace ui
