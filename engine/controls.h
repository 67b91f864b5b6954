// Controls: the input-code space (keys, joystick axes, hats and buttons),
// reading a bound control, finding the first active input for redefinition,
// joystick calibration at start-up, and the display names of codes.
//
// Codes: 0 unassigned; 10-254 keyboard virtual keys; 250 + 50p + d joystick p
// (1-4) input d: 0-11 axis directions (Y-, Y+, X-, X+, Z-, Z+, U-, U+, V-, V+,
// R-, R+), 20/25/28/23 hat up/right/down/left, 30-48 buttons 0-18.
#pragma once
#include <array>

#include "media/base/mstring.h"

namespace engine {

constexpr int kMaxPlayers = 4;
constexpr float kAxisDeadZone = 0.3f;  // an axis must leave its rest value by more than this

// Control numbers of KeyBindings (entry (player-1)*20 + control).
enum Control : int {
  kControlUp = 0,
  kControlLeft = 3,
  kControlRight = 5,
  kControlDown = 8,
  kControlAction1 = 10,  // bottom of the four action buttons ("Fire" in play)
  kControlAction2 = 11,
  kControlAction3 = 12,
  kControlAction4 = 13,
};

// Calibration of one joystick, taken while it is untouched: at start-up,
// or in the frame a pad plugged in later is first seen.
struct JoystickCalibration {
  int enabled = 0;              // calibrated and switched on: its inputs are read
  bool calibrated = false;      // the rest values came from the plugged-in device
  int hat = 0;                  // 1: the hat read "centred" at calibration
  std::array<float, 6> rest{};  // X, Y, Z, U, V, R rest values (-1..1)
  int buttonMask = 0;           // one bit per button the device has
  media::Str name;
};

struct ControlState {
  int JoysticksInUse = 0;  // joystick ports seen so far, at most 4
  std::array<JoystickCalibration, kMaxPlayers + 1> Joy;  // entries 1-4 used
  // The player's on/off choice per joypad (entries 1-4), kept in Setup.ini
  // ("Joypad=n,0" for one switched off); every pad is on until then.
  std::array<int, kMaxPlayers + 1> SwitchedOn{1, 1, 1, 1, 1};
  int ControlMode = 0;     // 0 keys and joypads, 1 mouse
};

extern ControlState Controls;
// No joysticks, keys-and-joypads mode (tests; CalibrateJoysticks fills it).
void ResetControls();

// 1 while the input of that code is held.
int CodeDown(int code);
// CodeDown of the code bound to that control of that player (1-4).
int ControlDown(int control, int player);
// The first input found active (keys first, then joysticks), or 0. F11 and
// F12 block it: they cannot be assigned.
int ScanInput();
// The display name of a code.
media::Str KeyName(int code);
// The name shown for a bound control: "?!" when nothing is assigned.
media::Str BoundKeyName(int code);
// Counts the joysticks (at most 4) and records their rest values.
void CalibrateJoysticks();
// Takes in pads plugged in since: a new port (or one whose pad was not
// plugged in when it was calibrated, or now holds another pad) is
// calibrated and counted, so the pad can be used at once. Run every frame.
void RefreshJoysticks();
// Switches joypad n (1-4) on or off, and remembers the choice for Setup.ini.
void SwitchJoypad(int n, int on);
// Applies SwitchedOn to the calibrated pads (after Setup.ini is read).
void ApplyJoypadSwitches();

}  // namespace engine
