// Start-up and shut-down of the media services, the window caption, close
// requests and ending the process. The services run on the machine given to
// InitMedia (media/platform/backend.h): the SDL back end for the program
// (media/sdl/sdl_backend.h), the headless one for tests
// (media/headless/headless.h).
#pragma once
#include <functional>

#include "media/base/mstring.h"
#include "media/platform/backend.h"

namespace media {

// Initialises every service once on the given machine; the clock starts
// at 0. False when the machine cannot start.
bool InitMedia(const BackendOps& machine);
void ShutdownMedia();

// Reads pending window-system events into the input state. Every input read
// calls it, so callers rarely need to.
void PumpEvents();

void SetWindowCaption(const Str& text);
const Str& WindowCaption();

// 1 once after the user asked to close the window, then 0 until asked again.
int CloseRequested();

// Ends the process with exit code 0: the display, audio and devices are
// shut down here, on the program thread, and the process ends without
// running static destructors or exit handlers (nothing may talk to the
// window system from those). Tests install a hook that unwinds back to the
// harness instead (the hook must not return).
[[noreturn]] void EndProgram();
void SetEndProgramHook(std::function<void()> hook);

// ---- Ending from outside ---------------------------------------------------
// SIGTERM and SIGINT only raise a flag. The next event pump or sleep on the
// program thread runs the end hook once: the program's orderly close, which
// saves and ends without waiting for a key (a hook that comes back lets the
// program go on; with no hook EndProgram runs). A second signal ends the
// process at once, and with a real window a close that has not happened a
// second after the signal is forced.
void SetEndSignalHook(std::function<void()> hook);
bool EndSignalled();  // a SIGTERM or SIGINT has arrived
// Runs when the connection to the window system is lost (a logout, a
// crashed or stopped X server). The hook saves what it can and must not
// touch the display; the process then ends at once with exit code 1.
void SetDisplayLostHook(std::function<void()> hook);

// Changes into the folder that holds the game's "Files/": the executable's
// own folder, else "../share/thornwick/" from it (an installed tree), so the
// assets are found wherever the program is started from.
void ChangeToProgramDir();

}  // namespace media
