// The commit graph's layout over 20,000 rows of a history with 32 branches
// that merge into each other every 50 commits, newest first as the log
// delivers it: into a new graph, and into the same graph again after
// clear(). The median of several layouts of the whole page counts.

#include "zand-git/graph.h"

#include "bench_report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using zand::git::CommitGraph;

namespace {

constexpr size_t COMMITS = 20000;
constexpr size_t BRANCHES = 32;
constexpr size_t MERGE_EVERY = 50;
constexpr int RUNS = 9;

std::string oid(size_t i) {
    char text[41];
    std::snprintf(text, sizeof text, "%040zx", i * 2654435761u);
    return text;
}

} // namespace

int main() {
    std::vector<std::string> oids;
    std::vector<std::vector<std::string>> parents(COMMITS);
    for (size_t i = 0; i < COMMITS; ++i)
        oids.push_back(oid(i));
    // Commit i continues branch i % BRANCHES; its first parent is the
    // branch's next older commit, and some commits also merge a neighbour.
    for (size_t i = 0; i < COMMITS; ++i) {
        if (i + BRANCHES < COMMITS) parents[i].push_back(oids[i + BRANCHES]);
        if (i % MERGE_EVERY == 0 && i + BRANCHES + 1 < COMMITS) parents[i].push_back(oids[i + BRANCHES + 1]);
    }
    // A new tab lays out into memory it never touched; a tab reloaded after
    // its filter changed (clear, then the first page again) reuses its own.
    std::vector<double> fresh, reloaded;
    size_t widest = 0;
    auto lay_out = [&](CommitGraph& graph) {
        auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < COMMITS; ++i)
            graph.add_commit_graph_row(oids[i], parents[i]);
        auto t1 = std::chrono::steady_clock::now();
        for (const auto& row : graph.rows())
            widest = std::max<size_t>(widest, row.width);
        return std::chrono::duration<double, std::milli>(t1 - t0).count();
    };
    for (int r = 0; r < RUNS; ++r) {
        CommitGraph graph;
        fresh.push_back(lay_out(graph));
        graph.clear();
        reloaded.push_back(lay_out(graph));
    }
    std::sort(fresh.begin(), fresh.end());
    std::sort(reloaded.begin(), reloaded.end());
    // No tool lays out this graph to set beside it: the figure is read
    // against its goal alone.
    constexpr double GOAL_MS = 5.0;
    const double fresh_ms = fresh[fresh.size() / 2], reloaded_ms = reloaded[reloaded.size() / 2];
    std::printf(
        "add_commit_graph_row, %zu rows, %zu columns at most: new graph median %.2f ms (%.2f to %.2f, "
        "%d runs; anchor: none), %.2fx the goal of under %.0f ms: %s; reloaded graph %.2f ms: %s "
        "(load %s)\n",
        COMMITS, widest, fresh_ms, fresh.front(), fresh.back(), RUNS, fresh_ms / GOAL_MS, GOAL_MS,
        fresh_ms < GOAL_MS ? "met" : "NOT met", reloaded_ms, reloaded_ms < GOAL_MS ? "met" : "NOT met",
        zand::bench::load_average().c_str());
    return 0;
}
