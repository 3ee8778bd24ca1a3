// A diff tab whose right side is a work-tree file follows that file's open
// document: each edit is re-diffed at once for short documents and on the
// worker pool for long ones, one job per tab at a time; the caret of the
// followed document is kept in view when editing through the tab.

#include "zand-app/app/app.h"
#include "zand-app/app/jobs.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/git/state/diff_rebuild_job.h"
#include "zand-app/layout/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-workspace/fuzzy_score.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

std::optional<size_t> tab_with_id(const App& app, uint64_t id) {
    for (size_t i = 0; i < app.documents.documents.size(); ++i)
        if (app.documents.documents[i].id == id) return i;
    return std::nullopt;
}

// The open document at a path: the text tabs only, paths compared by their
// components.
std::optional<size_t> open_document_at(const App& app, const std::filesystem::path& path) {
    for (size_t i = 0; i < app.documents.documents.size(); ++i) {
        const editor::Document& doc = app.documents.documents[i];
        if (!doc.diff_tab && !doc.log_tab && doc.path && config::paths_equal(*doc.path, path)) return i;
    }
    return std::nullopt;
}

} // namespace

void App::refresh_worktree_diff(size_t tab, bool now) {
    if (tab >= documents.documents.size() || !documents.documents[tab].diff_tab) return;
    const std::optional<std::filesystem::path> followed = documents.documents[tab].diff_tab->view.right.path;
    if (!followed) return;
    const std::optional<size_t> found = document_for_path(*followed, false).index;
    if (!found) return;
    const editor::Document& doc = documents.documents[*found];
    // A large document is never followed: its text is no rope to diff.
    const platform::Rope* rope = doc.text().rope();
    if (!rope) return;

    editor::Document& diff = documents.documents[tab];
    editor::DiffView& view = diff.diff_tab->view;
    if (view.followed_version == doc.version()) return;
    const bool unsaved = doc.history().is_modified();

    if (!now && proxy && rope->len_line_breaks() >= DIFF_BACKGROUND_LINES) {
        // One job per tab: the edits made while it runs are caught up with
        // by the next refresh after its result.
        if (!diff_tabs.pending_refreshes.insert(diff.id).second) return;
        ++diff_tabs.refresh_jobs_started;
        DiffRefreshJob job{*proxy,
                           EventTarget::of(window_id),
                           results.diff_view.sender,
                           view.left.text,
                           *rope,
                           diff.id,
                           doc.version(),
                           unsaved};
        submit_diff_pool_job([job = std::move(job)]() mutable { diff_rebuild_job(std::move(job)); });
        return;
    }
    view.set_right_text(*rope);
    view.followed_version = doc.version();
    view.right.title = worktree_side_label(unsaved);
}

void App::drain_diff_results() {
    (void)drain_channel(results.diff_view.receiver, [&](DiffRefreshResult result) {
        diff_tabs.pending_refreshes.erase(result.tab);
        const std::optional<size_t> tab = tab_with_id(*this, result.tab);
        if (!tab || !documents.documents[*tab].diff_tab) return;
        editor::DiffView& view = documents.documents[*tab].diff_tab->view;
        // Outdated: the view already shows this text or a newer one, or its
        // left side was replaced since the job read it.
        if (view.followed_version && *view.followed_version >= result.version) return;
        if (view.left.text != result.left) return;
        view.replace_right(std::move(result.right), std::move(result.computation));
        view.followed_version = result.version;
        view.right.title = worktree_side_label(result.unsaved);
        clamp_active_editor_scroll();
        needs_redraw = true;
    });
}

App::DocumentForPath App::document_for_path(const std::filesystem::path& path, bool open) {
    if (std::optional<size_t> found = open_document_at(*this, path)) {
        (void)documents.load_pending(*found);
        return {true, found};
    }
    // A path that is no readable file opens nothing, so that no placeholder
    // tab is left behind.
    std::error_code error;
    if (!open || !std::filesystem::is_regular_file(path, error)) return {};
    const std::optional<size_t> active = documents.active;
    const size_t index = documents.open_path(path);
    documents.active = active;
    (void)documents.load_pending(index);
    return {documents.documents[index].source_editable(), index};
}

std::optional<App::FollowingDiff> App::active_following_diff() const {
    const editor::Document* doc = active_document();
    if (!doc || !doc->diff_tab) return std::nullopt;
    const editor::DiffView& view = doc->diff_tab->view;
    if (!view.right_focused || !view.right.path) return std::nullopt;
    return FollowingDiff{doc->id, *view.right.path};
}

void App::reveal_caret_in_diff(size_t tab) {
    if (tab >= documents.documents.size() || !documents.documents[tab].diff_tab) return;
    editor::Document& diff = documents.documents[tab];
    editor::DiffView& view = diff.diff_tab->view;
    if (!view.right_focused || !view.right.path) return;
    const std::optional<size_t> found = open_document_at(*this, *view.right.path);
    if (!found) return;
    const editor::Document& doc = documents.documents[*found];

    const float advance = std::max(editor_char_width, 0.0f);
    const DiffColumns columns = diff_view_columns(layout.text_area, view, advance);
    const float row_height = fonts.editor_line_height;
    const float visible =
        row_height > 0 ? std::max(std::floor(columns.body.height / row_height), 1.0f) : 1.0f;
    const float margin = std::max(visible - 2, 1.0f);

    const editor::DocumentText& text = doc.text();
    const uint64_t caret = std::min<uint64_t>(doc.primary().head, text.len_chars());
    const uint64_t line = text.char_to_line(caret);
    const uint64_t before = std::min(caret - text.line_to_char(line), text.line_len_chars(line));
    const uint64_t column = doc.line_prefix_width(nullptr, line, before, document_tab_width(diff));

    uint64_t row = editor::row_index_for_line(view.right_rows, line);
    if (row < view.right_rows.size())
        if (const auto* fold = std::get_if<editor::DiffFoldRow>(&view.right_rows[row]);
            fold && fold->start <= line && line < fold->end) {
            view.expand_run(fold->run);
            row = editor::row_index_for_line(view.right_rows, line);
        }

    const float v = view.visual_of_right_row(float(row));
    if (v < diff.scroll_y)
        diff.scroll_y = v;
    else if (v >= diff.scroll_y + margin)
        diff.scroll_y = v - margin + 1;

    const float x = float(column) * advance;
    const float w = columns.right_text.width;
    if (x < diff.scroll_x)
        diff.scroll_x = std::max(x - 4 * advance, 0.0f);
    else if (x > diff.scroll_x + (w - 10) - 2 * advance)
        diff.scroll_x = x - (w - 10) + 6 * advance;

    if (documents.active == tab) clamp_active_editor_scroll();
}

} // namespace zand::app
