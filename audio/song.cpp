// Song description files, note letters and the music samples.
#include "audio/song.h"

#include "media/platform/files.h"

namespace audio {

SongFile Song;

namespace {
// The music samples, loaded with the display; wiped by LoadMusicSamples and
// ResetSong.
struct SampleSet {
  std::array<media::SoundPtr, 50> samples;
  std::array<int, 4> variants{};
};
SampleSet g_samples;
}  // namespace

std::array<media::SoundPtr, 50>& MusicSamples = g_samples.samples;
std::array<int, 4>& VariantCount = g_samples.variants;

namespace {

// Two keyboard rows: the upper row from "q" upward, the lower row one octave
// below; rates are the equal-tempered semitone ratios to four digits.
struct Letter {
  char c;
  double rate;
};
constexpr Letter kLetters[] = {
    {'z', 0.0},    {'s', 0.5295}, {'x', 0.561},  {'d', 0.5945}, {'c', 0.63},   {'v', 0.6675},
    {'g', 0.707},  {'b', 0.749},  {'h', 0.7935}, {'n', 0.841},  {'j', 0.891},  {'m', 0.944},
    {'q', 1.0},    {'2', 1.059},  {'w', 1.122},  {'3', 1.189},  {'e', 1.26},   {'r', 1.335},
    {'5', 1.414},  {'t', 1.498},  {'6', 1.587},  {'y', 1.682},  {'7', 1.782},  {'u', 1.888},
    {'i', 2.0},    {'9', 2.118},  {'o', 2.244},  {'0', 2.378},  {'p', 2.52},   {'[', 2.67},
    {'=', 2.828},  {']', 2.996}};

const char* const kHeaders[kSections] = {"[DRUMS", "[CHORDS", "[BASS", "[MELODY", "[ACCOMPANY"};

bool EndsWith(const media::Str& s, const media::Str& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

double NotePitch(unsigned char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
  for (const Letter& l : kLetters)
    if (static_cast<unsigned char>(l.c) == c) return l.rate;
  return 0.0;
}

double NotePitch(const media::Str& c) {
  return c.empty() ? 0.0 : NotePitch(static_cast<unsigned char>(c[0]));
}

void ResetSong() {
  Song = SongFile{};
  g_samples = SampleSet{};
}

void LoadMusicSamples() {
  g_samples = SampleSet{};
  const char* const kMelodic[3] = {"music/bass", "music/lead", "music/accompany"};
  for (int k = 1; k <= 8; ++k) {
    const media::Str n = std::to_string(k);
    MusicSamples[k] = media::LoadSound("music/d1-" + n + ".wav", 0);
    MusicSamples[10 + k] = media::LoadSound("music/d2-" + n + ".wav", 0);
    for (int i = 0; i < 3; ++i) {
      const media::Str path = kMelodic[i] + n + ".wav";
      if (media::PathType(path) == 0) continue;
      VariantCount[i + 1] = k;
      MusicSamples[20 + 10 * i + k] = media::LoadSound(path, 0);
    }
  }
}

bool ReadSongFile(const media::Str& name) {
  Song = SongFile{};
  const media::Str path = "music/" + name + ".ini";
  if (media::PathType(path) != 1) return false;
  media::StreamPtr in = media::OpenReadFile(path);
  if (!in) return false;
  int section = -1;  // none until the first known header
  do {
    const media::Str line = media::Trim(in->ReadLine());
    const media::Str upper = media::Upper(line);
    if (!line.empty() && line[0] == '[') {
      const media::Str header = media::Replace(upper, "]", "");
      for (int s = 0; s < kSections; ++s)
        if (header == kHeaders[s]) section = s;  // unknown headers leave the section as it was
    } else if (upper.rfind("STRETCH", 0) == 0 && section >= 0) {
      if (EndsWith(upper, "FALSE")) Song.Stretch[section] = kStretchFalse;
      else if (EndsWith(upper, "RANDOM")) Song.Stretch[section] = kStretchRandom;
      else if (EndsWith(upper, "RANDOM+")) Song.Stretch[section] = kStretchRandomPlus;
      else if (EndsWith(upper, "DOUBLE")) Song.Stretch[section] = kStretchDouble;
    } else if (!line.empty() && line[0] == '"' && section >= 0) {
      if (Song.PatternCount[section] >= kMaxPatterns) continue;
      // Every quote goes; what is left, blanks included, is the pattern.
      Song.Patterns[section].push_back(media::Replace(line, "\"", ""));
      ++Song.PatternCount[section];
    }
  } while (!in->Eof());
  in->Close();
  return true;
}

}  // namespace audio
