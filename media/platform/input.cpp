// Input state: keys, mouse and joysticks as the back ends report them, read
// by the polling functions. The back ends feed it through input_events.
#include "media/platform/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <utility>

#include "media/platform/backend.h"
#include "media/platform/keys.h"
#include "media/platform/letterbox.h"
#include "media/platform/platform.h"

namespace media {

// ---- State (lives for the whole run; wiped by FlushInput / ResetAll) ----------
namespace {
// Taps: bit 0 set by a press since the last LatchTaps, bit 1 by one in the
// frame before.
constexpr uint8_t kTapNow = 1, kTapBefore = 2;

struct InputState {
  std::array<bool, kKeyCount> key_down{};
  std::array<int, kKeyCount> key_hits{};
  std::array<int, kKeyCount> key_typed{};  // presses and repeats
  std::array<uint8_t, kKeyCount> key_taps{};
  std::array<uint8_t, 4> mouse_taps{};
  std::deque<int> chars;  // at most kCharQueueSize
  std::array<bool, 4> mouse_down{};
  std::array<int, 4> mouse_hits{};
  float mouse_x = 0, mouse_y = 0;  // window pixels
  bool pointer_visible = true;
  std::array<input_events::JoyState, kMaxJoysticks> joy{};
};
InputState g_in;

// The virtual resolution and its units per display pixel, as the display
// last set them (kept across input resets: the display stays as it is).
struct DisplayScale {
  float width = 0, height = 0;
  float xscale = 1, yscale = 1;
};
DisplayScale g_scale;

bool ValidKey(int code) { return code >= 0 && code < kKeyCount; }
bool ValidButton(int b) { return b >= 1 && b <= 3; }
const input_events::JoyState* JoyAt(int port) {
  PumpEvents();
  if (port < 0 || port >= kMaxJoysticks || !g_in.joy[port].present) return nullptr;
  return &g_in.joy[port];
}
float Axis(int port, int axis) {
  const auto* j = JoyAt(port);
  return j ? j->axis[axis] : 0.0f;
}
}  // namespace

// ---- Keyboard ------------------------------------------------------------------
int KeyIsDown(int code) {
  PumpEvents();
  return ValidKey(code) && g_in.key_down[code] ? 1 : 0;
}

int KeyHitCount(int code) {
  PumpEvents();
  if (!ValidKey(code)) return 0;
  return std::exchange(g_in.key_hits[code], 0);
}

int KeyTypedCount(int code) {
  PumpEvents();
  if (!ValidKey(code)) return 0;
  return std::exchange(g_in.key_typed[code], 0);
}

int NextChar() {
  PumpEvents();
  if (g_in.chars.empty()) return 0;
  const int c = g_in.chars.front();
  g_in.chars.pop_front();
  return c;
}

int KeyDownOrTapped(int code) {
  PumpEvents();
  return ValidKey(code) && (g_in.key_down[code] || g_in.key_taps[code] != 0) ? 1 : 0;
}

int MouseDownOrClicked(int button) {
  PumpEvents();
  return ValidButton(button) && (g_in.mouse_down[button] || g_in.mouse_taps[button] != 0) ? 1 : 0;
}

void LatchTaps() {
  for (uint8_t& t : g_in.key_taps) t = (t & kTapNow) ? kTapBefore : 0;
  for (uint8_t& t : g_in.mouse_taps) t = (t & kTapNow) ? kTapBefore : 0;
}

void FlushHits() {
  PumpEvents();
  g_in.key_hits.fill(0);
  g_in.key_typed.fill(0);
  g_in.key_taps.fill(0);
  g_in.chars.clear();
  g_in.mouse_hits.fill(0);
  g_in.mouse_taps.fill(0);
}

void FlushInput() {
  FlushHits();
  g_in.key_down.fill(false);
  g_in.mouse_down.fill(false);
}

// ---- Mouse ---------------------------------------------------------------------
int MouseIsDown(int button) {
  PumpEvents();
  return ValidButton(button) && g_in.mouse_down[button] ? 1 : 0;
}

int MouseHitCount(int button) {
  PumpEvents();
  if (!ValidButton(button)) return 0;
  return std::exchange(g_in.mouse_hits[button], 0);
}

namespace {

// Window pixels to virtual units: virtual = (window - origin) x scale. The
// drivers show the picture in the part of the window FitPicture gives (bars
// around it when the window has another shape), so the pointer maps through
// that same rectangle; the window's real size counts, not the size asked
// for: a window manager may resize or maximise it, and full screen without
// a mode switch makes it the desktop's size.
struct MouseMap {
  float ox = 0, oy = 0;  // window pixels: the picture's top-left corner
  float sx = 1, sy = 1;  // virtual units per window pixel
};

MouseMap CurrentMouseMap() {
  MouseMap m{0, 0, g_scale.xscale, g_scale.yscale};
  if (g_scale.width <= 0 || g_scale.height <= 0 || g_scale.xscale <= 0 || g_scale.yscale <= 0) return m;
  int ww = 0, wh = 0;
  if (!Machine().window_size(ww, wh) || ww <= 0 || wh <= 0) return m;
  // The picture is the display's: the virtual size over its units per pixel.
  const int pw = static_cast<int>(std::lround(g_scale.width / g_scale.xscale));
  const int ph = static_cast<int>(std::lround(g_scale.height / g_scale.yscale));
  const PictureRect r = FitPicture(pw, ph, ww, wh);
  m.ox = static_cast<float>(r.x);
  m.oy = static_cast<float>(r.y);
  m.sx = g_scale.width / static_cast<float>(std::max(r.w, 1));
  m.sy = g_scale.height / static_cast<float>(std::max(r.h, 1));
  return m;
}

}  // namespace

float VirtualMouseX() {
  PumpEvents();
  const MouseMap m = CurrentMouseMap();
  return (g_in.mouse_x - m.ox) * m.sx;
}

float VirtualMouseY() {
  PumpEvents();
  const MouseMap m = CurrentMouseMap();
  return (g_in.mouse_y - m.oy) * m.sy;
}

void MoveMouse(float x, float y) {
  const MouseMap m = CurrentMouseMap();
  const float wx = (m.sx > 0 ? x / m.sx : x) + m.ox;
  const float wy = (m.sy > 0 ? y / m.sy : y) + m.oy;
  g_in.mouse_x = wx;
  g_in.mouse_y = wy;
  Machine().warp_mouse(static_cast<int>(wx), static_cast<int>(wy));
}

void ShowPointer() {
  g_in.pointer_visible = true;
  Machine().show_cursor(true);
}

void HidePointer() {
  g_in.pointer_visible = false;
  Machine().show_cursor(false);
}

bool PointerVisible() { return g_in.pointer_visible; }

// ---- Joysticks -----------------------------------------------------------------
int JoyCount() {
  PumpEvents();
  int n = 0;
  while (n < kMaxJoysticks && g_in.joy[n].present) ++n;
  return n;
}

int JoyAttached(int port) {
  const auto* j = JoyAt(port);
  return j && j->queryable ? 1 : 0;
}

int JoyButtonCaps(int port) {
  const auto* j = JoyAt(port);
  if (!j || !j->queryable) return 0;
  const int b = j->buttons < 31 ? j->buttons : 31;
  return static_cast<int>((1u << b) - 1u);
}

Str JoyName(int port) {
  const auto* j = JoyAt(port);
  return j ? j->name : Str();
}

int JoyButtonDown(int button, int port) {
  const auto* j = JoyAt(port);
  if (!j || button < 0 || button >= 32) return 0;
  return j->button_down[button] ? 1 : 0;
}

float JoyX(int port) { return Axis(port, 0); }
float JoyY(int port) { return Axis(port, 1); }
float JoyZ(int port) { return Axis(port, 2); }
float JoyR(int port) { return Axis(port, 3); }
float JoyU(int port) { return Axis(port, 4); }
float JoyV(int port) { return Axis(port, 5); }

float JoyHat(int port) {
  const auto* j = JoyAt(port);
  return j ? j->hat : -1.0f;
}

// ---- Event entry points --------------------------------------------------------
namespace input_events {

void Key(int code, bool down) {
  if (!ValidKey(code) || code == 0) return;
  if (down && !g_in.key_down[code]) {
    ++g_in.key_hits[code];
    ++g_in.key_typed[code];
    g_in.key_taps[code] |= kTapNow;
  }
  g_in.key_down[code] = down;
}

void KeyRepeat(int code) {
  if (ValidKey(code) && code != 0 && g_in.key_down[code]) ++g_in.key_typed[code];
}

void Char(int code) {
  if (code <= 0) return;
  if (static_cast<int>(g_in.chars.size()) >= kCharQueueSize) return;  // queue full: dropped
  g_in.chars.push_back(code);
}

void MouseButton(int button, bool down) {
  if (!ValidButton(button)) return;
  if (down && !g_in.mouse_down[button]) {
    ++g_in.mouse_hits[button];
    g_in.mouse_taps[button] |= kTapNow;
  }
  g_in.mouse_down[button] = down;
}

void MouseMoveWindow(float x, float y) {
  g_in.mouse_x = x;
  g_in.mouse_y = y;
}

void VirtualScale(float width, float height, float xscale, float yscale) {
  g_scale = {width, height, xscale, yscale};
}

void FocusChanged() {
  g_in.key_down.fill(false);
  g_in.key_hits.fill(0);
  g_in.key_typed.fill(0);
  g_in.key_taps.fill(0);
  g_in.chars.clear();
  g_in.mouse_down.fill(false);
  g_in.mouse_hits.fill(0);
  g_in.mouse_taps.fill(0);
}

JoyState& Joy(int port) { return g_in.joy[static_cast<size_t>(port) % kMaxJoysticks]; }

void ResetAll() { g_in = InputState{}; }

}  // namespace input_events
}  // namespace media
