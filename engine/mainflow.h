// Program start-up and the top-level flow: globals, log banner, setup file,
// display and assets, the loading hold, the title menu, the closing sequence.
#pragma once
#include "media/mstring.h"

namespace engine {

// "#269 : Dudiz Thornwick", the window caption.
media::Str WindowTitle();
// The per-game folder inside "Files/": the three-digit week number and "/".
media::Str GameFolderName();

// Start-up up to the title menu: state, log, setup, display, assets, hold.
void StartUp();
// Runs the whole program; ends the process through the closing sequence.
void RunProgram();

}  // namespace engine
