/*
 * Converts between calendar dates, text and a TDateTime, which counts days from 30/12/1899 and
 * carries the time of day as a fraction. Encoding goes through a day count that starts on 1 March
 * of year 0; decoding splits the value into day and millisecond and runs the same count backwards.
 * Formatting decodes and then fills a pattern, while parsing reads digits and separators in order
 * and lets the encoders check the ranges. Before day 0 the fraction still counts forward in the
 * day, so -1.25 is 06:00 on 29/12/1899.
 */
#include "platform/datetime/datetime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace plat::dt {

namespace {

constexpr long long kMsPerDay = 86400000LL;

// Days from 1 March of year 0 (proleptic Gregorian calendar) to the given date.
constexpr long long DaysFromCivil(int y, int m, int d) {
  // January and February count as months of the previous year, which puts the leap day at the end
  // of the year.
  y -= m <= 2 ? 1 : 0;
  // Shifting a negative year by 399 makes the division round down, so yoe stays in 0..399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  // The division gives the days before each month counted from March: 0, 31, 61, 92. For
  // 30/12/1899, month 9 gives 275 and doy is 304; with era 4 and yoe 299 the result is 693899.
  const long long doy = (153LL * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Takes out the leap days before dividing by 365, so the last day of a leap year does not spill
  // into the next: doe 109511 gives (109511 - 75 + 2) / 365 = 299.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts from March as 0, so 10 and 11 are January and February of the next calendar year.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// A constant expression, so that dates are right in static initialisers of other modules too.
constexpr long long kEpoch = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The day number (0 = 30/12/1899) and the millisecond of the day, rounded to the nearest
// millisecond; a time that rounds up to 24:00 belongs to the next day.
void Split(TDateTime value, long long& day, long long& ms) {
  // Far outside years 1..9999 (or not a number): day 0, so that no conversion overflows.
  if (!std::isfinite(value) || std::fabs(value) > 1e9) value = 0;
  const double whole = std::trunc(value);
  day = static_cast<long long>(whole);
  ms = std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay));
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++day;
  }
}

std::string Two(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string Width(int v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

// Reads exactly minDigits..maxDigits digits at pos.
bool Number(const std::string& s, size_t& pos, int minDigits, int maxDigits, int& out) {
  int n = 0;
  int value = 0;
  // Stops at maxDigits even if more digits follow, so 123/ read as a two-digit field fails at the
  // separator; the limit of four digits used here also keeps value from overflowing.
  while (pos < s.size() && n < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
    value = value * 10 + (s[pos] - '0');
    ++pos;
    ++n;
  }
  out = value;
  return n >= minDigits;
}

bool Expect(const std::string& s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

// Only line ends and blanks may follow the text.
bool AtEnd(const std::string& s, size_t pos) {
  for (; pos < s.size(); ++pos) {
    if (s[pos] != ' ' && s[pos] != '\r' && s[pos] != '\n' && s[pos] != '\t') return false;
  }
  return true;
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  // The month is checked first because DaysInMonth indexes its table with it.
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  out = static_cast<double>(DaysFromCivil(year, month, day) - kEpoch);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999) {
    return false;
  }
  const long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
  out = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return true;
}

// An invalid date gives 0, which is also 30/12/1899; TryEncodeDate tells the two apart.
TDateTime EncodeDate(int year, int month, int day) {
  TDateTime v = 0;
  return TryEncodeDate(year, month, day, v) ? v : 0;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime v = 0;
  return TryEncodeTime(hour, minute, second, msec, v) ? v : 0;
}

TDateTime EncodeDateTime(const DateTimeParts& p) {
  const TDateTime date = EncodeDate(p.year, p.month, p.day);
  const TDateTime time = EncodeTime(p.hour, p.minute, p.second, p.msec);
  // Before day 0 the time is counted away from zero, as the date is.
  return date < 0 ? date - time : date + time;
}

DateTimeParts Decode(TDateTime value) {
  DateTimeParts p;
  long long day = 0;
  long long ms = 0;
  Split(value, day, ms);
  CivilFromDays(day + kEpoch, p.year, p.month, p.day);
  // The units are peeled off from the smallest: 64800250 leaves 250 ms, 0 s, 0 min and 18 h.
  p.msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  p.second = static_cast<int>(ms % 60);
  ms /= 60;
  p.minute = static_cast<int>(ms % 60);
  p.hour = static_cast<int>(ms / 60);
  return p;
}

// Sunday is 1 and Saturday 7. The second remainder brings dates before day 0 back into range: day
// -8 gives -2, then 5, so 6, a Friday.
int DayOfWeek(TDateTime value) {
  long long day = 0;
  long long ms = 0;
  Split(value, day, ms);
  // Day 0 (30/12/1899) was a Saturday.
  return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
}

TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const time_t secs = ts.tv_sec;
  tm local{};
  localtime_r(&secs, &local);
  DateTimeParts p;
  p.year = local.tm_year + 1900;
  p.month = local.tm_mon + 1;
  p.day = local.tm_mday;
  p.hour = local.tm_hour;
  p.minute = local.tm_min;
  // A leap second shows as the last second of the minute.
  p.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  p.msec = static_cast<int>(ts.tv_nsec / 1000000);
  return EncodeDateTime(p);
}

std::string FormatHistory(TDateTime value) {
  return FormatDateTime("dd/mm/yyyy hh:nn:ss", value);
}

std::string FormatDay(TDateTime value) {
  return FormatDateTime("dd-mm-yyyy", value);
}

std::string FormatPicture(TDateTime value) {
  return FormatDateTime("dd-mm-yyyy hh-nn-ss", value);
}

std::string DateTimeToStr(TDateTime value) {
  // Midnight has no fraction, so it shows as the date alone.
  if (value == std::trunc(value)) return FormatDateTime("dd/mm/yyyy", value);
  return FormatDateTime("dd/mm/yyyy hh:nn:ss", value);
}

std::string FormatDateTime(const std::string& pattern, TDateTime value) {
  const DateTimeParts p = Decode(value);
  std::string out;
  auto at = [&](size_t i, const char* token) {
    for (size_t k = 0; token[k] != '\0'; ++k) {
      if (i + k >= pattern.size()) return false;
      char c = pattern[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
      if (c != token[k]) return false;
    }
    return true;
  };
  for (size_t i = 0; i < pattern.size();) {
    // Tested before yy, which would otherwise match twice and print the two-digit year two times.
    if (at(i, "yyyy")) {
      out += Width(p.year, 4);
      i += 4;
    } else if (at(i, "yy")) {
      out += Two(p.year % 100);
      i += 2;
    } else if (at(i, "dd")) {
      out += Two(p.day);
      i += 2;
    } else if (at(i, "mm")) {
      out += Two(p.month);
      i += 2;
    } else if (at(i, "hh")) {
      out += Two(p.hour);
      i += 2;
    } else if (at(i, "nn")) {
      out += Two(p.minute);
      i += 2;
    } else if (at(i, "ss")) {
      out += Two(p.second);
      i += 2;
    } else if (at(i, "zzz")) {
      out += Width(p.msec, 3);
      i += 3;
    } else {
      // Anything that is not a token is copied as it stands, a lone d or m included.
      out += pattern[i];
      ++i;
    }
  }
  return out;
}

bool ParseHistory(const std::string& text, TDateTime& out) {
  size_t pos = 0;
  int d, m, y, h, n, s;
  // The chain stops at the first mismatch, so the numbers are used only after all of them were
  // read; 1/2/2000 3:04:05 passes, a two-digit year does not.
  if (!Number(text, pos, 1, 2, d) || !Expect(text, pos, '/') || !Number(text, pos, 1, 2, m) ||
      !Expect(text, pos, '/') || !Number(text, pos, 4, 4, y) || !Expect(text, pos, ' ') ||
      !Number(text, pos, 1, 2, h) || !Expect(text, pos, ':') || !Number(text, pos, 1, 2, n) ||
      !Expect(text, pos, ':') || !Number(text, pos, 1, 2, s) || !AtEnd(text, pos)) {
    return false;
  }
  TDateTime date = 0;
  TDateTime time = 0;
  if (!TryEncodeDate(y, m, d, date) || !TryEncodeTime(h, n, s, 0, time)) return false;
  out = date < 0 ? date - time : date + time;
  return true;
}

bool ParseDay(const std::string& text, TDateTime& out) {
  size_t pos = 0;
  int d, m, y;
  if (!Number(text, pos, 1, 2, d) || !Expect(text, pos, '-') || !Number(text, pos, 1, 2, m) ||
      !Expect(text, pos, '-') || !Number(text, pos, 4, 4, y) || !AtEnd(text, pos)) {
    return false;
  }
  return TryEncodeDate(y, m, d, out);
}

}  // namespace plat::dt
