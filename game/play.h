// One game from its first frame to "Game Over" and the hold after it. The
// game hands back what it scored; its caller names and files the record.
#pragma once
#include "game/objects.h"

namespace game {

// What a finished game hands back.
struct GameResult {
  GameTotals totals;  // score, badges and the Best statistics
  Selection choice;   // the mode, level and flags it was played with
  bool quit = false;  // abandoned from the pause menu
};

// Plays one game: start, frames until a crash or the pause menu's Quit,
// "Game Over" and its hold. The caller sets PauseState to kInGame first.
GameResult PlayGame();

// The parts of PlayGame, for tests and replays.
// Builds the course and resets the game state.
void StartGame();
// Runs one frame; false once the game has ended ("Game Over" is shown).
bool PlayFrame();
// The 1.5-second hold after "Game Over"; the front end is current again.
GameResult FinishGame();

// CPU time of the last frame's game code, split into logic and drawing
// (drawing includes the render driver). Measured only while enabled
// (benchmarks); EndFrame is not counted.
struct FrameProfile {
  bool enabled = false;
  long long logicNs = 0, drawNs = 0;
};
extern FrameProfile Profile;
// Not measuring, nothing measured (tests).
void ResetProfile();

}  // namespace game
