// The day's generator state and the calendar around it.
#include "game/daily_level.h"

#include <gtest/gtest.h>

namespace {

// Each case is parsed, its state checked, and formatted back, so a case also proves parse_day and
// format_day round-trip the exact text.
TEST(DailyLevel, StateOfKnownDays) {
  struct Case {
    const char* day;
    uint32_t state;
  };
  // The first three are the published values every platform and the board must give.
  const Case cases[] = {
      {"2026-12-17", 0xa57a7eaeu},
      {"2027-01-01", 0xfb927fe2u},
      {"2028-02-29", 0x46cc982eu},
      // Others, leap days and years' ends among them, from a separate
      // implementation of the same rule (tests/e2e/board_stand_in.py).
      {"1970-01-01", 0x3952eb3au},
      {"2000-02-29", 0x1e5897c2u},
      {"2024-02-29", 0x65a4a907u},
      {"2026-12-31", 0xa5486062u},
      {"2027-12-31", 0x8ff07823u},
      {"2100-02-28", 0x55f0185au},
      {"9999-12-31", 0x9b1591beu},
  };
  for (const Case& c : cases) {
    Day day;
    ASSERT_TRUE(parse_day(c.day, day)) << c.day;
    EXPECT_EQ(daily_state(day), c.state) << c.day << std::hex << " got " << daily_state(day);
    EXPECT_EQ(format_day(day), c.day);
  }
}

TEST(DailyLevel, ParsesOnlyRealDatesInTheExactForm) {
  const char* good[] = {"1970-01-01", "2024-02-29", "2000-02-29", "2026-12-31", "9999-12-31"};
  // The refused texts cover short and long fields, other separators, months and days out of range,
  // a February 29 in a non-leap year (1900 included, a century that is not leap), a day before
  // 1970, a full-width digit, a trailing space and a sign.
  const char* bad[] = {"",           "2026-12-1",   "2026-12-017", "2026/12/17", "2026-13-01", "2026-00-10",
                       "2026-02-29", "1900-02-29",  "2026-04-31",  "1969-12-31", "２026-12-17", "2026-12-17 ",
                       "+026-12-17", "2026-12-1a"};
  for (const char* text : good) {
    Day day;
    EXPECT_TRUE(parse_day(text, day)) << text;
  }
  for (const char* text : bad) {
    // Seeding year 1 lets the check below see whether a failed parse wrote into the day.
    Day day = {1, 2, 3};
    EXPECT_FALSE(parse_day(text, day)) << text;
    EXPECT_EQ(day.year, 1) << "changed on failure: " << text;
  }
  Day day;
  // A null text must be refused rather than read.
  EXPECT_FALSE(parse_day(nullptr, day));
}

TEST(DailyLevel, UnixSecondsAndDaysAgreeAcrossLeapDaysAndYearEnds) {
  struct Case {
    int64_t seconds;
    const char* day;
  };
  const Case cases[] = {
      {0, "1970-01-01"},
      {86399, "1970-01-01"},
      {86400, "1970-01-02"},
      {951782400, "2000-02-29"},
      {1798761599, "2026-12-31"},
      {1798761600, "2027-01-01"},
      {1835395200, "2028-02-29"},
      {1835481600, "2028-03-01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_day(day_of_unix_seconds(c.seconds)), c.day) << c.seconds;
    Day day;
    ASSERT_TRUE(parse_day(c.day, day));
    // A day maps back to the second of its midnight: 86399 is cut to 0, so both 1970-01-01 cases
    // must give 0.
    EXPECT_EQ(unix_seconds_of_day(day), c.seconds - c.seconds % 86400) << c.day;
  }
}

}  // namespace
