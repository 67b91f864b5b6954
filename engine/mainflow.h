// Program start-up and the top-level flow: globals, log banner, setup file,
// display and assets, the loading hold, the title menu, the closing sequence.
#pragma once

namespace engine {

// Runs the whole program; ends the process through the closing sequence.
void RunProgram();

}  // namespace engine
