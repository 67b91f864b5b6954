// The start-up benchmark: measures how many sprites the machine draws within
// a frame and sets the sprite budgets, the frame rate and slow-system mode.
#pragma once

namespace engine {

void EngineTest(int targetFps, float spriteScale);

}  // namespace engine
