// Controls and key names.
#include "engine/controls.h"

#include <algorithm>

#include "engine/settings.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"

namespace engine {

ControlState Controls;

void ResetControls() { Controls = ControlState{}; }

namespace {

constexpr int kFirstJoystickCode = 300;  // 250 + 50 x joystick 1
constexpr int kHatUp = 20, kHatRight = 25, kHatDown = 28, kHatLeft = 23;
constexpr int kFirstButton = 30, kButtonCount = 19;

// Axis value of a port in the order of the rest table: X, Y, Z, U, V, R.
float AxisValue(int axis, int port) {
  switch (axis) {
    case 0: return media::JoyX(port);
    case 1: return media::JoyY(port);
    case 2: return media::JoyZ(port);
    case 3: return media::JoyU(port);
    case 4: return media::JoyV(port);
    default: return media::JoyR(port);
  }
}

// Rest-table axis of input pairs d/2 = 0..5: Y, X, Z, U, V, R.
constexpr int kAxisOfPair[6] = {1, 0, 2, 3, 4, 5};

// Direction d (0-11) of joystick p held: even d below rest, odd d above.
bool AxisHeld(int p, int d) {
  const int axis = kAxisOfPair[d / 2];
  const float v = AxisValue(axis, p - 1);
  const float rest = Controls.Joy[static_cast<size_t>(p)].rest[static_cast<size_t>(axis)];
  return (d % 2 == 0) ? v < rest - kAxisDeadZone : v > rest + kAxisDeadZone;
}

// Hat ranges overlap on the diagonals, so a diagonal reads as both directions.
bool HatHeld(int p, int d) {
  if (Controls.Joy[static_cast<size_t>(p)].hat == 0) return false;
  const float h = media::JoyHat(p - 1);
  switch (d) {
    case kHatUp: return (h > 0.8f || h < 0.2f) && h >= 0;
    case kHatRight: return h > 0.1f && h < 0.4f;
    case kHatDown: return h > 0.3f && h < 0.7f;
    case kHatLeft: return h > 0.6f && h < 0.9f;
    default: return false;
  }
}

struct NamedCode {
  int code;
  const char* name;
};

// Keys with a name of their own; ranges (digits, letters, keypad, F-keys)
// are handled in KeyName.
constexpr NamedCode kKeyNames[] = {
    {1, "Left Mousebutton"}, {2, "Right Mousebutton"}, {3, "Middle Mousebutton"},
    {8, "Backspace"},        {9, "Tab"},               {12, "Clear"},
    {13, "Return"},          {19, "Pause"},            {20, "CapsLock"},
    {27, "Escape"},          {32, "Space"},            {33, "Page Up"},
    {34, "Page Down"},       {35, "End"},              {36, "Home"},
    {37, "Left"},            {38, "Up"},               {39, "Right"},
    {40, "Down"},            {41, "Select"},           {42, "Print"},
    {43, "Execute"},         {44, "Screen"},           {45, "Insert"},
    {46, "Delete"},          {91, "Sys Left"},         {92, "Sys Right"},
    {106, "*"},              {107, "+"},               {109, "-"},
    {110, "."},              {111, "/"},               {144, "NumLock"},
    {145, "ScrollLock"},     {160, "LShift"},          {161, "RShift"},
    {162, "LControl"},       {163, "RControl"},        {164, "LAlt"},
    {165, "RAlt"},           {173, "Mute"},            {174, "Volume Down"},
    {175, "Volume Up"},      {186, ";"},               {187, "="},
    {188, ","},              {189, "-"},               {190, "."},
    {191, "/"},              {192, "'"},               {219, "["},
    {220, "\\"},             {221, "]"},               {222, "#"},
    {223, "`"},              {226, "\\"},
};

constexpr const char* kAxisNames[12] = {"Y-", "Y+", "X-", "X+", "Z-", "Z+",
                                        "U-", "U+", "V-", "V+", "R-", "R+"};

}  // namespace

int CodeDown(int code) {
  if (code >= 10 && code <= 254) return media::KeyDownOrTapped(code) ? 1 : 0;
  if (code < kFirstJoystickCode) return 0;
  const int p = code / 50 - 5;
  if (p < 1 || p > kMaxPlayers) return 0;  // a hand-edited code beyond joystick 4
  if (Controls.Joy[static_cast<size_t>(p)].enabled == 0) return 0;
  // Unplugged: nothing is held (an axis resting away from 0 would otherwise
  // read as pushed once the device stops reporting).
  if (!media::JoyAttached(p - 1)) return 0;
  const int d = code % 50;
  if (d <= 11) return AxisHeld(p, d) ? 1 : 0;
  if (d == kHatUp || d == kHatRight || d == kHatDown || d == kHatLeft) return HatHeld(p, d) ? 1 : 0;
  // Buttons 0-18 only: 49 would be button 19, which the scan never offers.
  if (d >= kFirstButton && d < kFirstButton + kButtonCount)
    return media::JoyButtonDown(d - kFirstButton, p - 1) ? 1 : 0;
  return 0;
}

int ControlDown(int control, int player) {
  const int entry = (player - 1) * 20 + control;
  if (player < 1 || player > kMaxPlayers || control < 0 || control > 19) return 0;
  return CodeDown(engine::KeyBindings[static_cast<size_t>(entry)]);
}

int ScanInput() {
  if (media::KeyDownOrTapped(media::key::F11) || media::KeyDownOrTapped(media::key::F12)) return 0;
  for (int k = 1; k <= 255; ++k)
    if (media::KeyDownOrTapped(k)) return k;
  for (int p = 1; p <= Controls.JoysticksInUse; ++p) {
    const JoystickCalibration& joy = Controls.Joy[static_cast<size_t>(p)];
    if (joy.enabled == 0 || !media::JoyAttached(p - 1)) continue;
    const int base = 250 + 50 * p;
    for (int d = 0; d <= 11; ++d)
      if (AxisHeld(p, d)) return base + d;
    if (joy.hat == 1) {
      const float h = media::JoyHat(p - 1);
      if (h == 0.0f) return base + kHatUp;
      if (h == 0.25f) return base + kHatRight;
      if (h == 0.5f) return base + kHatDown;
      if (h == 0.75f) return base + kHatLeft;
    }
    const int buttons = std::min(joy.buttonMask, kButtonCount);
    for (int b = 0; b < buttons; ++b)
      if (media::JoyButtonDown(b, p - 1)) return base + kFirstButton + b;
  }
  return 0;
}

media::Str KeyName(int code) {
  if (code >= 48 && code <= 57) return media::Str(1, static_cast<char>('0' + code - 48));
  if (code >= 65 && code <= 90) return media::Str(1, static_cast<char>('A' + code - 65));
  if (code >= 96 && code <= 105) return media::Str(1, static_cast<char>('0' + code - 96));
  if (code >= 112 && code <= 123) return "F" + std::to_string(code - 111);
  for (const NamedCode& k : kKeyNames)
    if (k.code == code) return k.name;
  // Everything else is named as a joystick input; the joystick's number is
  // not part of the name.
  const int d = code % 50;
  if (d >= 0 && d <= 11) return kAxisNames[d];
  if (d == kHatUp) return "Up";
  if (d == kHatRight) return "Right";
  if (d == kHatDown) return "Down";
  if (d == kHatLeft) return "Left";
  return std::to_string(d - kFirstButton);
}

media::Str BoundKeyName(int code) { return code == 0 ? media::Str("?!") : KeyName(code); }

namespace {

void Calibrate(int p) {
  JoystickCalibration& joy = Controls.Joy[static_cast<size_t>(p)];
  const int port = p - 1;
  joy.buttonMask = media::JoyButtonCaps(port);
  joy.name = media::JoyName(port);
  for (int axis = 0; axis < 6; ++axis) joy.rest[static_cast<size_t>(axis)] = AxisValue(axis, port);
  joy.enabled = Controls.SwitchedOn[static_cast<size_t>(p)] != 0 ? 1 : 0;
  joy.hat = media::JoyHat(port) == -1.0f ? 1 : 0;
  joy.calibrated = media::JoyAttached(port) != 0;
}

}  // namespace

void CalibrateJoysticks() {
  Controls.JoysticksInUse = std::min(media::JoyCount(), kMaxPlayers);
  for (auto& joy : Controls.Joy) joy = JoystickCalibration{};
  for (int p = 1; p <= Controls.JoysticksInUse; ++p) Calibrate(p);
}

void RefreshJoysticks() {
  const int count = std::min(media::JoyCount(), kMaxPlayers);
  for (int p = 1; p <= count; ++p) {
    const JoystickCalibration& joy = Controls.Joy[static_cast<size_t>(p)];
    if (!media::JoyAttached(p - 1)) continue;  // unplugged: it keeps its calibration
    // A pad plugged in again into its old port keeps its rest values.
    const bool known = p <= Controls.JoysticksInUse && joy.calibrated && joy.name == media::JoyName(p - 1);
    if (!known) Calibrate(p);
  }
  Controls.JoysticksInUse = std::max(Controls.JoysticksInUse, count);
}

void SwitchJoypad(int n, int on) {
  if (n < 1 || n > kMaxPlayers) return;
  Controls.SwitchedOn[static_cast<size_t>(n)] = on != 0 ? 1 : 0;
  Controls.Joy[static_cast<size_t>(n)].enabled = on != 0 && n <= Controls.JoysticksInUse ? 1 : 0;
}

void ApplyJoypadSwitches() {
  for (int p = 1; p <= Controls.JoysticksInUse; ++p)
    Controls.Joy[static_cast<size_t>(p)].enabled = Controls.SwitchedOn[static_cast<size_t>(p)];
}

}  // namespace engine
