// The game and everything under it back to their start, for tests.
#pragma once

namespace game {

// engine::ResetEngine, then the world, the course selection, the profile and
// the sound listener.
void ResetGame();

}  // namespace game
