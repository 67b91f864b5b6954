// Sound effects: the ring of channel slots, the clamps and the loudness.
#include <cmath>
#include <limits>

#include "support/sound_fixtures.h"
#include "audio/music.h"
#include "audio/sfx.h"
#include "support/harness.h"
#include "tools/sound_encode.h"

namespace {

// A quiet NaN for the clamp cases; -kNaN flips its sign.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every test starts with an empty capture mixer and release list, and effect 7 set to a 10 s, 440
// Hz tone of amplitude 0.5 that outlasts every mix here.
class Sfx : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_EQ(media::SetAudioDriver("FreeMixer"), 1);
    media::capture::Reset();  // a fresh capture mixer
    audio::ResetAudio();
    media::capture::ClearReleases();
    audio::SfxTable[7] = audiotest::Tone(10.0, 440, 0.5, 44100, false, "007.wav");
  }
  void TearDown() override { audio::ResetSfx(); }
};

// LoadSfx reports whether the slot was filled: true for an existing file, false for a missing one,
// and false for numbers 201 and -1 whatever the file.
TEST_F(Sfx, LoadSfxFillsTheTableFromFiles) {
  harness::ScratchDir dir("sfx_load");
  std::vector<float> s(4410, 0.25f);
  ASSERT_TRUE(media::WriteWav("003.wav", s, 1, 44100));
  EXPECT_TRUE(audio::LoadSfx(3, "003.wav"));
  EXPECT_TRUE(audio::SfxTable[3]);
  EXPECT_FALSE(audio::LoadSfx(4, "004.wav"));
  EXPECT_FALSE(audio::SfxTable[4]);
  EXPECT_FALSE(audio::LoadSfx(201, "003.wav"));
  EXPECT_FALSE(audio::LoadSfx(-1, "003.wav"));
}

TEST_F(Sfx, RingStartsAtSlot21AndWrapsTo20) {
  // The ring moves before it plays, so the first effect lands in slot 21 and slot 20 stays empty.
  audio::PlaySfx(7);
  EXPECT_EQ(audio::RingPosition, 21);
  EXPECT_TRUE(audio::Channels[21]);
  EXPECT_FALSE(audio::Channels[20]);
  // 234 more effects reach slot 255, the top of the ring.
  for (int i = 2; i <= 235; ++i) audio::PlaySfx(7);
  EXPECT_EQ(audio::RingPosition, 255);
  // The next one wraps to slot 20, so the ring has 236 slots, 20 to 255.
  audio::PlaySfx(7);
  EXPECT_EQ(audio::RingPosition, 20);  // the 236th effect
  for (int s = 20; s <= 255; ++s) EXPECT_EQ(audio::Channels[s]->Playing(), 1) << s;
  // Slots below 20, which music uses, and slots past 255 are never touched by effects.
  for (int s : {0, 1, 4, 19, 256, 259}) EXPECT_FALSE(audio::Channels[s]) << s;
}

TEST_F(Sfx, The237thEffectCutsTheOne236CallsEarlier) {
  audio::PlaySfx(7);
  const media::ChannelPtr first = audio::Channels[21];
  // 236 effects fill every ring slot once; slot 22 holds the second.
  for (int i = 2; i <= 236; ++i) audio::PlaySfx(7);
  const media::ChannelPtr second = audio::Channels[22];
  EXPECT_EQ(media::capture::ActiveVoices(), 236);
  EXPECT_EQ(first->Playing(), 1);
  // The 237th effect comes back to slot 21 and stops the channel there, which is replaced by a new
  // one; the voice count stays at 236.
  audio::PlaySfx(7);  // back in slot 21
  EXPECT_EQ(first->Playing(), 0);
  EXPECT_NE(audio::Channels[21], first);
  EXPECT_EQ(second->Playing(), 1);
  EXPECT_EQ(media::capture::ActiveVoices(), 236);
}

TEST_F(Sfx, FinishedChannelIsReusedInItsSlot) {
  // A 0.01 s tone is 441 frames, over before the 4410-frame mix ends.
  audio::SfxTable[8] = audiotest::Tone(0.01);
  audio::PlaySfx(8);
  const media::ChannelPtr ch = audio::Channels[21];
  media::capture::Mix(4410);
  EXPECT_EQ(ch->Playing(), 0);
  // Putting the ring at 20 sends the next effect to slot 21 again, where the finished channel is
  // reused rather than replaced.
  audio::RingPosition = 20;
  audio::PlaySfx(8);
  EXPECT_EQ(audio::Channels[21], ch);
  EXPECT_EQ(ch->Playing(), 1);
}

struct Level {
  int master, sound;
  double volume;
  double expect;  // channel volume; < 0: nothing plays
};

TEST_F(Sfx, ChannelsOfAClosedBackEndAreReplaced) {
  audio::SfxTable[8] = audiotest::Tone(0.01);
  audio::PlaySfx(8);
  const media::ChannelPtr old = audio::Channels[21];
  // Resetting the capture mixer makes the channel in slot 21 stale; the next effect there gets a
  // new channel, and the fresh mixer records only that one release.
  media::capture::Reset();
  audio::RingPosition = 20;
  audio::PlaySfx(8);
  EXPECT_NE(audio::Channels[21], old);
  EXPECT_EQ(media::capture::Releases().size(), 1u);
}

TEST_F(Sfx, LoudnessIsMasterTimesSoundTimesVolume) {
  // Loudness is master/100 * sound/100 * volume: 50, 50, 1 gives 0.25 and 80, 25, 1 gives 0.2. A
  // master of 0 still plays at 0, while a sound level of 0 or below plays nothing.
  const Level cases[] = {{100, 100, 1, 1},  {50, 50, 1, 0.25},  {100, 50, 0.5, 0.25},
                         {80, 25, 1, 0.2},  {0, 100, 1, 0},     {100, 0, 1, -1},
                         {100, -5, 1, -1},  {50, 50, 0, 0}};
  // The RMS of a sine of amplitude 0.5; a centred effect at volume 1 should measure this on
  // channel 0.
  const double full = 0.5 / std::sqrt(2.0);
  for (const Level& c : cases) {
    SCOPED_TRACE(testing::Message() << c.master << " " << c.sound << " " << c.volume);
    audio::SetLevels(c.master, c.sound, 50);
    media::capture::ClearReleases();
    audio::PlaySfx(7, 1.0, c.volume, 0.0);
    const auto out = media::capture::Mix(4410);
    if (c.expect < 0) {
      EXPECT_TRUE(media::capture::Releases().empty());
      EXPECT_EQ(audiotest::AudibleEnd(out, 0), 0);
    } else {
      ASSERT_EQ(media::capture::Releases().size(), 1u);
      EXPECT_NEAR(media::capture::Releases()[0].volume, c.expect, 1e-6);
      // The tolerance is 1% of full loudness.
      EXPECT_NEAR(audiotest::Rms(out, 0), c.expect * full, 0.01 * full);
    }
    // ResetSfx clears the table too, so the tone is put back, and the mix drains the last voice
    // before the next case.
    audio::ResetSfx();
    audio::SfxTable[7] = audiotest::Tone(10.0, 440, 0.5, 44100, false, "007.wav");
    media::capture::Mix(1000);
  }
}

struct ClampCase {
  double rate, volume, pan;
  float expect_rate, expect_volume, expect_pan;
};

TEST_F(Sfx, ArgumentsAreClampedAndNotANumberBecomesTheLowerBound) {
  audio::SetLevels(100, 100, 50);
  // Rate is held to 0.25..4, volume to 0..1 and pan to -1..1; NaN of either sign gives the lower
  // bound, and infinity gives the upper.
  const ClampCase cases[] = {{8.0, 2.0, -3.0, 4, 1, -1},    {kNaN, kNaN, kNaN, 0.25f, 0, -1},
                             {0.1, -1.0, 5.0, 0.25f, 0, 1}, {1.5, 0.5, 0.25, 1.5f, 0.5f, 0.25f},
                             {-kNaN, 1.0, -kNaN, 0.25f, 1, -1},
                             {std::numeric_limits<double>::infinity(), 1, 0, 4, 1, 0}};
  for (const ClampCase& c : cases) {
    media::capture::ClearReleases();
    audio::PlaySfx(7, c.rate, c.volume, c.pan);
    ASSERT_EQ(media::capture::Releases().size(), 1u);
    const auto& r = media::capture::Releases()[0];
    EXPECT_FLOAT_EQ(r.rate, c.expect_rate);
    EXPECT_FLOAT_EQ(r.volume, c.expect_volume);
    EXPECT_FLOAT_EQ(r.pan, c.expect_pan);
  }
}

TEST_F(Sfx, EffectIsHeardWithItsSettingsFromItsFirstFrame) {
  // Cue, settings, then release: the first captured frames already carry the
  // pan and rate, nothing of the defaults leaks out before them.
  audio::SetLevels(100, 100, 50);
  audio::PlaySfx(7, 2.0, 1.0, -1.0);
  // 2205 frames is 50 ms. At rate 2 the 440 Hz tone must read 880 Hz on channel 0, and full left
  // pan leaves channel 1 silent.
  const auto out = media::capture::Mix(2205);
  EXPECT_EQ(audiotest::Rms(out, 1), 0.0);
  EXPECT_NEAR(audiotest::Frequency(out, 0, 0, 2205, media::capture::kRate), 880, 25);
}

TEST_F(Sfx, MissingOrOutOfRangeEffectsAreSilent) {
  // None of these numbers has a sound in the table, so nothing plays.
  for (int n : {-1, 0, 1, 200, 201, 100000}) {
    audio::PlaySfx(n);
    EXPECT_EQ(audio::RingPosition, 20) << n;  // the ring did not move
  }
  EXPECT_TRUE(media::capture::Releases().empty());
  EXPECT_EQ(audiotest::AudibleEnd(media::capture::Mix(1000), 0), 0);
}

}  // namespace
