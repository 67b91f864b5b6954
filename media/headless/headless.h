// The headless back end, for tests: a virtual clock, scripted input, the
// offscreen frame, a simulated slow machine, and the fake display modes and
// sound systems. Start it with InitMedia(HeadlessBackend()); the controls
// below are only meaningful then.
#pragma once
#include <functional>
#include <vector>

#include "media/platform/backend.h"
#include "media/platform/clock.h"
#include "media/render/graphics.h"

namespace media {
const BackendOps& HeadlessBackend();
}  // namespace media

namespace media::headless {

// ---- Virtual clock -------------------------------------------------------------
void SetClock(int ms);
void AdvanceClock(int ms);
void SetLocalTime(const LocalTime& t);  // what CurrentLocalTime() reports
// Runs after every reading of the local time (once; a test can move the time
// on between two readings, as a real clock does at midnight).
void AfterLocalTimeRead(std::function<void()> action);

// ---- Scripted input ------------------------------------------------------------
// Immediate changes, as if the event had just arrived.
void PressKey(int code);    // down (counts a hit)
void ReleaseKey(int code);
void TapKey(int code);      // down and up at once: one hit, not held
void RepeatKey(int code);   // the system's repeat of a held key
void TypeText(const Str& text);  // characters into the NextChar queue
void MoveMouseTo(float virtual_x, float virtual_y);
void PressMouse(int button);
void ReleaseMouse(int button);
// A joystick at rest: axes 0, hat centred (-1), no button held.
void AttachJoystick(int port, const Str& name, int buttons);
void DetachJoystick(int port);
void SetJoyAxis(int port, int axis, float value);  // axis 0 X, 1 Y, 2 Z, 3 R, 4 U, 5 V
void SetJoyHat(int port, float value);
void SetJoyButton(int port, int button, bool down);
void RequestClose();
void LoseFocus();

// Scheduled actions: run when the virtual clock reaches ms (checked at every
// event pump), or right after the given presented frame (1 = first flip).
void At(int ms, std::function<void()> action);
void AtFlip(int flip, std::function<void()> action);
// Called after every flip with the flip number; return false to unregister.
void OnFlip(std::function<bool(int flip)> action);
int FlipCount();
// Drops every scheduled action and input state.
void ResetScript();

// ---- Frames --------------------------------------------------------------------
// The back buffer as it is now (display pixels).
TPixmap Screen();
// When on, every flip copies the shown frame; LastPresented() returns it.
void CapturePresented(bool on);
const TPixmap& LastPresented();

// ---- Simulated machine ---------------------------------------------------------
// Virtual milliseconds each drawn quad costs (0 = free); lets the start-up
// benchmark see a slow machine.
void SetDrawCost(double ms_per_quad);
// Virtual milliseconds each drawn quad costs a simulated presentation device
// (a GPU, or a GL that rasterizes on its own threads): the cost runs from
// when the quads are handed over (SubmitDrawing, or the present itself), in
// parallel with the program, and a present first waits for the device to
// finish. Drawing itself is then free for the program.
void SetPresentCost(double ms_per_quad);
// What the machine's (pretend) OpenGL draws with, as a GL_RENDERER string;
// "" (the start value) when it cannot be read.
void SetGLRenderer(const Str& renderer);
// Displays on this driver slot fail to open (-1, the start value: none do).
void RefuseDriver(int slot);
// The size the pretend window reports, which the pointer is mapped through;
// 0 x 0 (the start value, and after ResetScript): no window.
void SetWindowSize(int w, int h);
// The display modes the (fake) adapter offers.
void SetDisplayModes(const std::vector<DisplayMode>& modes);
// The sound systems the machine lists (SDL's driver names).
void SetAudioDrivers(const std::vector<Str>& names);

}  // namespace media::headless
