// Entry points of the screens outside play: the title menu, and the screens
// the frame service runs through its hooks (app/ registers them). Some are
// not built yet; each says what it does today.
#pragma once

namespace ui {

// The title menu loop; returns when the player leaves with Escape: the left
// side (settings hints, game modes, start prompt, logo) and the right-hand
// panel with its score, online and about tabs.
void TitleMenu();

// One frame of the settings panel. Not built yet: does nothing.
void SettingsScreen();

// The pause menu: 1 continue, 99 quit the game. Not built yet: waits until
// Escape is released and continues.
int PauseMenu();

// Saves the back buffer as a picture. Not built yet: does nothing.
void TakeScreenshot();

// Saves the settings and the score file, logs the close and ends the
// process. Not built yet: the farewell screen.
[[noreturn]] void CloseProgram();

}  // namespace ui
