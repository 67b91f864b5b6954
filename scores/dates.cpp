// Date stamps and their texts.
#include "scores/dates.h"

#include <array>

#include "media/platform/clock.h"

namespace scores {

namespace {

constexpr int64_t kMinute = 60, kHour = 60 * kMinute, kDay = 24 * kHour;
constexpr int64_t kMonth = 31 * kDay, kYear = 12 * kMonth;

constexpr std::array<const char*, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

int64_t NonNegative(int v) { return v < 0 ? -static_cast<int64_t>(v) : v; }

int MonthNumber(const media::Str& name) {
  for (size_t i = 0; i < kMonths.size(); ++i)
    if (name == kMonths[i]) return static_cast<int>(i) + 1;
  return 0;  // not recognised
}

media::Str TwoDigits(int64_t v) { return media::Right("00" + std::to_string(v), 2); }

}  // namespace

int64_t MakeTimestamp(const media::Str& dateText) {
  // One reading of the clock for both the date and the time of day, so a
  // stamp taken at midnight cannot mix yesterday's date with today's time.
  const media::LocalTime now = media::CurrentLocalTime();
  const media::Str d = media::Upper(dateText.empty() ? media::FormatDate(now) : dateText);
  const int64_t year = NonNegative(media::ToInt(media::Mid(d, 8, 4)));
  const int64_t month = MonthNumber(media::Mid(d, 4, 3));
  const int64_t day = NonNegative(media::ToInt(media::Mid(d, 1, 2)));
  const media::Str t = media::FormatTime(now);
  const int64_t hour = NonNegative(media::ToInt(media::Mid(t, 1, 2)));
  const int64_t minute = NonNegative(media::ToInt(media::Mid(t, 4, 2)));
  const int64_t second = NonNegative(media::ToInt(media::Mid(t, 7, 2)));
  return year * kYear + month * kMonth + day * kDay + hour * kHour + minute * kMinute + second;
}

media::Str TimeText(int64_t timestamp) {
  media::Str s = TwoDigits(timestamp % 60);
  timestamp /= 60;
  s = TwoDigits(timestamp % 60) + ":" + s;
  timestamp /= 60;
  return TwoDigits(timestamp % 24) + ":" + s;
}

media::Str DateText(int64_t timestamp) {
  const int64_t q = timestamp / kDay;  // whole days of the encoding
  const int64_t day = ((q - 1) % 31) + 1;
  const int64_t p = (q - day) / 31;
  const int64_t month = ((p - 1) % 12) + 1;
  const int64_t year = (p - month) / 12;
  return TwoDigits(day) + "-" + TwoDigits(month) + "-" +
         media::Right("0000" + std::to_string(year), 4);
}

}  // namespace scores
