// The tinted, banded backdrop behind every front-end screen. Its tint drifts
// toward BackdropTarget by a sixteenth of the distance each frame.
#pragma once
#include <array>

namespace ui {

extern std::array<float, 3> BackdropColour;  // red, green, blue, 0..1
extern std::array<float, 3> BackdropTarget;

void DrawBackdrop();

}  // namespace ui
