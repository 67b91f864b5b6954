// Name entry after a game, and the one-character-a-frame text editing step
// shared with the login form's fields.
#pragma once
#include "game/play.h"
#include "media/base/mstring.h"

namespace ui {

// What a text field takes beyond the common rule (codes 32-255).
struct TextRules {
  // Typed characters that become "_" (those the field's file or request
  // cannot keep).
  const char* replaced = "";
  // No character is taken beyond this many (0: no limit).
  int maxLength = 0;
};

// Applies one frame's typing to text: at most one typed character (codes
// 32-255; others cannot be stored) is appended, and each press of
// Backspace, or repeat of it held, removes the last character.
media::Str EditText(const media::Str& text, const TextRules& rules = {});

// Runs the "Enter Your Name" screen on scores::PlayerName until Enter, mouse
// button 1 or Escape confirms it.
void EnterName();

// After a game: the name entry, then the game's record filed under that name
// with the date and time of now (it becomes scores::LatestScore and joins the
// score table).
void FileGame(const game::GameResult& result);

}  // namespace ui
