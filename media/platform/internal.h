// Links inside media/ that are not part of its public interface.
#pragma once
#include "media/platform/backend.h"
#include "media/platform/clock.h"

namespace media::internal {

// ---- platform.cpp ----
// Runs the end-signal hook when a signal is pending (program thread only);
// called by the event pump and by Delay.
void CheckEndSignal();
// Forgets a pending end signal (headless tests).
void ClearEndSignal();
// True once the process is ending (exit handlers running) or the display
// connection is gone: from then on nothing may call SDL, GL or the window
// system; drivers and textures let their handles go instead.
bool PlatformGone();
// The connection to the window system is lost: runs the display-lost hook
// and ends the process at once with exit code 1.
[[noreturn]] void DisplayLost();
// The machine before InitMedia (the steady clock, and no window, events,
// display modes or sound): a machine without a window starts from a copy.
const BackendOps& RestingMachine();
// EndProgram closes the display through this (set by the render layer).
void SetDisplayCloser(void (*close)());
// The system's local date and time.
LocalTime SystemLocalTime();
// The steady clock in ms since the process started (wraps like a 32-bit
// int), and a real sleep: the clock of every machine that has a real one.
int SteadyNowMs();
void SteadySleepMs(int ms);

// A service above the platform closes its devices through close when the
// media services shut down (once per start; sign up again after a restart).
void AtShutdown(void (*close)());
// True between InitMedia and ShutdownMedia; the count of starts so far.
bool MediaStarted();
int MediaStartCount();

}  // namespace media::internal
