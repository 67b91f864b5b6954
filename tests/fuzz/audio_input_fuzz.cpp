// libFuzzer target: the audio's outside input. Any bytes as a sound file must
// decode to sane samples or be refused; the same bytes as a song file must be
// read and played for a few bars through the capture mixer without harm.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/music.h"
#include "audio/sfx.h"
#include "media/sound/audio.h"
#include "media/platform/files.h"
#include "media/headless/headless.h"
#include "media/platform/platform.h"
#include "tools/sound_encode.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  media::InitMedia(media::HeadlessBackend());
  char dir[] = "/tmp/thornwick_audio_fuzzXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  media::MakeDir("music");
  // A small sample set, so that the patterns that parse also sound.
  const std::vector<float> hit(441, 0.3f);
  for (int k = 1; k <= 8; ++k) {
    media::WriteWav("music/d1-" + std::to_string(k) + ".wav", hit, 1, 44100);
    media::WriteWav("music/d2-" + std::to_string(k) + ".wav", hit, 1, 44100);
  }
  for (const char* f : {"music/bass1.wav", "music/lead1.wav", "music/accompany1.wav"})
    media::WriteWav(f, hit, 1, 44100);
  audio::ResetAudio();
  audio::LoadMusicSamples();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  media::PcmData pcm;
  if (media::DecodeSound(bytes, pcm)) {
    if (pcm.frames <= 0 || (pcm.channels != 1 && pcm.channels != 2)) abort();
    if (pcm.samples.size() != size_t(pcm.frames) * pcm.channels) abort();
    for (float v : pcm.samples)
      if (!(v >= -1 && v <= 1)) abort();
  }

  if (!media::WriteFileBytes("music/f.ini", bytes)) abort();
  media::headless::SetClock(0);
  audio::StartSong("f", 7, 20);
  for (int ms = 0; ms < 1500; ms += 10) {
    media::headless::SetClock(ms);
    audio::MusicTick();
  }
  const auto out = media::capture::Mix(512);
  for (float v : out)
    if (!(v >= -1 && v <= 1)) abort();
  audio::StopSong();
  media::capture::Mix(512);
  if (media::capture::ActiveVoices() != 0) abort();
  media::capture::ClearReleases();
  return 0;
}
