// Links between the media modules that are not part of the public interface.
#pragma once
#include <vector>

#include "media/clock.h"
#include "media/graphics.h"
#include "media/platform.h"

namespace media::internal {

// headless.cpp
int VirtualNow();
void VirtualAdvance(int ms);
bool VirtualLocalTime(LocalTime& out);  // false when no time was set
void HeadlessPump();                    // runs due scheduled actions
void HeadlessAfterFlip();               // flip count, flip actions, capture
// The simulated presentation device: SubmitDrawing hands it the quads drawn
// since the last hand-over; a present hands over the rest and waits for it.
void HeadlessSubmit();
void HeadlessBeforePresent();
double HeadlessDrawCost();
const std::vector<DisplayMode>& HeadlessDisplayModes();
void HeadlessReset();

// audio (defined by the audio back ends)
void InitAudioServices(Backend backend);
void ShutdownAudioServices();

// graphics.cpp: the window of the open display (or null), for input scaling.
SDL_Window* CurrentWindow();
// platform.cpp: runs the end-signal hook when a signal is pending (program
// thread only); called by the event pump and by Delay.
void CheckEndSignal();
// Forgets a pending end signal (headless tests).
void ClearEndSignal();
// True once the process is ending (exit handlers running) or the display
// connection is gone: from then on nothing may call SDL, GL or the window
// system; drivers and textures let their handles go instead.
bool PlatformGone();
// Points the window system's fatal-error handler at the display-lost path
// (after SDL opens its connection, and again after every window opening).
void WatchDisplayConnection();

}  // namespace media::internal
