// "thornwick --verify REPLAY": re-simulates a replay without a display, as
// fast as the processor allows, and says whether it reaches its record.
#pragma once
#include <iosfwd>
#include <string>

#include "scores/replay.h"

namespace app {

// Exit statuses of the command.
constexpr int kVerifyMatch = 0;     // the replay reaches its record
constexpr int kVerifyMismatch = 1;  // it plays, but reaches something else
constexpr int kVerifyRefused = 2;   // it cannot be read or played here

// Re-simulates a decoded replay (the collision images loaded) and writes
// what it reached beside the record to out. Returns an exit status.
int VerifyReplay(const scores::Replay& replay, std::ostream& out);

// The whole command: reads the file (a path as the user gave it), starts
// the headless machine, loads the rules' data from the program's folder,
// and verifies. Messages for the user go to out and err.
int VerifyCommand(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace app
