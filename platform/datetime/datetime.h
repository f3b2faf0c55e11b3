// The platform's date-time: a double counting days from 30 December 1899 (day 0), the
// fraction being the time of day. For negative values the integer part is the day (counted
// backwards) and the absolute value of the fraction is the time, as on the platform.
#pragma once

#include <string>

namespace plat::dt {

using TDateTime = double;

struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, msec = 0;
};

// Valid calendar dates only (years 1..9999); an invalid date or time returns false.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day);                // 0 when invalid
TDateTime EncodeTime(int hour, int minute, int second, int msec);  // 0 when invalid
TDateTime EncodeDateTime(const DateTimeParts& parts);              // date + time
DateTimeParts Decode(TDateTime value);
int DayOfWeek(TDateTime value);  // the platform's numbering: 1 = Sunday .. 7 = Saturday

TDateTime Now();  // local time, millisecond resolution

// The system's date-time texts.
std::string FormatHistory(TDateTime value);  // "dd/mm/yyyy hh:nn:ss" (history file, logs)
std::string FormatDay(TDateTime value);      // "dd-mm-yyyy" (recording folders and files)
std::string FormatPicture(TDateTime value);  // "dd-mm-yyyy hh-nn-ss" (picture file names)

// The platform's default date-time text in the French regional settings: the short date
// "dd/mm/yyyy", a blank and the long time "hh:nn:ss"; the time is left out when the value
// is exactly midnight (no fraction).
std::string DateTimeToStr(TDateTime value);

// Format with the platform's tokens: "dd", "mm", "yyyy", "yy", "hh", "nn", "ss", "zzz";
// any other character is copied.
std::string FormatDateTime(const std::string& pattern, TDateTime value);

// Parses "dd/mm/yyyy hh:nn:ss" (history form) and "dd-mm-yyyy" (day form).
bool ParseHistory(const std::string& text, TDateTime& out);
bool ParseDay(const std::string& text, TDateTime& out);

}  // namespace plat::dt
