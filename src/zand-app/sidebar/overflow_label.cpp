// The overflow labels of the tree and of the change list: decided in the
// hover pre-pass, painted above the panels.

#include "zand-app/sidebar/state/overflow_label.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/git/commit_list.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/paint/commit_rows_view.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/overflow_label.h"
#include "zand-app/sidebar/paint/tree_view.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/workspace/state/tree_rows.h"
#include "zand-config/app_state.h"
#include "zand-editor/sticky_scroll.h"
#include "zand-pty/wire_types.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"

#include <algorithm>
#include <memory>

namespace zand::app {

namespace {

// The tree's geometry, as its rows are drawn.
constexpr float NAME_INSET = 48;
// Per level of depth: a name at depth 2 starts 48 + 2 * 16 = 80 from the row's left edge, before
// horizontal scrolling.
constexpr float INDENT = 16;
// A name closer than this to the tree's right edge has been faded out.
constexpr float FADE_ROOM = 12;
// Room after the name, and the label's distance from the window's edge.
constexpr float NAME_PADDING = 8;
constexpr float WINDOW_MARGIN = 8;
constexpr float CORNER_RADIUS = 6;

// An animation whose time has passed can still be running() until something resets it, so the
// clock is asked as well.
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
    // The row's position below comes from its index and the scroll offset alone, so it would be
    // wrong while the rows are in motion.
    if (in_progress(app.sidebar_animation, now) || in_progress(app.tree_view.row_animation, now))
        return std::nullopt;
    if (app.frame.hover_target.kind != PointerTargetKind::TreeRow || pressing_or_dragging(app))
        return std::nullopt;

    const render::Rect& tree = app.layout.file_tree;
    const float px = app.frame.pointer_x, py = app.frame.pointer_y;
    // Only the vertical range is tested. The pointer may be to the right of the tree, over the
    // label itself, and px is checked against the label's end further down.
    if (!(py >= tree.y && py < tree.y + tree.height)) return std::nullopt;

    // Pinned rows are searched first, as they stay in place while the other rows scroll; one that
    // holds the pointer supplies its own position and height.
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
        // With the new entry's box at row 3, row 5 is drawn in slot 6, while row 2 keeps slot 2.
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
    // With the edge at 300 and plenty of window to the right, a name ending at 350 gives right 358
    // and a width of 58. One ending at 290 passes the fade test (290 > 288) but gives 298, a width
    // of -2, and so no label.
    const float width = right - edge;
    if (!(width > 0) || !(px < edge + width)) return std::nullopt;
    // The label is inset by a pixel at top and bottom. name_x is kept so that the painter can draw
    // the whole name from its place in the row.
    return OverflowLabel{true, {edge, row_y + 1, width, label_height}, uint64_t(*row), name_x};
}

// The change list: a label box is one row high less a pixel each side; a
// file row's badge and action boxes sit at its right end.
constexpr float LABEL_HEIGHT = COMMIT_ROW_HEIGHT - 2;
constexpr float CONTENT_INSET = 8;
constexpr float CONTROL_BOX = 20;
// Distances of the boxes' left sides from the list's right edge. The badge spans 54 to 34 and the
// action box 32 to 12, which leaves 2 between them and ends at CONTROLS_END_FROM_RIGHT.
constexpr float BADGE_FROM_RIGHT = 54, ACTION_FROM_RIGHT = 32;
constexpr float CONTROLS_END_FROM_RIGHT = 12;
constexpr float BADGE_GAP = 4;
// A folder's path is cut this far before the list's edge.
constexpr float PATH_ROOM = 14;
constexpr float PATH_PADDING = 8;

// The change list's row a commit panel target stands for: the first row of
// a change, or the row a folder or sticky row names.
std::optional<size_t> change_list_row(const CommitListModel& model, const PointerTarget& target) {
    using C = CommitPanelTargetKind;
    if (target.kind != PointerTargetKind::GitPanel) return std::nullopt;
    const GitPanelTarget t = target.git_panel_target();
    switch (C(t.kind)) {
    case C::FileCheckbox:
    case C::FileRow:
    case C::OpenFileButton:
    case C::RevertButton:
        // For these targets the value is an index into the status entries, so the row showing that
        // entry has to be searched for.
        for (size_t i = 0; i < model.rows.size(); ++i)
            if (model.rows[i].kind == CommitRow::Kind::File && model.rows[i].entry == t.value) return i;
        return std::nullopt;
    case C::DirectoryRow:
    case C::DirectoryCheckbox:
    case C::StickyRow:
        // Here the value is a row index already. It is not checked at this point, so the caller
        // compares it with the row count.
        return size_t(t.value);
    default:
        return std::nullopt;
    }
}

// Both the measuring and the painting get their model here, so they follow the same choice between
// the toggle's model and a built one.
std::shared_ptr<const CommitListModel> shown_change_list(App& app) {
    if (app.commit_panel.toggle && app.commit_panel.toggle->model) return app.commit_panel.toggle->model;
    return app.commit_list_build();
}

ChangeListLabel computed_change_list_label(App& app, render::FontSet& fonts) {
    const render::Rect& sidebar = app.layout.sidebar;
    if (!app.sidebar_shows_commit_view() || !(sidebar.x + sidebar.width > 0)) return {};
    const Instant now = shell::monotonic_now();
    if (in_progress(app.sidebar_animation, now) || pressing_or_dragging(app)) return {};
    if (!app.git.repository_root || !app.git.status) return {};

    const std::shared_ptr<const CommitListModel> model = shown_change_list(app);
    const std::optional<size_t> row = change_list_row(*model, app.frame.hover_target);
    if (!row || *row >= model->rows.size()) return {};
    const std::optional<CommitToggleAnimation>& toggle = app.commit_panel.toggle;
    // Rows after the toggled one shift while it opens or closes, so an index no longer gives their
    // place; the toggled row and those before it stay put.
    if (toggle && in_progress(toggle->animation, now) && *row > toggle->row) return {};

    const render::Rect list = app.commit_panel_layout(now).change_list;
    float row_y = list.y + float(*row) * COMMIT_ROW_HEIGHT - app.commit_panel.scroll;
    // A sticky row is drawn where it is held rather than at its scrolled place, so its y replaces
    // the computed one.
    for (const CommitStickyRow& sticky : commit_list_sticky_rows(*model, list, app.commit_panel.scroll))
        if (sticky.row == *row) row_y = sticky.rect.y;

    const std::optional<CommitRowLabel> measured =
        commit_row_label(app, app.git.status->entries, model->rows[*row], app.git.repository_root->native());
    if (!measured) return {};
    // Used as the x where the text ends, despite the function's name: the text's left x goes in,
    // and the result is compared with the edges below.
    const float end = commit_row_label_width(app, fonts, *measured, list.x + CONTENT_INSET);
    const float right_edge = list.x + list.width;
    const float window_right = app.layout.window.x + app.layout.window.width - WINDOW_MARGIN;

    ChangeListLabel label;
    label.row = *row;
    label.row_y = row_y;
    float label_right;
    if (measured->directory) {
        if (!(end > right_edge - PATH_ROOM)) return {};
        label_right = std::min(end + PATH_PADDING, window_right);
    } else {
        if (!(end > right_edge - BADGE_FROM_RIGHT - BADGE_GAP)) return {};
        // With the list's right edge at 300, the badge normally starts at 246. A name ending at
        // 330 gives extra 330 + 4 - 246 = 88, which moves the badge to 334, the action box to 356
        // and label_right to 380. The second limit keeps the action box's right side WINDOW_MARGIN
        // inside the window, even if the name is then cut.
        const float extra = std::min(end + BADGE_GAP - (right_edge - BADGE_FROM_RIGHT),
                                     window_right - (right_edge - CONTROLS_END_FROM_RIGHT));
        label.has_controls = true;
        label.badge = {right_edge - BADGE_FROM_RIGHT + extra, row_y + 2, CONTROL_BOX, CONTROL_BOX};
        label.action = {right_edge - ACTION_FROM_RIGHT + extra, row_y + 2, CONTROL_BOX, CONTROL_BOX};
        label_right = right_edge - NAME_PADDING + extra;
    }
    label.rect = {right_edge, row_y + 1, label_right - right_edge, LABEL_HEIGHT};
    // An overflowing name can still leave no room for a label: with the edge at 300, one ending at
    // 245 gives extra 3, label_right 295 and a width of -5.
    label.state = label.rect.width > 0 ? ChangeListLabel::State::Shown : ChangeListLabel::State::Hidden;
    return label;
}

} // namespace

// Both labels are assigned on each call, so one from an earlier hover does not linger. A tree
// hover that no longer holds is cleared before the change list's label is computed, because that
// reads the hover target too.
void App::overflow_label_prepass(render::FontSet& font_set) {
    tree_overflow_label = tree_label(*this, font_set).value_or(OverflowLabel{});
    // A tree row stays hovered only while the pointer is over the tree or
    // its label.
    if (!tree_overflow_label.shown && frame.hover_target.kind == PointerTargetKind::TreeRow &&
        !rect_holds(layout.file_tree, frame.pointer_x, frame.pointer_y))
        set_pointer_target(PointerTarget{});
    change_list_label = computed_change_list_label(*this, font_set);
    // The label's box is part of its row for the pointer.
    hits.commit_row_actions.reset();
    // Filled only from the label computed just above, after the reset, so no row keeps a pointer
    // box whose label has gone.
    if (change_list_label.shown())
        hits.commit_row_actions = PointerHits::CommitRowActions{change_list_label.rect, change_list_label.row_y};
}

namespace {

void draw_tree_label(App& app, render::Canvas& canvas) {
    const OverflowLabel& label = app.tree_overflow_label;
    const auto& file_tree = app.file_tree;
    if (!label.shown || !file_tree || label.row >= file_tree->rows.size()) return;
    const render::Theme& t = *app.theme;
    const render::Rect& tree = app.layout.file_tree;
    // The clip has the label's width but the tree's height, so a row scrolled partly out of view
    // does not paint its label above or below the tree.
    const render::Rect clip{label.rect.x, tree.y, label.rect.width, tree.height};
    // Square on the left: the label continues the row.
    const render::CornerRadii corners{0, CORNER_RADIUS, CORNER_RADIUS, 0};
    canvas.fill_rect_in_clip(label.rect, t.color(ThemeSlot::PanelBackground), corners, clip);

    const size_t row = size_t(label.row);
    const bool selected = row_selected(*file_tree, row);
    const bool hovered = app.frame.hover_target == PointerTarget{PointerTargetKind::TreeRow, label.row};
    if (selected)
        canvas.fill_rect_in_clip(label.rect,
                                 t.color(app.focus == Focus::FileTree ? ThemeSlot::SelectionFocused
                                                                      : ThemeSlot::SelectionUnfocused),
                                 corners, clip);
    else if (hovered)
        canvas.fill_rect_in_clip(label.rect, t.color(ThemeSlot::HoverFill), corners, clip);

    // Drawn where the row draws it; only the part past the tree's edge shows.
    const float size = app.fonts.ui_font_size;
    // Undoes the one-pixel inset to centre the text on the full row: a label at y 101 with height
    // 22 gives 100 + 24 / 2 = 112.
    const float baseline = ui_text_baseline(app, label.rect.y - 1 + (label.rect.height + 2) / 2, size);
    canvas.draw_text(render::SLOT_INTERFACE, false, false, file_tree->rows[row].entry().name, size,
                     label.name_x, baseline, tree_row_text_color(app, file_tree->rows[row], selected),
                     clip);
}

void draw_change_list_label(App& app, render::Canvas& canvas) {
    const ChangeListLabel& label = app.change_list_label;
    const GitState& git = app.git;
    if (!label.shown() || !git.repository_root || !git.status) return;
    const std::shared_ptr<const CommitListModel> model = shown_change_list(app);
    if (label.row >= model->rows.size()) return;
    const CommitRow& row = model->rows[size_t(label.row)];
    const std::optional<CommitRowLabel> measured =
        commit_row_label(app, git.status->entries, row, git.repository_root->native());
    if (!measured) return;
    const render::Theme& t = *app.theme;
    const render::Rect list = app.commit_panel_layout(shell::monotonic_now()).change_list;
    const float right_edge = list.x + list.width;
    const float cx = list.x + CONTENT_INSET;
    const float y = label.row_y;

    // Square on the left: the label continues the row.
    const render::CornerRadii corners{0, CORNER_RADIUS, CORNER_RADIUS, 0};
    const render::Rect box_clip = render::intersect_clip(canvas.clip, label.rect);
    canvas.fill_rect_in_clip(label.rect, t.color(ThemeSlot::PanelBackground), corners, box_clip);
    canvas.fill_rect_in_clip(label.rect, measured->background, corners, box_clip);

    // Drawn where the row draws it; only the part past the list's edge shows.
    const float text_width =
        label.has_controls ? std::max(label.badge.x - BADGE_GAP - right_edge, 0.0f) : label.rect.width;
    // The text stops BADGE_GAP before the badge. The badge may still begin inside the list, say at
    // 284 with the edge at 300, and the max above then gives a width of 0 instead of a negative
    // one.
    const render::Rect clip =
        render::intersect_clip(canvas.clip, {right_edge, y, text_width, COMMIT_ROW_HEIGHT});
    const float name_x = cx + measured->offset;
    if (measured->directory) {
        commit_path_label(app, canvas, {name_x, y, list.width - 2 * CONTENT_INSET, COMMIT_ROW_HEIGHT},
                          measured->name, false, list.width - 2 * CONTENT_INSET, clip);
    } else {
        const float size = app.fonts.ui_font_size, small = app.fonts.ui_font_size_small;
        const float name_end =
            canvas.draw_text(render::SLOT_INTERFACE, false, false, measured->name, size, name_x,
                             ui_text_baseline(app, y + COMMIT_ROW_HEIGHT / 2, size), measured->name_color, clip);
        if (measured->folder)
            canvas.draw_text(render::SLOT_INTERFACE, false, false, *measured->folder, small, name_end + 8,
                             ui_text_baseline(app, y + COMMIT_ROW_HEIGHT / 2, small),
                             t.color(ThemeSlot::TextDim), clip);
    }
    // row.entry indexes the status entries, a separate list from the model's rows, so it needs its
    // own bounds check.
    if (label.has_controls && row.kind == CommitRow::Kind::File && row.entry < git.status->entries.size())
        commit_row_badge(app, canvas, label.badge, git.status->entries[row.entry], box_clip);
}

} // namespace

// Each function returns without painting when its label is not shown. The change list's label
// comes last and so lies on top should the two overlap.
void App::draw_overflow_labels(render::Canvas& canvas) {
    draw_tree_label(*this, canvas);
    draw_change_list_label(*this, canvas);
}

} // namespace zand::app
