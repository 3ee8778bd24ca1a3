// Relative commit times and the calendar arithmetic behind them.

#include "zand-app/git/log/git_time.h"

#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace zand::app {
namespace {

// Turns commit times into short relative texts and reads written dates back into seconds. Both
// directions rest on days counted from 1970-01-01, which days_from_civil and civil_from_days
// convert to and from calendar dates. Division into days and eras rounds down, so dates before
// 1970 work the same way. No time zone is looked up: the caller supplies the local time beside the
// real one.
constexpr int64_t DAY = 86400;

// Floors for negative numbers too: times before 1970 keep their day.
int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    // C++ division rounds towards zero: -1 / 86400 is 0 with a remainder, so one is taken off and
    // second -1 falls on day -1.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::optional<int64_t> read_number(std::string_view text) {
    // std::from_chars takes no leading plus, so one is removed here; a second one is refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

int64_t days_from_civil(int64_t year, int64_t month, int64_t day) {
    // Years are counted from March, which puts the leap day at the end. For 1970-01-01, y is 1969,
    // era 4, yoe 369 and doy 306, so doe is 135080 and the result 0.
    const int64_t y = month < 3 ? year - 1 : year;
    const int64_t era = floor_div(y, 400);
    const int64_t yoe = y - era * 400;
    // ((month + 9) mod 12) kept non-negative for months out of range.
    const int64_t shifted = ((month + 9) % 12 + 12) % 12;
    const int64_t doy = (153 * shifted + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(int64_t day) {
    const int64_t z = day + 719468;
    const int64_t era = floor_div(z, 146097);
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing, so the last day of a leap year does not spill into
    // the next. Day 0 gives doe 135080, yoe 369 and doy 306, which is January 1 of 1970.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = doy < 306 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

std::string format_git_time(int64_t local, int64_t time, int64_t now) {
    // Unsigned, so that a commit from the future is older than every limit.
    const uint64_t age = uint64_t(now) - uint64_t(time);
    if (age < 60) return std::string(ZAND_CACHED_MESSAGE("git-time-just-now"));
    if (age < 3600)
        return i18n::format_message_current("git-time-minutes-ago", i18n::MessageArgs().set("count", age / 60));
    const int64_t day = floor_div(local, DAY);
    const int64_t seconds = local - day * DAY;
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", int(seconds / 3600), int(seconds % 3600 / 60));
    // Shifts now by the commit's own offset, so both days are counted on the same clock.
    const int64_t today = floor_div(now + (local - time), DAY);
    if (day == today) return i18n::format_message_current("git-time-today", i18n::MessageArgs().set("time", clock));
    // Goes by calendar day, not by 24 hours: a commit of 23:50 seen at 01:10 is from yesterday.
    if (day + 1 == today)
        return i18n::format_message_current("git-time-yesterday", i18n::MessageArgs().set("time", clock));
    const CivilDate date = civil_from_days(day);
    i18n::MessageArgs args;
    args.set("month", date.month).set("day", date.day);
    if (date.year == civil_from_days(today).year) return i18n::format_message_current("git-time-date", args);
    args.set("year", date.year);
    return i18n::format_message_current("git-time-date-year", args);
}

std::optional<int64_t> parse_git_date_text(std::string_view text) {
    const size_t space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    std::string_view date = text.substr(0, space);
    const std::string_view clock = text.substr(space + 1);
    int64_t parts[3];
    for (int64_t& part : parts) {
        // Null data marks that the previous part had no dash after it, so "2024-03 10:00" is
        // refused for lack of a day.
        if (date.data() == nullptr) return std::nullopt;
        const size_t dash = date.find('-');
        const auto value = read_number(date.substr(0, dash));
        if (!value) return std::nullopt;
        part = *value;
        date = dash == std::string_view::npos ? std::string_view() : date.substr(dash + 1);
    }
    const size_t colon = clock.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto hours = read_number(clock.substr(0, colon));
    // All that follows the first colon must be one number, so "14:30:05" gives none.
    const auto minutes = read_number(clock.substr(colon + 1));
    if (!hours || !minutes) return std::nullopt;
    // Hours and minutes are not range-checked but simply added: hour 25 lands on the next day.
    return days_from_civil(parts[0], parts[1], parts[2]) * DAY + *hours * 3600 + *minutes * 60;
}

int64_t unix_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A system clock set before 1970 reads as 0.
    return std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

} // namespace zand::app
