// The tree's overflow label: decided in the hover pre-pass, painted above
// the panels. The source-control list's label comes with its panel.

#include "zand-app/sidebar/overflow_label.h"

#include "zand-app/app/app.h"
#include "zand-app/view/controls.h"
#include "zand-app/view/workspace/tree_view.h"
#include "zand-render/font_set.h"

#include <algorithm>

namespace zand::app {

namespace {

// The tree's geometry, as its rows are drawn.
constexpr float NAME_INSET = 48;
constexpr float INDENT = 16;
// A name closer than this to the tree's right edge has been faded out.
constexpr float FADE_ROOM = 12;
// Room after the name, and the label's distance from the window's edge.
constexpr float NAME_PADDING = 8;
constexpr float WINDOW_MARGIN = 8;
constexpr float CORNER_RADIUS = 6;

constexpr size_t PANEL_BACKGROUND = 1;
constexpr size_t HOVER_FILL = 21;
constexpr size_t SELECTION_FOCUSED = 22;
constexpr size_t SELECTION_UNFOCUSED = 24;

bool in_progress(const Animation& animation, Instant now) {
    return animation.running() && !animation.expired(now);
}

bool pressing_or_dragging(const App& app) {
    return app.input_state.pointer_drag.kind != PointerDrag::Kind::None ||
           app.input_state.tree_press.has_value() || app.tree_view.drag.has_value();
}

bool row_selected(const workspace::FileTree& tree, size_t row) {
    if (!tree.selection.empty()) return workspace::tree_is_selected(tree, row);
    return tree.cursor == row;
}

// The label for the hovered tree row, or none.
std::optional<OverflowLabel> tree_label(App& app, render::FontSet& fonts) {
    if (!app.file_tree) return std::nullopt;
    const Instant now = shell::monotonic_now();
    if (in_progress(app.sidebar_animation, now) || in_progress(app.tree_view.row_animation, now))
        return std::nullopt;
    if (app.frame.hover_target.kind != PointerTargetKind::TreeRow || pressing_or_dragging(app))
        return std::nullopt;

    const render::Rect& tree = app.layout.file_tree;
    const float px = app.frame.pointer_x, py = app.frame.pointer_y;
    if (!(py >= tree.y && py < tree.y + tree.height)) return std::nullopt;

    std::optional<size_t> row;
    float row_x = tree.x, row_y = 0, label_height = TREE_ROW_HEIGHT - 2;
    for (const PinnedTreeRow& pinned : app.tree_pinned_rows()) {
        if (py >= pinned.rect.y && py < pinned.rect.y + pinned.rect.height) {
            row = pinned.row;
            row_x = pinned.rect.x;
            row_y = pinned.rect.y;
            label_height = pinned.rect.height - 2;
            break;
        }
    }
    if (!row) {
        row = app.tree_row_at(py).row_index();
        if (!row) return std::nullopt;
        // Rows from the new entry's box on sit one row lower.
        const float shift = app.tree_view.new_entry_row && *row >= *app.tree_view.new_entry_row ? 1 : 0;
        row_y = tree.y + (float(*row) + shift) * TREE_ROW_HEIGHT - app.tree_view.scroll_y;
    }
    const workspace::FileTree& model = *app.file_tree;
    if (*row >= model.rows.size()) return std::nullopt;

    const workspace::TreeRow& tree_row = model.rows[*row];
    const float name_x = row_x + NAME_INSET + float(tree_row.depth) * INDENT - app.tree_view.scroll_x;
    const float name_end =
        name_x + fonts.text_width(render::SLOT_INTERFACE, tree_row.entry().name, app.fonts.ui_font_size);
    const float edge = tree.x + tree.width;
    if (!(name_end > edge - FADE_ROOM)) return std::nullopt;
    const float window_right = app.layout.window.x + app.layout.window.width;
    const float right = std::min(name_end + NAME_PADDING, window_right - WINDOW_MARGIN);
    const float width = right - edge;
    if (!(width > 0) || !(px < edge + width)) return std::nullopt;
    return OverflowLabel{true, {edge, row_y + 1, width, label_height}, uint64_t(*row), name_x};
}

} // namespace

void App::overflow_label_prepass(render::FontSet& fonts) {
    tree_overflow_label = tree_label(*this, fonts).value_or(OverflowLabel{});
    // A tree row stays hovered only while the pointer is over the tree or
    // its label.
    if (!tree_overflow_label.shown && frame.hover_target.kind == PointerTargetKind::TreeRow &&
        !rect_holds(layout.file_tree, frame.pointer_x, frame.pointer_y))
        set_pointer_target(PointerTarget{});
}

void App::draw_overflow_labels(render::Canvas& canvas) {
    const OverflowLabel& label = tree_overflow_label;
    if (!label.shown || !file_tree || label.row >= file_tree->rows.size()) return;
    const render::Theme& t = *theme;
    const render::Rect& tree = layout.file_tree;
    const render::Rect clip{label.rect.x, tree.y, label.rect.width, tree.height};
    // Square on the left: the label continues the row.
    const render::CornerRadii corners{0, CORNER_RADIUS, CORNER_RADIUS, 0};
    canvas.fill_rect_in_clip(label.rect, t.colors[PANEL_BACKGROUND], corners, clip);

    const size_t row = size_t(label.row);
    const bool selected = row_selected(*file_tree, row);
    const bool hovered = frame.hover_target == PointerTarget{PointerTargetKind::TreeRow, label.row};
    if (selected)
        canvas.fill_rect_in_clip(label.rect,
                                 t.colors[focus == Focus::FileTree ? SELECTION_FOCUSED : SELECTION_UNFOCUSED],
                                 corners, clip);
    else if (hovered)
        canvas.fill_rect_in_clip(label.rect, t.colors[HOVER_FILL], corners, clip);

    // Drawn where the row draws it; only the part past the tree's edge shows.
    const float size = fonts.ui_font_size;
    const float baseline = ui_text_baseline(*this, label.rect.y - 1 + (label.rect.height + 2) / 2, size);
    canvas.draw_text(render::SLOT_INTERFACE, false, false, file_tree->rows[row].entry().name, size,
                     label.name_x, baseline, tree_row_text_color(*this, file_tree->rows[row], selected),
                     clip);
}

} // namespace zand::app
