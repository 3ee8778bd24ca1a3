/*
 * Replaces search matches in files on disk and hands the result back through a one-shot sender. A
 * single-file job sends the path with its outcome, while the job for many files folds the outcomes
 * one by one into a report that it sends once at the end.
 */
#include "zand-app/workspace/state/replace_jobs.h"

#include "zand-i18n/format_message.h"
#include "zand-platform/path_display.h"
#include "zand-workspace/replace_on_disk.h"

#include <utility>

namespace zand::app {

ReplaceOutcome replace_outcome(platform::ErrorOr<uint64_t> replaced) {
    if (replaced) return *replaced;
    return std::unexpected(replaced.error().text());
}

// Adds one file's outcome to the running totals. Outcomes of 3, 0 and an error leave occurrences
// at 3, files at 1 and one entry in failures.
void replace_failed_file_text(ReplaceAllReport& report, const std::filesystem::path& path,
                              const ReplaceOutcome& outcome, bool opened) {
    if (!outcome) {
        report.failures.push_back(i18n::format_message_current(
            "workspace-replace-failed-file",
            i18n::MessageArgs().set("name", platform::path_file_name_lossy(path)).set("error", outcome.error())));
        return;
    }
    report.occurrences += *outcome;
    if (*outcome == 0) return;
    report.files += 1;
    if (opened) report.opened += 1;
}

void replace_file_job(platform::OneshotSender<ReplaceJobResult> sender, std::string path,
                      const workspace::SearchQuery& query, std::string_view replacement,
                      std::vector<workspace::SearchMatch> matches) {
    // This must finish before the send below, which moves path away.
    ReplaceOutcome outcome =
        replace_outcome(workspace::replace_in_file_on_disk(path, query.find_query(), replacement, matches));
    // A window that has gone dropped its receiver: the file is changed all the same.
    (void)std::move(sender).send({std::move(path), std::move(outcome)});
}

void replace_all_job(platform::OneshotSender<ReplaceAllReport> sender, std::vector<workspace::FileMatches> groups,
                     const workspace::SearchQuery& query, std::string_view replacement, ReplaceAllReport report) {
    const editor::FindQuery find = query.find_query();
    for (workspace::FileMatches& group : groups) {
        const ReplaceOutcome outcome =
            replace_outcome(workspace::replace_in_file_on_disk(group.path, find, replacement, group.matches));
        // A failure is recorded and the loop goes on, so one unwritable file does not stop the
        // rest.
        replace_failed_file_text(report, group.path, outcome, false);
        // Done with: thousands of groups need not all stay until the end.
        group.matches = {};
    }
    (void)std::move(sender).send(std::move(report));
}

} // namespace zand::app
