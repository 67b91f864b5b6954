// Numbered sound effects on a ring of channels. The channel table is shared
// with the music player (slots 0-4) and the start-up jingle (slot 256).
#pragma once
#include <array>

#include "media/sound/audio.h"

namespace audio {

constexpr int kSfxCount = 201;       // effect numbers 0-200; 0 stays empty
constexpr int kChannelSlots = 260;
constexpr int kMusicSlotsEnd = 19;   // StopSong clears slots 0-19
constexpr int kRingFirst = 20;       // the effect ring: slots 20-255
constexpr int kRingLast = 255;
constexpr int kJingleSlot = 256;     // "open.ogg" at the first start

// Loudness in percent (0-100), pushed in by the owner of the settings
// whenever they change; the effects and the music read them when they play.
struct LevelSet {
  int master = 50;
  int sound = 50;
  int music = 50;
};
extern LevelSet Levels;
void SetLevels(int master, int sound, int music);

// The effects the game and the screens play, by number (file "nnn.wav").
enum SfxId : int {
  kSfxPass = 2,          // a thorn passed (pitch climbs with the combo)
  kSfxBounce = 3,        // the ball touches the floor
  kSfxSuperPass = 4,     // a pass during a super run
  kSfxCrash = 5,         // the ball touches a thorn ...
  kSfxCrashRing = 6,     // ... and the ring played with it
  kSfxFire = 7,          // a shot leaves the ball
  kSfxThornShot = 8,     // a shot breaks a thorn
  kSfxNoShot = 9,        // fire pressed with no shot charged
  kSfxShotCharged = 10,  // the meter filled one more shot
  kSfxMenuMove = 98,     // a menu choice moves or is taken
  kSfxMenuSelect = 99,   // a field or button of a form is chosen
};

// Effect table: sound n from "nnn.wav"; null where no file was found.
extern std::array<media::SoundPtr, kSfxCount>& SfxTable;
// Channel table; null = empty slot.
extern std::array<media::ChannelPtr, kChannelSlots>& Channels;
// Slot of the most recent effect; starts at 20, so the first effect uses 21.
extern int& RingPosition;

// Loads effect n (1-200) from path into the table; false (slot emptied) when
// the file is missing or damaged, or n is outside the table.
bool LoadSfx(int n, const media::Str& path);

// Plays effect n once. rate is clamped to 0.25-4, volume to 0-1, pan to -1..1
// (a value that is not a number becomes the lower bound). Loudness is
// Master x Sound / 10000 x volume. Silent when Sound <= 0, the effect is
// missing, n is outside 0-200 or no channel can be had.
void PlaySfx(int n, double rate = 1.0, double volume = 1.0, double pan = 0.0);

// Empties the effect table before the effects are loaded again (sounds that
// are playing play on).
void ClearSfx();
// Keeps the start-up jingle's channel in slot 256.
void SetJingleChannel(media::ChannelPtr channel);

// Stops every channel, empties both tables and puts the ring back at 20.
void ResetSfx();

}  // namespace audio
