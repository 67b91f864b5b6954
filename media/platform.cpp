// Start-up of the media services and the SDL event pump.
#include "media/platform.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <cstring>
#include <thread>

#include "media/files.h"
#include "media/input.h"
#include "media/internal.h"
#include "media/paths.h"

namespace media {

namespace {
// A joystick port. A device keeps its port when it is unplugged (the port
// then reads as not held), and takes it back when it is plugged in again,
// so that the other pads are never renumbered under their players'
// bindings and calibration.
struct JoyPort {
  SDL_Joystick* joy = nullptr;  // the open device; null while unplugged
  SDL_JoystickGUID guid{};      // the device that had the port last
  Str name;
  bool used = false;            // some device has had this port
};

struct PlatformState {
  bool initialised = false;
  Backend backend = Backend::Headless;
  Str caption;
  int close_requests = 0;
  std::function<void()> end_hook;
  std::array<JoyPort, kMaxJoysticks> ports;
};
PlatformState g_platform;

// ---- Ending from outside (signals, a lost display) -----------------------------
// Read and written by the signal handlers, hence plain sig_atomic_t.
volatile std::sig_atomic_t g_end_signal = 0;     // the signal number, 0 when none
volatile std::sig_atomic_t g_end_watchdog = 0;   // force the end a second later
volatile std::sig_atomic_t g_platform_gone = 0;  // exit handlers run or display lost
std::thread::id g_program_thread;
bool g_end_hook_ran = false;
std::function<void()> g_end_signal_hook;
std::function<void()> g_display_lost_hook;

// The program thread did not get to its close within a second (blocked in a
// system call, or stuck): end without it.
extern "C" void OnEndWatchdog(int) { _exit(128 + (g_end_signal != 0 ? g_end_signal : SIGALRM)); }

extern "C" void OnEndSignal(int sig) {
  if (g_end_signal != 0) _exit(128 + sig);  // asked twice: at once
  g_end_signal = sig;
  if (g_end_watchdog) {
    // SIGALRM is taken only now, when it is needed: until then it stays with
    // whoever had it (a fuzzing or profiling host uses it for its own timers).
    // sigaction and alarm are safe in a signal handler.
    struct sigaction sa {};
    sa.sa_handler = OnEndWatchdog;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    alarm(1);
  }
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  // Restarted calls keep file writes whole; waits in poll() and sleeps come
  // back early all the same.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

// Registered once the services start, so it runs before the destructors of
// every static made earlier: those must then let their handles go.
extern "C" void MarkProcessEnding() { g_platform_gone = 1; }

// Xlib's fatal I/O error handler. Left to itself Xlib calls exit(), and the
// exit handlers then talk to the dead connection and spin for ever.
extern "C" int OnDisplayLost(void*) {
  g_platform_gone = 1;
  if (g_display_lost_hook) g_display_lost_hook();
  std::fflush(nullptr);
  _exit(1);
}

Str DeviceName(SDL_Joystick* joy) {
  const char* name = SDL_JoystickName(joy);
  return name ? name : "Joystick";
}

// A device that comes in: its old port when it had one (the same GUID and
// name), else the first port no device has had, else the first one free.
void PlugJoystick(int device_index) {
  SDL_Joystick* joy = SDL_JoystickOpen(device_index);
  if (!joy) return;
  const SDL_JoystickGUID guid = SDL_JoystickGetGUID(joy);
  const Str name = DeviceName(joy);
  auto& ports = g_platform.ports;
  for (JoyPort& p : ports)
    if (p.joy == joy) {  // already in its port: drop the second reference
      SDL_JoystickClose(joy);
      return;
    }
  JoyPort* port = nullptr;
  for (JoyPort& p : ports)
    if (!port && p.used && !p.joy && std::memcmp(&p.guid, &guid, sizeof guid) == 0 && p.name == name) port = &p;
  for (JoyPort& p : ports)
    if (!port && !p.used) port = &p;
  for (JoyPort& p : ports)
    if (!port && !p.joy) port = &p;
  if (!port) {  // every port holds a device
    SDL_JoystickClose(joy);
    return;
  }
  port->joy = joy;
  port->guid = guid;
  port->name = name;
  port->used = true;
}

void UnplugJoystick(SDL_JoystickID instance) {
  for (JoyPort& p : g_platform.ports)
    if (p.joy && SDL_JoystickInstanceID(p.joy) == instance) {
      SDL_JoystickClose(p.joy);
      p.joy = nullptr;
    }
}

// The input state of every port from its device; an unplugged device's
// port stays present but cannot be queried and holds nothing.
void RefreshJoystickPorts() {
  for (int port = 0; port < kMaxJoysticks; ++port) {
    const JoyPort& p = g_platform.ports[static_cast<size_t>(port)];
    auto& js = input_events::Joy(port);
    js = input_events::JoyState{};
    js.present = p.used;
    js.name = p.name;
    SDL_Joystick* joy = p.joy;
    if (!joy || SDL_JoystickGetAttached(joy) != SDL_TRUE) {
      js.queryable = false;
      continue;
    }
    js.buttons = SDL_JoystickNumButtons(joy);
    const int axes = SDL_JoystickNumAxes(joy);
    // SDL numbers axes 0.. in device order; the framework's order is X Y Z R U V.
    for (int a = 0; a < 6; ++a)
      js.axis[a] = a < axes ? SDL_JoystickGetAxis(joy, a) / 32767.0f : 0.0f;
    for (int a = 0; a < 6; ++a) js.axis[a] = js.axis[a] < -1 ? -1 : js.axis[a];
    js.hat = -1;
    if (SDL_JoystickNumHats(joy) > 0) {
      switch (SDL_JoystickGetHat(joy, 0)) {
        case SDL_HAT_UP: js.hat = 0.0f; break;
        case SDL_HAT_RIGHTUP: js.hat = 0.125f; break;
        case SDL_HAT_RIGHT: js.hat = 0.25f; break;
        case SDL_HAT_RIGHTDOWN: js.hat = 0.375f; break;
        case SDL_HAT_DOWN: js.hat = 0.5f; break;
        case SDL_HAT_LEFTDOWN: js.hat = 0.625f; break;
        case SDL_HAT_LEFT: js.hat = 0.75f; break;
        case SDL_HAT_LEFTUP: js.hat = 0.875f; break;
        default: js.hat = -1.0f;
      }
    }
    for (int b = 0; b < 32; ++b)
      js.button_down[b] = b < js.buttons && SDL_JoystickGetButton(joy, b) != 0;
  }
}

void PumpSdl() {
  SDL_Event e;
  bool joystick_changed = false;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: input_events::CloseRequest(); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.key.repeat) break;  // a held key counts one hit
        input_events::Key(KeyCodeForScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT: {
        // UTF-8 to code points; the queue keeps them, the readers decide.
        const unsigned char* s = reinterpret_cast<const unsigned char*>(e.text.text);
        while (*s) {
          int cp = *s++, extra = 0;
          if (cp >= 0xF0) cp &= 0x07, extra = 3;
          else if (cp >= 0xE0) cp &= 0x0F, extra = 2;
          else if (cp >= 0xC0) cp &= 0x1F, extra = 1;
          for (; extra > 0 && (*s & 0xC0) == 0x80; --extra) cp = (cp << 6) | (*s++ & 0x3F);
          input_events::Char(cp);
        }
        break;
      }
      case SDL_MOUSEMOTION: input_events::MouseMoveWindow(e.motion.x, e.motion.y); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const int b = e.button.button == SDL_BUTTON_LEFT    ? 1
                      : e.button.button == SDL_BUTTON_RIGHT ? 2
                      : e.button.button == SDL_BUTTON_MIDDLE ? 3 : 0;
        input_events::MouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
            e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
          input_events::FocusChanged();
        break;
      case SDL_JOYDEVICEADDED:
        PlugJoystick(e.jdevice.which);
        joystick_changed = true;
        break;
      case SDL_JOYDEVICEREMOVED:
        UnplugJoystick(e.jdevice.which);
        joystick_changed = true;
        break;
      default: break;
    }
  }
  if (joystick_changed || g_platform.ports[0].used) RefreshJoystickPorts();
}
}  // namespace

bool InitMedia(Backend backend) {
  if (g_platform.initialised) return true;
  g_platform.backend = backend;
  g_program_thread = std::this_thread::get_id();
  InstallSignalHandlers();
  std::atexit(MarkProcessEnding);
  if (backend == Backend::Sdl) {
    // Our handlers, not SDL's: SDL would turn the signals into a close
    // request that waits on the farewell screen for a key.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    g_end_watchdog = 1;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_TIMER) != 0) {
      std::fprintf(stderr, "SDL could not start: %s\n", SDL_GetError());
      return false;
    }
    SDL_StartTextInput();
    internal::WatchDisplayConnection();
  } else {
    internal::HeadlessReset();
  }
  g_platform.initialised = true;
  internal::InitAudioServices(backend);
  PumpEvents();
  return true;
}

void ShutdownMedia() {
  if (!g_platform.initialised) return;
  internal::ShutdownAudioServices();
  if (g_platform.backend == Backend::Sdl) {
    for (JoyPort& p : g_platform.ports) {
      if (p.joy) SDL_JoystickClose(p.joy);
      p = JoyPort{};
    }
    SDL_Quit();
  }
  input_events::ResetAll();
  g_platform.initialised = false;
}

Backend CurrentBackend() { return g_platform.backend; }
bool IsHeadless() { return g_platform.backend == Backend::Headless; }

void PumpEvents() {
  if (!g_platform.initialised) return;
  if (g_platform.backend == Backend::Sdl) PumpSdl();
  else internal::HeadlessPump();
  internal::CheckEndSignal();
}

void SetWindowCaption(const Str& text) {
  g_platform.caption = text;
  if (SDL_Window* w = internal::CurrentWindow()) SDL_SetWindowTitle(w, text.c_str());
}

const Str& WindowCaption() { return g_platform.caption; }

int CloseRequested() {
  PumpEvents();
  if (g_platform.close_requests == 0) return 0;
  g_platform.close_requests = 0;
  return 1;
}

void input_events::CloseRequest() { ++g_platform.close_requests; }

void SetEndProgramHook(std::function<void()> hook) { g_platform.end_hook = std::move(hook); }

void EndProgram() {
  if (g_platform.end_hook) g_platform.end_hook();  // tests: unwinds, never returns
  CloseGraphics();
  ShutdownMedia();
  std::fflush(nullptr);
  _exit(0);
}

void SetEndSignalHook(std::function<void()> hook) { g_end_signal_hook = std::move(hook); }
bool EndSignalled() { return g_end_signal != 0; }
void SetDisplayLostHook(std::function<void()> hook) { g_display_lost_hook = std::move(hook); }

void internal::CheckEndSignal() {
  if (g_end_signal == 0 || g_end_hook_ran) return;
  if (std::this_thread::get_id() != g_program_thread) return;
  g_end_hook_ran = true;
  if (!g_end_signal_hook) EndProgram();
  g_end_signal_hook();
}

void internal::ClearEndSignal() {
  g_end_signal = 0;
  g_end_hook_ran = false;
}

bool internal::PlatformGone() { return g_platform_gone != 0; }

void internal::WatchDisplayConnection() {
  // The window system's library is already loaded by SDL when X11 is in
  // use; when it is not (Wayland, no display) there is nothing to watch.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return;
  using IOErrorHandler = int (*)(void*);
  using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);
  if (auto set = reinterpret_cast<SetIOErrorHandler>(dlsym(x11, "XSetIOErrorHandler")))
    set(&OnDisplayLost);
  dlclose(x11);
}

void ChangeToProgramDir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return;
  buf[n] = 0;
  Str path(buf);
  const size_t slash = path.rfind('/');
  if (slash == Str::npos) return;
  const Str programFolder = path.substr(0, slash + 1);
  const Str root = AssetRootFor(programFolder, [](const Str& p) { return PathType(p) == 2; });
  SetInstalledTree(!root.empty() && root != programFolder);
  ChangeDir(root.empty() ? programFolder : root);
}

}  // namespace media
