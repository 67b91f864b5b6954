// Keyboard, mouse and joystick polling. Key codes are the platform's
// virtual-key numbers (Escape 27, Tab 9, arrows 37-40, digits 48-57, letters
// 65-90, F1-F12 112-123, LShift 160, LAlt 164, ...); one table maps the
// window system's scancodes onto them. Every read first pumps pending events.
#pragma once
#include "media/base/mstring.h"

namespace media {

constexpr int kKeyCount = 256;
constexpr int kCharQueueSize = 256;
constexpr int kMaxJoysticks = 8;

int KeyIsDown(int code);    // held at this moment (what a wait for a release needs)
int KeyHitCount(int code);  // presses since the last call for that key, then cleared
// Presses and the system's key repeats while it is held, since the last
// call for that key, then cleared: an editing key held down acts again as
// a held letter types again.
int KeyTypedCount(int code);
int NextChar();             // next typed character (its code), 0 when the queue is empty
// Held, or pressed since the latch before the last (LatchTaps): a press
// however short, even one whose release came with it, reads as held for at
// least one whole frame, whichever of the frame's readers looks first.
// Screens read their once-a-frame inputs with these.
int KeyDownOrTapped(int code);
int MouseDownOrClicked(int button);
// Called once per frame by the frame service: presses older than the
// previous frame stop reading as held.
void LatchTaps();
void FlushInput();          // keys, buttons, hit counts, taps and the character queue
// Drops the presses counted so far (key and button hits and taps, typed
// characters) and keeps what is held: a screen that begins calls it, so
// presses made before it do not act in it.
void FlushHits();

int MouseIsDown(int button);    // 1 left, 2 right, 3 middle
int MouseHitCount(int button);
float VirtualMouseX();
float VirtualMouseY();
void MoveMouse(float x, float y);  // virtual units
void ShowPointer();
void HidePointer();
bool PointerVisible();

// Ports that have had a device, from port 0. An unplugged device keeps its
// port (it reads as not held) and takes it back when plugged in again; a
// new device takes the first port no device has had.
int JoyCount();
// 1 while the port's device is plugged in and answers.
int JoyAttached(int port);
int JoyButtonCaps(int port);  // (1 << buttons) - 1, 0 when the device cannot be queried
Str JoyName(int port);
int JoyButtonDown(int button, int port);
float JoyX(int port);
float JoyY(int port);
float JoyZ(int port);
float JoyR(int port);
float JoyU(int port);
float JoyV(int port);
float JoyHat(int port);  // -1 centred, else a fraction of a turn clockwise from up

// ---- Event entry points used by the back ends (SDL and headless) ----------
namespace input_events {
void Key(int code, bool down);
void KeyRepeat(int code);  // the system repeats a held key
void Char(int code);
void MouseButton(int button, bool down);
void MouseMoveWindow(float x, float y);  // window pixels
// The display's virtual resolution and its units per display pixel (set by
// the display): mouse positions are read in virtual units.
void VirtualScale(float width, float height, float xscale, float yscale);
void FocusChanged();                     // flushes every input state
void CloseRequest();

// Joysticks: the back end describes each port; axes in -1..1.
struct JoyState {
  bool present = false;
  bool queryable = true;
  Str name;
  int buttons = 0;
  float axis[6] = {0, 0, 0, 0, 0, 0};  // X Y Z R U V
  float hat = -1;
  bool button_down[32] = {};
};
JoyState& Joy(int port);  // port 0..kMaxJoysticks-1
void ResetAll();          // back to power-on state (tests)
}  // namespace input_events

}  // namespace media
