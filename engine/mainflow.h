// Program start-up: globals, log banner, setup file, display and assets, and
// the loading hold. The program (app/) runs the screens after it.
#pragma once
#include "media/base/mstring.h"

namespace engine {

// "#269 : Dudiz Thornwick", the window caption.
media::Str WindowTitle();
// The per-game folder inside "Files/": the three-digit week number and "/".
media::Str GameFolderName();

// Start-up up to the title menu: state, log, setup, display, assets, hold.
void StartUp();

// From the program's folder, loads only what the game's rules read (the
// collision images) as StartUp would, with no display, log or settings: for
// re-simulating replays. False when they cannot be read.
bool LoadRulesData();

}  // namespace engine
