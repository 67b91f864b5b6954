// Song description files and the music samples. A song file lists, per
// instrument section, a pool of pattern strings and how the player may
// stretch them; the samples are short notes and drum hits under "music/".
#pragma once
#include <array>
#include <vector>

#include "media/sound/audio.h"

namespace audio {

// Sections of a song file, in this order.
enum SongSection : int { DRUMS = 0, CHORDS = 1, BASS = 2, MELODY = 3, ACCOMPANY = 4 };
constexpr int kSections = 5;
constexpr int kMaxPatterns = 998;  // pattern lines past this in a section are ignored

// Stretch modes: how often a picked pattern is spread (each spread doubles it).
enum StretchMode : int {
  kStretchDouble = -2,   // "DOUBLE": always twice
  kStretchDefault = -1,  // no STRETCH line: always once
  kStretchFalse = 0,     // "FALSE": never
  kStretchRandom = 1,    // "RANDOM": once, 2 times in 3
  kStretchRandomPlus = 2 // "RANDOM+": none, once or twice, 1 in 3 each
};

// The song file as read.
struct SongFile {
  std::array<int, kSections> PatternCount{};
  std::array<std::vector<media::Str>, kSections> Patterns;  // Patterns[s][k-1] is pattern k
  std::array<int, kSections> Stretch{-1, -1, -1, -1, -1};
};
extern SongFile Song;

// Sample table, slots 0-49: 1-8 drum kit 1, 11-18 drum kit 2, 21-28 bass,
// 31-38 lead, 41-48 accompaniment; null where no file was found.
extern std::array<media::SoundPtr, 50>& MusicSamples;
// Highest variant found per instrument (1 bass, 2 lead, 3 accompaniment); 0 = none.
extern std::array<int, 4>& VariantCount;

// Loads "music/d1-k.wav", "music/d2-k.wav", "music/bassk.wav",
// "music/leadk.wav" and "music/accompanyk.wav" for k = 1-8 (current folder).
void LoadMusicSamples();

// Reads "music/" + name + ".ini" into Song. Counts and stretch modes are reset
// first; false (and nothing else changed) when the file is not there.
bool ReadSongFile(const media::Str& name);

// Playback-rate factor of a note letter (case-blind), 0 for "z", a blank or
// anything outside the letter table. The first character of c counts.
double NotePitch(const media::Str& c);
double NotePitch(unsigned char c);

// No song read and no samples (tests).
void ResetSong();

}  // namespace audio
