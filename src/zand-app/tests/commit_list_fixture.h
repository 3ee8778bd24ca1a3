#pragma once
// A window whose repository status a test writes by hand: entries under
// /repo, a sidebar of a chosen height, and the change list's rows as text.

#include "zand-app/app/app.h"
#include "zand-app/git/commit_list.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"

#include <string>
#include <vector>

namespace zand::app::test {

using git::GitFileStatus;

inline constexpr const char* COMMIT_LIST_ROOT = "/repo";

inline git::GitStatusEntry status_entry(const std::string& relative, std::optional<GitFileStatus> index,
                                        std::optional<GitFileStatus> worktree) {
    git::GitStatusEntry entry;
    entry.path = std::string(COMMIT_LIST_ROOT) + "/" + relative;
    entry.index = index;
    entry.worktree = worktree;
    return entry;
}

// A work-tree change only.
inline git::GitStatusEntry changed(const std::string& relative) {
    return status_entry(relative, std::nullopt, GitFileStatus::Modified);
}

inline std::string repo_path(const std::string& relative) {
    return std::string(COMMIT_LIST_ROOT) + "/" + relative;
}

// Installs a status the way an applied result does: a new generation.
inline void set_status(App& app, std::vector<git::GitStatusEntry> entries) {
    git::GitStatus status;
    status.head = {git::GitHead::Kind::Branch, "main"};
    status.entries = std::move(entries);
    app.git.repository_root = COMMIT_LIST_ROOT;
    app.git.status = std::move(status);
    ++app.git.status_generation;
}

// The sidebar is as high as a change list of `list_height` needs (a
// one-line message, no banners).
inline void set_list_height(App& app, float list_height) {
    app.layout.sidebar = {0, 0, 300, list_height + 146};
}

// Each row as "G0"/"G1" (group), "D<depth>:<name>" or "F<depth>:<file name>".
inline std::vector<std::string> row_texts(App& app) {
    std::vector<std::string> out;
    const auto model = app.commit_list_build();
    for (const CommitRow& row : model->rows) {
        switch (row.kind) {
        case CommitRow::Kind::Group:
            out.push_back("G" + std::to_string(int(row.group)));
            break;
        case CommitRow::Kind::Directory:
            out.push_back("D" + std::to_string(row.depth) + ":" + row.name);
            break;
        case CommitRow::Kind::File: {
            const std::string& path = app.git.status->entries[row.entry].path;
            out.push_back("F" + std::to_string(row.depth) + ":" + path.substr(path.rfind('/') + 1));
            break;
        }
        }
    }
    return out;
}

} // namespace zand::app::test
