#pragma once
// Test support for the folder scans: running a reference tool (git, rg,
// fzf) to completion, and driving a project search to its end as the
// window does, by polling.

#include "zand-platform/testing/temp_folder.h"

#include "zand-platform/process_runner.h"
#include "zand-workspace/search_results.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zand::workspace::test {

using editor::build_search_regex;
using editor::FindQuery;

// The tool's standard output (empty when it cannot run).
inline std::string run_tool(const std::string& program, std::vector<std::string> args, const std::string& cwd,
                            std::string input = {}, std::vector<platform::EnvVar> env = {}) {
    platform::ProcessRequest request;
    request.command.program = program;
    request.command.args = std::move(args);
    request.command.cwd = cwd;
    if (!env.empty()) request.command.env = std::move(env);
    request.command.stderr_mode = platform::StdioMode::Null;
    request.input = std::move(input);
    request.timeout = std::chrono::seconds(120);
    auto result = platform::run_process(std::move(request));
    return result ? result->stdout : std::string();
}

// A record ready to search `root` for `query`, whose waker counts its calls.
struct SearchRecord {
    SearchResults results;
    std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);

    SearchRecord(std::string root, FindQuery query) {
        results.root = std::move(root);
        auto matcher = build_search_regex(query);
        EXPECT_TRUE(matcher.has_value());
        if (matcher) results.matcher = std::move(*matcher);
        results.waker = SearchWaker([w = wakes] { w->fetch_add(1); });
    }

    // Polls until the running search is merged as done.
    void wait() {
        while (results.search) {
            if (!poll_project_search(results)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void search_folder(std::string include = {}, std::string exclude = {}, OpenDocumentTexts texts = {},
                       const SearchSeams& seams = {}) {
        auto filter = build_glob_filters(results.root, include, exclude);
        ASSERT_TRUE(filter.has_value());
        start_project_search(results, FolderScope{std::move(*filter)}, std::move(texts), std::nullopt, seams);
        wait();
    }

    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const FileMatches& group : results.files)
            out.push_back(group.label);
        return out;
    }
};

} // namespace zand::workspace::test
