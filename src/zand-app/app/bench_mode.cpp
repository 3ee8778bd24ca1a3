/*
 * Turns the value of ZAND_BENCH into a benchmark mode with an optional argument, and formats the
 * start-time line printed when the variable is set.
 */
#include "zand-app/app/state/bench_mode.h"

#include "zand-platform/utf8.h"

#include <cstdlib>
#include <fmt/format.h>
#include <string_view>

namespace zand::app {

BenchSwitch read_bench_mode(const char* value) {
    BenchSwitch result;
    if (!value) return result;
    result.set = true;
    std::string_view text = value;
    // Bytes that are not UTF-8 leave the run at its defaults, yet `set` is already true, so the
    // start-time line still appears.
    if (!platform::utf8_is_valid(text)) return result;
    BenchRun& run = result.run;
    if (text == "startup")
        run.mode = BenchMode::Startup;
    else if (text == "scroll")
        run.mode = BenchMode::Scroll;
    else if (text == "picker")
        run.mode = BenchMode::Picker;
    else if (text == "highlight")
        run.mode = BenchMode::Highlight;
    else if (text.starts_with("search:")) {
        run.mode = BenchMode::Search;
        // The prefix is 7 bytes long: "search:foo" gives "foo", and a bare "search:" gives an
        // empty text.
        run.text = text.substr(7);
    } else if (text.starts_with("find:")) {
        run.mode = BenchMode::Find;
        run.text = text.substr(5);
    } else if (text.starts_with("terminal:")) {
        run.mode = BenchMode::Terminal;
        run.text = text.substr(9);
    } else
        run.mode = BenchMode::Other;
    return result;
}

BenchSwitch read_bench_mode() { return read_bench_mode(std::getenv("ZAND_BENCH")); }

std::string bench_entry_line(std::chrono::system_clock::time_point now) {
    auto since = now.time_since_epoch();
    double ms = 0;
    // A clock at or before the epoch prints 0.000, not a negative time.
    if (since.count() > 0) ms = std::chrono::duration<double, std::milli>(since).count();
    return fmt::format("ZAND main_entry_epoch_ms={:.3f}\n", ms);
}

} // namespace zand::app
