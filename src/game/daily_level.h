// The level of the day: every player on every platform builds the same level
// on the same UTC day, because the generator's state before the build comes
// from the day's name alone. The state is FNV-1a 64 (offset basis
// 0xcbf29ce484222325, prime 0x100000001b3) over the ASCII bytes
// "ostrel-daily-YYYY-MM-DD", folded to 32 bits as the low half XOR the high
// half (docs/replay-format.md). The board computes it the same way.
//
//   Day day;
//   if (parse_day("2026-12-17", day)) Rng rng = {daily_state(day)};  // 0xa57a7eae
#pragma once

#include <cstdint>
#include <string>

struct Day {
  int32_t year;   // 1970 ... 9999
  int32_t month;  // 1 ... 12
  int32_t day;    // 1 ... the month's length
};

// Reads exactly "YYYY-MM-DD" (a real date of the Gregorian calendar, year
// 1970 to 9999); false for anything else, `out` then untouched.
bool parse_day(const char* text, Day& out);

// "YYYY-MM-DD".
std::string format_day(const Day& day);

// The generator state before the build of that day's level.
uint32_t daily_state(const Day& day);

// The UTC day holding `unixSeconds` (seconds since 1970-01-01 00:00 UTC, not negative),
// and the first second of a day, for clocks read elsewhere: this library reads none.
Day day_of_unix_seconds(int64_t unixSeconds);
int64_t unix_seconds_of_day(const Day& day);
