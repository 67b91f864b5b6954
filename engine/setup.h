// Setup.ini: display, audio and control settings, read once at start-up and
// rewritten whole on Tab, on "Apply" and at exit.
#pragma once

namespace engine {

// Runs with "Files/" current: fills Settings and KeyBindings, picks the audio driver.
void LoadSetup();
// Runs with the game folder current and leaves it current.
void SaveSetup();

}  // namespace engine
