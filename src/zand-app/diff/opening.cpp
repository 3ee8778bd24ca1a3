// Opening Git file diffs: the request from the active tab, the commit panel
// or a refresh; the job's result turned into a diff tab or a notice; the
// refresh of every Git diff tab after a status.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/diff/state/file_diff_origin.h"
#include "zand-app/git/state/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-editor/document_paths.h"
#include "zand-git/repository.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/path_display.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zand::app {

namespace fs = std::filesystem;

namespace {

std::string named(std::string_view id, const fs::path& path) {
    return i18n::format_message_current(id, i18n::MessageArgs().set("name", platform::path_file_name_lossy(path)));
}

// The file's document when one is open and read; diff and history tabs
// have no path, so they never match.
const editor::Document* loaded_document(const editor::DocumentList& documents, const fs::path& path) {
    for (const editor::Document& doc : documents.documents)
        if (doc.path && !doc.pending && platform::paths_equal(doc.path->native(), path.native())) return &doc;
    return nullptr;
}

bool any_document_has(const editor::DocumentList& documents, const fs::path& path) {
    return std::ranges::any_of(documents.documents, [&](const editor::Document& doc) {
        return doc.path && platform::paths_equal(doc.path->native(), path.native());
    });
}

} // namespace

float first_change_scroll(const editor::DiffView& view) {
    if (view.right_hunk_rows.empty()) return 0;
    const uint64_t row = view.right_hunk_rows.front().start;
    return float(row - std::min<uint64_t>(row, DIFF_ROWS_ABOVE_CHANGE));
}

void App::diff_active_tab() {
    const editor::Document* doc = active_document();
    if (!doc || !doc->path) {
        show_notice(ZAND_CACHED_MESSAGE("git-no-file-in-tab"));
        return;
    }
    open_file_diff(*doc->path, FileDiffOrigin::ActiveTab, 0);
}

void App::open_file_diff(const fs::path& path, FileDiffOrigin origin, uint64_t number) {
    // A refresh is the window's own housekeeping: it never speaks up.
    const bool quiet = origin == FileDiffOrigin::Refresh;
    if (!git.repository_root) {
        if (!quiet) show_notice(ZAND_CACHED_MESSAGE("git-not-a-repository"));
        return;
    }
    const fs::path& root = *git.repository_root;
    // "a/../b" must not pass for a path inside the repository.
    fs::path inside = path.lexically_normal();
    if (!platform::path_starts_with(inside.native(), root.native())) {
        // A link from outside to a file inside the repository.
        std::error_code error;
        fs::path real = fs::canonical(path, error);
        if (error || !platform::path_starts_with(real.native(), root.native())) {
            if (!quiet) show_notice(ZAND_CACHED_MESSAGE("git-file-outside-repository"));
            return;
        }
        inside = std::move(real);
    }

    std::optional<git::GitFileDiffDocument> snapshot;
    if (const editor::Document* doc = loaded_document(documents, editor::canonicalize_lenient(inside))) {
        const platform::Rope* rope = doc->text().rope();
        // A large document is never diffed: its text would be copied whole.
        if (!rope) {
            if (!quiet) show_notice_owned(named("git-diff-too-large", inside));
            return;
        }
        snapshot = git::GitFileDiffDocument{doc->encoding, *rope, &doc->language(), doc->version(),
                                            doc->history().is_modified()};
    }

    git::GitFileDiffRequest request;
    request.sender = results.file_diff.sender;
    request.mode = uint8_t(origin);
    request.tab = number;
    request.document = std::move(snapshot);
    request.root = root.native();
    request.path = inside.native();
    if (git.status) request.head_id = git.status->head_id;
    request.slot = git.context_slot;
    request.environment = git_job_environment();
    start_git_job([request = std::move(request)]() mutable { git::git_file_diff_job(std::move(request)); },
                  UserEvent::FileDiffFinished{});
}

void App::apply_file_diff_reply(git::GitFileDiffReply reply) {
    if (!repository_matches(git.repository_root, reply.root)) return;
    // An older click in the commit panel: a newer one is under way.
    if (FileDiffOrigin(reply.mode) == FileDiffOrigin::CommitPanel && reply.tab != diff_tabs.diff_request)
        return;
    if (!reply.outcome) {
        if (FileDiffOrigin(reply.mode) == FileDiffOrigin::Refresh) return;
        show_notice_owned(std::move(reply.outcome.error().message));
        needs_redraw = true;
        return;
    }
    const fs::path path = reply.path;
    editor::DiffView& view = reply.outcome->view;
    if (auto relative = git::repo_relative_path(reply.path, reply.root); relative && !relative->empty())
        view.repo_path = std::move(*relative);
    // The right side is the document as the request saw it.
    if (reply.outcome->from_document) view.followed_version = reply.outcome->document_version;
    const std::string title = named("git-diff-title", path);
    GitDiffTab record{path, std::move(reply.head_id)};

    if (FileDiffOrigin(reply.mode) == FileDiffOrigin::Refresh) {
        needs_redraw = true;
        std::optional<size_t> index =
            documents.refresh_diff_tab(reply.tab, title, editor::DiffTabState{std::move(view)});
        if (!index) return;
        diff_tabs.git_diff_tabs[reply.tab] = std::move(record);
        if (documents.active == index) clamp_active_editor_scroll();
        return;
    }

    needs_redraw = true;
    if (view.hunks.empty()) {
        show_notice_owned(named("git-diff-identical", path));
        return;
    }
    const float scroll = first_change_scroll(view);
    editor::DiffTabState diff{std::move(view)};
    const size_t index = FileDiffOrigin(reply.mode) == FileDiffOrigin::CommitPanel
                             ? documents.show_diff_tab(diff_tabs.commit_panel_tab, title, std::move(diff))
                             : documents.put_named_document(title, std::move(diff));
    editor::Document& tab = documents.documents[index];
    if (FileDiffOrigin(reply.mode) == FileDiffOrigin::CommitPanel) diff_tabs.commit_panel_tab = tab.id;
    diff_tabs.git_diff_tabs[tab.id] = std::move(record);
    tab.scroll_y = scroll;
    relayout();
    clamp_active_editor_scroll();
}

void App::refresh_git_diff_tabs() {
    // Gone, or taken over by another comparison of the same title (which
    // keeps the id but has no repository path).
    std::erase_if(diff_tabs.git_diff_tabs, [&](const auto& entry) {
        const editor::Document* doc = documents.find_by_id(entry.first);
        return !doc || !doc->diff_tab || !doc->diff_tab->view.repo_path;
    });
    const std::optional<std::string> head = git.status ? git.status->head_id : std::nullopt;
    std::vector<std::pair<uint64_t, fs::path>> stale;
    for (const auto& [id, tab] : diff_tabs.git_diff_tabs) {
        const editor::DiffView& view = documents.find_by_id(id)->diff_tab->view;
        // With HEAD unchanged an open file's tab follows its document; a
        // file not open may have changed on disk unseen.
        if (tab.head != head || !view.right.path || !any_document_has(documents, *view.right.path))
            stale.emplace_back(id, tab.path);
    }
    for (auto& [id, path] : stale)
        open_file_diff(path, FileDiffOrigin::Refresh, id);
}

} // namespace zand::app
