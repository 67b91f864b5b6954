// Start-up of the media services on the machine they are given, the window
// caption, close requests, and ending the process from inside and outside.
#include "media/platform/platform.h"

#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "media/platform/files.h"
#include "media/platform/input.h"
#include "media/platform/internal.h"
#include "media/platform/paths.h"

namespace media {

namespace {
// The machine before InitMedia: the process's steady clock and real
// sleeps, no events, no display modes and no audio device.
void Nothing() {}
bool NoStart() { return true; }
void NoWindow(SDL_Window*) {}
void NoTitle(const Str&) {}
bool NoWindowSize(int&, int&) { return false; }
void NoWarp(int, int) {}
void NoCursor(bool) {}
int NoModes() { return 0; }
DisplayMode NoMode(int) { return {}; }
Str NoGL() { return ""; }
bool RefusesNone(int) { return false; }
std::vector<Str> NoAudioDrivers() { return {}; }
bool NoAudio(const Str&, AudioFill, void*, AudioOutput&) { return false; }
void NoAudioClose(const AudioOutput&) {}
const BackendOps kResting = {
    .name = "none",
    .start = NoStart,
    .stop = Nothing,
    .end_signal_watchdog = false,
    .pump_events = Nothing,
    .display_opened = NoWindow,
    .set_window_title = NoTitle,
    .window_size = NoWindowSize,
    .warp_mouse = NoWarp,
    .show_cursor = NoCursor,
    .now_ms = internal::SteadyNowMs,
    .sleep_ms = internal::SteadySleepMs,
    .local_time = internal::SystemLocalTime,
    .offscreen_displays = true,
    .display_mode_count = NoModes,
    .display_mode = NoMode,
    .gl_renderer = NoGL,
    .refuses_driver = RefusesNone,
    .drawing_submitted = Nothing,
    .before_present = Nothing,
    .frame_ended = Nothing,
    .audio_drivers = NoAudioDrivers,
    .open_audio = NoAudio,
    .close_audio = NoAudioClose,
};

struct PlatformState {
  bool initialised = false;
  const BackendOps* machine = &kResting;
  Str caption;
  int close_requests = 0;
  int starts = 0;  // InitMedia calls that succeeded
  std::function<void()> end_hook;
  void (*close_display)() = nullptr;  // the render layer's, once it opened one
  std::vector<void (*)()> at_shutdown;  // services to close, in order of sign-up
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

}  // namespace

bool InitMedia(const BackendOps& machine) {
  if (g_platform.initialised) return true;
  g_platform.machine = &machine;
  g_program_thread = std::this_thread::get_id();
  InstallSignalHandlers();
  std::atexit(MarkProcessEnding);
  g_end_watchdog = machine.end_signal_watchdog ? 1 : 0;
  if (!machine.start()) {
    g_platform.machine = &kResting;
    return false;
  }
  g_platform.initialised = true;
  ++g_platform.starts;
  PumpEvents();
  return true;
}

void ShutdownMedia() {
  if (!g_platform.initialised) return;
  // The services above close their devices before the machine stops.
  const auto closers = std::move(g_platform.at_shutdown);
  g_platform.at_shutdown.clear();
  for (auto it = closers.rbegin(); it != closers.rend(); ++it) (*it)();
  g_platform.machine->stop();
  input_events::ResetAll();
  g_platform.initialised = false;
}

const BackendOps& Machine() { return *g_platform.machine; }

void PumpEvents() {
  if (!g_platform.initialised) return;
  g_platform.machine->pump_events();
  internal::CheckEndSignal();
}

void SetWindowCaption(const Str& text) {
  g_platform.caption = text;
  g_platform.machine->set_window_title(text);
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
  if (g_platform.close_display) g_platform.close_display();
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

void internal::DisplayLost() {
  g_platform_gone = 1;
  if (g_display_lost_hook) g_display_lost_hook();
  std::fflush(nullptr);
  _exit(1);
}

const BackendOps& internal::RestingMachine() { return kResting; }

void internal::SetDisplayCloser(void (*close)()) { g_platform.close_display = close; }

void internal::AtShutdown(void (*close)()) {
  auto& list = g_platform.at_shutdown;
  if (std::find(list.begin(), list.end(), close) == list.end()) list.push_back(close);
}

bool internal::MediaStarted() { return g_platform.initialised; }
int internal::MediaStartCount() { return g_platform.starts; }

namespace {
using SteadyClock = std::chrono::steady_clock;
const SteadyClock::time_point g_process_start = SteadyClock::now();
}  // namespace

int internal::SteadyNowMs() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() -
                                                                        g_process_start)
                      .count();
  return static_cast<int>(static_cast<uint32_t>(ms));
}

void internal::SteadySleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

LocalTime internal::SystemLocalTime() {
  LocalTime t;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  return t;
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
