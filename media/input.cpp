// Input state: keys, mouse and joysticks as the back ends report them, read
// by the polling functions. The back ends feed it through input_events.
#include "media/input.h"

#include <SDL.h>

#include <array>
#include <deque>

#include "media/graphics.h"
#include "media/internal.h"
#include "media/keys.h"
#include "media/platform.h"

namespace media {

// ---- State (lives for the whole run; wiped by FlushInput / ResetAll) ----------
namespace {
// One instance holds all polled input. Key and mouse arrays are indexed by code or button number.
// The *_down flags follow the last event. The *_hits counters grow on each up-to-down change and
// are emptied by the HitCount readers.
struct InputState {
  std::array<bool, kKeyCount> key_down{};
  std::array<int, kKeyCount> key_hits{};
  // Char drops new characters once this holds kCharQueueSize, so the oldest typed text is kept.
  std::deque<int> chars;  // at most kCharQueueSize
  std::array<bool, 4> mouse_down{};
  std::array<int, 4> mouse_hits{};
  // Stored in window pixels and converted on every read through MouseScale, so a window resize
  // takes effect without rescaling stored positions.
  float mouse_x = 0, mouse_y = 0;  // window pixels
  bool pointer_visible = true;
  std::array<input_events::JoyState, kMaxJoysticks> joy{};
};
InputState g_in;

bool ValidKey(int code) { return code >= 0 && code < kKeyCount; }
// Button 1 is left, 2 right and 3 middle, as PumpSdl maps them. Index 0 of the four-slot mouse
// arrays is never used.
bool ValidButton(int b) { return b >= 1 && b <= 3; }
// Pumps first so the state is current. Yields null for a port out of range or one no device has
// had. A port whose device is unplugged is still returned, and its fields were reset by the
// refresh.
const input_events::JoyState* JoyAt(int port) {
  PumpEvents();
  if (port < 0 || port >= kMaxJoysticks || !g_in.joy[port].present) return nullptr;
  return &g_in.joy[port];
}
// The callers below pass only 0..5, in the order X Y Z R U V. Without a joystick an axis reads 0.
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

// Read-and-clear: two presses since the last call return 2, and an immediate second call returns
// 0.
int KeyHitCount(int code) {
  PumpEvents();
  if (!ValidKey(code)) return 0;
  const int n = g_in.key_hits[code];
  g_in.key_hits[code] = 0;
  return n;
}

// First in, first out. Char never queues a code of 0 or below, so 0 always means the queue is
// empty.
int NextChar() {
  PumpEvents();
  if (g_in.chars.empty()) return 0;
  const int c = g_in.chars.front();
  g_in.chars.pop_front();
  return c;
}

// Pumps before clearing, so events already waiting are discarded too. Joysticks, the pointer
// position and its visibility are kept.
void FlushInput() {
  PumpEvents();
  g_in.key_down.fill(false);
  g_in.key_hits.fill(0);
  g_in.chars.clear();
  g_in.mouse_down.fill(false);
  g_in.mouse_hits.fill(0);
}

// ---- Mouse ---------------------------------------------------------------------
int MouseIsDown(int button) {
  PumpEvents();
  return ValidButton(button) && g_in.mouse_down[button] ? 1 : 0;
}

int MouseHitCount(int button) {
  PumpEvents();
  if (!ValidButton(button)) return 0;
  const int n = g_in.mouse_hits[button];
  g_in.mouse_hits[button] = 0;
  return n;
}

namespace {

// Virtual units per window unit. Every driver stretches the frame over the
// whole window, so the window's real size counts, not the size asked for:
// a window manager may resize or maximise it, and full screen without a
// mode switch makes it the desktop's size.
void MouseScale(float& sx, float& sy) {
  // Falls back to the render state's scales when there is no window, no virtual resolution, or the
  // window reports a zero size. Example: 800x600 virtual in a 1600x1200 window gives sx = 0.5, so
  // window x 400 reads as 200.
  const auto& rs = RenderState();
  sx = rs.vres_mousexscale;
  sy = rs.vres_mouseyscale;
  SDL_Window* w = internal::CurrentWindow();
  if (!w || rs.vres_width <= 0 || rs.vres_height <= 0) return;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w, &ww, &wh);
  if (ww > 0 && wh > 0) {
    sx = rs.vres_width / static_cast<float>(ww);
    sy = rs.vres_height / static_cast<float>(wh);
  }
}

}  // namespace

float VirtualMouseX() {
  PumpEvents();
  float sx, sy;
  MouseScale(sx, sy);
  return g_in.mouse_x * sx;
}

float VirtualMouseY() {
  PumpEvents();
  float sx, sy;
  MouseScale(sx, sy);
  return g_in.mouse_y * sy;
}

// The inverse of the read. With sx = 0.5, virtual x 200 becomes window x 400. It is stored
// directly, so a read right after returns it without waiting for an event. A scale of 0 or below
// leaves the coordinates as window pixels.
void MoveMouse(float x, float y) {
  float sx, sy;
  MouseScale(sx, sy);
  const float wx = sx > 0 ? x / sx : x;
  const float wy = sy > 0 ? y / sy : y;
  g_in.mouse_x = wx;
  g_in.mouse_y = wy;
  if (SDL_Window* w = internal::CurrentWindow())
    SDL_WarpMouseInWindow(w, static_cast<int>(wx), static_cast<int>(wy));
}

// The flag is kept even on the headless back end, which skips the SDL call, so PointerVisible
// still reports what was asked.
void ShowPointer() {
  g_in.pointer_visible = true;
  if (!IsHeadless()) SDL_ShowCursor(SDL_ENABLE);
}

void HidePointer() {
  g_in.pointer_visible = false;
  if (!IsHeadless()) SDL_ShowCursor(SDL_DISABLE);
}

bool PointerVisible() { return g_in.pointer_visible; }

// ---- Joysticks -----------------------------------------------------------------
int JoyCount() {
  // Counts present ports from 0 up to the first absent one; any present port after a gap is not
  // counted.
  PumpEvents();
  int n = 0;
  while (n < kMaxJoysticks && g_in.joy[n].present) ++n;
  return n;
}

// An unplugged device's port reads 0 here, while JoyName still returns its name.
int JoyAttached(int port) {
  const auto* j = JoyAt(port);
  return j && j->queryable ? 1 : 0;
}

int JoyButtonCaps(int port) {
  const auto* j = JoyAt(port);
  if (!j || !j->queryable) return 0;
  // Capped at 31 so the shift stays below 32 and the mask fits in an int. Example: 12 buttons give
  // 0xFFF.
  const int b = j->buttons < 31 ? j->buttons : 31;
  return static_cast<int>((1u << b) - 1u);
}

Str JoyName(int port) {
  const auto* j = JoyAt(port);
  return j ? j->name : Str();
}

int JoyButtonDown(int button, int port) {
  const auto* j = JoyAt(port);
  // Buttons count from 0, and 0..31 matches the 32 flags that RefreshJoystickPorts fills.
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
  // -1 means centred or no joystick. Otherwise it is the fraction of a clockwise turn from up:
  // 0.25 right, 0.5 down.
  return j ? j->hat : -1.0f;
}

// ---- Scancode table ------------------------------------------------------------
int KeyCodeForScancode(int sc) {
  // Contiguous SDL ranges map by offset. An unknown scancode gives 0, which input_events::Key
  // ignores.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return key::A + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return key::Digit1 + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return key::F1 + (sc - SDL_SCANCODE_F1);
  // SDL places KP_0 after KP_9 and 0 after 9, so those two are handled in the switch instead of
  // the ranges.
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return key::Keypad0 + 1 + (sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    case SDL_SCANCODE_0: return key::Digit0;
    case SDL_SCANCODE_RETURN: return key::Enter;
    case SDL_SCANCODE_ESCAPE: return key::Escape;
    case SDL_SCANCODE_BACKSPACE: return key::Backspace;
    case SDL_SCANCODE_TAB: return key::Tab;
    case SDL_SCANCODE_SPACE: return key::Space;
    case SDL_SCANCODE_MINUS: return 189;
    case SDL_SCANCODE_EQUALS: return 187;
    case SDL_SCANCODE_LEFTBRACKET: return 219;
    case SDL_SCANCODE_RIGHTBRACKET: return 221;
    case SDL_SCANCODE_BACKSLASH: return 220;
    case SDL_SCANCODE_NONUSHASH: return 222;
    case SDL_SCANCODE_SEMICOLON: return 186;
    case SDL_SCANCODE_APOSTROPHE: return 192;
    case SDL_SCANCODE_GRAVE: return 223;
    case SDL_SCANCODE_COMMA: return 188;
    case SDL_SCANCODE_PERIOD: return 190;
    case SDL_SCANCODE_SLASH: return 191;
    case SDL_SCANCODE_NONUSBACKSLASH: return 226;
    case SDL_SCANCODE_CAPSLOCK: return key::CapsLock;
    case SDL_SCANCODE_PRINTSCREEN: return 44;
    case SDL_SCANCODE_SCROLLLOCK: return 145;
    case SDL_SCANCODE_PAUSE: return key::Pause;
    case SDL_SCANCODE_INSERT: return key::Insert;
    case SDL_SCANCODE_HOME: return key::Home;
    case SDL_SCANCODE_PAGEUP: return key::PageUp;
    case SDL_SCANCODE_DELETE: return key::Delete;
    case SDL_SCANCODE_END: return key::End;
    case SDL_SCANCODE_PAGEDOWN: return key::PageDown;
    case SDL_SCANCODE_RIGHT: return key::Right;
    case SDL_SCANCODE_LEFT: return key::Left;
    case SDL_SCANCODE_DOWN: return key::Down;
    case SDL_SCANCODE_UP: return key::Up;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 144;
    case SDL_SCANCODE_KP_DIVIDE: return 111;
    case SDL_SCANCODE_KP_MULTIPLY: return 106;
    case SDL_SCANCODE_KP_MINUS: return 109;
    case SDL_SCANCODE_KP_PLUS: return 107;
    // Both Enter keys share one code, so holding either reads as one key.
    case SDL_SCANCODE_KP_ENTER: return key::Enter;
    case SDL_SCANCODE_KP_0: return key::Keypad0;
    case SDL_SCANCODE_KP_PERIOD: return 110;
    case SDL_SCANCODE_CLEAR: return 12;
    case SDL_SCANCODE_SELECT: return 41;
    case SDL_SCANCODE_EXECUTE: return 43;
    case SDL_SCANCODE_LCTRL: return key::LeftCtrl;
    case SDL_SCANCODE_LSHIFT: return key::LeftShift;
    case SDL_SCANCODE_LALT: return key::LeftAlt;
    case SDL_SCANCODE_LGUI: return 91;
    case SDL_SCANCODE_RCTRL: return key::RightCtrl;
    case SDL_SCANCODE_RSHIFT: return key::RightShift;
    case SDL_SCANCODE_RALT: return key::RightAlt;
    case SDL_SCANCODE_RGUI: return 92;
    case SDL_SCANCODE_MUTE: return 173;
    case SDL_SCANCODE_VOLUMEUP: return 175;
    case SDL_SCANCODE_VOLUMEDOWN: return 174;
    default: return 0;
  }
}

// ---- Event entry points --------------------------------------------------------
namespace input_events {

void Key(int code, bool down) {
  if (!ValidKey(code) || code == 0) return;
  // A hit counts only on an up-to-down change, so a second down while held adds nothing.
  if (down && !g_in.key_down[code]) ++g_in.key_hits[code];
  g_in.key_down[code] = down;
}

void Char(int code) {
  if (code <= 0) return;
  if (static_cast<int>(g_in.chars.size()) >= kCharQueueSize) return;  // queue full: dropped
  g_in.chars.push_back(code);
}

void MouseButton(int button, bool down) {
  if (!ValidButton(button)) return;
  if (down && !g_in.mouse_down[button]) ++g_in.mouse_hits[button];
  g_in.mouse_down[button] = down;
}

// Takes raw window pixels, with no scaling.
void MouseMoveWindow(float x, float y) {
  g_in.mouse_x = x;
  g_in.mouse_y = y;
}

void FocusChanged() {
  // Same wipe as FlushInput but without pumping, since it runs from inside the pump. A key
  // released while another window has focus would otherwise read as held.
  g_in.key_down.fill(false);
  g_in.key_hits.fill(0);
  g_in.chars.clear();
  g_in.mouse_down.fill(false);
  g_in.mouse_hits.fill(0);
}

// The port is wrapped modulo kMaxJoysticks, so any value, negative ones included after the size_t
// cast, lands in range.
JoyState& Joy(int port) { return g_in.joy[static_cast<size_t>(port) % kMaxJoysticks]; }

// Replaces everything, joysticks included, and sets the pointer flag back to visible.
void ResetAll() { g_in = InputState{}; }

}  // namespace input_events
}  // namespace media
