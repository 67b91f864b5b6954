// The music sequencer: turns a song file and a seed into endless,
// reproducible music on five tracks (drum kit 1, drum kit 2, bass, lead,
// accompaniment) over a grid of 64 steps per bar. Every random choice
// reseeds the shared generator from the song seed and the bar counters, so
// the same song, seed and samples always give the same notes.
#pragma once
#include <array>

#include "audio/song.h"
#include "media/base/mstring.h"

namespace audio {

constexpr int kTracks = 5;
constexpr int kTrackFlags = 20;  // flags 5-19 are drawn (they keep the stream) but unused
constexpr int kStepsPerBar = 64;

// State of the player; wiped by StartSong.
struct MusicPlayer {
  int SongPlaying = 0;      // 0/1
  int SongSeed = 0;         // the seed given, or the clock value that replaced -1
  int StepMillis = 0;       // ms per step
  int NextStepMillis = 0;   // Millisecs() at which the next step is due
  int Step = -1;            // 0-63 within the bar; -1 right after StartSong
  int BarIndex = -1;        // 1-based bar within the arrangement
  int BarCount = -1;        // bars built so far minus one
  media::Str Arrangement;   // chord pattern: one root letter per 16 steps
  double Spread = 0.3;      // stereo offset of the side tracks
  std::array<int, 4> Variant{};  // 1 bass, 2 lead, 3 accompaniment: sample variant in use
  std::array<int, kTrackFlags> Muted{};      // 1 = silent in this arrangement
  std::array<int, kTrackFlags> MutedNext{};  // Muted of the next arrangement
  std::array<int, kTrackFlags> EntryLead{};  // 1: comes in 16 steps early, 2: 8 steps
  std::array<media::Str, kTracks> TrackPattern;  // chosen (stretched) patterns
  // Rows 0-1: drum sample numbers; rows 2-4: note rates; 0 = rest.
  std::array<std::array<double, kStepsPerBar>, kTracks> StepTable{};
};
extern MusicPlayer Player;

// Starts "music/" + name + ".ini" with a seed (-1 = the clock) and a tempo in
// ms per two steps. Does nothing more than reset the pattern pool when the
// file is missing.
void StartSong(const media::Str& name, int seed, int tempo);
// Stops the player and the channels of slots 0-19.
void StopSong();
// Plays at most one step; called once per frame by the frame service.
void MusicTick();

// The whole audio player back to its start: the music stopped and forgotten,
// ResetSfx, ResetSong, the levels at their defaults (tests).
void ResetAudio();

// Internal steps, open for tests.
void BuildBar();
media::Str PickPattern(int section, int k);
media::Str Spread2(const media::Str& pattern);  // every character followed by a blank

}  // namespace audio
