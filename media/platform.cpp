// Start-up of the media services and the SDL event pump.
#include "media/platform.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "media/files.h"
#include "media/input.h"
#include "media/internal.h"
#include "media/paths.h"

namespace media {

namespace {
struct PlatformState {
  bool initialised = false;
  Backend backend = Backend::Headless;
  Str caption;
  int close_requests = 0;
  std::function<void()> end_hook;
  std::map<SDL_JoystickID, SDL_Joystick*> joysticks;  // open devices by instance id
};
PlatformState g_platform;

// Ports are given in the order the devices answered; the table is rebuilt
// whenever a device comes or goes.
void RefreshJoystickPorts() {
  for (int p = 0; p < kMaxJoysticks; ++p) input_events::Joy(p) = input_events::JoyState{};
  int port = 0;
  for (auto& [id, joy] : g_platform.joysticks) {
    if (port >= kMaxJoysticks) break;
    auto& js = input_events::Joy(port++);
    js.present = SDL_JoystickGetAttached(joy) == SDL_TRUE;
    js.queryable = js.present;
    const char* name = SDL_JoystickName(joy);
    js.name = name ? name : "Joystick";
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
        if (SDL_Joystick* j = SDL_JoystickOpen(e.jdevice.which))
          g_platform.joysticks[SDL_JoystickInstanceID(j)] = j;
        joystick_changed = true;
        break;
      case SDL_JOYDEVICEREMOVED: {
        // An unplugged stick keeps its port but reads as not held.
        auto it = g_platform.joysticks.find(e.jdevice.which);
        if (it != g_platform.joysticks.end()) {
          SDL_JoystickClose(it->second);
          g_platform.joysticks.erase(it);
        }
        joystick_changed = true;
        break;
      }
      default: break;
    }
  }
  if (joystick_changed || !g_platform.joysticks.empty()) RefreshJoystickPorts();
}
}  // namespace

bool InitMedia(Backend backend) {
  if (g_platform.initialised) return true;
  g_platform.backend = backend;
  if (backend == Backend::Sdl) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_TIMER) != 0) {
      std::fprintf(stderr, "SDL could not start: %s\n", SDL_GetError());
      return false;
    }
    SDL_StartTextInput();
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
    for (auto& [id, j] : g_platform.joysticks) SDL_JoystickClose(j);
    g_platform.joysticks.clear();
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
  std::fflush(nullptr);
  std::exit(0);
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
