// The game's data: the course of spike columns, the ball's trail, the game
// state, the transient objects (awards, sparks, bullets) with their lists,
// the game totals, and the front end's game selection.
//
// Units: positions and lengths in virtual pixels, angles in degrees, speeds
// in pixels per frame, times in frames. Objects that scroll with the course
// keep a world x: screen x = world x + ViewOffsetX.
#pragma once
#include <array>
#include <memory>

#include "media/base/list.h"
#include "media/base/mstring.h"

namespace game {

// ---- Constants -------------------------------------------------------------------
constexpr int kColumnCount = 101;     // course entries 0-100
constexpr int kWindowColumns = 26;    // columns 0-25 are drawn and tested
constexpr int kCrashColumns = 5;      // columns 0-4 can touch the ball
constexpr int kShotColumns = 20;      // columns 0-19 can be shot
constexpr int kColumnSpacing = 110;   // pixels between columns
constexpr int kBallX = 120;           // screen x of the ball's left edge
constexpr float kBounceHeight = 464;  // pixels above the floor line at the top
constexpr float kBounceStep = 2.5f;   // degrees per frame: a bounce lasts 72 frames
constexpr float kSpeedUp = 3, kBrake = 4, kMaxSpeed = 20;  // pixels per frame
constexpr float kStageLength = 20400;  // StageDistance at which the stage advances
constexpr float kFadeStart = 18000;    // the next stage fades in from here ...
constexpr float kFadeLength = 2400;    // ... over this distance
constexpr int kFinalStage = 4;
constexpr int kComboFrames = 53;       // a pass keeps the combo alive this long
constexpr int kChargePerShot = 64;
constexpr int kMaxShots = 5;
constexpr int kTrailSize = 101;        // entry 100 newest, 50-99 history
constexpr int kTrailNewest = 100;
constexpr int kTrailClose = 90;        // the ball five frames ago

// Spike values: 1-9 fixed, 10/20/30/40 undecided, 11-19/21-29/31-39 bobbing
// slow/medium/fast, 41-49 out of reach, 50 and more empty.
constexpr int kLastOccupied = 49;
inline bool Occupied(int v) { return v >= 1 && v <= kLastOccupied; }
inline bool Undecided(int v) { return v == 10 || v == 20 || v == 30 || v == 40; }
inline bool FixedSpike(int v) { return v >= 1 && v <= 9; }
// Phase step of a bobbing value, degrees per frame (0 for a non-bobbing one).
inline int BobStep(int v) {
  if (v >= 11 && v <= 19) return 1;
  if (v >= 21 && v <= 29) return 2;
  if (v >= 31 && v <= 39) return 3;
  return 0;
}

// ---- Records -----------------------------------------------------------------------
// A floating reward: two spinning stars behind up to three lines of text,
// gliding to (aimx, aimy) and then rising off the top.
struct Award {
  float x = 0, y = 0;         // centre, screen pixels
  float aimx = 0, aimy = 0;   // target, screen pixels
  float rot = 0, rotgo = 0;   // first star: degrees and spin term (also sets the size)
  float rot2 = 0, rotgo2 = 0; // second star
  int r = 0, g = 0, b = 0;    // 100, 150, 200 or 250
  media::Str t1, t2, t3;      // line above, points, line below
  int wave = 0;               // unused, stays 0
};

// A spark thrown up when a spike is passed.
struct Particle {
  float x = 0, y = 0;         // world x, screen y
  float xgo = 0, ygo = 0;     // velocity, applied in twelfths per sub-step
  int r = 0, g = 0, b = 0;
  float rot = 0, rotgo = 0;   // degrees, degrees per sub-step
};

// A shot.
struct Bullet {
  int x = 0, y = 0;           // world x, screen y
  int ygo = 0, xgo = 0;       // pixels per frame: (-26|26, 0) or (0, 32)
};

// ---- State -------------------------------------------------------------------------
// The course: what stands in each column, each column's bobbing phase, and
// the counters that make new columns. Wiped at every game start except
// ColumnPhase, which only columns appended during play renew.
struct Course {
  std::array<int, kColumnCount> ColumnValue{};
  std::array<int, kColumnCount> ColumnPhase{};  // degrees, 1-360
  float ColumnOffset = 0;  // pixels, 0 down to -110, then wraps as the arrays shift
  int SpikeGap = 0;        // columns since the last spike
  int RampCount = -3;      // spikes towards the next height increase
  int MaxHeight = 2;       // tallest value the next spike may get
  int SeedCount = 0;       // columns made on a fixed path (reseeds)
};

// The ball's recent positions: entry 100 newest, 50-99 the after-images.
// TrailFrame keeps its values across games (the entries are off screen).
struct Trail {
  std::array<int, kTrailSize> TrailX{};      // world x
  std::array<int, kTrailSize> TrailY{};      // screen y
  std::array<int, kTrailSize> TrailFrame{};  // animation counter 0-39
};

// How a game stands: running, ended on a spike, or abandoned from the pause
// menu.
enum class CrashState : int { kPlaying = 0, kCrashed = 1, kQuit = 99 };

// Per-game working state, rebuilt at every game start.
struct GameState {
  float Speed = 0;          // pixels per frame, 0-20
  float TotalDistance = 0;  // pixels, decreasing; drives the parallax
  float StageDistance = 0;  // pixels into the current stage
  int Stage = 0;            // 0-4: graphics set and height cap
  float NextStageFade = 0;  // 0-1: how far the next stage's look has faded in
  float BounceAngle = 0;    // degrees; height = |sin| x 464
  int AnimCounter = 0;      // 0-39; ball frame = AnimCounter / 4
  int BallY = 0;            // screen y of the ball's top this frame
  int BallFrame = 0;        // ball frame drawn this frame
  int Combo = 0;            // passes since the combo last lapsed
  int ComboTimer = 0;       // frames (while control 5 is released) before it lapses
  int SuperRun = 0;         // passes without releasing control 5
  int Passed = 0;           // columns passed this game
  int Charge = 0;           // points towards the next shot, 0-64
  int Shots = 0;            // shots ready, 0-5
  int ScoredThisColumn = 0; // 1 once the column in place 1 has scored
  int FireLatch = 0;        // 1 until the fire control is released
  CrashState Crashed = CrashState::kPlaying;
  int Frame = 0;            // frames played this game (1 during the first)
};

// Totals of the game, filed with its record.
struct GameTotals {
  int GameScore = 0;
  int GameBadges = 0;           // no rule sets a badge bit
  std::array<int, 31> Best{};   // slots named by scores::BestSlot
};

// Everything the game keeps between frames; one place to read and reset.
struct World {
  Course course;
  Trail trail;
  GameState state;
  GameTotals totals;
  media::ObjList<Award> AwardList;
  media::ObjList<Particle> ParticleList;
  media::ObjList<Bullet> BulletList;  // survives into the next game
};

extern World G;

// The courses, by GameMode.
constexpr int kModeCount = 3;
constexpr const char* kModeNames[kModeCount] = {"Path A", "Path B", "Random"};

// The front end's selection, read by the game and the score tables.
struct Selection {
  int GameMode = 0;   // 0 "Path A", 1 "Path B", 2 "Random"
  int Level = 0;
  int GameFlags = 0;
};
extern Selection Choice;
// Path A, level and flags 0: the selection at program start.
void ResetSelection();

// Back to the state at program start (tests).
void ResetWorld();

// ---- Course geometry ---------------------------------------------------------------
// Floor line: the ball's lowest top edge, screen y.
float FloorLine();
// Screen x of column i.
int ColumnX(int i);
// Top y of the spike image for value v at phase (degrees).
int SpikeTopY(int v, int phase);
// Frame within the stage's ten for an occupied value.
int SpikeFrameInStage(int v);

}  // namespace game
