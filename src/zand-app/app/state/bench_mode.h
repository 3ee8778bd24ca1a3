#pragma once
// The benchmark switch ZAND_BENCH: a start that measures itself, prints
// timing lines on standard output and leaves the user's state alone.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

enum class BenchMode : uint64_t {
    None = 0,
    Other = 1,
    Startup = 2,
    Scroll = 3,
    Search = 4,
    Picker = 5,
    Find = 6,
    Highlight = 7,
    // Runs a command in a new terminal and reports when its shell exits.
    Terminal = 8,
};

struct BenchRun {
    BenchMode mode = BenchMode::None;
    // The text after "search:", "find:" or "terminal:".
    std::string text;
    // Frame times, filled by the frame code.
    std::vector<double> samples;
    std::optional<std::chrono::steady_clock::time_point> progress_start;
    std::chrono::nanoseconds progress_cpu_start{0};
    uint64_t progress_frames = 0;
};

struct BenchSwitch {
    BenchRun run;
    // The variable is set, whatever its value: the entry line is printed.
    bool set = false;
};

// From the value of ZAND_BENCH (null: unset). Compared exactly: whole words
// first, then the prefixes "search:", "find:" and "terminal:".
BenchSwitch read_bench_mode(const char* value);
BenchSwitch read_bench_mode();

// "ZAND main_entry_epoch_ms=" and the wall clock in milliseconds, three
// decimals, with a newline.
std::string bench_entry_line(std::chrono::system_clock::time_point now);

} // namespace zand::app
