// Entry points of the screens outside play: the title menu, and the screens
// the frame service runs through its hooks (app/ registers them).
#pragma once

namespace ui {

// The title menu loop; returns when the player leaves with Escape: the left
// side (settings hints, game modes, start prompt, logo) and the right-hand
// panel with its score, online and about tabs.
void TitleMenu();

// One frame of the settings panel: latches the clicks again, slides the
// panel toward SettingsOpen's side, and (unless hidden) draws and runs the
// graphics column with "Apply", the four players' key buttons (not in
// mouse mode) and the audio column with the joypads.
void SettingsScreen();

// The pause menu over the frozen, turning picture: kPauseContinue or
// kPauseQuit (engine/frame.h). Runs its own frames through EndFrame; leaves
// the random generator seeded from the clock.
int PauseMenu();

// Saves the back buffer as a PNG (highest compression) in the folder above
// the game folder, with a notice, log lines and the comment "Saved
// Screenshot" whether or not the save worked.
void TakeScreenshot();

// The closing sequence: saves the settings and the score file (SaveForExit), logs the farewell, shows the
// "Thanks for Playing" frame, waits up to about two seconds for the inputs
// that closed the program to be let go and then for any key, joystick
// input, mouse button 1 or 2, Alt+F4 or close request, and ends the process
// with exit code 0. A signal to end skips both waits.
[[noreturn]] void CloseProgram();

// What must be on disk before the program ends: the crash marker of an
// opening in progress removed (an orderly close is not a crash), then
// Setup.ini, then the score file.
void SaveForExit();

// The program's answer to SIGTERM and SIGINT: the closing sequence without
// its waits (when it is already running, it notices the signal itself).
void CloseOnSignal();

// The program's answer to a lost display: logs it and saves; touches no
// part of the display (the process then ends at once).
void CloseOnLostDisplay();

}  // namespace ui
