// The program: the layer above every other. It hands the framework the
// screens that run inside every frame, runs the main flow from start-up to
// the closing screen, and puts every module back to its start for tests.
#pragma once

namespace app {

// Registers the pause menu, the settings panel, screenshots and the closing
// screen with the frame service, and the program's answers to an end signal
// and to a lost display with the media layer.
void InstallScreens();

// Start-up, the title menu until it is left, then the closing screen, which
// ends the process.
[[noreturn]] void RunProgram();

// Every module back to its start values: the media services the program
// sets (display closed, driver, font, image handles, random generator), the
// audio player, score tables, score file and login, settings, setup file,
// display state, assets, frame service, engine test, controls, backdrop, the
// game with its selection, profile and sound listener, the title menu with
// its tabs, the score tables' view and the settings panel; the screens
// installed again. One call, so a module added later cannot be left out of a
// test's fresh start.
void ResetAll();

}  // namespace app
