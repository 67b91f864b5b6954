// A replay: everything that decides one game besides the rules themselves,
// and the record the game produced, in a compact, versioned byte form.
//
// A game is determined by the state it starts from (the course choice, the
// play field's size, the column phases and the shots still in flight that
// the previous game left behind), the clock seeds it draws (at its start and
// after every column it appends), and the player's two controls frame by
// frame (plus the frame in which the pause menu's Quit ended it). The bytes
// hold no paths and nothing of the machine, so a replay can travel in a
// request; every count is bounded and checked against the bytes left before
// anything is allocated for it.
//
// The byte form, all integers as LEB128 varints (signed ones zigzagged):
//   "TWRP", format byte, version text, rules fingerprint (4 bytes LE),
//   play field width and height, mode, level, flags,
//   column phases (count, values), shots in flight (count, 4 values each),
//   frames played, clock seeds (count, residuals), events (count, codes),
//   the record (score, timestamp, badges, name, 30 statistics, quit),
//   and a 4-byte FNV-1a checksum of everything before it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scores/scores.h"

namespace scores {

constexpr int kReplayFormat = 1;
// The largest replay read or written: an hour of the busiest play fits.
constexpr size_t kMaxReplayBytes = 256 * 1024;
// The longest game a replay can hold: one hour at 60 frames a second.
constexpr int kMaxReplayFrames = 60 * 60 * 60;
constexpr int kMaxReplayPhases = 128;
constexpr int kMaxReplayBullets = 256;
constexpr size_t kMaxReplayVersion = 32;

// Something that happened to the game's inputs at the start of a frame.
struct ReplayEvent {
  enum class Kind : uint8_t {
    kControls,  // the run and fire controls changed (bits 1 and 2 of value)
    kQuit,      // the pause menu's Quit ended the game in this frame
    kField,     // the play field changed size (the display was set up again)
  };
  int frame = 0;  // game frame, 1 = the first
  Kind kind = Kind::kControls;
  int value = 0;            // kControls: bit 0 run, bit 1 fire
  int width = 0, height = 0;  // kField
  bool operator==(const ReplayEvent&) const = default;
};

constexpr int kControlRun = 1, kControlFire = 2;

struct ReplayBullet {
  int x = 0, y = 0, ygo = 0, xgo = 0;
  bool operator==(const ReplayBullet&) const = default;
};

struct Replay {
  std::string version;    // the game's version that recorded it
  uint32_t rules = 0;     // fingerprint of the data the rules read (see game/replay.h)
  int fieldWidth = 0, fieldHeight = 0;  // the play field (virtual resolution) at the start
  int mode = 0, level = 0, flags = 0;
  std::vector<int> phases;               // column phases at the start
  std::vector<ReplayBullet> bullets;     // shots still flying from the game before
  int frames = 0;                        // frames the game lasted
  // Clock seeds in the order the game drew them, each stored as its
  // difference from the seed predicted from the one before (see
  // PredictSeed), which is small when the game ran at its pace.
  std::vector<int> seedResiduals;
  std::vector<ReplayEvent> events;       // in frame order
  Scores record;                         // the record the game produced
};

// The seed expected frame - previousFrame frames after previousSeed at 60
// frames a second (millisecond clock, wrapping like it).
int PredictSeed(int previousSeed, int previousFrame, int frame);
int SeedResidual(int seed, int predicted);
int SeedFromResidual(int residual, int predicted);

std::string EncodeReplay(const Replay& replay);
// False with a one-line reason (for the player or the operator) when the
// bytes are not a whole, undamaged replay of this format.
bool DecodeReplay(std::string_view bytes, Replay& replay, std::string& error);

}  // namespace scores
