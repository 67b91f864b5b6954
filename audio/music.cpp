// The music sequencer. Patterns are chosen once per arrangement and laid out
// once per bar; MusicTick plays one step when it is due.
#include "audio/music.h"

#include "audio/sfx.h"
#include "audio/song.h"
#include "media/platform/clock.h"
#include "media/base/random.h"

namespace audio {

MusicPlayer Player;

namespace {

// Seeds are formed in 32-bit arithmetic that wraps.
int Wrap(int64_t v) { return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int SeedBase() { return Wrap(static_cast<int64_t>(Player.SongSeed) * 1024); }

// Character pos (0-based) of s, 0 past the end.
unsigned char CharAt(const media::Str& s, int64_t pos) {
  return pos >= 0 && pos < static_cast<int64_t>(s.size()) ? static_cast<unsigned char>(s[pos]) : 0;
}

// Pattern k (1-based) of a section; "" when the pool has no such pattern.
media::Str PatternOf(int section, int k) {
  const auto& pool = Song.Patterns[section];
  return k >= 1 && k <= static_cast<int>(pool.size()) ? pool[k - 1] : media::Str();
}

}  // namespace

media::Str Spread2(const media::Str& pattern) {
  media::Str out;
  out.reserve(pattern.size() * 2);
  for (char c : pattern) {
    out.push_back(c);
    out.push_back(' ');
  }
  return out;
}

media::Str PickPattern(int section, int k) {
  media::SeedRandom(Wrap(int64_t{SeedBase()} + Player.BarIndex + Player.BarCount + k));
  const int64_t discard = 4 * int64_t{Player.BarCount} + k;
  for (int64_t i = 0; i < discard; ++i) media::RandInt(0, 1000);
  media::Str p = PatternOf(section, media::RandInt(1, Song.PatternCount[section]));
  if (section == CHORDS) return p;
  const int r = media::RandInt(0, 2);
  const int stretch = Song.Stretch[section];
  if ((stretch > 0 && r > 0) || stretch < 0) p = Spread2(p);
  if ((stretch == kStretchRandomPlus && r == 2) || stretch == kStretchDouble) p = Spread2(p);
  return p;
}

void BuildBar() {
  MusicPlayer& m = Player;
  media::SeedRandom(Wrap(int64_t{SeedBase()} + m.BarIndex + m.BarCount));
  ++m.BarCount;
  ++m.BarIndex;
  if (m.BarIndex > static_cast<int>(m.Arrangement.size() / 4) || m.Arrangement.empty()) {
    // A new arrangement: variants, chords, which tracks play, and patterns.
    for (int k = 1; k <= 3; ++k) m.Variant[k] = media::RandInt(1, VariantCount[k]);
    m.BarIndex = 1;
    m.Arrangement = PickPattern(CHORDS, 13);
    for (int i = 0; i < kTrackFlags; ++i) {
      m.Muted[i] = m.MutedNext[i];
      m.MutedNext[i] = media::RandInt(0, 1);
      m.EntryLead[i] = media::RandInt(1, 2);
    }
    if (m.Muted[0] == 1 && m.Muted[1] == 1) m.Muted[media::RandInt(0, 1)] = 0;  // a drum kit plays
    if (m.Muted[2] != 0 && m.Muted[3] != 0) m.Muted[media::RandInt(2, 3)] = 0;  // bass or lead plays
    m.TrackPattern[0] = PickPattern(DRUMS, 3);
    m.TrackPattern[1] = PickPattern(DRUMS, 7);
    m.TrackPattern[2] = PickPattern(BASS, 13);
    m.TrackPattern[3] = PickPattern(MELODY, 19);
    m.TrackPattern[4] = PickPattern(ACCOMPANY, 29);
  }
  // Drum patterns restart every bar; melodic ones run on across the bars of
  // the arrangement. An empty pattern is all rests.
  for (int s = 0; s < kStepsPerBar; ++s) {
    for (int t = 0; t < 2; ++t) {
      const media::Str& p = m.TrackPattern[t];
      const unsigned char c = p.empty() ? 0 : CharAt(p, s % static_cast<int64_t>(p.size()));
      m.StepTable[t][s] = c >= '0' && c <= '9' ? c - '0' : 0;
    }
    for (int t = 2; t < kTracks; ++t) {
      const media::Str& p = m.TrackPattern[t];
      if (p.empty()) {
        m.StepTable[t][s] = 0;
        continue;
      }
      const int64_t at = (s + (int64_t{m.BarIndex} - 1) * kStepsPerBar) % static_cast<int64_t>(p.size());
      const unsigned char c = CharAt(p, at);
      m.StepTable[t][s] = c == ' ' ? 0 : NotePitch(c);
    }
  }
}

void StartSong(const media::Str& name, int seed, int tempo) {
  if (!ReadSongFile(name)) return;
  Player = MusicPlayer{};
  MusicPlayer& m = Player;
  media::SeedRandom(Wrap(int64_t{seed} * 1024));
  if (seed == -1) {
    seed = media::Millisecs();
    media::SeedRandom(Wrap(int64_t{seed} * 1024));
  }
  m.SongSeed = seed;
  m.NextStepMillis = media::Millisecs();
  m.StepMillis = tempo / 2;
  for (int i = 0; i < kTrackFlags; ++i) m.MutedNext[i] = media::RandInt(0, 1);
  BuildBar();
  m.NextStepMillis = media::Millisecs() + 250;
  m.SongPlaying = 1;
}

void StopSong() {
  Player.SongPlaying = 0;
  for (int i = 0; i <= kMusicSlotsEnd; ++i) {
    if (Channels[i] && Channels[i]->Playing()) Channels[i]->Stop();
    Channels[i].reset();
  }
}

void ResetAudio() {
  StopSong();
  Player = MusicPlayer{};
  ResetSfx();
  ResetSong();
  Levels = LevelSet{};
}

void MusicTick() {
  MusicPlayer& m = Player;
  if (m.SongPlaying == 0) return;
  if (m.NextStepMillis >= media::Millisecs()) return;
  m.NextStepMillis += m.StepMillis;
  if (++m.Step == kStepsPerBar) {
    m.Step = 0;
    const media::KeepRandomState keep;  // a bar can be built in the middle of a game
    BuildBar();
  }
  // Fill: 1 in the first half, 2 in the second half of the arrangement's
  // last quarter bar; tracks about to come in start early then.
  const int64_t len = static_cast<int64_t>(m.Arrangement.size());
  int fill = 0;
  const int64_t q8 = m.Step / 8 + (int64_t{m.BarIndex} - 1) * 8;
  if (q8 >= 2 * len - 1) fill = 2;
  const int64_t q16 = m.Step / 16 + (int64_t{m.BarIndex} - 1) * 4;
  const double root = NotePitch(CharAt(m.Arrangement, q16));
  if (q16 >= len - 1 && fill == 0) fill = 1;

  const double level = Levels.master * static_cast<double>(Levels.music) / 100.0;
  for (int t = 0; t < kTracks; ++t) {
    int muted = m.Muted[t];
    if (muted == 1 && m.MutedNext[t] == 0 && ((fill == 1 && m.EntryLead[t] == 1) || fill == 2))
      muted = 0;
    const double f = m.StepTable[t][m.Step];
    int sample = 0;
    if (t < 2) {
      const int v = media::Trunc(f);
      if (v > 0 && v < 9) sample = (t == 0 ? 0 : 10) + v;
    } else if (f != 0) {
      sample = 10 * t + m.Variant[t - 1];
    }
    if (sample == 0 || muted) continue;
    media::ChannelPtr& slot = Channels[t];
    if (slot && slot->Playing()) {
      slot->Stop();
      slot.reset();
    }
    // Each note takes a fresh channel; a missing sample leaves it silent.
    slot = media::AllocChannel();
    const media::SoundPtr s = sample >= 0 && sample < 50 ? MusicSamples[sample] : nullptr;
    if (slot && s) s->Cue(slot);
    if (!slot) continue;
    if (t == 0 || t == 4) slot->SetPan(static_cast<float>(m.Spread));
    else if (t != 3) slot->SetPan(static_cast<float>(-m.Spread));
    if (t >= 2) slot->SetRate(static_cast<float>(f * root));
    slot->SetVolume(static_cast<float>(level / (t == 4 ? 200.0 : 100.0)));
    slot->SetPaused(0);
  }
}

}  // namespace audio
