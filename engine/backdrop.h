// The tinted, banded backdrop behind every front-end screen. Its tint drifts
// toward BackdropTarget by a sixteenth of the distance each frame.
#pragma once
#include <array>

namespace engine {

extern std::array<float, 3>& BackdropColour;  // red, green, blue, 0..1
extern std::array<float, 3>& BackdropTarget;

void DrawBackdrop();
// The start tint (the hiscore tab's blue), reached at once.
void ResetBackdrop();

}  // namespace engine
