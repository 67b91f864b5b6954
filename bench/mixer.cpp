// Mixer benchmark: CPU time per second of audio for the FreeMixer mixing 236
// voices (mixed pans and volumes), against SDL_mixer mixing the same voices
// in the same run (rate 1, which is all SDL_mixer offers per channel); then
// the FreeMixer at mixed rates and at the game's real load. Not a test.
#include <SDL.h>
#include <time.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "media/headless/headless.h"
#include "media/sound/audio.h"
#include "media/platform/platform.h"

#ifdef THORNWICK_HAVE_SDL_MIXER
#include <SDL_mixer.h>
#endif

namespace {

constexpr int kRate = 44100;
constexpr int kBuffer = 512;      // frames per mix call, as the device asks
constexpr int kSeconds = 10;      // of audio per measurement
constexpr int kVoices = 236;      // the whole effect ring at once

double ThreadCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Eight looping sounds of different lengths and timbres, mono.
std::vector<std::vector<float>> MakeSources() {
  std::vector<std::vector<float>> s;
  for (int k = 0; k < 8; ++k) {
    const int frames = kRate * (3 + k) / 10;
    const double hz = 110.0 * (1 + k * 0.37);
    std::vector<float> w(frames);
    for (int i = 0; i < frames; ++i) {
      const double t = double(i) / kRate;
      w[i] = float(0.3 * std::sin(2 * M_PI * hz * t) + 0.1 * std::sin(2 * M_PI * 3 * hz * t));
    }
    s.push_back(std::move(w));
  }
  return s;
}

float PanOf(int v) { return -1.0f + 2.0f * (v % 21) / 20.0f; }
float VolumeOf(int v) { return 0.2f + 0.8f * (v % 9) / 8.0f; }
float RateOf(int v) {
  const float rates[] = {0.5f, 0.749f, 1.0f, 1.122f, 1.26f, 1.498f, 2.0f, 2.996f};
  return rates[v % 8];
}

// CPU seconds the FreeMixer spends per second of audio with these voices.
double FreeMixerCost(const std::vector<std::vector<float>>& sources, int voices, bool mixed_rates) {
  media::SetAudioDriver("FreeMixer");
  media::capture::Reset();  // a fresh capture mixer
  std::vector<media::SoundPtr> sounds;
  for (auto& src : sources) {
    auto pcm = std::make_shared<media::PcmData>();
    pcm->rate = kRate;
    pcm->channels = 1;
    pcm->frames = int(src.size());
    pcm->loop = true;
    pcm->samples = src;
    media::FinishPcm(*pcm);
    sounds.push_back(std::make_shared<media::TSound>(pcm, "bench"));
  }
  std::vector<media::ChannelPtr> channels;
  for (int v = 0; v < voices; ++v) {
    auto ch = sounds[v % sounds.size()]->Cue();
    ch->SetVolume(VolumeOf(v));
    ch->SetPan(PanOf(v));
    if (mixed_rates) ch->SetRate(RateOf(v));
    ch->SetPaused(0);
    channels.push_back(ch);
  }
  for (int i = 0; i < 20; ++i) media::capture::Mix(kBuffer);  // warm up
  const int calls = kSeconds * kRate / kBuffer;
  const double start = ThreadCpuSeconds();
  for (int i = 0; i < calls; ++i) media::capture::Mix(kBuffer);
  const double cpu = ThreadCpuSeconds() - start;
  for (auto& ch : channels) ch->Stop();
  return cpu / (double(calls) * kBuffer / kRate);
}

#ifdef THORNWICK_HAVE_SDL_MIXER
// SDL_mixer on SDL's "disk" driver writing to /dev/null with no delay, so the
// audio thread mixes flat out; the post-mix hook times each cycle on that thread.
struct SdlMixerClock {
  std::atomic<bool> done{false};
  double last = -1, total = 0;
  long frames = 0, warmup = 0;
};
SdlMixerClock g_clock;

void PostMix(void*, Uint8*, int len) {
  const double now = ThreadCpuSeconds();
  if (g_clock.warmup < 20) {
    ++g_clock.warmup;
    g_clock.last = now;
    return;
  }
  g_clock.total += now - g_clock.last;
  g_clock.last = now;
  g_clock.frames += len / 4;
  if (g_clock.frames >= long(kSeconds) * kRate) g_clock.done = true;
}

double SdlMixerCost(const std::vector<std::vector<float>>& sources) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  if (SDL_Init(SDL_INIT_AUDIO) != 0) return -1;
  if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kBuffer) != 0) {
    std::printf("SDL_mixer did not open: %s\n", Mix_GetError());
    SDL_Quit();
    return -1;
  }
  Mix_Pause(-1);
  Mix_AllocateChannels(kVoices);
  // Chunks in the device's format: 16-bit stereo.
  std::vector<std::vector<int16_t>> data;
  std::vector<Mix_Chunk*> chunks;
  for (auto& src : sources) {
    std::vector<int16_t> st;
    for (float v : src) {
      st.push_back(int16_t(v * 32767));
      st.push_back(int16_t(v * 32767));
    }
    data.push_back(std::move(st));
    chunks.push_back(Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(data.back().data()),
                                       Uint32(data.back().size() * 2)));
  }
  for (int v = 0; v < kVoices; ++v) {
    Mix_Volume(v, int(VolumeOf(v) * MIX_MAX_VOLUME));
    const float p = PanOf(v);
    Mix_SetPanning(v, Uint8(255 * (p > 0 ? 1 - p : 1)), Uint8(255 * (p < 0 ? 1 + p : 1)));
    Mix_PlayChannel(v, chunks[v % chunks.size()], -1);
  }
  Mix_SetPostMix(PostMix, nullptr);
  Mix_Resume(-1);
  while (!g_clock.done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Mix_SetPostMix(nullptr, nullptr);
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  for (auto* c : chunks) Mix_FreeChunk(c);
  SDL_Quit();
  return g_clock.total / (double(g_clock.frames) / kRate);
}
#endif

void Report(const char* what, double cost) {
  std::printf("%-52s %8.2f ms CPU per s of audio  (%5.2f%% of one core)\n", what, cost * 1000, cost * 100);
}

}  // namespace

int main() {
  media::InitMedia(media::HeadlessBackend());
  const auto sources = MakeSources();
  std::printf("Mixing %d s of 44.1 kHz stereo in buffers of %d frames (%.1f ms).\n", kSeconds, kBuffer,
              1000.0 * kBuffer / kRate);
  const double ours = FreeMixerCost(sources, kVoices, false);
  Report("FreeMixer, 236 voices, rate 1", ours);
#ifdef THORNWICK_HAVE_SDL_MIXER
  const double peer = SdlMixerCost(sources);
  if (peer > 0) {
    Report("SDL_mixer, the same 236 voices", peer);
    std::printf("%-52s %8.2f\n", "ratio FreeMixer / SDL_mixer", ours / peer);
  }
#else
  std::printf("SDL_mixer not available: no peer figure\n");
#endif
  Report("FreeMixer, 236 voices, mixed rates (interpolated)", FreeMixerCost(sources, kVoices, true));
  // What the game really plays: a dozen effects at most plus five music tracks.
  Report("FreeMixer, game load: 17 voices, mixed rates", FreeMixerCost(sources, 17, true));
  media::ShutdownMedia();
  return 0;
}
