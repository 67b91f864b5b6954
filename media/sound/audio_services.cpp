// Audio services: the list of back ends, choosing one, loading sounds, and the
// capture mixer that stands in for the device on a machine without sound.
#include <cstdlib>
#include <cstring>

#include "media/sound/audio_internal.h"

#include "media/platform/backend.h"
#include "media/platform/clock.h"
#include "media/platform/files.h"
#include "media/platform/internal.h"
#include "media/platform/platform.h"

namespace media {

namespace {

constexpr size_t kMaxDriverNames = 100;
constexpr size_t kMaxReleases = 1 << 16;  // capture log entries kept (the newest)

// What a listed name starts.
struct DriverEntry {
  Str name;
  bool openal = false;
  Str target;  // SDL driver ("" = SDL's choice) or OpenAL device ("" = default)
};

struct AudioState {
  int started = 0;     // the media services' start this state belongs to
  bool listed = false;
  std::vector<DriverEntry> entries;  // built once per start of the services
  std::unique_ptr<TAudioDriver> current;
  std::vector<capture::Release> releases;
  long dropped_releases = 0;  // oldest entries let go to bound the log
  // At process end the device is let go, not closed through SDL (see
  // internal::PlatformGone).
  ~AudioState() {
    [[maybe_unused]] static TAudioDriver* let_go = nullptr;  // still reachable: not a leak to a checker
    if (internal::PlatformGone()) let_go = current.release();
  }
};
AudioState g_audio;

// SDL's driver names as a player knows them; the rest are shown as SDL has them.
Str PrettySdlName(const Str& sdl) {
  static const char* const kNames[][2] = {{"pulseaudio", "PulseAudio"}, {"pipewire", "PipeWire"},
                                          {"alsa", "ALSA"},             {"jack", "JACK"},
                                          {"dsp", "OSS"},               {"sndio", "sndio"},
                                          {"nas", "NAS"},               {"esd", "ESD"},
                                          {"arts", "aRts"}};
  for (auto& n : kNames)
    if (sdl == n[0]) return n[1];
  return sdl;
}

void AddEntry(const DriverEntry& e) {
  if (g_audio.entries.size() >= kMaxDriverNames) return;
  for (auto& have : g_audio.entries)
    if (Upper(have.name) == Upper(e.name)) return;  // names must be told apart
  g_audio.entries.push_back(e);
}

// Order matters to players: the settings screen offers the first six names.
// Our mixer comes first (the default walk picks it), then the common Linux
// sound servers, then OpenAL, then SDL's rarer drivers.
void BuildList() {
  if (g_audio.listed) return;
  g_audio.listed = true;
  g_audio.entries.clear();
  AddEntry({"FreeMixer", false, ""});
  std::vector<Str> sdl;
  for (const Str& name : Machine().audio_drivers()) {
    // "disk" writes a file and "dummy" is silence: not choices for a player.
    if (name != "disk" && name != "dummy") sdl.push_back(name);
  }
  for (const char* common : {"pulseaudio", "pipewire", "alsa"})
    for (const Str& name : sdl)
      if (name == common) AddEntry({"FreeMixer " + PrettySdlName(name), false, name});
  if (audio_internal::OpenALLoad()) {
    AddEntry({"OpenAL", true, ""});
    AddEntry({"OpenAL Default", true, ""});
    for (const Str& dev : audio_internal::OpenALDeviceNames()) AddEntry({"OpenAL " + dev, true, dev});
  }
  for (const Str& name : sdl) AddEntry({"FreeMixer " + PrettySdlName(name), false, name});
}

// True while the media services run. The first call after each start of
// the services begins afresh (the list is built again) and has the audio
// closed when they shut down.
void ShutdownAudio();
bool Ready() {
  if (!internal::MediaStarted()) return false;
  if (g_audio.started != internal::MediaStartCount()) {
    g_audio.started = internal::MediaStartCount();
    g_audio.listed = false;
    internal::AtShutdown(ShutdownAudio);
  }
  return true;
}

void ShutdownAudio() {
  g_audio.current.reset();
  g_audio.releases.clear();
}

const DriverEntry* FindEntry(const Str& name) {
  BuildList();
  const Str want = Upper(name);
  for (auto& e : g_audio.entries)
    if (Upper(e.name) == want) return &e;
  return nullptr;
}

std::unique_ptr<TAudioDriver> Start(const DriverEntry& e) {
  if (e.openal) return audio_internal::StartOpenAL(e.name, e.target);
  return audio_internal::StartDeviceMixer(e.name, e.target);
}

}  // namespace

// ---- Sounds ------------------------------------------------------------------

ChannelPtr TSound::Cue(ChannelPtr channel) {
  if (!channel) channel = AllocChannel();
  if (channel) channel->Place(*this, true);
  return channel;
}

ChannelPtr TSound::Play(ChannelPtr channel) {
  if (!channel) channel = AllocChannel();
  if (channel) channel->Place(*this, false);
  return channel;
}

SoundPtr TAudioDriver::LoadSound(const Str& path, int flags) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes)) return nullptr;
  auto pcm = std::make_shared<PcmData>();
  if (!DecodeSound(bytes, *pcm)) return nullptr;
  pcm->loop = (flags & kSoundLoop) != 0;
  FinishPcm(*pcm);
  return std::make_shared<TSound>(std::move(pcm), path);
}

// ---- Back ends -----------------------------------------------------------------

std::vector<Str> AudioDriverNames() {
  BuildList();
  std::vector<Str> names;
  for (auto& e : g_audio.entries) names.push_back(e.name);
  return names;
}

int AudioDriverExists(const Str& name) { return FindEntry(name) ? 1 : 0; }

int SetAudioDriver(const Str& name) {
  const DriverEntry* e = FindEntry(name);
  if (!e || !Ready()) return 0;
  if (g_audio.current && Upper(g_audio.current->Name()) == Upper(e->name)) return 1;  // running
  // SDL runs one audio driver at a time: the old back end closes first and is
  // started again when the new one fails.
  Str previous = g_audio.current ? g_audio.current->Name() : Str();
  g_audio.current.reset();
  g_audio.current = Start(*e);
  if (g_audio.current) return 1;
  if (const DriverEntry* old = previous.empty() ? nullptr : FindEntry(previous))
    g_audio.current = Start(*old);
  return 0;
}

TAudioDriver* CurrentAudioDriver() {
  if (g_audio.current || !Ready()) return g_audio.current.get();
  g_audio.current = audio_internal::StartDeviceMixer("FreeMixer", "");
  // No device at all: mix in real time into nothing, so channels still end.
  if (!g_audio.current) g_audio.current = audio_internal::StartDeviceMixer("FreeMixer", "dummy");
  if (!g_audio.current) g_audio.current = audio_internal::StartCaptureMixer("FreeMixer");
  return g_audio.current.get();
}

int OpenALPresent() { return audio_internal::OpenALLoad() ? 1 : 0; }

SoundPtr LoadSound(const Str& path, int flags) {
  TAudioDriver* d = CurrentAudioDriver();
  return d ? d->LoadSound(path, flags) : nullptr;
}

ChannelPtr AllocChannel() {
  TAudioDriver* d = CurrentAudioDriver();
  return d ? d->AllocChannel() : nullptr;
}

int AudioBufferFrames() { return audio_internal::DeviceBufferFrames(g_audio.current.get()); }
int AudioOutputRate() { return audio_internal::DeviceRate(g_audio.current.get()); }

// ---- Capture -------------------------------------------------------------------

namespace capture {

std::vector<float> Mix(int frames) {
  std::vector<float> out(static_cast<size_t>(frames > 0 ? frames : 0) * 2, 0.0f);
  if (frames > 0) audio_internal::MixCapture(CurrentAudioDriver(), out.data(), frames);
  return out;
}

void Reset() {
  if (!Ready()) return;
  const Str name = g_audio.current ? g_audio.current->Name() : Str("FreeMixer");
  g_audio.current.reset();
  const DriverEntry* e = FindEntry(name);
  g_audio.current = e ? Start(*e) : nullptr;
  if (!g_audio.current) g_audio.current = audio_internal::StartCaptureMixer("FreeMixer");
  ClearReleases();
}

const std::vector<Release>& Releases() { return g_audio.releases; }
long DroppedReleases() { return g_audio.dropped_releases; }
void ClearReleases() {
  g_audio.releases.clear();
  g_audio.dropped_releases = 0;
}
int ActiveVoices() { return audio_internal::CaptureActiveVoices(CurrentAudioDriver()); }

}  // namespace capture

void audio_internal::LogRelease(const Str& sound, float volume, float pan, float rate) {
  // A long headless run must not grow the log without end: drop the older half.
  if (g_audio.releases.size() >= kMaxReleases) {
    const size_t half = kMaxReleases / 2;
    g_audio.releases.erase(g_audio.releases.begin(), g_audio.releases.begin() + half);
    g_audio.dropped_releases += static_cast<long>(half);
  }
  g_audio.releases.push_back({Millisecs(), sound, volume, pan, rate});
}

}  // namespace media
