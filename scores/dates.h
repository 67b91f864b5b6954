// Date stamps of score records: seconds in a calendar of 12 months of 31
// days, so that later moments always give larger stamps; and the date and
// time texts the score tables show.
#pragma once
#include <cstdint>

#include "media/base/mstring.h"

namespace scores {

// The stamp of dateText ("05 Jan 2011", the platform's "%d %b %Y" layout;
// today when empty) at the current time of day. Parts that cannot be read
// count as 0.
int64_t MakeTimestamp(const media::Str& dateText = "");
// "dd-mm-yyyy" of a stamp.
media::Str DateText(int64_t timestamp);
// "hh:mm:ss" of a stamp.
media::Str TimeText(int64_t timestamp);

}  // namespace scores
