// The millisecond clock, sleeping, and the local date and time. Under the
// headless back end the clock is virtual: Delay advances it, so paced frame
// loops run as fast as the CPU allows and repeat exactly.
#pragma once
#include <cstdint>

#include "media/base/mstring.h"

namespace media {

int Millisecs();      // ms since the media services started (wraps like a 32-bit int)
void Delay(int ms);   // negative values do nothing
// The process's steady clock in ms, whatever machine runs (wraps like a
// 32-bit int). Waits on the outside world (a server, a name look-up) count
// on it: the far side runs in real time even when the game's clock is
// virtual, and a virtual clock moved by network timing would make the
// tests' pictures depend on it.
int RealMillisecs();

struct LocalTime {
  int year = 2000, month = 1, day = 1;  // month 1-12
  int hour = 0, minute = 0, second = 0;
};
LocalTime CurrentLocalTime();
Str CurrentDate();    // "%d %b %Y" with English month names: "05 Jan 2011"
Str CurrentTime();    // "%H:%M:%S"
Str FormatDate(const LocalTime& t);
Str FormatTime(const LocalTime& t);

}  // namespace media
