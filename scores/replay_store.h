// The replays kept beside the score file: "replays/<timestamp>-<score>.replay"
// in the folder that holds nuscores.dat (the game's folder, or the player's
// data folder when the game's folder is read-only). A replay is tied to its
// record by the record's timestamp and score in its name, and by the copy of
// the record inside it; the score file itself does not change.
#pragma once
#include <string>

#include "media/base/mstring.h"
#include "scores/replay.h"
#include "scores/scores.h"

namespace scores {

constexpr const char* ReplayFolderName = "replays";
constexpr const char* ReplayExtension = ".replay";
// The most replays kept, whatever the table holds.
constexpr int kMaxKeptReplays = 1000;

// The folder, with a trailing "/".
media::Str ReplayFolder();
media::Str ReplayPathFor(const Scores& record);

// Writes the replay of replay.record through a temporary file and a rename.
// False, with a line for the log, when it could not be written.
bool SaveReplay(const Replay& replay, media::Str& note);

struct ReplayLookup {
  enum class Status { kNone, kReady, kUnfit };
  Status status = Status::kNone;
  Replay replay;        // kReady: the decoded replay
  std::string message;  // kUnfit: one line saying why it cannot be played
};
// The replay of a record: none when there is no file, unfit (with the
// reason) when the file is damaged, too large, of another format, or holds
// another record.
ReplayLookup FindReplay(const Scores& record);

// Removes the replays whose record is no longer in ScoreList (the score
// screens prune old records), the newest kMaxKeptReplays aside, and the
// leftovers of interrupted writes. Returns how many files it removed.
int PruneReplays();

}  // namespace scores
