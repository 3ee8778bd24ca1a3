// The file tree's rows on screen: where each row is drawn while a folder
// opens or closes, what lies under a y, the ancestors pinned over the
// scrolled list, revealing a path, expanding and collapsing folders, and
// the sidebar sliding in and out.

#include "zand-app/app/app.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/overflow_label.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/tree_rows.h"
#include "zand-editor/document.h"
#include "zand-workspace/fuzzy_score.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

constexpr float ROW = TREE_ROW_HEIGHT;
constexpr float INDENT = 16;
// Room kept right of a revealed row's icon when scrolling sideways.
constexpr float REVEAL_RIGHT_MARGIN = 40;

// The running fold as the geometry needs it; none once it cannot apply.
struct Fold {
    size_t folder_row = 0;
    size_t changed = 0;
    size_t removed = 0;
    // The height the sliding block still hides.
    float hidden = 0;
};

std::optional<Fold> running_fold(const App& app) {
    const TreeViewState& view = app.tree_view;
    if (!app.file_tree || !view.row_motion || !view.row_animation.running()) return std::nullopt;
    const TreeRowMotion& motion = *view.row_motion;
    if (motion.row >= app.file_tree->rows.size()) return std::nullopt;
    const float e = view.row_animation.eased(shell::monotonic_now());
    const float block = float(motion.children) * ROW;
    return Fold{motion.row, motion.children, motion.expanding ? 0 : motion.removed.size(),
                motion.expanding ? (1 - e) * block : e * block};
}

// The new entry's inline box, while one is open.
std::optional<size_t> new_entry_box(const App& app) {
    if (!app.tree_view.name_edit) return std::nullopt;
    return app.tree_view.new_entry_row;
}

// Pinned rows fit in 40 % of the list, and never more than seven.
size_t pinned_slots(float tree_height) {
    const float fit = std::floor(0.4f * std::max(tree_height, 0.0f) / ROW);
    return std::min(size_t(fit), TREE_PINNED_MAX);
}

// A row's place in the list, counting the new entry's box, in pixels from
// the first row's top.
float list_offset(const App& app, size_t row) {
    std::optional<size_t> box = new_entry_box(app);
    return float(box && *box <= row ? row + 1 : row) * ROW;
}

} // namespace

TreeRowY App::tree_row_y(size_t row) const {
    const std::optional<Fold> fold = running_fold(*this);
    size_t v = row;
    if (fold && row > fold->folder_row) v += fold->removed;
    if (std::optional<size_t> box = new_entry_box(*this); box && v >= *box) ++v;
    TreeRowY at{float(v) * ROW + layout.file_tree.y - tree_view.scroll_y, true};
    if (fold && v >= fold->folder_row + fold->changed + 1) {
        at.in_block = false;
        at.y -= fold->hidden;
    }
    return at;
}

TreeRowAt App::tree_row_at(float y) const {
    if (!file_tree) return {};
    float c = y - layout.file_tree.y + tree_view.scroll_y;
    if (!(c >= 0) || !std::isfinite(c)) return {};
    const std::optional<Fold> fold = running_fold(*this);
    if (fold && c >= float(fold->folder_row + fold->changed + 1) * ROW - fold->hidden) c += fold->hidden;
    size_t v = size_t(std::floor(c / ROW));
    if (std::optional<size_t> box = new_entry_box(*this)) {
        if (v == *box) return {TreeRowKind::NewEntry, v};
        if (v > *box) --v;
    }
    if (fold && fold->removed > 0) {
        if (v > fold->folder_row && v <= fold->folder_row + fold->changed)
            return {TreeRowKind::Removed, v - fold->folder_row - 1};
        if (v > fold->folder_row + fold->changed) v -= fold->removed;
    }
    if (v < file_tree->rows.size()) return {TreeRowKind::Row, v};
    return {};
}

std::vector<PinnedTreeRow> App::tree_pinned_rows() const {
    std::vector<PinnedTreeRow> pinned;
    if (!file_tree) return pinned;
    const std::vector<workspace::TreeRow>& rows = file_tree->rows;
    const Rect& list = layout.file_tree;
    const size_t slots = pinned_slots(list.height);
    for (size_t i = 0; i < slots; ++i) {
        const float s = list.y + float(i) * ROW;
        const TreeRowAt under = tree_row_at(s);
        size_t row = 0;
        switch (under.kind) {
        case TreeRowKind::Row:
            row = under.row;
            break;
        case TreeRowKind::NewEntry:
            // The box stands for the row before it.
            if (under.row == 0) return pinned;
            row = std::min(under.row - 1, rows.size() - 1);
            break;
        case TreeRowKind::Removed:
            row = tree_view.row_motion->row;
            break;
        case TreeRowKind::Nothing:
            return pinned;
        }
        if (row >= rows.size()) return pinned;
        while (rows[row].depth > i) {
            if (!rows[row].parent) return pinned;
            row = *rows[row].parent;
        }
        const workspace::TreeRow& ancestor = rows[row];
        if (ancestor.depth < i) return pinned;
        if (ancestor.entry().is_file || !ancestor.expanded || !(tree_row_y(row).y < s - 0.5f)) return pinned;
        if (ancestor.subtree_end <= row + 1) return pinned;
        // The end of the folder's subtree pushes its pinned row up.
        const float y = std::min(s, tree_row_y(ancestor.subtree_end - 1).y);
        pinned.push_back({{list.x, y, list.width, ROW}, row});
        if (y < s) break;
    }
    return pinned;
}

bool App::tree_pinned_row_at(float y) const {
    if (y >= layout.file_tree.y)
        for (const PinnedTreeRow& pinned : tree_pinned_rows())
            if (y >= pinned.rect.y && y < pinned.rect.y + pinned.rect.height) return true;
    return tree_row_at(y).kind == TreeRowKind::Row;
}

void App::reveal_in_tree(const std::filesystem::path& path) {
    if (!file_tree) return;
    const size_t rows_before = file_tree->rows.size();
    workspace::tree_reveal(*file_tree, path.native());
    // Expanded ancestors moved the rows under a running fold.
    if (file_tree->rows.size() != rows_before) {
        tree_view.row_motion.reset();
        tree_view.row_animation = {};
    }
    needs_redraw = true;
    if (!file_tree->cursor || *file_tree->cursor >= file_tree->rows.size()) return;
    const size_t row = *file_tree->cursor;
    // A path outside the folder leaves the cursor where it was: nothing to show.
    if (std::filesystem::path(file_tree->rows[row].path()) != path) return;
    const float h = layout.file_tree.height;
    if (sidebar.view != SidebarView::Search) {
        const float pinned =
            float(std::min({pinned_slots(h), file_tree->rows[row].depth, TREE_PINNED_MAX})) * ROW;
        const float y = list_offset(*this, row);
        float& scroll = tree_view.scroll_y;
        if (y < scroll + pinned || y + ROW > scroll + h) scroll = std::max(y - h / 2, 0.0f);
    }
    const float indent = float(file_tree->rows[row].depth) * INDENT;
    float& scroll_x = tree_view.scroll_x;
    if (scroll_x > indent)
        scroll_x = indent;
    else if (indent + ROW > scroll_x + layout.file_tree.width - REVEAL_RIGHT_MARGIN)
        scroll_x = indent + ROW + REVEAL_RIGHT_MARGIN - layout.file_tree.width;
    scroll_x = std::max(scroll_x, 0.0f);
}

void App::tree_follow_active_tab() {
    const editor::Document* doc = active_document();
    if (!doc || !doc->path) return;
    const std::filesystem::path path = *doc->path;
    reveal_in_tree(path);
}

void App::set_tree_folder_expanded(size_t row, FolderExpand mode) {
    if (!file_tree || row >= file_tree->rows.size()) return;
    workspace::FileTree& tree = *file_tree;
    const bool expand =
        mode == FolderExpand::Toggle ? !tree.rows[row].expanded : mode == FolderExpand::Expand;
    if (tree.rows[row].entry().is_file || tree.rows[row].expanded == expand) return;

    std::vector<workspace::TreeRow> removed;
    if (!expand) {
        const size_t end = std::clamp(tree.rows[row].subtree_end, row + 1, tree.rows.size());
        removed.assign(tree.rows.begin() + ptrdiff_t(row) + 1, tree.rows.begin() + ptrdiff_t(end));
    }
    const size_t before = tree.rows.size();
    const std::string path = tree.rows[row].path();
    if (!platform::path_set_remove(tree.expanded, path)) platform::path_set_insert(tree.expanded, path);
    workspace::tree_rebuild_rows(tree);
    const size_t after = tree.rows.size();

    // Replaces a running fold; a window not shown yet moves at once.
    Animation timing = start_animation(*this, TREE_FOLD_DURATION);
    if (timing.running())
        tree_view.row_motion =
            TreeRowMotion{row, after > before ? after - before : before - after, expand, std::move(removed)};
    else
        tree_view.row_motion.reset();
    tree_view.row_animation = timing;
    needs_redraw = true;
}

void App::set_sidebar_visible(bool visible) {
    if (sidebar_visible == visible) return;
    // A reversal continues from the point the slide reached.
    const float target = sidebar_visible ? 1 : 0;
    const float reached = sidebar_animation.running()
                              ? sidebar_animation_from + (target - sidebar_animation_from) *
                                                             sidebar_animation.eased(shell::monotonic_now())
                              : target;
    sidebar_visible = visible;
    sidebar_animation_from = reached;
    sidebar_animation = start_animation(*this, SIDEBAR_SLIDE_DURATION);
    relayout();
    needs_redraw = true;
}

void App::toggle_sidebar() {
    if (!sidebar_visible) {
        focus_sidebar();
        return;
    }
    set_sidebar_visible(false);
    if (focus != Focus::Terminal && focus != Focus::TerminalFind && focus != Focus::TerminalTabRename)
        focus = Focus::Editor;
    needs_redraw = true;
}

} // namespace zand::app
