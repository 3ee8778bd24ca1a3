// Following the work-tree document (stubs until built).

#include "zand-app/app/app.h"

namespace zand::app {

void App::refresh_worktree_diff(size_t tab, bool) {
    if (tab >= documents.documents.size() || !documents.documents[tab].diff_tab) return;
    editor::DiffView& view = documents.documents[tab].diff_tab->view;
    if (!view.right.path) return;
    for (const editor::Document& doc : documents.documents) {
        if (doc.diff_tab || doc.log_tab || doc.path != view.right.path) continue;
        const platform::Rope* rope = doc.text().rope();
        if (!rope || view.followed_version == doc.version()) return;
        view.set_right_text(*rope);
        view.followed_version = doc.version();
        view.right.title = worktree_side_label(doc.history().is_modified());
        return;
    }
}

void App::drain_diff_results() {}

std::optional<size_t> App::document_for_path(const std::filesystem::path& path, bool open) {
    return file_tab_for_path(path, open);
}

void App::reveal_caret_in_diff(size_t) {}

} // namespace zand::app
