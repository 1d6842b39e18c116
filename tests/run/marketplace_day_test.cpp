/*
 * Checks that marketplace_day names the Beijing calendar date of an instant and that
 * next_marketplace_day gives the following Beijing midnight. The cases sit on either side of 16:00
 * UTC, at the year's end and on a leap day. Each case is repeated under four TZ settings to show
 * that the local zone plays no part.
 */
#include "run/marketplace_day.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace qv::run {
namespace {

using std::chrono::system_clock;

// The instant of a UTC date and time, whatever the computer's time zone.
system_clock::time_point utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // timegm reads the fields as UTC, unlike mktime's local time, so the cases mean the same
  // instants whatever TZ the test sets.
  return system_clock::from_time_t(timegm(&parts));
}

struct DayCase {
  const char* name;
  system_clock::time_point at;
  const char* day;
  system_clock::time_point next;
};

// Lets gtest print a failing case by its name instead of as raw bytes.
void PrintTo(const DayCase& c, std::ostream* os) { *os << c.name; }

class MarketplaceDay : public testing::TestWithParam<DayCase> {};

// Beijing midnight is 16:00 UTC; the day and the next day's start are the same in any time zone.
TEST_P(MarketplaceDay, RunsFromBeijingMidnightToMidnight) {
  const DayCase& c = GetParam();
  for (const char* zone : {"UTC", "America/New_York", "Asia/Shanghai", "Pacific/Kiritimati"}) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    // tzset makes the C library's local-time conversions pick up the TZ just set.
    tzset();
    EXPECT_EQ(marketplace_day(c.at), c.day);
    EXPECT_EQ(next_marketplace_day(c.at), c.next);
  }
  // Clears TZ so later tests fall back to the default zone.
  unsetenv("TZ");
  tzset();
}

// Example, leap_day: 16:30 UTC on 28 February 2028 is 00:30 on the 29th at UTC+8, so the day is
// "2028-02-29" and the next starts at 16:00 UTC on the 29th.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarketplaceDay,
    testing::Values(
        DayCase{"second_before_midnight", utc(2026, 12, 13, 15, 59, 59), "2026-12-13",
                utc(2026, 12, 13, 16, 0, 0)},
        DayCase{"midnight", utc(2026, 12, 13, 16, 0, 0), "2026-12-14", utc(2026, 12, 14, 16, 0, 0)},
        DayCase{"second_after_midnight", utc(2026, 12, 13, 16, 0, 1), "2026-12-14",
                utc(2026, 12, 14, 16, 0, 0)},
        DayCase{"utc_midnight_is_beijing_morning", utc(2026, 12, 14, 0, 0, 0), "2026-12-14",
                utc(2026, 12, 14, 16, 0, 0)},
        DayCase{"new_year", utc(2026, 12, 31, 16, 0, 0), "2027-01-01", utc(2027, 1, 1, 16, 0, 0)},
        DayCase{"leap_day", utc(2028, 2, 28, 16, 30, 0), "2028-02-29", utc(2028, 2, 29, 16, 0, 0)}),
    [](const testing::TestParamInfo<DayCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::run
