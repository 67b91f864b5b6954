// The OpenAL back end. libopenal is loaded at run time (dlopen), so the game
// runs where it is not installed; OpenAL mixes on its own thread. One source
// per channel; each sound becomes a 16-bit buffer the first time it plays.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "media/sound/audio_internal.h"

namespace media::audio_internal {

namespace {

// The few OpenAL constants we use (values fixed by the OpenAL 1.1 API).
constexpr int AL_NONE = 0;
constexpr int AL_SOURCE_RELATIVE = 0x202;
constexpr int AL_PITCH = 0x1003;
constexpr int AL_POSITION = 0x1004;
constexpr int AL_LOOPING = 0x1007;
constexpr int AL_BUFFER = 0x1009;
constexpr int AL_GAIN = 0x100A;
constexpr int AL_SOURCE_STATE = 0x1010;
constexpr int AL_PLAYING = 0x1012;
constexpr int AL_PAUSED = 0x1013;
constexpr int AL_FORMAT_MONO16 = 0x1101;
constexpr int AL_FORMAT_STEREO16 = 0x1103;
constexpr int AL_NO_ERROR = 0;
constexpr int ALC_DEVICE_SPECIFIER = 0x1005;
constexpr int ALC_ALL_DEVICES_SPECIFIER = 0x1013;
constexpr int ALC_MONO_SOURCES = 0x1010;
constexpr int ALC_STEREO_SOURCES = 0x1011;

// Holds the OpenAL entry points that LoadApi fills from the library opened at run time. The
// pointers are usable only when g_al_ok is true. ALC devices and contexts are kept as void*, and
// ALC booleans as char.
struct AlApi {
  void* lib = nullptr;
  void* (*alcOpenDevice)(const char*);
  char (*alcCloseDevice)(void*);
  void* (*alcCreateContext)(void*, const int*);
  char (*alcMakeContextCurrent)(void*);
  void (*alcDestroyContext)(void*);
  const char* (*alcGetString)(void*, int);
  char (*alcIsExtensionPresent)(void*, const char*);
  int (*alGetError)();
  void (*alDistanceModel)(int);
  void (*alGenSources)(int, unsigned*);
  void (*alDeleteSources)(int, const unsigned*);
  void (*alGenBuffers)(int, unsigned*);
  void (*alDeleteBuffers)(int, const unsigned*);
  void (*alBufferData)(unsigned, int, const void*, int, int);
  void (*alSourcei)(unsigned, int, int);
  void (*alSourcef)(unsigned, int, float);
  void (*alSource3f)(unsigned, int, float, float, float);
  void (*alGetSourcei)(unsigned, int, int*);
  void (*alSourcePlay)(unsigned);
  void (*alSourcePause)(unsigned);
  void (*alSourceStop)(unsigned);
  void (*alSourceRewind)(unsigned);
};

// These are process-wide. OpenALLoad runs LoadApi through g_al_once, so the library is looked up
// at most once and a failed load is not tried again.
AlApi g_al;
std::once_flag g_al_once;
bool g_al_ok = false;

template <typename F>
bool Sym(F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(g_al.lib, name));
  return f != nullptr;
}

void LoadApi() {
  // Tries the versioned soname first, then the plain name. RTLD_NOW binds every symbol at load
  // time, so a library that cannot resolve fails here rather than on a later call.
  g_al.lib = dlopen("libopenal.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!g_al.lib) g_al.lib = dlopen("libopenal.so", RTLD_NOW | RTLD_LOCAL);
  if (!g_al.lib) return;
  // The && chain stops at the first missing symbol. g_al_ok becomes true only when every entry
  // point resolved, so a partial library reports OpenAL as absent.
  bool ok = Sym(g_al.alcOpenDevice, "alcOpenDevice") && Sym(g_al.alcCloseDevice, "alcCloseDevice") &&
            Sym(g_al.alcCreateContext, "alcCreateContext") &&
            Sym(g_al.alcMakeContextCurrent, "alcMakeContextCurrent") &&
            Sym(g_al.alcDestroyContext, "alcDestroyContext") &&
            Sym(g_al.alcGetString, "alcGetString") &&
            Sym(g_al.alcIsExtensionPresent, "alcIsExtensionPresent") &&
            Sym(g_al.alGetError, "alGetError") && Sym(g_al.alDistanceModel, "alDistanceModel") &&
            Sym(g_al.alGenSources, "alGenSources") && Sym(g_al.alDeleteSources, "alDeleteSources") &&
            Sym(g_al.alGenBuffers, "alGenBuffers") && Sym(g_al.alDeleteBuffers, "alDeleteBuffers") &&
            Sym(g_al.alBufferData, "alBufferData") && Sym(g_al.alSourcei, "alSourcei") &&
            Sym(g_al.alSourcef, "alSourcef") && Sym(g_al.alSource3f, "alSource3f") &&
            Sym(g_al.alGetSourcei, "alGetSourcei") && Sym(g_al.alSourcePlay, "alSourcePlay") &&
            Sym(g_al.alSourcePause, "alSourcePause") && Sym(g_al.alSourceStop, "alSourceStop") &&
            Sym(g_al.alSourceRewind, "alSourceRewind");
  g_al_ok = ok;
}

// State shared by the driver and its channels; dead once the driver closes.
struct AlCore {
  void* device = nullptr;
  void* context = nullptr;
  bool alive = false;
  // The key is the sound's address. The stored PcmPtr keeps that sound alive, so no other sound
  // can reuse the address while its entry exists.
  std::map<const PcmData*, std::pair<PcmPtr, unsigned>> buffers;  // sound -> AL buffer

  // Returns the cached buffer, or sweeps unused buffers and converts the float samples to 16-bit.
  // For example, 0.5 gives lround(16383.5) = 16384, and 1.7 clamps to 1 and gives 32767. It
  // returns 0 when OpenAL refuses, and callers treat 0 as no buffer.
  unsigned BufferFor(const PcmPtr& pcm) {
    auto it = buffers.find(pcm.get());
    if (it != buffers.end()) return it->second.second;
    ReleaseUnused();
    std::vector<int16_t> s(static_cast<size_t>(pcm->frames) * pcm->channels);
    for (size_t i = 0; i < s.size(); ++i)
      s[i] = static_cast<int16_t>(std::lround(std::clamp(pcm->samples[i], -1.0f, 1.0f) * 32767.0f));
    unsigned buf = 0;
    // Clears any stale error, so the check below sees only the error from alGenBuffers.
    g_al.alGetError();
    g_al.alGenBuffers(1, &buf);
    if (g_al.alGetError() != AL_NO_ERROR) return 0;
    g_al.alBufferData(buf, pcm->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.data(),
                      static_cast<int>(s.size() * sizeof(int16_t)), pcm->rate);
    // On failure the new buffer is deleted and nothing is cached, so the next Place of this sound
    // tries again.
    if (g_al.alGetError() != AL_NO_ERROR) {
      g_al.alDeleteBuffers(1, &buf);
      return 0;
    }
    buffers[pcm.get()] = {pcm, buf};
    return buf;
  }

  // Sounds loaded again (each time the assets are reloaded) would otherwise
  // pile up: a buffer whose sound nobody holds any more is deleted, unless a
  // source still plays it (OpenAL refuses; it goes at a later sweep).
  void ReleaseUnused() {
    for (auto it = buffers.begin(); it != buffers.end();) {
      // A use count of 1 means only this map still holds the sound.
      if (it->second.first.use_count() == 1) {
        g_al.alGetError();
        g_al.alDeleteBuffers(1, &it->second.second);
        if (g_al.alGetError() == AL_NO_ERROR) {
          it = buffers.erase(it);
          continue;
        }
      }
      ++it;
    }
  }
};

class AlChannel : public TChannel {
 public:
  // A relative source places AL_POSITION against the listener. Position() then puts the source
  // straight ahead, since pan 0 and depth 0 give z = -1.
  AlChannel(std::shared_ptr<AlCore> core, unsigned source) : core_(std::move(core)), src_(source) {
    g_al.alSourcei(src_, AL_SOURCE_RELATIVE, 1);
    Position();
  }
  ~AlChannel() override {
    // Once the driver has closed, its context is gone, so the source is left alone.
    if (core_->alive) g_al.alDeleteSources(1, &src_);
  }
  // Stops the source, binds the buffer, sets looping and rewinds to the start. A paused placement
  // only marks the source as cued; it starts on SetPaused(0).
  void Place(const TSound& sound, bool paused) override {
    if (!core_->alive || !sound.pcm() || sound.pcm()->frames <= 0) return;
    const unsigned buf = core_->BufferFor(sound.pcm());
    if (!buf) return;
    g_al.alSourceStop(src_);
    g_al.alSourcei(src_, AL_BUFFER, static_cast<int>(buf));
    g_al.alSourcei(src_, AL_LOOPING, sound.pcm()->loop ? 1 : 0);
    g_al.alSourceRewind(src_);
    cued_ = paused;
    if (!paused) Start();
  }
  void Stop() override {
    // cued_ is cleared even on a dead core, so Playing() cannot report a stopped cue.
    cued_ = false;
    if (!core_->alive) return;
    g_al.alSourceStop(src_);
    // Binding buffer 0 detaches the sound, so that buffer's sweep in ReleaseUnused no longer meets
    // a source still using it.
    g_al.alSourcei(src_, AL_BUFFER, 0);
  }
  // Pausing only touches a playing source. Releasing starts a cued source or resumes a paused one.
  // A source that has stopped or played to its end is not restarted.
  void SetPaused(int flag) override {
    if (!core_->alive) return;
    const int state = State();
    if (flag) {
      if (state == AL_PLAYING) g_al.alSourcePause(src_);
    } else if (cued_ || state == AL_PAUSED) {
      cued_ = false;
      Start();
    }
  }
  void SetVolume(float v) override {
    // Clamps the gain to 0..1. NaN fails v >= 0 and gives 0.
    if (core_->alive) g_al.alSourcef(src_, AL_GAIN, v >= 0 ? std::min(v, 1.0f) : 0.0f);
  }
  void SetPan(float p) override {
    // NaN fails the test and becomes -1.
    pan_ = p >= -1 ? std::min(p, 1.0f) : -1.0f;
    Position();
  }
  void SetDepth(float d) override {
    depth_ = d >= -1 ? std::min(d, 1.0f) : -1.0f;
    Position();
  }
  void SetRate(float r) override {
    // rate_ is kept even when it is not applied. A rate of 0 or NaN keeps the old pitch, and
    // Start() then stops the source instead of playing it.
    rate_ = r;
    if (core_->alive && r > 0) g_al.alSourcef(src_, AL_PITCH, std::min(r, 64.0f));
  }
  bool Alive() override { return core_->alive; }
  int Playing() override {
    if (!core_->alive) return 0;
    const int state = State();
    // A cued source counts as playing, though OpenAL has not started it.
    return cued_ || state == AL_PLAYING || state == AL_PAUSED ? 1 : 0;
  }

 private:
  int State() {
    int state = 0;
    g_al.alGetSourcei(src_, AL_SOURCE_STATE, &state);
    return state;
  }
  void Start() {
    if (rate_ > 0) g_al.alSourcePlay(src_);  // rate 0 (or not a number): silent
    else g_al.alSourceStop(src_);
  }
  // On a circle around the listener: pan sweeps left to right in front,
  // depth pushes the source back.
  void Position() {
    if (!core_->alive) return;
    const float z = -std::sqrt(std::max(0.0f, 1.0f - pan_ * pan_)) + depth_;
    g_al.alSource3f(src_, AL_POSITION, pan_, 0.0f, z);
  }

  std::shared_ptr<AlCore> core_;
  unsigned src_;
  bool cued_ = false;  // placed but never released
  float pan_ = 0, depth_ = 0, rate_ = 1;
};

// Open() must succeed before AllocChannel hands out sources. The destructor marks the core dead
// first, so channels that outlive the driver make no more OpenAL calls.
class OpenALDriver : public TAudioDriver {
 public:
  explicit OpenALDriver(Str name) : name_(std::move(name)), core_(std::make_shared<AlCore>()) {}
  ~OpenALDriver() override {
    if (!core_->alive) return;
    core_->alive = false;
    // Buffers are deleted while their context is still current.
    for (auto& [key, entry] : core_->buffers) g_al.alDeleteBuffers(1, &entry.second);
    core_->buffers.clear();
    g_al.alcMakeContextCurrent(nullptr);
    g_al.alcDestroyContext(core_->context);
    g_al.alcCloseDevice(core_->device);
  }
  bool Open(const Str& device) {
    // An empty name passes nullptr, which asks OpenAL for its default device.
    core_->device = g_al.alcOpenDevice(device.empty() ? nullptr : device.c_str());
    if (!core_->device) return false;
    // Enough sources for every slot of the effect ring and the music at once.
    const int attrs[] = {ALC_MONO_SOURCES, 512, ALC_STEREO_SOURCES, 64, 0};
    core_->context = g_al.alcCreateContext(core_->device, attrs);
    // When the context fails, what was already opened is released in reverse order.
    if (!core_->context || !g_al.alcMakeContextCurrent(core_->context)) {
      if (core_->context) g_al.alcDestroyContext(core_->context);
      g_al.alcCloseDevice(core_->device);
      return false;
    }
    g_al.alDistanceModel(AL_NONE);  // loudness is the channel's volume alone
    core_->alive = true;
    return true;
  }
  const Str& Name() const override { return name_; }
  ChannelPtr AllocChannel() override {
    if (!core_->alive) return nullptr;
    unsigned src = 0;
    // Clears any stale error, so a failed alGenSources yields a null channel.
    g_al.alGetError();
    g_al.alGenSources(1, &src);
    if (g_al.alGetError() != AL_NO_ERROR) return nullptr;
    return std::make_shared<AlChannel>(core_, src);
  }

 private:
  Str name_;
  std::shared_ptr<AlCore> core_;
};

}  // namespace

bool OpenALLoad() {
  std::call_once(g_al_once, LoadApi);
  return g_al_ok;
}

std::vector<Str> OpenALDeviceNames() {
  std::vector<Str> names;
  if (!OpenALLoad()) return names;
  // The all-devices list is used when the extension is present, and the basic device list
  // otherwise.
  const bool all = g_al.alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") != 0;
  const char* list = g_al.alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER);
  // A list of names, each ended by a zero byte, the list by an empty name.
  for (const char* p = list; p && *p; p += std::strlen(p) + 1) names.emplace_back(p);
  return names;
}

// Returns null when the library or the device does not open. The discarded driver's destructor
// then finds the core not alive and makes no calls.
std::unique_ptr<TAudioDriver> StartOpenAL(const Str& name, const Str& device) {
  if (!OpenALLoad()) return nullptr;
  auto d = std::make_unique<OpenALDriver>(name);
  if (!d->Open(device)) return nullptr;
  return d;
}

}  // namespace media::audio_internal
