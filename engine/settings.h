// The settings table (100 integer slots), the control bindings and the audio
// driver list, read from and written to Setup.ini.
#pragma once
#include <array>
#include <vector>

#include "media/base/mstring.h"

namespace engine {

// Slots of Settings.
enum SettingSlot : int {
  Fullscreen = 1,   // 1 full screen, 0 window
  Widescreen = 2,   // set when the display is 16:9 or 16:10
  GfxEngine = 3,    // 0 OpenGL, 1 SDL renderer, 2 software
  ModeIndex = 4,    // position of the resolution in the usable-mode list
  Width = 5,        // requested display size, pixels
  Height = 6,
  ESS = 7,          // slow-system mode: frames shown every other frame
  Master = 11,      // volumes, percent
  Sound = 12,
  Music = 13,
  AudioDriver = 14, // index into AudioDriverList
  ThornsPassed = 15, // thorns passed in all games so far, counted up to kHintThorns
};

// Until a player has passed this many thorns in all, the play screen names
// the controls. A Setup.ini from before the count was kept belongs to
// someone who has played already: it reads as this many.
constexpr int kHintThorns = 10;

extern std::array<int, 100>& Settings;
// Whether Settings[GfxEngine] holds a driver someone named: Setup.ini's
// "GFX Engine" line, the player in the settings panel, or the crash
// fallback. Unnamed (a fresh start), the display set-up picks the driver at
// every opening and Setup.ini is written without one.
extern bool& DriverNamed;
extern std::array<int, 101>& KeyBindings;  // entry (player-1)*20 + control
extern std::vector<media::Str> AudioDriverList;

// The binding an entry has before Setup.ini is read (player 1's controls;
// 0 elsewhere).
int DefaultKeyBinding(int entry);

// Defaults of Settings and player 1's KeyBindings (the audio levels pushed
// along).
void ResetSettings();
// No audio drivers known (tests; the start-up lists them).
void ResetAudioDriverList();
// Hands the volume settings to the audio player; called whenever they change.
void PushAudioLevels();

}  // namespace engine
