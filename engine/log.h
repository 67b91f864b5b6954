// The log "Debug.txt": one line per step of start-up, display set-up,
// loading, screenshots and closing; sub-steps begin with a tab.
#pragma once
#include "media/base/mstring.h"

namespace engine {

// Opens (rewrites) the log in the current folder. Lines logged before or
// without a log go nowhere.
void OpenLog(const media::Str& path = "Debug.txt");
void CloseLog();
void LogLine(const media::Str& line);

}  // namespace engine
