// Entry points of the screens outside play that the framework runs: the
// title menu, the settings panel (run inside every frame), the pause menu,
// screenshots and the closing sequence.
#pragma once

namespace ui {

// The title menu loop; returns when the player leaves with Escape.
void TitleMenu();
// Runs the settings panel for one frame (called by EndFrame).
void SettingsScreen();
// The pause menu loop: 1 continue, 99 quit the game.
int PauseMenu();
// Saves the back buffer as a PNG screenshot.
void TakeScreenshot();
// Saves settings and scores, shows the farewell and ends the process.
[[noreturn]] void CloseProgram();

}  // namespace ui
