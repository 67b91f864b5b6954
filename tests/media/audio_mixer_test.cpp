// The FreeMixer through its capture back end: resampling, pan, volume,
// cue/release, stop, ends, and changes from another thread while it mixes.
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "support/sound_fixtures.h"
#include "media/sound/audio_internal.h"
#include "support/harness.h"

namespace {

using audiotest::AudibleEnd;
using audiotest::Rms;
using audiotest::Tone;
constexpr int kRate = media::capture::kRate;

class Mixer : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_EQ(media::SetAudioDriver("FreeMixer"), 1);
    media::capture::Reset();  // a fresh capture mixer
    media::capture::ClearReleases();
  }
};

struct RateCase {
  double rate;
  int source_rate;
  double expect_seconds;  // of a 0.5 s sound
  double expect_hz;       // of its 400 Hz tone
};

TEST_F(Mixer, RateChangesLengthAndPitchTogether) {
  const RateCase cases[] = {{1.0, 44100, 0.5, 400},  {2.0, 44100, 0.25, 800},
                            {0.5, 44100, 1.0, 200},  {4.0, 44100, 0.125, 1600},
                            {1.0, 22050, 0.5, 400},  {2.0, 48000, 0.25, 800}};
  for (const RateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " source " << c.source_rate);
    auto s = Tone(0.5, 400, 0.5, c.source_rate);
    auto ch = s->Cue();
    ASSERT_TRUE(ch);
    ch->SetRate(static_cast<float>(c.rate));
    ch->SetPaused(0);
    const auto out = media::capture::Mix(kRate * 2);
    EXPECT_NEAR(AudibleEnd(out), c.expect_seconds * kRate, 3);
    const int end = static_cast<int>(c.expect_seconds * kRate);
    EXPECT_NEAR(audiotest::Frequency(out, 0, 0, end, kRate), c.expect_hz, c.expect_hz * 0.02);
    EXPECT_EQ(ch->Playing(), 0);
  }
}

TEST_F(Mixer, ResamplingInterpolatesBetweenSamples) {
  // At half speed every other output sample lies between two source samples;
  // repeating samples would miss the ideal curve by up to 0.07 here.
  const double hz = 1000;
  auto s = Tone(0.2, hz, 0.5);
  auto ch = s->Cue();
  ch->SetRate(0.5f);
  ch->SetPaused(0);
  const auto out = media::capture::Mix(4000);
  double worst = 0;
  for (int i = 0; i < 4000; ++i)
    worst = std::max(worst, std::fabs(out[2 * i] - 0.5 * std::sin(2 * audiotest::kPi * hz * 0.5 * i / kRate)));
  EXPECT_LT(worst, 0.01);
}

struct PanCase {
  float pan;
  double left, right;  // gain on each side
};

TEST_F(Mixer, PanSetsTheBalance) {
  const PanCase cases[] = {{-1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {0.5f, 0.5, 1}, {-0.3f, 1, 0.7},
                           {-5, 1, 0}, {std::numeric_limits<float>::quiet_NaN(), 1, 0}};
  const double full = 0.5 / std::sqrt(2.0);  // RMS of the tone at gain 1
  for (const PanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "pan " << c.pan);
    auto ch = Tone(0.2)->Cue();
    ch->SetPan(c.pan);
    ch->SetPaused(0);
    const auto out = media::capture::Mix(4410);
    EXPECT_NEAR(Rms(out, 0), c.left * full, 0.01 * full);
    EXPECT_NEAR(Rms(out, 1), c.right * full, 0.01 * full);
    if (c.right == 0) {
      EXPECT_EQ(Rms(out, 1), 0.0);
    }
    ch->Stop();
    media::capture::Mix(4410);
  }
}

TEST_F(Mixer, VolumeScalesTheLevel) {
  const float volumes[] = {1.0f, 0.5f, 0.25f, 0.0f};
  const double full = 0.5 / std::sqrt(2.0);
  for (float v : volumes) {
    auto ch = Tone(0.2)->Cue();
    ch->SetVolume(v);
    ch->SetPaused(0);
    const auto out = media::capture::Mix(4410);
    EXPECT_NEAR(Rms(out, 0), v * full, 0.01 * full) << "volume " << v;
    media::capture::Mix(kRate);
  }
}

TEST_F(Mixer, CuedSoundIsSilentUntilReleased) {
  auto ch = Tone(1.0)->Cue();
  ASSERT_TRUE(ch);
  ch->SetVolume(0.8f);
  ch->SetPan(0.25f);
  ch->SetRate(1.5f);
  auto quiet = media::capture::Mix(kRate / 2);
  EXPECT_EQ(AudibleEnd(quiet, 0), 0);
  EXPECT_EQ(ch->Playing(), 1);  // placed, waiting
  EXPECT_TRUE(media::capture::Releases().empty());

  ch->SetPaused(0);
  ASSERT_EQ(media::capture::Releases().size(), 1u);
  const auto& r = media::capture::Releases()[0];
  EXPECT_FLOAT_EQ(r.volume, 0.8f);
  EXPECT_FLOAT_EQ(r.pan, 0.25f);
  EXPECT_FLOAT_EQ(r.rate, 1.5f);
  // It starts at its beginning, with the settings made while it waited.
  const auto out = media::capture::Mix(kRate / 2);
  EXPECT_GT(Rms(out, 0), 0.1);
  EXPECT_NEAR(std::fabs(out[0]), 0.0, 1e-6);  // sin(0): the first frame of the sound
}

TEST_F(Mixer, StopFadesOutWithoutAClick) {
  auto ch = Tone(2.0, 440, 0.9)->Play();
  media::capture::Mix(1000);
  ch->Stop();
  EXPECT_EQ(ch->Playing(), 0);
  const auto out = media::capture::Mix(2000);
  EXPECT_LT(AudibleEnd(out), 400);  // gone within a few ms
  float jump = 0;
  for (int i = 1; i < 2000; ++i) jump = std::max(jump, std::fabs(out[2 * i] - out[2 * i - 2]));
  EXPECT_LT(jump, 0.1f);  // a 440 Hz tone at 0.9 moves at most ~0.056 per frame
  EXPECT_EQ(media::capture::ActiveVoices(), 0);
}

TEST_F(Mixer, ChannelsThatCannotPlayEndSilently) {
  // Rates that are not positive numbers cannot advance: the voice ends
  // instead of sitting on one sample for ever.
  const float rates[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
  for (float r : rates) {
    auto ch = Tone(0.5)->Cue();
    ch->SetRate(r);
    ch->SetPaused(0);
    const auto out = media::capture::Mix(1024);
    EXPECT_EQ(AudibleEnd(out, 0), 0) << "rate " << r;
    EXPECT_EQ(ch->Playing(), 0) << "rate " << r;
  }
  // An empty channel released plays nothing and is not playing.
  auto empty = media::AllocChannel();
  empty->SetPaused(0);
  EXPECT_EQ(empty->Playing(), 0);
}

TEST_F(Mixer, LoopingSoundPlaysOnUntilStopped) {
  auto s = Tone(0.1, 441, 0.5, kRate, true);
  auto ch = s->Play();
  const auto out = media::capture::Mix(kRate / 2);  // five times its length
  EXPECT_EQ(ch->Playing(), 1);
  EXPECT_NEAR(Rms(out, 0, kRate * 4 / 10, kRate / 2), 0.5 / std::sqrt(2.0), 0.01);
  ch->Stop();
  media::capture::Mix(1000);
  EXPECT_EQ(media::capture::ActiveVoices(), 0);
}

TEST_F(Mixer, ReplacingAChannelsSoundStartsTheNewOne) {
  auto ch = Tone(1.0, 300)->Play();
  media::capture::Mix(2000);
  Tone(1.0, 900)->Play(ch);
  auto out = media::capture::Mix(kRate / 4);
  EXPECT_NEAR(audiotest::Frequency(out, 0, 1000, kRate / 4, kRate), 900, 20);
  EXPECT_EQ(media::capture::ActiveVoices(), 1);
}

TEST_F(Mixer, ProgramThreadMayChangeChannelsWhileTheMixerRuns) {
  std::vector<media::SoundPtr> sounds;
  for (int i = 0; i < 4; ++i) sounds.push_back(Tone(0.05 + 0.05 * i, 200 + 100 * i));
  std::vector<media::ChannelPtr> channels;
  for (int i = 0; i < 48; ++i) channels.push_back(media::AllocChannel());
  std::atomic<bool> done{false};
  std::atomic<int> buffers{0};
  float peak = 0;
  std::thread mixer([&] {
    while (!done) {
      auto out = media::capture::Mix(256);
      for (float v : out) peak = std::max(peak, std::fabs(v));
      ++buffers;
    }
  });
  for (int i = 0; i < 40000; ++i) {
    auto& ch = channels[i % channels.size()];
    switch (i % 7) {
      case 0: sounds[i % sounds.size()]->Cue(ch); break;
      case 1: ch->SetVolume((i % 11) / 10.0f); break;
      case 2: ch->SetPan((i % 21) / 10.0f - 1.0f); break;
      case 3: ch->SetRate(0.25f + (i % 15) / 4.0f); break;
      case 4: ch->SetPaused(0); break;
      case 5:
        if (i % 3 == 0) ch->Stop();
        break;
      case 6:
        if (i % 97 == 0) ch = media::AllocChannel();
        break;
    }
  }
  for (auto& ch : channels) ch->Stop();
  while (buffers < 50) std::this_thread::yield();
  done = true;
  mixer.join();
  EXPECT_LE(peak, 1.0f);
  // Channels dropped while playing play out; none is left paused for ever.
  media::capture::Mix(kRate);
  EXPECT_EQ(media::capture::ActiveVoices(), 0);
}

}  // namespace
