#pragma once
// A console reporter that also keeps each benchmark's time per iteration, so
// that a benchmark program can print its goals beside the figures it measured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace zand::bench {

class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, so that scripts can read the lines.
    RecordingReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            double iters = double(r.iterations);
            m_ns[r.benchmark_name()] = r.real_accumulated_time / iters * 1e9;
            m_cpu_ns[r.benchmark_name()] = r.cpu_accumulated_time / iters * 1e9;
            for (const auto& [name, counter] : r.counters)
                m_counters[r.benchmark_name()][name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Nanoseconds per iteration, or 0 when the benchmark did not run.
    double ns(const std::string& name) const {
        auto it = m_ns.find(name);
        return it == m_ns.end() ? 0 : it->second;
    }
    // CPU nanoseconds per iteration, for goals set in CPU time.
    double cpu_ns(const std::string& name) const {
        auto it = m_cpu_ns.find(name);
        return it == m_cpu_ns.end() ? 0 : it->second;
    }
    double counter(const std::string& name, const std::string& counter) const {
        auto it = m_counters.find(name);
        if (it == m_counters.end()) return 0;
        auto c = it->second.find(counter);
        return c == it->second.end() ? 0 : c->second;
    }

  private:
    std::map<std::string, double> m_ns;
    std::map<std::string, double> m_cpu_ns;
    std::map<std::string, std::map<std::string, double>> m_counters;
};

// The machine's load averages as /proc/loadavg gives them, printed beside a
// timed figure so a busy machine's figure reads as one.
inline std::string load_average() {
    std::string out;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        char line[128];
        if (std::fgets(line, sizeof line, f)) out = line;
        std::fclose(f);
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out.empty() ? "unknown" : out;
}

} // namespace zand::bench
