// The machine under the media services: one table of operations. The SDL
// back end (media/sdl/) fills it for the program with a real window, real
// devices and the real clock; the headless back end (media/headless/) fills
// it for tests with a virtual clock, scripted input, fake display modes and
// offscreen drawing. InitMedia takes the table, and the services call
// through it without asking which machine they run on.
#pragma once
#include <vector>

#include "media/base/mstring.h"
#include "media/platform/clock.h"

struct SDL_Window;

namespace media {

struct DisplayMode {
  int width = 0, height = 0, depth = 0, hertz = 0;  // pixels, bits, Hz
};

// An audio output. A device calls fill from its own thread for interleaved
// stereo float frames; a pulled output has no device, and only whoever reads
// the sound (a test) calls the mixer.
using AudioFill = void (*)(void* user, float* out, int frames);
struct AudioOutput {
  unsigned device = 0;    // 0 for a pulled output
  int rate = 44100;       // frames per second
  int buffer_frames = 0;  // frames per device call (0 for a pulled output)
};

struct BackendOps {
  const char* name;

  // ---- Lifetime ----
  bool (*start)();  // false when the machine cannot start (no display server)
  void (*stop)();
  // Ends the process a second after a SIGTERM the program did not finish
  // (a real program may be stuck in a system call; a test never is).
  bool end_signal_watchdog;

  // ---- Events and the window ----
  void (*pump_events)();                  // pending events into the input state
  void (*display_opened)(SDL_Window* w);  // the display's window (null: closed)
  void (*set_window_title)(const Str& text);
  bool (*window_size)(int& w, int& h);    // false without a window
  void (*warp_mouse)(int x, int y);       // window pixels
  void (*show_cursor)(bool on);

  // ---- Clock ----
  int (*now_ms)();          // ms since start (wraps like a 32-bit int)
  void (*sleep_ms)(int ms);  // ms > 0
  LocalTime (*local_time)();

  // ---- Display ----
  bool offscreen_displays;  // displays open offscreen on the software driver
  int (*display_mode_count)();
  DisplayMode (*display_mode)(int index);
  // What the machine's OpenGL draws with: its GL_RENDERER string ("llvmpipe
  // (LLVM 15.0.6, 256 bits)", a GPU's name), read once per run from a
  // context on a hidden window; "" when there is no OpenGL or it cannot be
  // read.
  Str (*gl_renderer)();
  // Whether the machine refuses displays on a driver slot (the headless
  // machine can, to stand for a driver that fails to open).
  bool (*refuses_driver)(int slot);
  void (*drawing_submitted)();  // the frame's drawing handed to the driver
  void (*before_present)();
  void (*frame_ended)();        // after every flip, display or not

  // ---- Audio output ----
  std::vector<Str> (*audio_drivers)();  // the system's names, best first
  // Opens driver ("" = the system's choice); false when it does not open.
  bool (*open_audio)(const Str& driver, AudioFill fill, void* user, AudioOutput& out);
  void (*close_audio)(const AudioOutput& out);  // waits for fill to return
};

// The table InitMedia was given (the headless one before that).
const BackendOps& Machine();

}  // namespace media
