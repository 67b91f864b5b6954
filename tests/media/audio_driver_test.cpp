// The back-end list and choosing a back end by name; OpenAL when it can be
// loaded (headless runs open its silent device).
#include <algorithm>
#include <set>

#include "support/sound_fixtures.h"
#include "support/harness.h"

namespace {

class Drivers : public harness::HeadlessTest {
 protected:
  void TearDown() override { media::SetAudioDriver("FreeMixer"); }
};

bool Listed(const std::vector<media::Str>& names, const media::Str& name) {
  for (auto& n : names)
    if (media::Upper(n) == media::Upper(name)) return true;
  return false;
}

TEST_F(Drivers, ListOffersFreeMixerFirstAndEachSdlDriver) {
  const auto names = media::AudioDriverNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "FreeMixer");
  EXPECT_LE(names.size(), 100u);
  std::set<media::Str> seen;
  for (auto& n : names) EXPECT_TRUE(seen.insert(media::Upper(n)).second) << "twice: " << n;

  // The sound systems' names as players know them; "disk" and "dummy" are
  // not choices.
  const std::pair<const char*, const char*> known[] = {
      {"pulseaudio", "FreeMixer PulseAudio"}, {"pipewire", "FreeMixer PipeWire"},
      {"alsa", "FreeMixer ALSA"}, {"disk", nullptr}, {"dummy", nullptr}};
  for (const media::Str& sdl : media::Machine().audio_drivers()) {
    for (auto& [id, shown] : known)
      if (sdl == id) {
        if (shown) EXPECT_TRUE(Listed(names, shown)) << shown;
        else EXPECT_FALSE(Listed(names, "FreeMixer " + sdl)) << sdl;
      }
  }
  // Nothing of another platform is offered: the default choice is ours.
  for (auto& n : names) EXPECT_NE(media::Upper(n).rfind("DIRECT", 0), 0u) << n;
  EXPECT_EQ(Listed(names, "OpenAL"), media::OpenALPresent() == 1);
  // The settings screen offers the first six: OpenAL must be among them.
  if (media::OpenALPresent()) {
    const std::vector<media::Str> six(names.begin(), names.begin() + std::min<size_t>(6, names.size()));
    EXPECT_TRUE(Listed(six, "OpenAL"));
  }
  EXPECT_EQ(Listed(names, "OpenAL Default"), media::OpenALPresent() == 1);
}

TEST_F(Drivers, NamesCompareWithoutRegardToCase) {
  const std::pair<const char*, int> cases[] = {
      {"FreeMixer", 1}, {"freemixer", 1}, {"FREEMIXER", 1}, {"FreeMixer ", 0},
      {"", 0},          {"Free", 0},      {"DirectSound", 0}};
  for (auto& [name, exists] : cases) EXPECT_EQ(media::AudioDriverExists(name), exists) << name;

  ASSERT_EQ(media::SetAudioDriver("fREEmIXER"), 1);
  EXPECT_EQ(media::CurrentAudioDriver()->Name(), "FreeMixer");  // the listed spelling
  EXPECT_EQ(media::SetAudioDriver("No Such Driver"), 0);
  ASSERT_TRUE(media::CurrentAudioDriver());
  EXPECT_EQ(media::CurrentAudioDriver()->Name(), "FreeMixer");  // unchanged
}

TEST_F(Drivers, EveryListedFreeMixerStartsHeadless) {
  for (auto& n : media::AudioDriverNames()) {
    if (media::Upper(n).rfind("FREEMIXER", 0) != 0) continue;
    EXPECT_EQ(media::SetAudioDriver(media::Lower(n)), 1) << n;
    auto ch = audiotest::Tone(0.1)->Play();
    ASSERT_TRUE(ch) << n;
    EXPECT_GT(audiotest::Rms(media::capture::Mix(1000), 0), 0.1) << n;
  }
}

TEST_F(Drivers, NamingTheRunningDriverKeepsIt) {
  ASSERT_EQ(media::SetAudioDriver("FreeMixer"), 1);
  auto ch = audiotest::Tone(0.5)->Play();
  EXPECT_EQ(media::SetAudioDriver("FREEMIXER"), 1);
  EXPECT_TRUE(ch->Alive());
  EXPECT_EQ(ch->Playing(), 1);
  EXPECT_GT(audiotest::Rms(media::capture::Mix(1000), 0), 0.1);
}

TEST_F(Drivers, SoundsOutliveTheDriverThatLoadedThem) {
  auto s = audiotest::Tone(0.5);
  auto old = s->Play();
  media::capture::Reset();  // the back end closes and a new one starts
  EXPECT_FALSE(old->Alive());
  EXPECT_EQ(old->Playing(), 0);  // its back end is gone: the channel is dead, not stuck
  old->SetPaused(0);
  old->Stop();
  auto ch = s->Play();
  EXPECT_GT(audiotest::Rms(media::capture::Mix(1000), 0), 0.1);
}

TEST_F(Drivers, OpenALPlaysCuesAndStops) {
  if (!media::OpenALPresent()) GTEST_SKIP() << "libopenal is not installed";
  const auto names = media::AudioDriverNames();
  // Headless runs keep OpenAL on its silent device.
  EXPECT_TRUE(Listed(names, "OpenAL No Output"));
  ASSERT_EQ(media::SetAudioDriver("openal"), 1);
  EXPECT_EQ(media::CurrentAudioDriver()->Name(), "OpenAL");
  auto s = audiotest::Tone(5.0);
  auto ch = s->Cue();
  ASSERT_TRUE(ch);
  EXPECT_EQ(ch->Playing(), 1);  // cued counts as playing
  ch->SetVolume(0.5f);
  ch->SetPan(-1.0f);
  ch->SetRate(2.0f);
  ch->SetPaused(0);
  EXPECT_EQ(ch->Playing(), 1);
  ch->Stop();
  EXPECT_EQ(ch->Playing(), 0);
  // A rate-0 note is silence, not a stuck source.
  auto zero = s->Cue();
  zero->SetRate(0.0f);
  zero->SetPaused(0);
  EXPECT_EQ(zero->Playing(), 0);
  // Enough sources for the whole effect ring and the music at once.
  std::vector<media::ChannelPtr> many;
  for (int i = 0; i < 242; ++i) many.push_back(media::AllocChannel());
  for (auto& c : many) EXPECT_TRUE(c);
}

}  // namespace
