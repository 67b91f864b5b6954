// Date stamps: the encoding, the texts that invert it, and its order.
#include <gtest/gtest.h>

#include "media/headless/headless.h"
#include "scores/dates.h"
#include "support/harness.h"

namespace {

// The headless harness lets each test set the local clock the stamps read.
class DatesTest : public harness::HeadlessTest {};

// Packs the fields in mixed radix with every month counted as 31 days. December 2010 gives 2010 *
// 12 + 12 = 24132 and January 2011 gives 24133, so stamps increase with time but skip values.
int64_t Stamp(int year, int month, int day, int h, int m, int s) {
  return ((((static_cast<int64_t>(year) * 12 + month) * 31 + day) * 24 + h) * 60 + m) * 60 + s;
}

// The date comes from "dd Mon yyyy" text, with the month name matched regardless of case. The time
// always comes from the clock. Empty text takes today's date, an unknown month gives month 0, and
// unreadable text gives year, month and day 0.
TEST_F(DatesTest, DateTextAndCurrentTimeMakeTheStamp) {
  media::headless::SetLocalTime({2011, 1, 5, 13, 7, 9});
  struct Case {
    const char* date;
    int64_t want;
  };
  for (const Case& c : {Case{"05 Jan 2011", Stamp(2011, 1, 5, 13, 7, 9)},
                        Case{"31 dec 2010", Stamp(2010, 12, 31, 13, 7, 9)},
                        Case{"", Stamp(2011, 1, 5, 13, 7, 9)},  // today
                        Case{"05 Foo 2011", Stamp(2011, 0, 5, 13, 7, 9)},
                        Case{"garbage", Stamp(0, 0, 0, 13, 7, 9)}})
    EXPECT_EQ(scores::MakeTimestamp(c.date), c.want) << c.date;
}

TEST_F(DatesTest, AStampAtMidnightTakesDateAndTimeFromOneReading) {
  media::headless::SetLocalTime({2010, 12, 31, 23, 59, 59});
  // The hook moves the clock past midnight right after the first read. The expected stamp proves
  // that the date and the time both come from that one read.
  media::headless::AfterLocalTimeRead([] { media::headless::SetLocalTime({2011, 1, 1, 0, 0, 0}); });
  // Not the old day at the new time (a day too early), nor the reverse.
  EXPECT_EQ(scores::MakeTimestamp(""), Stamp(2010, 12, 31, 23, 59, 59));
}

// DateText gives dd-mm-yyyy and TimeText gives hh:mm:ss, both zero-padded, so they undo the
// packing shown in Stamp.
TEST_F(DatesTest, TextsInvertTheEncoding) {
  struct Case {
    int64_t stamp;
    const char *date, *time;
  };
  for (const Case& c : {Case{Stamp(2011, 1, 5, 13, 7, 9), "05-01-2011", "13:07:09"},
                        Case{Stamp(2010, 12, 31, 23, 59, 59), "31-12-2010", "23:59:59"},
                        Case{Stamp(2012, 2, 1, 0, 0, 0), "01-02-2012", "00:00:00"}}) {
    EXPECT_EQ(scores::DateText(c.stamp), c.date);
    EXPECT_EQ(scores::TimeText(c.stamp), c.time);
  }
  EXPECT_EQ(scores::TimeText(0), "00:00:00");
}

TEST_F(DatesTest, LaterMomentsGiveLargerStampsAcrossMonthAndYearEnds) {
  // A month step adds 31 days of seconds, which is more than any day or time field can add, so the
  // order holds across month and year ends.
  const int64_t endOfJanuary = Stamp(2011, 1, 31, 23, 59, 59);
  EXPECT_LT(endOfJanuary, Stamp(2011, 2, 1, 0, 0, 0));
  EXPECT_LT(Stamp(2010, 12, 31, 23, 59, 59), Stamp(2011, 1, 1, 0, 0, 0));
}

}  // namespace
