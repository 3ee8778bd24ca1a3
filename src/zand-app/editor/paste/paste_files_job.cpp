/*
 * Pulls finished copies one by one from a workspace walk, then turns its failure, if there is one,
 * into message text, so that on_paste_job_done only has to show it and refresh the tree.
 */
#include "zand-app/editor/paste/paste_files_job.h"

#include "zand-i18n/format_message.h"
#include "zand-platform/utf8.h"
#include "zand-workspace/paste_files.h"

namespace zand::app {

PasteResult paste_files_job(std::vector<std::filesystem::path> paths, std::filesystem::path target) {
    std::vector<std::string> sources;
    sources.reserve(paths.size());
    for (std::filesystem::path& path : paths)
        sources.push_back(std::move(path).native());
    workspace::PasteEntriesIntoFolder walk =
        workspace::paste_entries_into_folder(std::move(sources), target.native());
    PasteResult result;
    while (std::optional<std::string> copy = walk.next())
        result.paths.emplace_back(std::move(*copy));
    // An empty next() ends the loop after the last entry and after a failure alike; failure()
    // tells which.
    if (const auto& failure = walk.failure()) {
        std::string name = workspace::file_name_or_empty(failure->path);
        if (name.empty()) name = platform::utf8_lossy(failure->path);
        result.error = i18n::format_message_current(
            "editor-paste-failed", i18n::MessageArgs().set("name", name).set("error", failure->error.text()));
    }
    return result;
}

} // namespace zand::app
