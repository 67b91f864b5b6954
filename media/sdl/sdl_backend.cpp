// The SDL back end: the program's machine. A real window and its events,
// joysticks, the display's modes and the SDL audio device; the clock is the
// process's steady clock.
#include "media/sdl/sdl_backend.h"

#include <SDL.h>
#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "media/platform/input.h"
#include "media/platform/internal.h"
#include "media/platform/keys.h"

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

struct SdlState {
  SDL_Window* window = nullptr;  // the open display's window
  std::array<JoyPort, kMaxJoysticks> ports;
  bool gl_probed = false;        // gl_renderer holds the answer
  Str gl_renderer;               // what OpenGL draws with ("" unknown)
};
SdlState g_sdl;

// Xlib's fatal I/O error handler. Left to itself Xlib calls exit(), and the
// exit handlers then talk to the dead connection and spin for ever.
extern "C" int OnDisplayLost(void*) {
  internal::DisplayLost();  // does not return
  return 0;
}

// Points the window system's fatal-error handler at the display-lost path
// (after SDL opens its connection, and again after every window opening).
void WatchDisplayConnection() {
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
  auto& ports = g_sdl.ports;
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
  for (JoyPort& p : g_sdl.ports)
    if (p.joy && SDL_JoystickInstanceID(p.joy) == instance) {
      SDL_JoystickClose(p.joy);
      p.joy = nullptr;
    }
}

// The input state of every port from its device; an unplugged device's
// port stays present but cannot be queried and holds nothing.
void RefreshJoystickPorts() {
  for (int port = 0; port < kMaxJoysticks; ++port) {
    const JoyPort& p = g_sdl.ports[static_cast<size_t>(port)];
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
        if (e.key.repeat) {  // a held key counts one hit; its repeats are typing
          if (e.type == SDL_KEYDOWN) input_events::KeyRepeat(KeyCodeForScancode(e.key.keysym.scancode));
          break;
        }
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
  if (joystick_changed || g_sdl.ports[0].used) RefreshJoystickPorts();
}

// ---- Lifetime ----------------------------------------------------------------
bool Start() {
  // Our handlers, not SDL's: SDL would turn the signals into a close
  // request that waits on the farewell screen for a key.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "SDL could not start: %s\n", SDL_GetError());
    return false;
  }
  SDL_StartTextInput();
  WatchDisplayConnection();
  return true;
}

void Stop() {
  for (JoyPort& p : g_sdl.ports) {
    if (p.joy) SDL_JoystickClose(p.joy);
    p = JoyPort{};
  }
  g_sdl.window = nullptr;
  g_sdl.gl_probed = false;
  g_sdl.gl_renderer.clear();
  SDL_Quit();
}

// ---- Window --------------------------------------------------------------------
void DisplayOpened(SDL_Window* w) {
  g_sdl.window = w;
  if (w) WatchDisplayConnection();
}

void SetWindowTitle(const Str& text) {
  if (g_sdl.window) SDL_SetWindowTitle(g_sdl.window, text.c_str());
}

bool WindowSize(int& w, int& h) {
  if (!g_sdl.window) return false;
  SDL_GetWindowSize(g_sdl.window, &w, &h);
  return true;
}

void WarpMouse(int x, int y) {
  if (g_sdl.window) SDL_WarpMouseInWindow(g_sdl.window, x, y);
}

void ShowCursor(bool on) { SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); }

// ---- Display ---------------------------------------------------------------------
int DisplayModeCount() {
  const int n = SDL_GetNumDisplayModes(0);
  return n > 0 ? n : 0;
}

DisplayMode GetMode(int index) {
  DisplayMode m;
  SDL_DisplayMode sm{};
  if (SDL_GetDisplayMode(0, index, &sm) == 0) {
    m.width = sm.w;
    m.height = sm.h;
    m.depth = SDL_BYTESPERPIXEL(sm.format) * 8;  // storage bits: 24-bit colour counts as 32
    m.hertz = sm.refresh_rate;
  }
  return m;
}

// A context like the OpenGL driver's (double-buffered, 8 bits a channel) on
// a window that is never shown, asked for GL_RENDERER and let go. GL entry
// points come through SDL, so the machine links no GL library.
Str ProbeGLRenderer() {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_Window* w = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!w) {
    SDL_GL_ResetAttributes();
    return "";
  }
  Str name;
  if (SDL_GLContext context = SDL_GL_CreateContext(w)) {
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGLRenderer = 0x1F01;
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = get ? get(kGLRenderer) : nullptr;
    if (text) name = reinterpret_cast<const char*>(text);
    SDL_GL_MakeCurrent(w, nullptr);
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(w);
  SDL_GL_ResetAttributes();  // as found, for whichever driver opens next
  WatchDisplayConnection();  // the context's set-up may have replaced the handler
  return name;
}

Str GLRenderer() {
  if (!g_sdl.gl_probed) {
    g_sdl.gl_renderer = ProbeGLRenderer();
    g_sdl.gl_probed = true;
  }
  return g_sdl.gl_renderer;
}

bool RefusesNoDriver(int) { return false; }

void Nothing() {}

// ---- Audio output ------------------------------------------------------------------
std::vector<Str> AudioDrivers() {
  std::vector<Str> names;
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) names.push_back(SDL_GetAudioDriver(i));
  return names;
}

struct AudioCallback {
  AudioFill fill = nullptr;
  void* user = nullptr;
};
AudioCallback g_audio_callback;  // SDL runs one audio driver, and we one device on it

void OnAudio(void* data, Uint8* stream, int len) {
  auto* cb = static_cast<AudioCallback*>(data);
  cb->fill(cb->user, reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

bool OpenAudio(const Str& driver, AudioFill fill, void* user, AudioOutput& out) {
  if (SDL_AudioInit(driver.empty() ? nullptr : driver.c_str()) != 0) return false;
  g_audio_callback = {fill, user};
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;  // ~11.6 ms at 44.1 kHz: a new sound is heard within one buffer
  want.callback = &OnAudio;
  want.userdata = &g_audio_callback;
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    SDL_AudioQuit();
    return false;
  }
  out.device = device;
  out.rate = have.freq;
  out.buffer_frames = have.samples;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void CloseAudio(const AudioOutput& out) {
  if (out.device == 0) return;
  SDL_CloseAudioDevice(out.device);  // waits for the callback to return
  SDL_AudioQuit();
}

}  // namespace

// ---- Scancode table ------------------------------------------------------------
int KeyCodeForScancode(int sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return key::A + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return key::Digit1 + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return key::F1 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return key::Keypad0 + 1 + (sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    case SDL_SCANCODE_0: return key::Digit0;
    case SDL_SCANCODE_RETURN: return key::Enter;
    case SDL_SCANCODE_ESCAPE: return key::Escape;
    case SDL_SCANCODE_BACKSPACE: return key::Backspace;
    case SDL_SCANCODE_TAB: return key::Tab;
    case SDL_SCANCODE_SPACE: return key::Space;
    case SDL_SCANCODE_MINUS: return 189;
    case SDL_SCANCODE_EQUALS: return 187;
    case SDL_SCANCODE_LEFTBRACKET: return 219;
    case SDL_SCANCODE_RIGHTBRACKET: return 221;
    case SDL_SCANCODE_BACKSLASH: return 220;
    case SDL_SCANCODE_NONUSHASH: return 222;
    case SDL_SCANCODE_SEMICOLON: return 186;
    case SDL_SCANCODE_APOSTROPHE: return 192;
    case SDL_SCANCODE_GRAVE: return 223;
    case SDL_SCANCODE_COMMA: return 188;
    case SDL_SCANCODE_PERIOD: return 190;
    case SDL_SCANCODE_SLASH: return 191;
    case SDL_SCANCODE_NONUSBACKSLASH: return 226;
    case SDL_SCANCODE_CAPSLOCK: return key::CapsLock;
    case SDL_SCANCODE_PRINTSCREEN: return 44;
    case SDL_SCANCODE_SCROLLLOCK: return 145;
    case SDL_SCANCODE_PAUSE: return key::Pause;
    case SDL_SCANCODE_INSERT: return key::Insert;
    case SDL_SCANCODE_HOME: return key::Home;
    case SDL_SCANCODE_PAGEUP: return key::PageUp;
    case SDL_SCANCODE_DELETE: return key::Delete;
    case SDL_SCANCODE_END: return key::End;
    case SDL_SCANCODE_PAGEDOWN: return key::PageDown;
    case SDL_SCANCODE_RIGHT: return key::Right;
    case SDL_SCANCODE_LEFT: return key::Left;
    case SDL_SCANCODE_DOWN: return key::Down;
    case SDL_SCANCODE_UP: return key::Up;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 144;
    case SDL_SCANCODE_KP_DIVIDE: return 111;
    case SDL_SCANCODE_KP_MULTIPLY: return 106;
    case SDL_SCANCODE_KP_MINUS: return 109;
    case SDL_SCANCODE_KP_PLUS: return 107;
    case SDL_SCANCODE_KP_ENTER: return key::Enter;
    case SDL_SCANCODE_KP_0: return key::Keypad0;
    case SDL_SCANCODE_KP_PERIOD: return 110;
    case SDL_SCANCODE_CLEAR: return 12;
    case SDL_SCANCODE_SELECT: return 41;
    case SDL_SCANCODE_EXECUTE: return 43;
    case SDL_SCANCODE_LCTRL: return key::LeftCtrl;
    case SDL_SCANCODE_LSHIFT: return key::LeftShift;
    case SDL_SCANCODE_LALT: return key::LeftAlt;
    case SDL_SCANCODE_LGUI: return 91;
    case SDL_SCANCODE_RCTRL: return key::RightCtrl;
    case SDL_SCANCODE_RSHIFT: return key::RightShift;
    case SDL_SCANCODE_RALT: return key::RightAlt;
    case SDL_SCANCODE_RGUI: return 92;
    case SDL_SCANCODE_MUTE: return 173;
    case SDL_SCANCODE_VOLUMEUP: return 175;
    case SDL_SCANCODE_VOLUMEDOWN: return 174;
    default: return 0;
  }
}

const BackendOps& SdlBackend() {
  static const BackendOps ops = {
      .name = "SDL",
      .start = Start,
      .stop = Stop,
      .end_signal_watchdog = true,
      .pump_events = PumpSdl,
      .display_opened = DisplayOpened,
      .set_window_title = SetWindowTitle,
      .window_size = WindowSize,
      .warp_mouse = WarpMouse,
      .show_cursor = ShowCursor,
      .now_ms = internal::SteadyNowMs,
      .sleep_ms = internal::SteadySleepMs,
      .local_time = internal::SystemLocalTime,
        .offscreen_displays = false,
      .display_mode_count = DisplayModeCount,
      .display_mode = GetMode,
      .gl_renderer = GLRenderer,
      .refuses_driver = RefusesNoDriver,
      .drawing_submitted = Nothing,
      .before_present = Nothing,
      .frame_ended = Nothing,
      .audio_drivers = AudioDrivers,
      .open_audio = OpenAudio,
      .close_audio = CloseAudio,
  };
  return ops;
}

}  // namespace media
