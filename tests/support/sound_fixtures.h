// Helpers shared by the audio tests: sounds made in memory, WAV bytes built
// by hand (independent of our writer), and level measures on captured audio.
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/sound/audio.h"

namespace audiotest {

// A scratch folder name of the running test's own, so tests run side by side
// (ctest -j) never share files.
inline std::string ScratchName(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return prefix + "_" + (info ? info->name() : "none");
}

constexpr double kPi = 3.14159265358979323846;

// A sound from a function of time (seconds) -> sample, per channel.
template <typename F>
media::SoundPtr MakeSound(double seconds, int rate, int channels, F f, bool loop = false,
                          const std::string& name = "test") {
  auto pcm = std::make_shared<media::PcmData>();
  pcm->rate = rate;
  pcm->channels = channels;
  pcm->frames = static_cast<int>(seconds * rate);
  pcm->loop = loop;
  for (int i = 0; i < pcm->frames; ++i)
    for (int c = 0; c < channels; ++c) pcm->samples.push_back(static_cast<float>(f(i / double(rate), c)));
  media::FinishPcm(*pcm);
  return std::make_shared<media::TSound>(pcm, name);
}

// A constant-amplitude sine, mono.
inline media::SoundPtr Tone(double seconds, double hz = 440, double amp = 0.5, int rate = 44100,
                            bool loop = false, const std::string& name = "tone") {
  return MakeSound(seconds, rate, 1, [=](double t, int) { return amp * std::sin(2 * kPi * hz * t); },
                   loop, name);
}

// RMS of one output channel (0 left, 1 right) over frames [from, to).
inline double Rms(const std::vector<float>& st, int channel, int from = 0, int to = -1) {
  const int frames = static_cast<int>(st.size() / 2);
  if (to < 0 || to > frames) to = frames;
  double sum = 0;
  for (int i = from; i < to; ++i) sum += double(st[2 * i + channel]) * st[2 * i + channel];
  return to > from ? std::sqrt(sum / (to - from)) : 0;
}

// Index one past the last frame louder than the threshold on either channel.
inline int AudibleEnd(const std::vector<float>& st, float threshold = 1e-4f) {
  for (int i = static_cast<int>(st.size() / 2) - 1; i >= 0; --i)
    if (std::fabs(st[2 * i]) > threshold || std::fabs(st[2 * i + 1]) > threshold) return i + 1;
  return 0;
}

// Upward zero crossings of one channel per second of audio.
inline double Frequency(const std::vector<float>& st, int channel, int from, int to, int rate) {
  int crossings = 0;
  for (int i = from + 1; i < to; ++i)
    if (st[2 * (i - 1) + channel] < 0 && st[2 * i + channel] >= 0) ++crossings;
  return crossings * double(rate) / (to - from);
}

// A RIFF/WAVE file as bytes: 8-bit (unsigned) or 16-bit samples given as
// floats in [-1, 1], interleaved.
inline std::vector<uint8_t> WavBytes(const std::vector<float>& s, int channels, int rate, int bits,
                                     bool extra_chunk = false) {
  std::vector<uint8_t> b;
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
  // Byte by byte: GCC 12 misreads a four-byte range insert into an empty
  // vector as an overflow (-Wstringop-overflow).
  auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i])); };
  const uint32_t data = uint32_t(s.size() * bits / 8);
  tag("RIFF");
  u32(0);  // patched below
  tag("WAVE");
  if (extra_chunk) {  // an odd-sized chunk before fmt: needs its pad byte skipped
    tag("LIST");
    u32(3);
    b.insert(b.end(), {'a', 'b', 'c', 0});
  }
  tag("fmt ");
  u32(16);
  u16(1);
  u16(uint16_t(channels));
  u32(uint32_t(rate));
  u32(uint32_t(rate * channels * bits / 8));
  u16(uint16_t(channels * bits / 8));
  u16(uint16_t(bits));
  tag("data");
  u32(data);
  for (float v : s) {
    if (bits == 8) b.push_back(uint8_t(std::clamp<long>(std::lround(v * 128) + 128, 0, 255)));
    else u16(uint16_t(int16_t(std::lround(v * 32767))));
  }
  const uint32_t riff = uint32_t(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(riff >> (8 * i));
  return b;
}

}  // namespace audiotest
