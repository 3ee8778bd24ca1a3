// Relative commit times and the reading of git's local date text.

#include "zand-app/git/log/git_time.h"

#include "zand-i18n/format_message.h"

#include <gtest/gtest.h>

namespace zand::app {
namespace {

// Checks commit ages as text, the calendar arithmetic beneath them and the parsing of date text,
// on fixed numbers with no clock read. `at` builds its times with days_from_civil, so the age
// table leans on that function, which the calendar test pins to known day numbers. The table looks
// up its expected texts by key, and two literal strings then tie keys to their English wording.
constexpr int64_t DAY = 86400;

std::string msg(std::string_view id, const i18n::MessageArgs& args = {}) {
    return i18n::format_message_current(id, args);
}

// Local midnight of a date plus a clock time, as a local time.
int64_t at(int64_t y, int64_t m, int64_t d, int64_t hh = 0, int64_t mm = 0) {
    return days_from_civil(y, m, d) * DAY + hh * 3600 + mm * 60;
}

// Under an hour the age decides, after that the calendar day: 3599 s is 3599 / 60 = 59 whole
// minutes, while 3600 s turns into today's clock time.
TEST(GitTime, RelativeTextsByAgeAndCalendarDay) {
    struct Case {
        const char* what;
        int64_t local, time, now;
        std::string expected;
    };
    // Noon leaves room for the hour-long rows to stay on one day.
    const int64_t noon = at(2024, 6, 10, 12);
    const Case cases[] = {
        {"59 s", noon, noon, noon + 59, msg("git-time-just-now")},
        {"60 s", noon, noon, noon + 60, msg("git-time-minutes-ago", i18n::MessageArgs().set("count", 1))},
        {"3599 s", noon, noon, noon + 3599, msg("git-time-minutes-ago", i18n::MessageArgs().set("count", 59))},
        {"3600 s", noon, noon, noon + 3600, msg("git-time-today", i18n::MessageArgs().set("time", "12:00"))},
        // Two hours ago at 23:30, seen at 01:30 the next day.
        {"across midnight", at(2024, 6, 9, 23, 30), at(2024, 6, 9, 23, 30), at(2024, 6, 10, 1, 30),
         msg("git-time-yesterday", i18n::MessageArgs().set("time", "23:30"))},
        // A skewed clock: ten minutes in the future is not "just now".
        {"future", noon + 600, noon + 600, noon, msg("git-time-today", i18n::MessageArgs().set("time", "12:10"))},
        {"Dec 31 on Jan 1", at(2023, 12, 31, 10), at(2023, 12, 31, 10), at(2024, 1, 1, 10),
         msg("git-time-yesterday", i18n::MessageArgs().set("time", "10:00"))},
        {"Dec 30 on Jan 1", at(2023, 12, 30, 10), at(2023, 12, 30, 10), at(2024, 1, 1, 10),
         msg("git-time-date-year", i18n::MessageArgs().set("month", 12).set("day", 30).set("year", 2023))},
        {"same year", at(2024, 3, 4, 9, 5), at(2024, 3, 4, 9, 5), noon,
         msg("git-time-date", i18n::MessageArgs().set("month", 3).set("day", 4))},
        // A second before 1970 still falls on the day before, at 23:59.
        {"before 1970", -1, -1, 3600,
         msg("git-time-yesterday", i18n::MessageArgs().set("time", "23:59"))},
    };
    for (const Case& c : cases) EXPECT_EQ(format_git_time(c.local, c.time, c.now), c.expected) << c.what;
    EXPECT_EQ(format_git_time(noon, noon, noon + 120), "2 minutes ago");
    EXPECT_EQ(format_git_time(at(2023, 12, 30, 10), at(2023, 12, 30, 10), at(2024, 1, 1, 10)), "Dec 30, 2023");
}

TEST(GitTime, CalendarDaysBothWays) {
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    // 30 years of 365 days plus 7 leap days make 10957 at 2000-01-01; January's 31 and leap
    // February's 29 days bring it to 11017.
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
    EXPECT_EQ(civil_from_days(11017), (CivilDate{2000, 3, 1}));
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
    EXPECT_EQ(civil_from_days(-1), (CivilDate{1969, 12, 31}));
    // Out-of-range days roll over instead of failing.
    EXPECT_EQ(days_from_civil(2024, 2, 30), days_from_civil(2024, 3, 1));
    // Round trips over about 2190 years either side of 1970, so years before 0 are covered too;
    // the step of 997 lands on varying days and months.
    for (int64_t day = -800000; day <= 800000; day += 997) {
        const CivilDate date = civil_from_days(day);
        EXPECT_EQ(days_from_civil(date.year, date.month, date.day), day);
    }
}

TEST(GitTime, DateTextReadsOnlyDateAndMinutes) {
    EXPECT_EQ(parse_git_date_text("2024-03-04 09:05"), std::optional<int64_t>(1'709'543'100));
    // A leading plus sign is accepted and changes nothing.
    EXPECT_EQ(parse_git_date_text("+2024-03-04 09:05"), std::optional<int64_t>(1'709'543'100));
    // A missing, extra or non-numeric part rejects the whole text; nothing is filled in with a
    // default.
    for (const char* bad : {"2024-03-04", "2024-03-04 09:05:00", "2024-03 09:05", "2024-03-x 09:05", "2024-03-04 0905",
                            "", " ", "2024-03-04 :05"})
        EXPECT_EQ(parse_git_date_text(bad), std::nullopt) << bad;
}

} // namespace
} // namespace zand::app
