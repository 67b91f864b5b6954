// Numbered sound effects on a ring of channels.
#pragma once

namespace audio {

// Plays sound effect n (1-200) at a rate, volume (0-1) and pan (-1..1).
void PlaySfx(int n, double rate = 1.0, double volume = 1.0, double pan = 0.0);

}  // namespace audio
