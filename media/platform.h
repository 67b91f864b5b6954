// Start-up and shut-down of the media services, the window caption, close
// requests and ending the process. Two back ends exist: Sdl (a real window,
// real devices, the real clock) and Headless (offscreen drawing with the
// software driver, scripted input, a virtual clock; see media/headless.h).
#pragma once
#include <functional>

#include "media/mstring.h"

namespace media {

enum class Backend { Sdl, Headless };

// Initialises every service once; the clock starts at 0.
bool InitMedia(Backend backend);
void ShutdownMedia();
Backend CurrentBackend();
bool IsHeadless();

// Reads pending window-system events into the input state. Every input read
// calls it, so callers rarely need to.
void PumpEvents();

void SetWindowCaption(const Str& text);
const Str& WindowCaption();

// 1 once after the user asked to close the window, then 0 until asked again.
int CloseRequested();

// Ends the process with exit code 0. Tests install a hook that unwinds back
// to the harness instead (the hook must not return).
[[noreturn]] void EndProgram();
void SetEndProgramHook(std::function<void()> hook);

// Changes into the folder that holds the game's "Files/": the executable's
// own folder, else "../share/thornwick/" from it (an installed tree), so the
// assets are found wherever the program is started from.
void ChangeToProgramDir();

}  // namespace media
