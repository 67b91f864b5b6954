// The clock: real time since start-up, or the headless back end's virtual time.
#include "media/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "media/internal.h"
#include "media/platform.h"

namespace media {

namespace {
using SteadyClock = std::chrono::steady_clock;
// Initialized once during static initialization, so real-time Millisecs counts from program load.
const SteadyClock::time_point g_start = SteadyClock::now();
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

int Millisecs() {
  if (IsHeadless()) return internal::VirtualNow();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - g_start).count();
  // Going through uint32_t keeps the low 32 bits, so after about 24.8 days the count wraps to
  // negative values instead of being undefined.
  return static_cast<int>(static_cast<uint32_t>(ms));
}

void Delay(int ms) {
  // This check runs before the early return, so even Delay(0) notices an end signal.
  internal::CheckEndSignal();  // every wait of the program passes here
  if (ms <= 0) return;
  if (IsHeadless()) {
    // Headless time moves forward at once, with no real sleep.
    internal::VirtualAdvance(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LocalTime CurrentLocalTime() {
  LocalTime t;
  // Falls back to the system clock when the headless back end reports no local time of its own.
  if (IsHeadless() && internal::VirtualLocalTime(t)) return t;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  return t;
}

Str FormatDate(const LocalTime& t) {
  char buf[32];
  // A month outside 1 to 12 prints as the first name rather than reading past the table.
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
