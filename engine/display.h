// Display set-up: the usable-mode list, the resolution actually used, the
// driver choice with its crash marker, full-screen depth, the virtual
// resolution by aspect, and the reload of every asset.
#pragma once
#include <array>

namespace engine {

struct DisplayState {
  int DisplayWidth = 800, DisplayHeight = 600;  // the mode in use, pixels
  int VirtualWidth = 1280, VirtualHeight = 960; // drawing space, virtual units
  int DisplayOpen = 0;  // 1 once the first display and loading screen are up
  std::array<int, 2500> ModeWidths{}, ModeHeights{};  // usable modes from entry 1
  int ModeCount = 0;
  // The driver in use is the set-up's own pick (no driver was named): the
  // software driver where the OpenGL is itself a software rasterizer,
  // else OpenGL. Setup.ini then names none.
  bool DriverPicked = false;
};

extern DisplayState Display;
// Back to the start values, no opening in progress (the display itself is
// closed by media).
void ResetDisplay();

// Opens (or reopens) the display from Settings and reloads every asset.
// Runs with the game folder current.
void ApplyGraphicsSettings();

// The player's choice of driver (the settings panel's button): kept from
// now on, and written to Setup.ini.
void ChooseDriver(int slot);

// Removes the crash marker of an opening still in progress. The closing
// sequence calls it: a close while the display is being opened, the assets
// loaded or the engine test run is orderly, not a crash, and must not switch
// the next start to another driver.
void RemoveCrashMarker();

}  // namespace engine
