// Decoding WAV and OGG Vorbis files, and refusing damaged ones.
#include <cmath>

#include "support/sound_fixtures.h"
#include "media/platform/files.h"
#include "media/base/random.h"
#include "support/harness.h"
#include "tools/sound_encode.h"

namespace {

using audiotest::kPi;

// One WAV layout to round-trip: bits per sample, channel count and sample rate.
struct WavCase {
  int bits, channels, rate;
};

// Each layout is built from a tenth of a second of sine, 300 Hz on channel 0 and 500 Hz on channel
// 1, encoded once without and once with WavBytes' extra flag, then decoded and compared sample by
// sample.
TEST(AudioDecode, WavSamplesReadBackAtEveryCommonFormat) {
  const WavCase cases[] = {{8, 1, 11025},  {8, 2, 22050},  {16, 1, 44100},
                           {16, 2, 48000}, {16, 1, 32000}, {8, 1, 8000}};
  for (const WavCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << "-bit " << c.channels << " ch " << c.rate);
    std::vector<float> s;
    // A tenth of a second: at 44100 Hz, 4410 frames.
    const int frames = c.rate / 10;
    for (int i = 0; i < frames; ++i)
      for (int ch = 0; ch < c.channels; ++ch)
        s.push_back(float(0.8 * std::sin(2 * kPi * (300 + 200 * ch) * i / c.rate)));
    for (bool extra : {false, true}) {
      media::PcmData pcm;
      ASSERT_TRUE(media::DecodeSound(audiotest::WavBytes(s, c.channels, c.rate, c.bits, extra), pcm));
      EXPECT_EQ(pcm.rate, c.rate);
      EXPECT_EQ(pcm.channels, c.channels);
      ASSERT_EQ(pcm.frames, frames);
      // The tolerance is about one quantisation step. At 8 bits a step is about 1/128, so 1/100
      // leaves room for rounding; at 16 bits a step is 1/32768, so 1/16384 allows two.
      const float tol = c.bits == 8 ? 1.0f / 100 : 1.0f / 16384;
      for (size_t i = 0; i < s.size(); ++i) ASSERT_NEAR(pcm.samples[i], s[i], tol) << i;
    }
  }
}

// One second of stereo is written as WAV and as OGG in a scratch folder. Both files must load with
// the same rate, channels and length, and keep each channel's pitch and level.
TEST(AudioDecode, WrittenFilesLoadAsSounds) {
  harness::StartHeadless();
  harness::ScratchDir dir("audio_decode");
  const int rate = 22050;
  std::vector<float> stereo;
  for (int i = 0; i < rate; ++i) {
    stereo.push_back(float(0.5 * std::sin(2 * kPi * 440 * i / rate)));
    stereo.push_back(float(0.5 * std::sin(2 * kPi * 660 * i / rate)));
  }
  ASSERT_TRUE(media::WriteWav("tone.wav", stereo, 2, rate));
  ASSERT_TRUE(media::WriteOgg("tone.ogg", stereo, 2, rate, 0.4f));
  for (const char* name : {"tone.wav", "tone.ogg"}) {
    SCOPED_TRACE(name);
    auto s = media::LoadSound(name);
    ASSERT_TRUE(s);
    const auto& pcm = *s->pcm();
    EXPECT_EQ(pcm.rate, rate);
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.frames, rate);
    // Each channel keeps its own pitch and level (the OGG within its loss).
    for (int c = 0; c < 2; ++c) {
      int crossings = 0;
      double sum = 0;
      for (int i = 1; i < pcm.frames; ++i) {
        const float a = pcm.samples[2 * (i - 1) + c], b = pcm.samples[2 * i + c];
        // Upward zero crossings count cycles, so one second at 440 Hz gives about 440, within 3.
        crossings += a < 0 && b >= 0;
        sum += double(b) * b;
      }
      EXPECT_NEAR(crossings, c == 0 ? 440 : 660, 3);
      // A sine of amplitude 0.5 has an RMS of 0.5/√2 ≈ 0.354. The 0.02 margin absorbs the OGG
      // loss.
      EXPECT_NEAR(std::sqrt(sum / pcm.frames), 0.5 / std::sqrt(2.0), 0.02);
    }
  }
  EXPECT_FALSE(media::LoadSound("missing.wav"));
  EXPECT_FALSE(media::LoadSound("missing.ogg"));
}

TEST(AudioDecode, DamagedFilesGiveNoSound) {
  std::vector<float> tone;
  for (int i = 0; i < 4410; ++i) tone.push_back(float(0.5 * std::sin(i * 0.1)));
  const auto wav = audiotest::WavBytes(tone, 1, 44100, 16);
  // Copies the valid file and overwrites bytes from offset at, so each case breaks the one header
  // field its name gives.
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    auto b = wav;
    std::copy(bytes.begin(), bytes.end(), b.begin() + at);
    return b;
  };
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"empty", {}},
      {"RIFF only", {'R', 'I', 'F', 'F'}},
      {"header cut", std::vector<uint8_t>(wav.begin(), wav.begin() + 30)},
      {"no data", std::vector<uint8_t>(wav.begin(), wav.begin() + 36)},
      {"zero channels", patched(22, {0, 0})},
      {"zero rate", patched(24, {0, 0, 0, 0})},
      {"12-bit", patched(34, {12, 0})},
      {"compressed", patched(20, {2, 0})},
      {"fmt size huge", patched(16, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"OggS then junk", {'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (auto& [what, bytes] : cases) {
    media::PcmData pcm;
    EXPECT_FALSE(media::DecodeSound(bytes, pcm)) << what;
  }
  // A data chunk that claims more than the file holds keeps what is there.
  auto cut = std::vector<uint8_t>(wav.begin(), wav.begin() + 44 + 2000);
  media::PcmData pcm;
  ASSERT_TRUE(media::DecodeSound(cut, pcm));
  EXPECT_EQ(pcm.frames, 1000);
}

// 300 rounds alternate WAV (even) and OGG (odd), overwrite 1 to 20 random bytes, and cut every
// third file to a random length, possibly empty. A decode may fail, but any success must give a
// consistent buffer with samples in [-1, 1].
TEST(AudioDecode, RandomDamageNeverCrashes) {
  harness::StartHeadless();
  harness::ScratchDir dir("audio_damage");
  std::vector<float> tone;
  for (int i = 0; i < 22050; ++i) tone.push_back(float(0.5 * std::sin(i * 0.05)));
  ASSERT_TRUE(media::WriteOgg("base.ogg", tone, 1, 22050));
  std::vector<uint8_t> ogg, wav = audiotest::WavBytes(tone, 1, 22050, 16);
  ASSERT_TRUE(media::ReadFileBytes("base.ogg", ogg));
  // A fixed seed makes every round repeat exactly, so a failure can be replayed.
  media::SeedRandom(99);
  for (int round = 0; round < 300; ++round) {
    auto b = round % 2 ? ogg : wav;
    const int hits = media::RandInt(1, 20);
    for (int h = 0; h < hits; ++h) b[media::RandInt(0, int(b.size()) - 1)] = uint8_t(media::RandInt(0, 255));
    // Truncation comes after the byte damage, so the damaged indices are always in range.
    if (round % 3 == 0) b.resize(media::RandInt(0, int(b.size())));
    media::PcmData pcm;
    if (media::DecodeSound(b, pcm)) {
      EXPECT_GT(pcm.frames, 0);
      ASSERT_EQ(pcm.samples.size(), size_t(pcm.frames) * pcm.channels);
      for (float v : pcm.samples) ASSERT_TRUE(v >= -1 && v <= 1);
    }
  }
}

}  // namespace
