// The generated sound assets: present, decodable, clean at both ends, levels
// balanced, and the theme song playing every track without clipping.
#include <algorithm>
#include <cmath>
#include <set>

#include "support/sound_fixtures.h"
#include "audio/music.h"
#include "audio/sfx.h"
#include "media/platform/files.h"
#include "support/harness.h"
#include "tools/sound_encode.h"

namespace {

const std::string kFiles = std::string(THORNWICK_BUILD_DIR) + "/Files";

double Db(double v) { return 20 * std::log10(std::max(v, 1e-9)); }

// Loudness of the loudest 50 ms of a mono or stereo sound.
double LoudestRms(const media::PcmData& p) {
  const size_t win = size_t(p.rate / 20) * p.channels;
  double best = 0, sum = 0;
  for (size_t i = 0; i < size_t(p.frames) * p.channels; ++i) {
    sum += double(p.samples[i]) * p.samples[i];
    if (i >= win) sum -= double(p.samples[i - win]) * p.samples[i - win];
    best = std::max(best, sum);
  }
  return std::sqrt(best / std::min<double>(win, double(p.frames) * p.channels));
}

media::PcmPtr Load(const std::string& path) {
  auto s = media::LoadSound(path);
  return s ? s->pcm() : nullptr;
}

TEST(SoundAssets, EffectsAreShortCleanAndBalanced) {
  harness::StartHeadless();
  ASSERT_EQ(media::PathType(kFiles), 2) << "build the assets target first";
  std::vector<double> loudness;
  for (const char* n : {"002", "003", "004", "005", "006", "007", "008", "009", "010", "098", "099"}) {
    SCOPED_TRACE(n);
    auto p = Load(kFiles + "/269/" + n + ".wav");
    ASSERT_TRUE(p);
    const double seconds = p->frames / double(p->rate);
    EXPECT_GT(seconds, 0.04);
    EXPECT_LT(seconds, 1.5);
    // Silence at both ends: no click when a sound starts or stops.
    for (int c = 0; c < p->channels; ++c) {
      EXPECT_LT(std::fabs(p->samples[c]), 0.01);
      EXPECT_LT(std::fabs(p->samples[size_t(p->frames - 1) * p->channels + c]), 0.01);
    }
    float peak = 0;
    for (float v : p->samples) peak = std::max(peak, std::fabs(v));
    EXPECT_LT(Db(peak), -1.0);   // headroom
    EXPECT_GT(Db(peak), -15.0);  // not lost under the rest
    loudness.push_back(Db(LoudestRms(*p)));
  }
  const auto [lo, hi] = std::minmax_element(loudness.begin(), loudness.end());
  EXPECT_LT(*hi - *lo, 6.0);  // dB between the quietest and loudest effect
}

TEST(SoundAssets, JingleIsAShortStereoOgg) {
  harness::StartHeadless();
  auto p = Load(kFiles + "/Common/open.ogg");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->channels, 2);
  EXPECT_GT(p->frames / double(p->rate), 1.0);
  EXPECT_LT(p->frames / double(p->rate), 5.0);
  EXPECT_LT(std::fabs(p->samples[size_t(p->frames - 1) * 2]), 0.01);
}

// Fundamental of a mono sound by autocorrelation over 4096 frames from 60 ms:
// the shortest lag that correlates nearly as well as the best one.
double Fundamental(const media::PcmData& p) {
  const int from = p.rate * 6 / 100, n = 4096;
  if (p.frames < from + n + p.rate / 30) return 0;
  std::vector<double> corr(size_t(p.rate / 30) + 1, 0.0);
  double best = 0;
  for (size_t lag = size_t(p.rate / 2000); lag < corr.size(); ++lag) {
    double c = 0, e1 = 0, e2 = 0;
    for (int i = 0; i < n; ++i) {
      const double a = p.samples[size_t(from + i)], b = p.samples[size_t(from + i) + lag];
      c += a * b, e1 += a * a, e2 += b * b;
    }
    corr[lag] = c / std::sqrt(e1 * e2 + 1e-12);
    best = std::max(best, corr[lag]);
  }
  for (size_t lag = size_t(p.rate / 2000) + 1; lag + 1 < corr.size(); ++lag)
    if (corr[lag] >= 0.9 * best && corr[lag] >= corr[lag - 1] && corr[lag] >= corr[lag + 1]) {
      // Parabolic peak for a fraction of a frame.
      const double d = (corr[lag - 1] - corr[lag + 1]) / (2 * (corr[lag - 1] - 2 * corr[lag] + corr[lag + 1]));
      return p.rate / (lag + d);
    }
  return 0;
}

// Note "q" plays every melodic sample at its instrument's reference pitch, so
// switching variants never changes the key.
TEST(SoundAssets, MelodicVariantsShareTheirReferencePitch) {
  harness::StartHeadless();
  const std::pair<const char*, double> instruments[] = {
      {"bass", 65.41}, {"lead", 261.63}, {"accompany", 130.81}};
  for (auto& [name, hz] : instruments) {
    for (int k = 1; k <= 8; ++k) {
      const std::string path = kFiles + "/269/music/" + name + std::to_string(k) + ".wav";
      if (media::PathType(path) == 0) break;
      auto p = Load(path);
      ASSERT_TRUE(p) << path;
      EXPECT_NEAR(Fundamental(*p), hz, hz * 0.01) << path;  // within a sixth of a semitone
    }
  }
}

class ThemeSong : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    previous_ = media::CurrentDir();
    media::ChangeDir(kFiles + "/269/");
    ASSERT_EQ(media::SetAudioDriver("FreeMixer"), 1);
    media::capture::Reset();  // a fresh capture mixer
    audio::ResetAudio();
  }
  void TearDown() override {
    audio::StopSong();
    audio::ResetSfx();
    media::ChangeDir(previous_);
  }
  std::string previous_;
};

TEST_F(ThemeSong, EverySectionHasPatternsAndEverySampleLoads) {
  ASSERT_TRUE(audio::ReadSongFile("theme"));
  for (int s = 0; s < audio::kSections; ++s) {
    EXPECT_GT(audio::Song.PatternCount[s], 0) << s;
    for (auto& p : audio::Song.Patterns[s]) EXPECT_FALSE(p.empty()) << s;
  }
  audio::LoadMusicSamples();
  for (int k = 1; k <= 8; ++k) {
    EXPECT_TRUE(audio::MusicSamples[k]) << k;
    EXPECT_TRUE(audio::MusicSamples[10 + k]) << k;
  }
  for (int i = 1; i <= 3; ++i) {
    EXPECT_GE(audio::VariantCount[i], 1) << i;
    for (int k = 1; k <= audio::VariantCount[i]; ++k) EXPECT_TRUE(audio::MusicSamples[10 + 10 * i + k]);
  }
}

TEST_F(ThemeSong, PlaysEveryTrackWithoutClipping) {
  audio::LoadMusicSamples();
  audio::SetLevels(100, 50, 100);
  media::capture::ClearReleases();
  audio::StartSong("theme", 1234, 250);
  // Five minutes: enough arrangements for every track to have its turn.
  std::vector<float> preview;
  float peak = 0;
  double sum = 0;
  size_t samples = 0;
  for (int frame = 0; frame < 300 * 60; ++frame) {
    media::headless::AdvanceClock(frame % 3 == 0 ? 16 : 17);  // ~60 frames a second
    audio::MusicTick();
    const auto part = media::capture::Mix(frame % 3 == 0 ? 706 : 749);
    for (float v : part) peak = std::max(peak, std::fabs(v)), sum += double(v) * v;
    samples += part.size();
    if (frame < 60 * 60) preview.insert(preview.end(), part.begin(), part.end());
  }
  std::set<std::string> kinds;
  for (auto& r : media::capture::Releases()) kinds.insert(r.sound.substr(6, 2));
  EXPECT_EQ(kinds, (std::set<std::string>{"d1", "d2", "ba", "le", "ac"}));
  EXPECT_LT(peak, 0.99f);  // full volume and still below the mixer's clamp
  const double rms = std::sqrt(sum / samples);
  EXPECT_GT(Db(rms), -30.0);
  EXPECT_LT(Db(rms), -8.0);
  // Kept beside the build for listening.
  media::WriteWav(std::string(THORNWICK_BUILD_DIR) + "/theme_preview.wav", preview, 2, media::capture::kRate);
}

}  // namespace
