// The drain of the window's file-result channel: disk checks, reloads, and
// the reopens and disk versions it hands on.

#include "zand-app/app/app.h"
#include "zand-app/workspace/files/file_drain.h"

namespace zand::app {

void App::drain_file_results() {
    FileDrain drain;
    drain_channel(results.file_results.receiver,
                  [&](editor::FileJobResult r) { apply_file_job_result(std::move(r), drain); });
    for (auto& [id, reopen] : drain.reopens)
        apply_reopen_result(id, std::move(reopen));
    for (auto& [id, version] : drain.disk_versions)
        apply_disk_version(id, std::move(version));
}

void App::apply_file_job_result(editor::FileJobResult result, FileDrain& drain) {
    if (auto* reopen = std::get_if<editor::FileJobResult::Reopen>(&result.outcome)) {
        if (file_reads.accepts(result.document_id, result.generation))
            drain.reopens.emplace_back(result.document_id, std::move(*reopen));
    } else if (auto* version = std::get_if<editor::FileJobResult::DiskVersion>(&result.outcome)) {
        if (file_reads.accepts(result.document_id, result.generation))
            drain.disk_versions.emplace_back(result.document_id, std::move(*version));
    }
}

void App::check_documents_at(std::span<const std::filesystem::path>) {}

void App::start_stat_job(std::vector<editor::StatEntry>) {}

} // namespace zand::app
