// One game from its first frame to "Game Over", the name entry and the
// filing of its score record.
#pragma once

namespace game {

// Plays one game: start, frames until a crash or the pause menu's Quit,
// "Game Over", name entry, filing. The caller sets PauseState to 1 first.
void PlayGame();

// The parts of PlayGame, for tests and replays.
// Builds the course and resets the game state.
void StartGame();
// Runs one frame; false once the game has ended ("Game Over" is shown).
bool PlayFrame();
// The 1.5-second hold, the name entry and the filing of the record.
void FinishGame();

// CPU time of the last frame's game code, split into logic and drawing
// (drawing includes the render driver). Measured only while enabled
// (benchmarks); EndFrame is not counted.
struct FrameProfile {
  bool enabled = false;
  long long logicNs = 0, drawNs = 0;
};
extern FrameProfile Profile;

}  // namespace game
