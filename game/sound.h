// The game's sound cues. Every effect the game plays goes through here, so a
// listener (tests, replays) can follow them without an audio device.
#pragma once

namespace game {

using SoundListener = void (*)(int n, double rate, double volume, double pan);
extern SoundListener OnGameSound;  // null: nobody listens
// Nobody listens (tests).
void ResetGameSound();

// Plays sound effect n and tells the listener.
void PlayGameSound(int n, double rate, double volume, double pan);

}  // namespace game
