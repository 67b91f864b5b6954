// The headless back end: a virtual clock, scripted input, the fake adapter's
// display modes and sound systems. Drawing goes to the software driver
// offscreen; sound to a pulled mixer that tests read.
#include "media/headless/headless.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "media/platform/input.h"
#include "media/platform/internal.h"
#include "media/sound/audio.h"

namespace media::headless {

namespace {
struct HeadlessState {
  int now = 0;  // virtual ms
  bool has_local_time = false;
  LocalTime local_time;
  std::function<void()> after_time_read;
  std::multimap<int, std::function<void()>> timed;       // by clock time
  std::multimap<int, std::function<void()>> flip_timed;  // by flip number
  std::vector<std::function<bool(int)>> flip_hooks;
  int flips = 0;
  bool capture = false;
  TPixmap presented;
  double draw_cost = 0;  // virtual ms per drawn quad
  double draw_debt = 0;
  double present_cost = 0;   // virtual ms per quad, on the presentation device
  uint64_t handed_over = 0;  // DrawCallCount() at the last hand-over
  double device_free = 0;    // virtual ms when the device finishes its queue
  std::vector<DisplayMode> modes = {
      {640, 480, 32, 60},  {800, 600, 32, 60},   {800, 600, 16, 60},   {1024, 768, 32, 60},
      {1280, 720, 32, 60}, {1280, 800, 32, 60},  {1280, 960, 32, 60},  {1280, 1024, 32, 60},
      {1366, 768, 32, 60}, {1440, 900, 32, 60},  {1600, 900, 32, 60},  {1680, 1050, 32, 60},
      {1920, 1080, 32, 60}};
  Str gl_renderer;        // what the pretend OpenGL reports
  int refused_slot = -1;  // driver slot whose displays fail to open
  int window_w = 0, window_h = 0;  // a pretend window's size; 0: no window
  std::vector<Str> audio_drivers = {"pulseaudio", "pipewire", "alsa", "jack", "dsp", "disk", "dummy"};
};
HeadlessState g_h;

void RunDue() {
  // Actions may schedule further actions; take them one at a time.
  for (;;) {
    auto it = g_h.timed.begin();
    if (it == g_h.timed.end() || it->first > g_h.now) break;
    auto action = std::move(it->second);
    g_h.timed.erase(it);
    action();
  }
}
}  // namespace

void SetClock(int ms) { g_h.now = ms; }
void AdvanceClock(int ms) {
  if (ms > 0) g_h.now += ms;
}
void SetLocalTime(const LocalTime& t) {
  g_h.local_time = t;
  g_h.has_local_time = true;
}

void PressKey(int code) { input_events::Key(code, true); }
void ReleaseKey(int code) { input_events::Key(code, false); }
void TapKey(int code) {
  input_events::Key(code, true);
  input_events::Key(code, false);
}
void RepeatKey(int code) { input_events::KeyRepeat(code); }
void TypeText(const Str& text) {
  for (unsigned char c : text) input_events::Char(c);
}
void MoveMouseTo(float x, float y) { MoveMouse(x, y); }
void PressMouse(int button) { input_events::MouseButton(button, true); }
void ReleaseMouse(int button) { input_events::MouseButton(button, false); }

void AttachJoystick(int port, const Str& name, int buttons) {
  auto& j = input_events::Joy(port);
  j = input_events::JoyState{};
  j.present = true;
  j.name = name;
  j.buttons = buttons;
  j.hat = -1;
}
void DetachJoystick(int port) {
  // The port stays, but nothing reads as held and the device cannot be queried.
  auto& j = input_events::Joy(port);
  const Str name = j.name;
  j = input_events::JoyState{};
  j.present = true;
  j.queryable = false;
  j.name = name;
}
void SetJoyAxis(int port, int axis, float value) {
  if (axis >= 0 && axis < 6) input_events::Joy(port).axis[axis] = value;
}
void SetJoyHat(int port, float value) { input_events::Joy(port).hat = value; }
void SetJoyButton(int port, int button, bool down) {
  if (button >= 0 && button < 32) input_events::Joy(port).button_down[button] = down;
}
void RequestClose() { input_events::CloseRequest(); }
void LoseFocus() { input_events::FocusChanged(); }

void At(int ms, std::function<void()> action) { g_h.timed.emplace(ms, std::move(action)); }
void AtFlip(int flip, std::function<void()> action) {
  g_h.flip_timed.emplace(flip, std::move(action));
}
void OnFlip(std::function<bool(int)> action) { g_h.flip_hooks.push_back(std::move(action)); }
int FlipCount() { return g_h.flips; }

void AfterLocalTimeRead(std::function<void()> action) { g_h.after_time_read = std::move(action); }

void ResetScript() {
  g_h.after_time_read = nullptr;
  g_h.timed.clear();
  g_h.flip_timed.clear();
  g_h.flip_hooks.clear();
  input_events::ResetAll();
  internal::ClearEndSignal();
  g_h.window_w = g_h.window_h = 0;
}

TPixmap Screen() {
  TRenderDriver* d = CurrentDriver();
  if (!d || !d->IsOpen()) return TPixmap();
  return d->Grab(0, 0, GraphicsWidth(), GraphicsHeight());
}

void CapturePresented(bool on) { g_h.capture = on; }
const TPixmap& LastPresented() { return g_h.presented; }

void SetDrawCost(double ms_per_quad) {
  g_h.draw_cost = ms_per_quad;
  g_h.draw_debt = 0;
}
void SetPresentCost(double ms_per_quad) {
  g_h.present_cost = ms_per_quad;
  g_h.handed_over = DrawCallCount();
  g_h.device_free = 0;
}
void SetDisplayModes(const std::vector<DisplayMode>& modes) { g_h.modes = modes; }
void SetGLRenderer(const Str& renderer) { g_h.gl_renderer = renderer; }
void RefuseDriver(int slot) { g_h.refused_slot = slot; }
void SetWindowSize(int w, int h) { g_h.window_w = w, g_h.window_h = h; }

}  // namespace media::headless

// ---- The machine's operations -------------------------------------------------
namespace media::headless {
namespace {

int NowMs() {
  // Drawing on a simulated slow machine takes virtual time.
  if (g_h.draw_cost > 0) {
    static uint64_t seen = 0;
    const uint64_t drawn = DrawCallCount();
    if (drawn < seen) seen = 0;
    g_h.draw_debt += static_cast<double>(drawn - seen) * g_h.draw_cost;
    seen = drawn;
    const int whole = static_cast<int>(g_h.draw_debt);
    g_h.now += whole;
    g_h.draw_debt -= whole;
  }
  return g_h.now;
}

LocalTime ReadLocalTime() {
  if (!g_h.has_local_time) return internal::SystemLocalTime();
  const LocalTime out = g_h.local_time;
  if (auto action = std::move(g_h.after_time_read)) {
    g_h.after_time_read = nullptr;
    action();
  }
  return out;
}

void FrameEnded() {
  const int flip = ++g_h.flips;
  if (g_h.capture) g_h.presented = Screen();
  for (;;) {
    auto it = g_h.flip_timed.begin();
    if (it == g_h.flip_timed.end() || it->first > flip) break;
    auto action = std::move(it->second);
    g_h.flip_timed.erase(it);
    action();
  }
  auto hooks = g_h.flip_hooks;  // hooks may add hooks
  std::vector<std::function<bool(int)>> kept;
  for (auto& h : hooks)
    if (h(flip)) kept.push_back(h);
  g_h.flip_hooks.erase(g_h.flip_hooks.begin(),
                       g_h.flip_hooks.begin() + static_cast<long>(hooks.size()));
  kept.insert(kept.end(), g_h.flip_hooks.begin(), g_h.flip_hooks.end());
  g_h.flip_hooks = std::move(kept);
  RunDue();
}

// The simulated presentation device: a hand-over gives it the quads drawn
// since the last one; a present hands over the rest and waits for it.
void DrawingSubmitted() {
  if (!(g_h.present_cost > 0)) return;
  const uint64_t drawn = DrawCallCount();
  if (drawn < g_h.handed_over) g_h.handed_over = drawn;
  const double start = std::max(g_h.device_free, static_cast<double>(NowMs()));
  g_h.device_free = start + static_cast<double>(drawn - g_h.handed_over) * g_h.present_cost;
  g_h.handed_over = drawn;
}

void BeforePresent() {
  if (!(g_h.present_cost > 0)) return;
  DrawingSubmitted();
  const double wait = g_h.device_free - static_cast<double>(NowMs());
  if (wait > 0) AdvanceClock(static_cast<int>(std::ceil(wait)));
}

bool Start() {
  const auto modes = g_h.modes;
  g_h = HeadlessState{};
  g_h.modes = modes;
  // No sound device is ever reached, OpenAL's included.
  setenv("ALSOFT_DRIVERS", "null", 0);
  return true;
}

int ModeCount() { return static_cast<int>(g_h.modes.size()); }
DisplayMode Mode(int index) {
  if (index < 0 || index >= ModeCount()) return {};
  return g_h.modes[static_cast<size_t>(index)];
}

Str GLRenderer() { return g_h.gl_renderer; }
bool RefusesDriver(int slot) { return slot == g_h.refused_slot; }

// The sound systems a desktop offers, as the SDL back end lists them; every
// one opens as a pulled output that only a reader of media::capture mixes.
std::vector<Str> AudioDrivers() { return g_h.audio_drivers; }
bool OpenAudio(const Str&, AudioFill, void*, AudioOutput& out) {
  out = AudioOutput{};
  out.rate = capture::kRate;
  return true;
}
void CloseAudio(const AudioOutput&) {}

bool WindowSize(int& w, int& h) {
  if (g_h.window_w <= 0 || g_h.window_h <= 0) return false;
  w = g_h.window_w, h = g_h.window_h;
  return true;
}

}  // namespace

void SetAudioDrivers(const std::vector<Str>& names) { g_h.audio_drivers = names; }

}  // namespace media::headless

namespace media {

const BackendOps& HeadlessBackend() {
  using namespace headless;
  // No window, cursor or title: those operations are the resting machine's
  // (a test may pretend the window has a size, for the pointer's mapping).
  static const BackendOps ops = [] {
    BackendOps o = internal::RestingMachine();
    o.name = "headless";
    o.start = Start;
    o.pump_events = RunDue;
    o.now_ms = NowMs;
    o.sleep_ms = AdvanceClock;
    o.local_time = ReadLocalTime;
    o.offscreen_displays = true;
    o.display_mode_count = ModeCount;
    o.display_mode = Mode;
    o.gl_renderer = GLRenderer;
    o.refuses_driver = RefusesDriver;
    o.drawing_submitted = DrawingSubmitted;
    o.before_present = BeforePresent;
    o.frame_ended = FrameEnded;
    o.audio_drivers = AudioDrivers;
    o.open_audio = OpenAudio;
    o.close_audio = CloseAudio;
    o.window_size = WindowSize;
    return o;
  }();
  return ops;
}

}  // namespace media
