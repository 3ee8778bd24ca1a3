#pragma once
// Replacing the project search's matches in files that no tab holds, as
// jobs for the worker pool: one file for a single replace, every such file
// of a Replace All one after another. Each file is loaded, replaced where
// its matches still match, and saved before the next is opened. The jobs
// send on the channel they are handed; whoever starts them wakes the
// window afterwards.
//
// Threads: any thread; a job owns everything it is handed.

#include "zand-platform/channel.h"
#include "zand-platform/error.h"
#include "zand-workspace/project_search.h"
#include "zand-workspace/search_file.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

// What replacing in one file came to: the matches replaced (0 when none
// still matched, and then nothing was written), or why nothing could be.
using ReplaceOutcome = std::expected<uint64_t, std::string>;

ReplaceOutcome replace_outcome(platform::ErrorOr<uint64_t> replaced);

// A single replace's one message.
struct ReplaceJobResult {
    std::string path;
    ReplaceOutcome outcome;
};

// A Replace All's tally, built up file by file.
struct ReplaceAllReport {
    // "name: error" for each file that could not be replaced, in order.
    std::vector<std::string> failures;
    // Files in which something was replaced; of them, the open documents,
    // which are left unsaved.
    uint64_t files = 0;
    uint64_t occurrences = 0;
    uint64_t opened = 0;
};

// Adds one file's outcome to the report.
void replace_failed_file_text(ReplaceAllReport& report, const std::filesystem::path& path,
                              const ReplaceOutcome& outcome, bool opened);

// Replaces the matches of one file on disk and sends its result.
void replace_file_job(platform::OneshotSender<ReplaceJobResult> sender, std::string path,
                      const workspace::SearchQuery& query, std::string_view replacement,
                      std::vector<workspace::SearchMatch> matches);

// Replaces every group's matches on disk, in order, adding each file to the
// report begun with the open documents; a failing file does not stop the
// others. Sends the whole report.
void replace_all_job(platform::OneshotSender<ReplaceAllReport> sender, std::vector<workspace::FileMatches> groups,
                     const workspace::SearchQuery& query, std::string_view replacement, ReplaceAllReport report);

} // namespace zand::app
