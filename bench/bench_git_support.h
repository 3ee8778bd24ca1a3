#pragma once
// What the git benchmarks that run whole programs share: git's environment
// without the user's or the system's configuration, a program run to its
// end, and the median of the runs.

#include "bench_temp_dir.h"

#include "zand-platform/process_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace zand::bench {

// Our environment with a home of its own and no GIT_ variables.
inline std::vector<platform::EnvVar> git_bench_environment(const std::string& home) {
    std::vector<platform::EnvVar> env = platform::own_environment();
    std::erase_if(env, [](const platform::EnvVar& v) {
        return v.name.starts_with("GIT_") || v.name == "HOME" || v.name == "XDG_CONFIG_HOME";
    });
    env.push_back({"HOME", home});
    env.push_back({"XDG_CONFIG_HOME", home});
    env.push_back({"GIT_CONFIG_NOSYSTEM", "1"});
    return env;
}

// Whether argv[0] with the rest as arguments ran and exited with 0.
inline bool run_program(const std::vector<std::string>& argv, const std::vector<platform::EnvVar>& env,
                        std::string input = {}) {
    platform::ProcessRequest request;
    request.command.program = argv.front();
    request.command.args.assign(argv.begin() + 1, argv.end());
    request.command.env = env;
    request.input = std::move(input);
    request.timeout = std::chrono::seconds(600);
    auto result = platform::run_process(std::move(request));
    return result && WIFEXITED(result->status) && WEXITSTATUS(result->status) == 0;
}

inline double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A repository made by `git fast-import` from `stream` (branch main) in a
// temporary folder, with a home of its own; removed with it.
struct FastImportRepository {
    BenchTempDir temp;
    std::string home = temp.path() / "home";
    std::string repo = temp.path() / "repo";
    std::vector<platform::EnvVar> env = git_bench_environment(home);

    // False (and a line on standard error) when git failed.
    bool make(std::string stream) {
        if (!temp.path().empty() && std::filesystem::create_directories(home) &&
            run_program({"git", "init", "-q", "-b", "main", repo}, env) &&
            run_program({"git", "-C", repo, "fast-import", "--quiet"}, env, std::move(stream)))
            return true;
        std::fprintf(stderr, "making the repository failed\n");
        return false;
    }
};

inline double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace zand::bench
