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
double HeadlessDrawCost();
const std::vector<DisplayMode>& HeadlessDisplayModes();
void HeadlessReset();

// audio (defined by the audio back ends)
void InitAudioServices(Backend backend);
void ShutdownAudioServices();

// graphics.cpp: the window of the open display (or null), for input scaling.
SDL_Window* CurrentWindow();

}  // namespace media::internal
