// Dragging tree entries: the folder under the pointer, the target a move
// or a copy may take, the drag following the pointer (a collapsed target
// folder waits to open), a drag cancelled, and where a file dragged in
// from another program would land. The press record (`input_state
// .tree_press`) carries the drag; the tree view's `drag` is what the frame
// paints and the timed work opens and scrolls.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/sidebar/state/overflow_label.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-app/workspace/state/tree_rows.h"
#include "zand-config/app_state.h"
#include "zand-platform/path_components.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

namespace fs = std::filesystem;

// Travel before a press becomes a drag, logical pixels.
constexpr float TREE_DRAG_THRESHOLD = 4;

std::optional<size_t> pinned_row_at(const App& app, float x, float y) {
    for (const PinnedTreeRow& pinned : app.tree_pinned_rows())
        if (rect_holds(pinned.rect, x, y) && app.file_tree && pinned.row < app.file_tree->rows.size())
            return pinned.row;
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> App::tree_drag_target_at(float x, float y) const {
    if (!file_tree || !rect_holds(layout.file_tree, x, y)) return std::nullopt;
    std::optional<size_t> row = pinned_row_at(*this, x, y);
    if (!row) row = tree_row_at(y).row_index();
    // Off the plain rows (the new entry's box, a row sliding away, the space
    // below the rows) a drop goes into the folder itself.
    if (!row || *row >= file_tree->rows.size()) return fs::path(file_tree->root);
    const workspace::TreeEntry& entry = file_tree->rows[*row].entry();
    if (!entry.is_file) return fs::path(entry.path);
    std::string_view parent = platform::path_parent(entry.path);
    if (parent.empty()) return std::nullopt;
    return fs::path(std::string(parent));
}

std::optional<std::filesystem::path> App::tree_drop_target(std::span<const std::filesystem::path> paths,
                                                           bool copy, float x, float y) const {
    std::optional<fs::path> target = tree_drag_target_at(x, y);
    if (!target) return std::nullopt;
    for (const fs::path& path : paths)
        if (platform::path_starts_with(target->native(), path.native())) return std::nullopt;
    // A move that leaves every entry where it is has no target; a copy of an
    // entry beside itself does.
    if (!copy && std::ranges::all_of(paths, [&](const fs::path& path) {
            return platform::paths_equal(platform::path_parent(path.native()), target->native());
        }))
        return std::nullopt;
    return target;
}

std::optional<TreeCopyPlan> App::plan_tree_copy(std::span<const std::filesystem::path> paths, bool copy,
                                                float x, float y) {
    std::optional<fs::path> target = tree_drop_target(paths, copy, x, y);
    if (!target) return std::nullopt;
    return TreeCopyPlan{{paths.begin(), paths.end()}, std::move(*target)};
}

void App::tree_drag_move(float x, float y) {
    if (!input_state.tree_press) return;
    TreePress& press = *input_state.tree_press;
    if (!press.drag_started) {
        if (std::hypot(x - press.x, y - press.y) < TREE_DRAG_THRESHOLD) return;
        press.drag_started = true;
    }
    if (!tree_view.drag) {
        TreeDrag painted;
        painted.started = true;
        painted.count = press.dragged.size();
        painted.first_name = press.name;
        painted.first_is_file = !press.is_folder;
        tree_view.drag = std::move(painted);
    }
    TreeDrag& drag = *tree_view.drag;
    press.drop_target = tree_drop_target(press.dragged, input_state.modifiers.alt, x, y);

    std::optional<size_t> row;
    if (y >= layout.file_tree.y) row = pinned_row_at(*this, x, y);
    if (!row) row = tree_row_at(y).row_index();
    std::optional<std::string> candidate;
    if (file_tree && row && *row < file_tree->rows.size() && press.drop_target) {
        const workspace::TreeRow& shown = file_tree->rows[*row];
        if (!shown.entry().is_file && !shown.expanded &&
            platform::paths_equal(shown.path(), press.drop_target->native()))
            candidate = shown.path();
    }
    if (!candidate)
        drag.expand_target.reset();
    else if (!drag.expand_target || drag.expand_target->path != *candidate)
        drag.expand_target = TreeDrag::ExpandTarget{*candidate, shell::monotonic_now()};
    needs_redraw = true;
}

void App::end_tree_drag() {
    const bool started = input_state.tree_press && input_state.tree_press->drag_started;
    input_state.tree_press.reset();
    tree_view.drag.reset();
    if (started) refresh_hover();
    needs_redraw = true;
}

void App::update_drop_target(float x, float y) {
    ExternalDropTarget target;
    if (rect_holds(layout.terminal_panel, x, y) && terminal_has_active_tab()) {
        target.kind = ExternalDropTarget::Kind::Terminal;
    } else if (sidebar.view == SidebarView::Files && layout.file_tree.width > 0 &&
               layout.file_tree.height > 0) {
        if (std::optional<fs::path> under = tree_drag_target_at(x, y)) {
            target.kind = ExternalDropTarget::Kind::Folder;
            target.folder = under->native();
        }
    }
    // Only a change of target redraws; a first hover over nothing droppable
    // shows nothing new.
    const bool changed = tree_commands.external_drop.value_or(ExternalDropTarget{}) != target;
    tree_commands.external_drop = std::move(target);
    if (changed) needs_redraw = true;
}

void App::update_tree_hover() {
    update_drop_target(frame.pointer_x, frame.pointer_y);
}

const std::optional<std::string>& App::tree_external_drop_folder() const {
    static const std::optional<std::string> none;
    return tree_commands.external_drop ? tree_commands.external_drop->folder : none;
}

} // namespace zand::app
