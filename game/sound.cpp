// Game sound cues.
#include "game/sound.h"

#include "audio/sfx.h"

namespace game {

SoundListener OnGameSound = nullptr;

void ResetGameSound() { OnGameSound = nullptr; }

void PlayGameSound(int n, double rate, double volume, double pan) {
  // The listener hears each cue first; the effect then plays through audio::PlaySfx whether or not
  // anyone listens.
  if (OnGameSound) OnGameSound(n, rate, volume, pan);
  audio::PlaySfx(n, rate, volume, pan);
}

}  // namespace game
