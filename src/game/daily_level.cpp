/*
 * Converts between calendar days, their YYYY-MM-DD text and Unix seconds. It also derives each
 * day's generator state by hashing the day's name with FNV-1a and folding the result to 32 bits.
 */
#include "game/daily_level.h"

#include <cstdio>

namespace {

// For example, 2000 is a leap year by the 400 rule, and 1900 is not.
bool is_leap_year(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t days_in_month(int32_t year, int32_t month) {
  static const int32_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12; parse_day has checked it before the call.
  return month == 2 && is_leap_year(year) ? 29 : lengths[month - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t days_from_civil(int32_t y, int32_t m, int32_t d) {
  // Counting years from March puts the leap day last, so January and February belong to the year
  // before.
  y -= m <= 2;
  // Floor division for negative years, since / truncates toward zero; an era is 400 years of
  // 146097 days.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day within the March-based year; for March 1 this is (153 * 0 + 2) / 5 + 1 - 1 = 0.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Reads exactly count decimal digits. A NUL fails as a non-digit, so short text is not read past.
bool digits(const char* text, int32_t count, int32_t& out) {
  out = 0;
  for (int32_t i = 0; i < count; i++) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

bool parse_day(const char* text, Day& out) {
  if (!text) return false;
  Day day = {};
  if (!digits(text, 4, day.year) || text[4] != '-' || !digits(text + 5, 2, day.month) || text[7] != '-' ||
      !digits(text + 8, 2, day.day) || text[10] != '\0')
    return false;
  if (day.year < 1970 || day.month < 1 || day.month > 12 || day.day < 1 ||
      day.day > days_in_month(day.year, day.month))
    return false;
  out = day;
  return true;
}

std::string format_day(const Day& day) {
  char text[16];
  snprintf(text, sizeof text, "%04d-%02d-%02d", int(day.year), int(day.month), int(day.day));
  return text;
}

uint32_t daily_state(const Day& day) {
  const std::string name = "ostrel-daily-" + format_day(day);
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return uint32_t(hash) ^ uint32_t(hash >> 32);
}

Day day_of_unix_seconds(int64_t unixSeconds) {
  // Civil date from days since 1970-01-01 (the inverse of days_from_civil).
  int64_t z = unixSeconds / 86400 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp is the month counted from March, 0 to 11. For example, doy 0 gives mp 0, then m 3 and d 1:
  // March 1.
  const int64_t mp = (5 * doy + 2) / 153;
  const int32_t d = int32_t(doy - (153 * mp + 2) / 5 + 1);
  const int32_t m = int32_t(mp < 10 ? mp + 3 : mp - 9);
  const int32_t y = int32_t(yoe + era * 400 + (m <= 2));
  return {y, m, d};
}

int64_t unix_seconds_of_day(const Day& day) { return days_from_civil(day.year, day.month, day.day) * 86400; }
