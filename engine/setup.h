// Setup.ini: display, audio and control settings, read once at start-up and
// rewritten whole on Tab, on "Apply" and at exit.
#pragma once

namespace engine {

// Runs with "Files/" current (the file is read there, or from the player's
// config folder when Files is read-only): fills Settings and KeyBindings, picks the audio
// driver (the named one, else a default from AudioDriverList), and remembers
// the folder so that SaveSetup writes the file back to it.
void LoadSetup();
// Rewrites the file whole through a temporary file renamed over the old one,
// in the folder LoadSetup read (before any LoadSetup: the parent of the
// current game folder). The current folder is left as it was.
void SaveSetup();
// Forgets the folder LoadSetup read (tests; a fresh start).
void ResetSetup();

}  // namespace engine
