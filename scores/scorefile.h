// The score file "nuscores.dat" in the game folder (or the player's data
// folder, see ScoreFilePath): the credentials line,
// then one scrambled line per local record, newest first. Records from the
// score server are never written.
//
// Reading and writing merge rather than replace, so no finished game is
// lost: a reload keeps the games of this run that the file does not hold
// yet, and a save first takes in records that another copy of the game wrote
// since this one last read or wrote the file. Records this run removed from
// the table (the score screens prune old ones) stay removed.
#pragma once
#include <memory>

#include "media/base/mstring.h"
#include "scores/scores.h"

namespace scores {

constexpr const char* ScoreFileName = "nuscores.dat";
// Where the file is read and written: ScoreFileName in the current (game)
// folder, or in the player's data folder when the game's folder is read-only.
media::Str ScoreFilePath();

// What a load or save did, for the caller's log.
struct ScoreFileReport {
  bool ok = true;      // false: the file could not be read or written
  int records = 0;     // records read, or written
  int skipped = 0;     // lines that could not be read
  media::Str note;     // lines for the log, "\n" between them; "" when there is nothing to say
};

// Reads the score file into ScoreList (merged as above), OnlineName,
// OnlinePassword and PlayerName (the newest record's name). A missing file
// changes nothing; an unreadable one leaves the table as it is.
//
// When the player's file is in the data folder (the game's folder is
// read-only), a score file in the current (game) folder, left there by a
// copy that ran in place, is read once: its records join the table, its
// credentials too when the player has none, and the player's file is
// written at once ("nuscores.dat.carried" beside it marks the carry done).
// The old file is never written; its unreadable lines are kept as
// "nuscores.dat.damaged" in the data folder.
ScoreFileReport LoadScores();

// Writes the credentials and the table (merged with the file's current
// records first) through a temporary file renamed over the old one. A file
// with lines that could not be read is first kept beside it as
// "nuscores.dat.damaged". On failure the table in memory is unchanged.
ScoreFileReport SaveScores();

// The record line before scrambling: eight head fields joined by "|", the
// separator, then Best[1..30] joined by "|"; numbers in decimal.
media::Str RecordText(const Scores& record);
// The record of an unscrambled line, or null when the line holds none. The
// head is read from both ends, so a name containing "|" reads back whole.
std::shared_ptr<Scores> ParseRecordText(const media::Str& text);

// Forgets which records the file held (tests; a fresh start).
void ResetScoreFile();

}  // namespace scores
