/*
 * Checks the conversions between calendar parts, TDateTime values and their texts. A value counts
 * days from 30/12/1899 in its whole part and holds the time of day in its fraction, so 36526.75 is
 * 1/1/2000 at 18:00. The tests encode parts, then decode the result through ExpectParts or compare
 * it with a known number or text. Failing conversions are also checked for leaving their output
 * argument alone. Apart from the clock test, the expected results are fixed.
 */
#include "platform/datetime/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace {

using namespace plat::dt;

// Each check streams the raw value, so that a failure inside a loop or table shows which input
// caused it.
void ExpectParts(TDateTime v, int y, int mo, int d, int h, int mi, int s, int ms) {
  const DateTimeParts p = Decode(v);
  EXPECT_EQ(p.year, y) << v;
  EXPECT_EQ(p.month, mo) << v;
  EXPECT_EQ(p.day, d) << v;
  EXPECT_EQ(p.hour, h) << v;
  EXPECT_EQ(p.minute, mi) << v;
  EXPECT_EQ(p.second, s) << v;
  EXPECT_EQ(p.msec, ms) << v;
}

TEST(DateTime, KnownDates) {
  struct Case {
    int y, m, d;
    double value;
  };
  const Case cases[] = {
      {1899, 12, 30, 0.0},  {1899, 12, 31, 1.0},       {1900, 1, 1, 2.0},
      {1900, 3, 1, 61.0},   {2000, 1, 1, 36526.0},     {2000, 2, 29, 36585.0},
      {2024, 3, 15, 45366}, {1899, 12, 29, -1.0},      {1800, 1, 1, -36522.0},
      {1, 1, 1, -693593.0}, {9999, 12, 31, 2958465.0},
  };
  for (const Case& c : cases) {
    // Exact comparison of doubles is sound here, because whole day numbers of this size have no
    // rounding error. The table includes both ends of the accepted years, 1 and 9999.
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
    ExpectParts(c.value, c.y, c.m, c.d, 0, 0, 0, 0);
  }
}

TEST(DateTime, InvalidDatesAndTimes) {
  // A marker that no call below may overwrite: the failing calls must leave v alone, which the
  // check for 123 proves afterwards.
  TDateTime v = 123;
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, v));  // 1900 was not a leap year
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, v));
  EXPECT_FALSE(TryEncodeDate(2023, 4, 31, v));
  EXPECT_FALSE(TryEncodeDate(2023, 13, 1, v));
  EXPECT_FALSE(TryEncodeDate(2023, 1, 0, v));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, v));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, v));
  EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, v));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, v));
  EXPECT_FALSE(TryEncodeTime(-1, 0, 0, 0, v));
  EXPECT_EQ(v, 123);
  // The variants without an output argument return 0 on failure. That is also the valid value of
  // 30/12/1899, so only the Try functions can tell the two apart.
  EXPECT_EQ(EncodeDate(2023, 2, 30), 0);
  EXPECT_EQ(EncodeTime(25, 0, 0, 0), 0);
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, v));
}

TEST(DateTime, TimesAndRounding) {
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  ExpectParts(0.5, 1899, 12, 30, 12, 0, 0, 0);
  ExpectParts(36526.75, 2000, 1, 1, 18, 0, 0, 0);

  // The last millisecond of a day stays in that day.
  const TDateTime last = EncodeDateTime({2000, 1, 1, 23, 59, 59, 999});
  ExpectParts(last, 2000, 1, 1, 23, 59, 59, 999);
  EXPECT_EQ(FormatHistory(last), "01/01/2000 23:59:59");
  EXPECT_EQ(DayOfWeek(last), 7);  // Saturday

  // A value a hair under the next day rounds to its midnight.
  ExpectParts(36527.0 - 1e-10, 2000, 1, 2, 0, 0, 0, 0);
  // Every millisecond of a few seconds survives encode + decode (no truncation error).
  for (int ms = 0; ms < 3000; ++ms) {
    // ms / 1000 gives the second and ms % 1000 the rest: 2345 becomes 2 s and 345 ms.
    const TDateTime v = EncodeDateTime({2019, 7, 14, 13, 7, ms / 1000, ms % 1000});
    const DateTimeParts p = Decode(v);
    // ASSERT stops at the first mismatch, where EXPECT could report thousands of them.
    ASSERT_EQ(p.second * 1000 + p.msec, ms);
    ASSERT_EQ(p.minute, 7);
  }
  ExpectParts(EncodeDateTime({2021, 5, 3, 10, 20, 30, 456}), 2021, 5, 3, 10, 20, 30, 456);
}

TEST(DateTime, NegativeValues) {
  // Day counted backwards, time as the absolute value of the fraction.
  EXPECT_EQ(EncodeDateTime({1899, 12, 29, 6, 0, 0, 0}), -1.25);
  // The fraction's sign is dropped: -1.25 is day -1 plus 0.25 of a day, 06:00. Hence -1.75 is
  // later than -1.25 on the same day, and numeric order does not follow time order below zero.
  ExpectParts(-1.25, 1899, 12, 29, 6, 0, 0, 0);
  ExpectParts(-1.75, 1899, 12, 29, 18, 0, 0, 0);
  ExpectParts(-0.5, 1899, 12, 30, 12, 0, 0, 0);
  const TDateTime v = EncodeDateTime({1850, 6, 1, 8, 30, 15, 250});
  EXPECT_LT(v, 0);
  ExpectParts(v, 1850, 6, 1, 8, 30, 15, 250);
  EXPECT_EQ(FormatHistory(-1.25), "29/12/1899 06:00:00");
}

TEST(DateTime, DayOfWeekSundayIsOne) {
  EXPECT_EQ(DayOfWeek(0), 7);                             // Saturday 30/12/1899
  EXPECT_EQ(DayOfWeek(1), 1);                             // Sunday
  // Below zero a plain C++ remainder would be negative, so this checks that the week still wraps
  // properly.
  EXPECT_EQ(DayOfWeek(-1), 6);                            // Friday
  EXPECT_EQ(DayOfWeek(EncodeDate(2000, 1, 1)), 7);        // Saturday
  // The fraction must be cut, not rounded: 45369.9 is still Monday, while 45370 would give
  // Tuesday.
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 18) + .9), 2);  // Monday evening
  EXPECT_EQ(DayOfWeek(EncodeDate(1850, 6, 1)), 7);        // Saturday
}

TEST(DateTime, SystemTexts) {
  const TDateTime v = EncodeDateTime({2024, 3, 5, 7, 8, 9, 10});
  EXPECT_EQ(FormatHistory(v), "05/03/2024 07:08:09");
  EXPECT_EQ(FormatDay(v), "05-03-2024");
  EXPECT_EQ(FormatPicture(v), "05-03-2024 07-08-09");
  EXPECT_EQ(DateTimeToStr(v), "05/03/2024 07:08:09");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05/03/2024");  // midnight: no time
  EXPECT_EQ(DateTimeToStr(0.5), "30/12/1899 12:00:00");
  EXPECT_EQ(DateTimeToStr(0), "30/12/1899");
  // Minutes are written nn, since mm is the month.
  EXPECT_EQ(FormatDateTime("yyyymmdd_hhnnss.zzz", v), "20240305_070809.010");
  // Only yy is a known field here. A single m or d and the pair zz are copied as they stand, like
  // the other characters.
  EXPECT_EQ(FormatDateTime("yy/m d [x] zz", v), "24/m d [x] zz");
  EXPECT_EQ(FormatDateTime("YYYY-MM-DD", v), "2024-03-05");
  EXPECT_EQ(FormatDateTime("", v), "");
  EXPECT_EQ(FormatDay(EncodeDate(987, 1, 2)), "02-01-0987");
}

TEST(DateTime, Parse) {
  TDateTime v = 0;
  ASSERT_TRUE(ParseHistory("05/03/2024 07:08:09", v));
  ExpectParts(v, 2024, 3, 5, 7, 8, 9, 0);
  ASSERT_TRUE(ParseHistory("5/3/2024 7:08:09\r\n", v));  // line end of a history line
  ExpectParts(v, 2024, 3, 5, 7, 8, 9, 0);
  ASSERT_TRUE(ParseHistory("29/12/1899 06:00:00", v));
  EXPECT_EQ(v, -1.25);
  ASSERT_TRUE(ParseDay("31-12-1999", v));
  EXPECT_EQ(v, 36525.0);

  // Another marker: after both loops of rejected texts, v must still be 42.
  v = 42;
  // These cover short years, missing parts, impossible dates and times, wrong separators and stray
  // characters at either end.
  for (const char* bad : {"", "05/03/24 07:08:09", "05/03/2024", "05/03/2024 07:08",
                          "31/02/2024 07:08:09", "05/03/2024 24:00:00", "05-03-2024 07:08:09",
                          "05/03/2024 07:08:09x", "a5/03/2024 07:08:09"}) {
    EXPECT_FALSE(ParseHistory(bad, v)) << bad;
  }
  for (const char* bad : {"", "05/03/2024", "5-3-24", "32-01-2024", "05-03-2024 1", "--"}) {
    EXPECT_FALSE(ParseDay(bad, v)) << bad;
  }
  EXPECT_EQ(v, 42);
}

TEST(DateTime, NowIsLocalTime) {
  // The same clock as Now(): time() reads a coarser one that may still show the previous
  // second when Now() already shows the next.
  auto seconds = [] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
  };
  // The two readings bracket Now(), so the test holds even when a second passes in between.
  const time_t before = seconds();
  const TDateTime now = Now();
  const time_t after = seconds();
  tm a{}, b{};
  localtime_r(&before, &a);
  localtime_r(&after, &b);
  const DateTimeParts p = Decode(now);
  // tm counts years from 1900 and months from 0, hence the two corrections.
  auto value = [](const tm& t) {
    return EncodeDateTime(
        {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0});
  };
  EXPECT_GE(now, value(a));
  // The later reading lost its fraction, so the bound is one second higher. If Now() reads
  // 10:00:01.2 and the clock then gives 10:00:01, the limit is 10:00:02.
  EXPECT_LT(now, value(b) + 1.0 / 86400);
  EXPECT_GE(p.year, 2020);
}

}  // namespace
