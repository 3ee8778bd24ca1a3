#pragma once
// How long ago a commit was made, and the local date text `git log` prints.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zand::app {

struct CivilDate {
    int64_t year = 1970;
    int64_t month = 1;
    int64_t day = 1;
    bool operator==(const CivilDate&) const = default;
};

// The day number of a proleptic Gregorian date, 1970-01-01 being day 0.
// Months and days out of range simply give another day.
int64_t days_from_civil(int64_t year, int64_t month, int64_t day);
// The date of a day number.
CivilDate civil_from_days(int64_t day);

// "Just now", "5 minutes ago", "Today 09:05", "Yesterday 23:30", "Mar 4",
// "Mar 4, 2023" in the current language. `local` is the commit's wall clock
// read as if it were UTC (so local − time is the zone's offset); a commit
// time after `now` (a skewed clock) falls through to the day rule.
std::string format_git_time(int64_t local, int64_t time, int64_t now);

// "2024-03-04 09:05" as a local time; nothing for any other form.
std::optional<int64_t> parse_git_date_text(std::string_view text);

// The current Unix time, 0 when the clock lies before 1970.
int64_t unix_now();

} // namespace zand::app
