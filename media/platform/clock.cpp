// The clock, read from the machine the services run on: real time since
// start-up, or the headless back end's virtual time.
#include "media/platform/clock.h"

#include <cstdio>

#include "media/platform/internal.h"
#include "media/platform/backend.h"

namespace media {

namespace {
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

int Millisecs() { return Machine().now_ms(); }

void Delay(int ms) {
  internal::CheckEndSignal();  // every wait of the program passes here
  if (ms > 0) Machine().sleep_ms(ms);
}

LocalTime CurrentLocalTime() { return Machine().local_time(); }

int RealMillisecs() { return internal::SteadyNowMs(); }

Str FormatDate(const LocalTime& t) {
  char buf[32];
  const int m = (t.month >= 1 && t.month <= 12) ? t.month - 1 : 0;
  std::snprintf(buf, sizeof buf, "%02d %s %04d", t.day, kMonths[m], t.year);
  return buf;
}

Str FormatTime(const LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

Str CurrentDate() { return FormatDate(CurrentLocalTime()); }
Str CurrentTime() { return FormatTime(CurrentLocalTime()); }

}  // namespace media
