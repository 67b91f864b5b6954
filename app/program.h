// The program: the layer above every other. It hands the framework the
// screens that run inside every frame, runs the main flow from start-up to
// the closing screen, and puts every module back to its start for tests.
#pragma once

namespace app {

// Start-up, the title menu until it is left, then the closing screen, which
// ends the process.
[[noreturn]] void RunProgram();

// Every module back to its start values (ui::ResetFrontEnd, which resets
// the game, the framework and the layers under them first; the screens
// installed again). One call, so a module added later cannot be left out of
// a test's fresh start.
void ResetAll();

}  // namespace app
