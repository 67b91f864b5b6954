// FreeMixer: our software mixer. Voices are resampled with linear
// interpolation (32.32 fixed-point positions), panned by balance and summed in
// float; the SDL audio thread pulls buffers through the device callback, the
// headless capture mixer is pulled by tests. Voice parameters are atomics the
// program thread may change at any time; placing, stopping and the voice list
// are guarded by one mutex that the mixer holds while it mixes a buffer.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "media/sound/audio_internal.h"

#include "media/platform/backend.h"

namespace media::audio_internal {

namespace {

constexpr uint64_t kOne = uint64_t{1} << 32;  // one frame in 32.32 fixed point
constexpr float kFrac = 1.0f / 4294967296.0f;
constexpr int kRampFrames = 64;   // gain changes glide over this many frames
constexpr int kTailFrames = 256;  // a stopped sound fades out over ~6 ms
constexpr int kMaxTails = 32;
constexpr float kMaxRate = 64.0f;

struct Voice {
  // Guarded by the mixer mutex.
  PcmPtr pcm;
  Str name;
  uint64_t pos = 0;         // source frames, 32.32
  float gl = 0, gr = 0;     // gains in use (they glide to the targets)
  bool started = false;     // has produced output since it was placed
  bool listed = false;      // in the mixer's active list
  // Set from the program thread at any time.
  std::atomic<float> volume{1.0f}, pan{0.0f}, rate{1.0f}, depth{0.0f};
  std::atomic<bool> paused{false};
  std::atomic<bool> playing{false};
};

// What is left of a stopped voice while it fades out.
struct Tail {
  PcmPtr pcm;  // replaced only on the program thread, so never freed while mixing
  uint64_t pos = 0, step = 0;
  float gl = 0, gr = 0;
  int left = 0;  // frames of fade still to play
};

float Clamp(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;  // also NaN
  return v > hi ? hi : v;
}

void TargetGains(const Voice& v, float& gl, float& gr) {
  const float vol = Clamp(v.volume.load(std::memory_order_relaxed), 0.0f, 1.0f);
  const float pan = Clamp(v.pan.load(std::memory_order_relaxed), -1.0f, 1.0f);
  gl = vol * (pan > 0 ? 1.0f - pan : 1.0f);
  gr = vol * (pan < 0 ? 1.0f + pan : 1.0f);
}

// Adds n frames of one source to out (stereo), gains gliding by dgl/dgr per
// frame. Returns the frames written before the source ran out (n unless a
// non-looping sound ended).
template <int kChannels, bool kGlide>
int Render(float* out, int n, const PcmData& p, uint64_t& pos, uint64_t step, float& gl,
           float& gr, float dgl, float dgr) {
  const float* d = p.samples.data();
  const uint64_t end = static_cast<uint64_t>(p.frames) << 32;
  int i = 0;
  while (i < n) {
    if (pos >= end) {
      if (!p.loop) return i;
      pos %= end;
    }
    const uint64_t room = (end - pos + step - 1) / step;  // outputs before the end
    const int m = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(n - i), room));
    float* o = out + 2 * i;
    if (!kGlide && step == kOne && (pos & 0xFFFFFFFFu) == 0) {
      // Recorded rate, whole-frame position: no interpolation needed.
      const float* s = d + (pos >> 32) * kChannels;
      const float l = gl, r = gr;
      for (int k = 0; k < m; ++k) {
        if (kChannels == 1) {
          o[2 * k] += s[k] * l;
          o[2 * k + 1] += s[k] * r;
        } else {
          o[2 * k] += s[2 * k] * l;
          o[2 * k + 1] += s[2 * k + 1] * r;
        }
      }
      pos += static_cast<uint64_t>(m) << 32;
    } else {
      float l = gl, r = gr;
      for (int k = 0; k < m; ++k) {
        const uint64_t idx = (pos >> 32) * kChannels;
        const float f = static_cast<float>(pos & 0xFFFFFFFFu) * kFrac;
        if (kChannels == 1) {
          const float a = d[idx];
          const float s = a + (d[idx + 1] - a) * f;
          o[2 * k] += s * l;
          o[2 * k + 1] += s * r;
        } else {
          const float a = d[idx], b = d[idx + 1];
          o[2 * k] += (a + (d[idx + 2] - a) * f) * l;
          o[2 * k + 1] += (b + (d[idx + 3] - b) * f) * r;
        }
        pos += step;
        if (kGlide) l += dgl, r += dgr;
      }
      gl = l, gr = r;
    }
    i += m;
  }
  return n;
}

int RenderAny(float* out, int n, const PcmData& p, uint64_t& pos, uint64_t step, float& gl,
              float& gr, float dgl, float dgr, bool glide) {
  if (p.channels == 2)
    return glide ? Render<2, true>(out, n, p, pos, step, gl, gr, dgl, dgr)
                 : Render<2, false>(out, n, p, pos, step, gl, gr, dgl, dgr);
  return glide ? Render<1, true>(out, n, p, pos, step, gl, gr, dgl, dgr)
               : Render<1, false>(out, n, p, pos, step, gl, gr, dgl, dgr);
}

// ---- The mixer core ------------------------------------------------------------

class MixerCore {
 public:
  explicit MixerCore(int out_rate, bool log) : out_rate_(out_rate), log_(log) {
    active_.reserve(512);
    retired_.reserve(512);
  }

  // The audio thread (or the capture pull): adds frames of every voice.
  void Mix(float* out, int frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    std::lock_guard<std::mutex> lock(mu_);
    for (size_t i = 0; i < active_.size();) {
      Voice& v = *active_[i];
      if (!v.playing.load(std::memory_order_acquire) || !v.pcm) {
        Retire(i);
        continue;
      }
      if (v.paused.load(std::memory_order_acquire)) {
        ++i;
        continue;
      }
      if (!MixVoice(v, out, frames)) {
        v.playing.store(false, std::memory_order_release);
        Retire(i);
        continue;
      }
      ++i;
    }
    for (Tail& t : tails_) {
      if (t.left <= 0) continue;
      const int n = std::min(frames, t.left);
      const float dl = -t.gl / static_cast<float>(t.left), dr = -t.gr / static_cast<float>(t.left);
      const int done = RenderAny(out, n, *t.pcm, t.pos, t.step, t.gl, t.gr, dl, dr, true);
      t.left = done < n ? 0 : t.left - n;
    }
    for (int i = 0; i < 2 * frames; ++i) out[i] = Clamp(out[i], -1.0f, 1.0f);
  }

  // ---- Program-thread side: every call locks.
  void Place(const std::shared_ptr<Voice>& v, const TSound& s, bool paused) {
    std::lock_guard<std::mutex> lock(mu_);
    retired_.clear();  // frees what the audio thread let go, off that thread
    if (!alive_) return;
    FadeOut(*v);
    v->pcm = s.pcm();
    v->name = s.name();
    v->pos = 0;
    v->started = false;
    v->paused.store(paused, std::memory_order_release);
    v->playing.store(true, std::memory_order_release);
    if (!v->listed) {
      active_.push_back(v);
      v->listed = true;
    }
    if (!paused) LogReleaseOf(*v);
  }

  void Stop(Voice& v) {
    std::lock_guard<std::mutex> lock(mu_);
    FadeOut(v);
    v.playing.store(false, std::memory_order_release);
  }

  void Release(Voice& v) {
    std::lock_guard<std::mutex> lock(mu_);
    if (v.paused.exchange(false) && v.playing.load() && alive_) LogReleaseOf(v);
  }

  void Kill() {
    std::lock_guard<std::mutex> lock(mu_);
    alive_ = false;
    for (auto& v : active_) v->playing.store(false), v->listed = false;
    active_.clear();
    for (Tail& t : tails_) t.left = 0;
  }

  bool alive() {
    std::lock_guard<std::mutex> lock(mu_);
    return alive_;
  }

  int ActiveVoices() {
    std::lock_guard<std::mutex> lock(mu_);
    int n = 0;
    for (auto& v : active_) n += v->playing.load() ? 1 : 0;
    return n;
  }

  int out_rate() const { return out_rate_; }

 private:
  uint64_t StepOf(const Voice& v) const {
    float rate = v.rate.load(std::memory_order_relaxed);
    if (!(rate > 0)) return 0;
    rate = std::min(rate, kMaxRate);
    const double step = static_cast<double>(rate) * v.pcm->rate / out_rate_;
    return std::max<uint64_t>(1, static_cast<uint64_t>(step * 4294967296.0));
  }

  // False when the voice has ended.
  bool MixVoice(Voice& v, float* out, int frames) {
    const uint64_t step = StepOf(v);
    if (step == 0) return false;  // rate 0 or not a number: ends silently
    float tl, tr;
    TargetGains(v, tl, tr);
    int done = 0;
    if (!v.started) {
      v.gl = tl, v.gr = tr;
      v.started = true;
    } else if (v.gl != tl || v.gr != tr) {
      const int n = std::min(frames, kRampFrames);
      done = RenderAny(out, n, *v.pcm, v.pos, step, v.gl, v.gr, (tl - v.gl) / n, (tr - v.gr) / n,
                       true);
      v.gl = tl, v.gr = tr;  // exact, whatever rounding the glide left
      if (done < n) return false;
    }
    if (done < frames) {
      const int n = frames - done;
      if (RenderAny(out + 2 * done, n, *v.pcm, v.pos, step, v.gl, v.gr, 0, 0, false) < n)
        return false;
    }
    return true;
  }

  void Retire(size_t i) {
    active_[i]->listed = false;
    retired_.push_back(std::move(active_[i]));
    active_[i] = std::move(active_.back());
    active_.pop_back();
  }

  // Keeps a heard voice audible a few ms longer, fading, so a cut never clicks.
  void FadeOut(Voice& v) {
    if (!v.playing.load() || !v.pcm || !v.started || v.paused.load()) return;
    const uint64_t step = StepOf(v);
    if (step == 0) return;
    Tail* slot = nullptr;
    for (Tail& t : tails_)
      if (t.left <= 0) {
        slot = &t;
        break;
      }
    if (!slot) return;  // all fading: this one is cut hard
    slot->pcm = v.pcm;
    slot->pos = v.pos;
    slot->step = step;
    slot->gl = v.gl;
    slot->gr = v.gr;
    slot->left = kTailFrames;
  }

  void LogReleaseOf(const Voice& v) {
    if (log_)
      LogRelease(v.name, v.volume.load(), v.pan.load(), v.rate.load());
  }

  const int out_rate_;
  const bool log_;
  std::mutex mu_;
  bool alive_ = true;
  std::vector<std::shared_ptr<Voice>> active_;
  std::vector<std::shared_ptr<Voice>> retired_;
  Tail tails_[kMaxTails];
};

// ---- Channels -------------------------------------------------------------------

class MixChannel : public TChannel {
 public:
  explicit MixChannel(std::shared_ptr<MixerCore> core)
      : core_(std::move(core)), v_(std::make_shared<Voice>()) {}
  // A dropped channel plays its sound out, unless nobody could ever release
  // or stop it again: a cued or looping sound.
  ~MixChannel() override {
    if (v_->paused.load() || (v_->pcm && v_->pcm->loop)) core_->Stop(*v_);
  }
  void Place(const TSound& sound, bool paused) override {
    if (sound.pcm() && sound.pcm()->frames > 0) core_->Place(v_, sound, paused);
  }
  void Stop() override { core_->Stop(*v_); }
  void SetPaused(int flag) override {
    if (flag) v_->paused.store(true);
    else core_->Release(*v_);
  }
  void SetVolume(float v) override { v_->volume.store(v); }
  void SetPan(float p) override { v_->pan.store(p); }
  // Stereo output cannot show front and back; the value is kept for the caller.
  void SetDepth(float d) override { v_->depth.store(d); }
  void SetRate(float r) override { v_->rate.store(r); }
  int Playing() override { return v_->playing.load() ? 1 : 0; }
  bool Alive() override { return core_->alive(); }

 private:
  std::shared_ptr<MixerCore> core_;
  std::shared_ptr<Voice> v_;
};

// ---- Drivers ---------------------------------------------------------------------

class FreeMixerDriver : public TAudioDriver {
 public:
  FreeMixerDriver(Str name, int rate, bool capture)
      : name_(std::move(name)), core_(std::make_shared<MixerCore>(rate, capture)),
        capture_(capture) {}
  ~FreeMixerDriver() override {
    Machine().close_audio(output_);  // waits for the callback to return
    core_->Kill();
  }
  const Str& Name() const override { return name_; }
  ChannelPtr AllocChannel() override {
    if (!core_->alive()) return nullptr;
    return std::make_shared<MixChannel>(core_);
  }

  // The machine's audio output: a device that pulls from the mixer on its own
  // thread, or (on a machine without sound) a pulled output that only a
  // reader of the capture mixes.
  bool OpenOutput(const Str& driver) {
    if (!Machine().open_audio(driver, &FreeMixerDriver::Fill, this, output_)) return false;
    capture_ = output_.device == 0;
    core_ = std::make_shared<MixerCore>(output_.rate, capture_);
    return true;
  }

  MixerCore& core() { return *core_; }
  bool capture() const { return capture_; }
  int buffer_frames() const { return output_.buffer_frames; }

 private:
  static void Fill(void* self, float* out, int frames) {
    static_cast<FreeMixerDriver*>(self)->core_->Mix(out, frames);
  }

  Str name_;
  std::shared_ptr<MixerCore> core_;
  bool capture_ = false;
  AudioOutput output_;
};

FreeMixerDriver* AsFreeMixer(TAudioDriver* d) { return dynamic_cast<FreeMixerDriver*>(d); }

}  // namespace

std::unique_ptr<TAudioDriver> StartDeviceMixer(const Str& name, const Str& sdl_driver) {
  auto d = std::make_unique<FreeMixerDriver>(name, 44100, false);
  if (!d->OpenOutput(sdl_driver)) return nullptr;
  return d;
}

std::unique_ptr<TAudioDriver> StartCaptureMixer(const Str& name) {
  return std::make_unique<FreeMixerDriver>(name, capture::kRate, true);
}

bool MixCapture(TAudioDriver* driver, float* out, int frames) {
  FreeMixerDriver* d = AsFreeMixer(driver);
  if (!d || !d->capture()) return false;
  d->core().Mix(out, frames);
  return true;
}

int CaptureActiveVoices(TAudioDriver* driver) {
  FreeMixerDriver* d = AsFreeMixer(driver);
  return d ? d->core().ActiveVoices() : 0;
}

int DeviceBufferFrames(TAudioDriver* driver) {
  FreeMixerDriver* d = AsFreeMixer(driver);
  return d && !d->capture() ? d->buffer_frames() : 0;
}

int DeviceRate(TAudioDriver* driver) {
  FreeMixerDriver* d = AsFreeMixer(driver);
  return d && !d->capture() ? d->core().out_rate() : 0;
}

}  // namespace media::audio_internal
