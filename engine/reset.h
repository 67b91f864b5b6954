// The framework and the layers under it back to their start, for tests: one
// call, so a module added later cannot be left out of a test's fresh start.
// The game's, the front end's and the program's resets call it first.
#pragma once

namespace engine {

// The media services the program sets (the display closed, the driver, the
// font, image handles, the random generator, the player's folders), the
// audio player, score tables, score file and login, settings, setup file,
// display state, assets, the frame service with no screens in its hooks,
// the engine test, controls and backdrop; the log closed.
void ResetEngine();

}  // namespace engine
