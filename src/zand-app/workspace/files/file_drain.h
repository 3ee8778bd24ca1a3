#pragma once
// The work lists of one drain of the window's file-result channel: what the
// results asked for, done once the channel is empty and in a fixed order.

#include "zand-editor/files/file_jobs.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zand::app {

struct FileDrain {
    // Reloads the disk checks asked for.
    std::vector<editor::RefreshRequest> reloads;
    std::vector<std::string> reloaded_names;
    std::vector<std::string> conflict_names;
    std::vector<std::filesystem::path> recheck_paths;
    std::vector<std::pair<uint64_t, editor::FileJobResult::Reopen>> reopens;
    std::vector<std::pair<uint64_t, editor::FileJobResult::DiskVersion>> disk_versions;
    // The active document when the drain began: its conflict shows as the
    // bar, not in the notice.
    std::optional<uint64_t> active_document;
    // Where the last result's document stood in the tab list: results come
    // in tab order, so the next one is usually right after it.
    size_t document_hint = 0;
    bool conflict_raised = false;
    bool tail_appended = false;
    bool caret_followed = false;
};

} // namespace zand::app
