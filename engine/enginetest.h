// The start-up benchmark: measures how many sprites the machine draws while
// holding the frame rate and sets the sprite budgets (DrawLimit 1-3), the
// nominal frame rate and, on a slow machine, slow-system mode. Its frames are
// also the start-up animation of the two logos.
#pragma once

namespace engine {

// Runs inside every ApplyGraphicsSettings as EngineTest(60, 2).
void EngineTest(int targetFps, int spriteScale);
// The largest load the last run held (0 before any run, or when none held),
// before the budgets are derived from it and raised to their floors.
int EngineTestBest();
// As before any run (tests).
void ResetEngineTest();

}  // namespace engine
