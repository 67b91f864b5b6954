// The random generator. Courses that must repeat from game to game depend on
// this exact sequence, so the arithmetic is fixed: a Park-Miller style step
// and a unit value made from two steps.
#pragma once
#include <cstdint>

namespace media {

constexpr int kStartSeed = 4660;  // the state at program start

// The state becomes the seed's low 31 bits; all zeros or all ones give
// kStartSeed.
void SeedRandom(int seed);
// Back to the state at program start.
void ResetRandom();
int RandomSeedState();
// An integer in [min(a,b), max(a,b)]; one unit value (two steps) per call.
int RandInt(int a, int b);
// A float in [min(a,b), max(a,b)); one unit value (two steps) per call.
double RandFloat(double a, double b);
// The next unit value in [0, 1).
double RandUnit();

// Puts the generator's state back when the scope ends: code that reseeds and
// draws for its own ends between two frames of a game (the music, the pause
// menu's backdrop) leaves the game's sequence as it found it, so the game
// repeats exactly from its seeds and controls alone.
class KeepRandomState {
 public:
  KeepRandomState() : state_(RandomSeedState()) {}
  ~KeepRandomState() { SeedRandom(state_); }
  KeepRandomState(const KeepRandomState&) = delete;
  KeepRandomState& operator=(const KeepRandomState&) = delete;

 private:
  int state_;
};

}  // namespace media
