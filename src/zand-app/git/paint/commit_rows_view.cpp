// The change list's rows. Runs for every visible row of every frame: names
// are measured by glyph advances, and the check states of folders and
// groups come from the model's cache, so a large tree is not walked per row.

#include "zand-app/git/paint/commit_rows_view.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/commit_list.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/file_icons.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/overflow_label.h"
#include "zand-config/app_state.h"
#include "zand-editor/sticky_scroll.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"
#include "zand-pty/wire_types.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

namespace zand::app {

namespace {

using K = CommitPanelTargetKind;

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;
constexpr float ROW = COMMIT_ROW_HEIGHT;
constexpr float INDENT = 16;
constexpr float HIGHLIGHT_INSET = 8;
constexpr float RADIUS = 6;
// Presses are taken in a 16 box centred on the 12 wide checkbox, so they may miss it by 2 on each
// side.
constexpr float BOX_HIT = 16;
constexpr float BUTTON = 20;
constexpr float CHEVRON_STROKE = 1.2f;
constexpr float PI = std::numbers::pi_v<float>;

// Holds only if kind, value and second equal those of the pushed hit. Value is the group number
// for group rows, the row index for directories and sticky rows, and the status entry index for
// files, so a change to a hit has to be made here as well.
bool hovered(const App& app, K kind, uint64_t value, uint64_t second = 0) {
    const PointerTarget& hover = app.frame.hover_target;
    return hover.kind == PointerTargetKind::GitPanel &&
           hover.git_panel_target() == commit_target(kind, value, second);
}

bool list_focused(const App& app) {
    return app.focus == Focus::GitChangeList;
}

// The change list's label when it was worked out for this very row at this
// y (a sticky copy of the row elsewhere is another place).
const ChangeListLabel* label_of_row(const App& app, size_t row, float y) {
    const ChangeListLabel& label = app.change_list_label;
    // The row is compared by index and by place, within half a unit. The negated test also refuses
    // a y that is not a number.
    if (label.state == ChangeListLabel::State::None || label.row != row || !(std::fabs(label.row_y - y) < 0.5f))
        return nullptr;
    // Points into the app's own label, so it holds only as long as that label is not replaced.
    return &label;
}

// The label's box takes the row's hover and presses beyond the list.
void push_label_hit(std::vector<CommitHit>& hits, const ChangeListLabel* label, const CommitPanelTarget& target) {
    // Unlike push_hit this does not cut the box to the list, because the label reaches past its
    // edge.
    if (label && label->shown() && label->rect.width > 0) hits.push_back({label->rect, target});
}

// The letter and its colour, and the name's colour, by display status.
struct StatusLook {
    char letter;
    ThemeSlot letter_color;
    ThemeSlot name_color;
};
StatusLook status_look(git::GitFileStatus status) {
    switch (status) {
    case git::GitFileStatus::Deleted:
        return {'D', ThemeSlot::GitDeleted, ThemeSlot::TextSecondary};
    case git::GitFileStatus::Untracked:
        return {'U', ThemeSlot::GitAdded, ThemeSlot::Text};
    case git::GitFileStatus::Added:
        return {'A', ThemeSlot::GitAdded, ThemeSlot::Text};
    case git::GitFileStatus::Renamed:
        return {'R', ThemeSlot::GitModified, ThemeSlot::Text};
    case git::GitFileStatus::Modified:
        return {'M', ThemeSlot::GitModified, ThemeSlot::Text};
    case git::GitFileStatus::Conflicted:
        return {'!', ThemeSlot::GitConflict, ThemeSlot::Text};
    }
    // Reached only for a value outside the enumerators, which is shown as modified.
    return {'M', ThemeSlot::GitModified, ThemeSlot::Text};
}

// Trailing slashes are dropped first, so an untracked folder given as src/app/ still yields app. A
// path of slashes alone yields empty text.
std::string_view file_name_of(std::string_view path) {
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// For src/app/main.cpp this is src/app; a file at the root has no parent and yields empty text.
std::string_view parent_of(std::string_view relative) {
    while (!relative.empty() && relative.back() == '/')
        relative.remove_suffix(1);
    const size_t slash = relative.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
}

// The aggregate check state of files of the file order, cached in the model
// per check version under `key`.
CheckState aggregate_state(const App& app, const CommitRowContext& context, const std::string& key,
                           FileRange range) {
    // The first request for a key walks its files and later ones read the cache. Code that changes
    // the unchecked set must also change check_version, otherwise folders and groups keep their
    // old state. The key has to name exactly one range, since the range itself is not compared.
    const CommitListModel& model = *context.model;
    const CommitPanel& panel = app.commit_panel;
    auto& cache = model.check_cache;
    if (cache.key != panel.check_version) {
        cache.states.clear();
        cache.key = panel.check_version;
    }
    if (auto found = cache.states.find(key); found != cache.states.end()) return found->second;
    const auto& entries = context.status->entries;
    size_t in = 0, out = 0;
    // The range is half open. Its end is cut to the file order, and entry numbers outside the
    // status list are skipped, so a model and a status of different lengths cause no read out of
    // bounds.
    const size_t end = std::min(range.second, model.file_order.size());
    for (size_t i = range.first; i < end; ++i) {
        const size_t e = model.file_order[i];
        if (e >= entries.size()) continue;
        // The panel stores the files that are not checked, so a path it has never seen counts as
        // checked.
        if (platform::path_set_contains(panel.unchecked, entries[e].path))
            ++out;
        else
            ++in;
    }
    // Two files checked and one not give Mixed. An empty range has none checked and therefore
    // gives Unchecked, the same as a range with each file unchecked.
    const CheckState state = in == 0 ? CheckState::Unchecked : out == 0 ? CheckState::Checked : CheckState::Mixed;
    cache.states.emplace(key, state);
    return state;
}

// Ranges are kept per group, because the same folder can hold both changed and conflicted files. A
// folder without a range gets an empty one.
FileRange folder_range(const CommitListModel& model, const CommitRow& row) {
    const auto& ranges = model.folder_ranges[size_t(row.group)];
    auto found = ranges.find(row.path);
    return found == ranges.end() ? FileRange{0, 0} : found->second;
}

void push_hit(std::vector<CommitHit>& hits, const render::Rect& rect, const render::Rect& area,
              const CommitPanelTarget& target) {
    // Cutting to the area keeps a row that is half scrolled out from taking presses outside the
    // list.
    hits.push_back({render::intersect_clip(area, rect), target});
}

// With a label the highlight runs on to the list's edge, where the label
// continues it.
void fill_highlight(App& app, render::Canvas& canvas, const CommitRowContext& context, float y,
                    ThemeSlot slot, const render::Rect& clip, bool labelled = false) {
    const render::Rect& l = context.area;
    // In a list 300 wide the highlight is 284 wide, with 8 free on both sides; with a label it is
    // 292 and touches the right edge. The corners on that side then lose their rounding so the
    // label joins without a notch.
    const float inset = labelled ? HIGHLIGHT_INSET : 2 * HIGHLIGHT_INSET;
    const render::CornerRadii corners = labelled ? render::CornerRadii{RADIUS, 0, 0, RADIUS} : radii(RADIUS);
    // One unit is left free above and below, so the highlights of neighbouring rows do not touch.
    canvas.fill_rect_in_clip({l.x + HIGHLIGHT_INSET, y + 1, std::max(l.width - inset, 0.0f), ROW - 2},
                             commit_color(app, slot), corners, clip);
}

void draw_indent_guides(App& app, render::Canvas& canvas, const CommitRowContext& context, uint32_t depth,
                        float y, const render::Rect& clip) {
    // Guide i stands under the chevron of the enclosing folder at depth i - 1, since 18 + 16i
    // equals 34 + 16(i - 1). Depth 0 draws none. A change to the chevron's offset in
    // draw_directory_row has to be made here too.
    for (uint32_t i = 1; i <= depth; ++i)
        canvas.fill_rect_in_clip({std::round(context.area.x + 18 + INDENT * float(i)), y, 1, ROW},
                                 commit_color(app, ThemeSlot::IndentGuide), {}, clip);
}

float text_width(render::Canvas& canvas, std::string_view text, float size) {
    return canvas.fonts.text_width(UI_FONT, text, size);
}

void draw_group_row(App& app, render::Canvas& canvas, const CommitRowContext& context, size_t index,
                    const CommitRow& row, std::vector<CommitHit>& hits, float y, const render::Rect& clip) {
    const render::Rect& l = context.area;
    const uint64_t group = uint64_t(row.group);
    const float small = app.fonts.ui_font_size_small;
    if (hovered(app, K::GroupHeader, group))
        fill_highlight(app, canvas, context, y, ThemeSlot::HoverFill, clip);
    // Collapsed state is stored, so a group whose flag is not set is open.
    const bool expanded = !app.commit_panel.group_collapsed[size_t(row.group)];
    draw_commit_chevron(app, canvas, index, expanded, commit_color(app, ThemeSlot::TextDim), clip, l.x + 18,
                        y + 12);
    const FileRange range = context.model->group_ranges[size_t(row.group)];
    // The fixed keys g0 and g1 cannot meet a folder's key, which begins with d0: or d1:.
    const CheckState state = aggregate_state(app, context, group == 0 ? "g0" : "g1", range);
    draw_checkbox(*app.theme, clip, canvas, state, l.x + 34, y + 12);
    const float baseline = ui_text_baseline(app, y + ROW / 2, small);
    const std::string_view label = row.group == ChangeGroup::Changes
                                       ? ZAND_CACHED_MESSAGE("git-commit-group-changes")
                                       : ZAND_CACHED_MESSAGE("git-commit-group-conflicts");
    canvas.draw_text(UI_FONT, false, false, label, small, l.x + 46, baseline,
                     commit_color(app, ThemeSlot::TextSecondary), clip);
    // The count pill at the row's right end.
    const std::string count = std::to_string(range.second - range.first);
    const float w = text_width(canvas, count, small);
    // The pill grows to the left with its number: its right end stays 12 from the list's edge and
    // the text has 6 on either side.
    const render::Rect pill{l.x + l.width - 12 - (w + 12), y + 5, w + 12, 14};
    canvas.fill_rect_in_clip(pill, commit_color(app, ThemeSlot::HoverFill), radii(7), clip);
    // Falls back to the small size when the normal one is not positive, as it is the divisor in
    // the next statement.
    const float ui = app.fonts.ui_font_size > 0 ? app.fonts.ui_font_size : small;
    // The cap height belongs to the normal size and is scaled to the small one. With a cap height
    // of 8 at size 12 and a small size of 9 it becomes 6, so the baseline lies 3 below the pill's
    // middle.
    const float pill_baseline = std::round(pill.y + 7 + app.ui_font_metrics.cap_height * (small / ui) / 2);
    canvas.draw_text(UI_FONT, false, false, count, small, pill.x + 6, pill_baseline,
                     commit_color(app, ThemeSlot::TextSecondary), clip);
    // The checkbox lies inside the header's box and is pushed before it, so a search from the
    // front meets the checkbox first. The other rows keep the same order.
    push_hit(hits, {l.x + 26, y + 4, BOX_HIT, BOX_HIT}, l, commit_target(K::GroupCheckbox, group));
    push_hit(hits, {l.x + 8, y, l.width - 16, ROW}, l, commit_target(K::GroupHeader, group));
}

void draw_directory_row(App& app, render::Canvas& canvas, const CommitRowContext& context, size_t index,
                        const CommitRow& row, std::vector<CommitHit>& hits, float y, const render::Rect& clip) {
    const render::Rect& l = context.area;
    const float d = float(row.depth);
    const CommitPanel& panel = app.commit_panel;
    // Empty when the model knows no such folder; the row is then drawn unchecked and is not shown
    // as selected.
    const FileRange range = folder_range(*context.model, row);
    draw_indent_guides(app, canvas, context, row.depth, y, clip);

    // A folder looks selected only during a multiple selection that holds each file below it. The
    // walk stops at the first file that is not in it, and an entry number beyond the status list
    // counts as missing.
    bool all_selected = false;
    if (context.multi_selection && range.second > range.first) {
        all_selected = true;
        const auto& entries = context.status->entries;
        for (size_t i = range.first; i < range.second && i < context.model->file_order.size(); ++i) {
            const size_t e = context.model->file_order[i];
            if (e >= entries.size() || !platform::path_set_contains(panel.multi_selection, entries[e].path)) {
                all_selected = false;
                break;
            }
        }
    }
    // A label keeps the row highlighted even when the pointer is on the part of the label outside
    // the list, where neither hover test would hold.
    const ChangeListLabel* label = label_of_row(app, index, y);
    if (all_selected)
        fill_highlight(app, canvas, context, y,
                       list_focused(app) ? ThemeSlot::SelectionFocused : ThemeSlot::SelectionUnfocused, clip,
                       label != nullptr);
    else if (hovered(app, K::DirectoryRow, index) || hovered(app, K::DirectoryCheckbox, index) || label)
        fill_highlight(app, canvas, context, y, ThemeSlot::HoverFill, clip, label != nullptr);

    // Folded state is kept per group, so closing a folder among the changes leaves the same folder
    // open among the conflicts.
    const bool expanded = !panel.collapsed_folders[size_t(row.group)].contains(row.path);
    draw_commit_chevron(app, canvas, index, expanded, commit_color(app, ThemeSlot::TextDim), clip,
                        l.x + 34 + INDENT * d, y + 12);
    const float box_x = l.x + 50 + INDENT * d;
    // The prefix separates the same path in the two groups; without it they would share one cached
    // state.
    const std::string key = (row.group == ChangeGroup::Changes ? "d0:" : "d1:") + row.path;
    draw_checkbox(*app.theme, clip, canvas, aggregate_state(app, context, key, range), box_x, y + 12);
    draw_folder_icon(canvas, expanded, commit_color(app, ThemeSlot::FolderIcon), clip, l.x + 62 + INDENT * d,
                     std::round(y + 6));
    // Chevron, checkbox, icon and name stand at 34, 50, 62 and 82 from the list's left edge, each
    // moved by 16 per level.
    const float name_x = l.x + 82 + INDENT * d;
    const float limit = l.x + l.width - 14;
    // Whole under a label, which shows the rest of it.
    commit_path_label(app, canvas, {name_x, y, std::max(limit - name_x, 0.0f), ROW}, row.name, !label,
                      std::max(limit - name_x, 0.0f), clip);
    push_label_hit(hits, label, commit_target(K::DirectoryRow, index));
    push_hit(hits, {box_x - 8, y + 4, BOX_HIT, BOX_HIT}, l, commit_target(K::DirectoryCheckbox, index));
    push_hit(hits, {l.x + 8, y, l.width - 16, ROW}, l, commit_target(K::DirectoryRow, index));
}

void draw_file_row(App& app, render::Canvas& canvas, const CommitRowContext& context, size_t index,
                   const CommitRow& row, std::vector<CommitHit>& hits, float y, const render::Rect& clip) {
    const render::Rect& l = context.area;
    const auto& entries = context.status->entries;
    // The row can name an entry the status list does not have. It is then left blank and takes no
    // presses.
    if (row.entry >= entries.size()) return;
    const git::GitStatusEntry& entry = entries[row.entry];
    const CommitPanel& panel = app.commit_panel;
    const bool flat = panel.flat;
    const float size = app.fonts.ui_font_size;
    const float small = app.fonts.ui_font_size_small;
    const uint64_t e = row.entry;
    draw_indent_guides(app, canvas, context, row.depth, y, clip);

    // While a multiple selection exists it alone decides, and the single selected file is not
    // looked at.
    const bool selected = !panel.multi_selection.empty()
                              ? platform::path_set_contains(panel.multi_selection, entry.path)
                              : panel.selected && platform::paths_equal(*panel.selected, entry.path);
    // The two buttons count as part of the row. They are drawn only while the row is hovered, so
    // without them here they would disappear as soon as the pointer reached them.
    const bool is_hovered = hovered(app, K::FileCheckbox, e) || hovered(app, K::FileRow, e) ||
                            hovered(app, K::OpenFileButton, e) || hovered(app, K::RevertButton, e);
    const ChangeListLabel* label = label_of_row(app, index, y);
    if (selected)
        fill_highlight(app, canvas, context, y,
                       list_focused(app) ? ThemeSlot::SelectionFocused : ThemeSlot::SelectionUnfocused, clip,
                       label != nullptr);
    else if (is_hovered || label)
        fill_highlight(app, canvas, context, y, ThemeSlot::HoverFill, clip, label != nullptr);

    // In the tree this equals 50 + 16 per level, which puts a file's checkbox under that of a
    // folder of the same depth. A flat list has no folder rows and starts at 34 for each file.
    const float c = l.x + 34 + (flat ? 0 : INDENT * (float(row.depth) + 1));
    draw_checkbox(*app.theme, clip, canvas, panel.file_check_state(entry), c, y + 12);
    const std::string_view name = file_name_of(entry.path);
    const FileIcon icon = file_icon_for_name(name);
    draw_file_icon(canvas, icon, file_icon_color(icon, app.theme->dark != 0), clip, c + 13.5f, y + 4.5f);

    const StatusLook look = status_look(entry_display_status(entry));
    const float baseline = ui_text_baseline(app, y + ROW / 2, size);
    // A label moves the buttons out with the text, into its badge and
    // action boxes.
    const render::Rect open = label ? label->badge : render::Rect{l.x + l.width - 54, y + 2, BUTTON, BUTTON};
    const render::Rect revert = label ? label->action : render::Rect{l.x + l.width - 32, y + 2, BUTTON, BUTTON};
    // A label says itself whether it carries the buttons; hovering the row is not enough then.
    const bool buttons = label ? label->has_controls : is_hovered;
    push_label_hit(hits, label, commit_target(K::FileRow, e));
    // The x where the text has to stop: 4 before the buttons, the list's edge under a label
    // without buttons, or 8 before the status letter. The letter and the buttons take turns in the
    // same place.
    float limit;
    if (buttons) {
        limit = open.x - 4;
        draw_commit_row_buttons(app, canvas, open, revert, row.entry, clip);
        push_hit(hits, open, l, commit_target(K::OpenFileButton, e));
        push_hit(hits, revert, l, commit_target(K::RevertButton, e));
    } else if (label) {
        limit = l.x + l.width;
    } else {
        const std::string_view letter(&look.letter, 1);
        const float w = text_width(canvas, letter, small);
        const float letter_x = l.x + l.width - 18 - w;
        canvas.draw_text(UI_FONT, false, false, letter, small, letter_x, ui_text_baseline(app, y + ROW / 2, small),
                         commit_color(app, look.letter_color), clip);
        limit = letter_x - 8;
    }

    const float name_x = c + 32;
    // The clip still ends at the limit when the name is not shortened, so under a label the whole
    // name is laid out and only its part inside the list is painted.
    const render::Rect name_clip = render::intersect_clip(clip, {name_x, y, std::max(limit - name_x, 0.0f), ROW});
    // Whole under a label, which shows the rest of it.
    const float name_room = label ? std::numeric_limits<float>::infinity() : std::max(limit - name_x, 0.0f);
    const ElidedText shown = elide_text(canvas, name, ElideMode::Middle, size, name_room);
    // The end of the drawn text is kept, as the folder of a flat row starts 8 after it.
    const float name_end = canvas.draw_text(UI_FONT, false, false, shown.view(), size, name_x, baseline,
                                            commit_color(app, look.name_color), name_clip);
    // Without folder rows the folder is written behind the name in dim text, so files of the same
    // name can be told apart. A file at the root has none.
    if (flat) {
        const std::string_view folder = parent_of(commit_relative_path(entry.path, context.root));
        if (!folder.empty()) {
            const float folder_x = name_end + 8;
            const float room = std::max(limit - folder_x, 0.0f);
            const ElidedText folder_text = elide_text(canvas, folder, ElideMode::Middle, small,
                                                      label ? std::numeric_limits<float>::infinity() : room);
            canvas.draw_text(UI_FONT, false, false, folder_text.view(), small, folder_x,
                             ui_text_baseline(app, y + ROW / 2, small), commit_color(app, ThemeSlot::TextDim),
                             render::intersect_clip(clip, {folder_x, y, room, ROW}));
        }
    }
    push_hit(hits, {c - 8, y + 4, BOX_HIT, BOX_HIT}, l, commit_target(K::FileCheckbox, e));
    push_hit(hits, {l.x + 8, y, l.width - 16, ROW}, l, commit_target(K::FileRow, e));
}

} // namespace

// With the root /w/app, /w/app/src/a.c becomes src/a.c. /w/application/x comes back whole, because
// the root must end at a slash and not within a name. The root itself gives empty text. The result
// is a view into path and lives no longer than it does.
std::string_view commit_relative_path(std::string_view path, std::string_view root) {
    if (root.empty() || !path.starts_with(root)) return path;
    std::string_view rest = path.substr(root.size());
    if (root.back() != '/' && !rest.empty() && rest.front() != '/') return path;
    while (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    return rest;
}

void draw_commit_list_row(App& app, render::Canvas& canvas, const CommitRowContext& context, size_t row,
                          std::vector<CommitHit>& hits, float y) {
    // A missing model or status, or a row beyond the list, draws nothing and pushes no hits.
    if (!context.model || !context.status || row >= context.model->rows.size()) return;
    // Starts from the canvas's own clip, which draw_commit_sticky_rows narrows to confine a row to
    // its band.
    const render::Rect clip = render::intersect_clip(canvas.clip, context.area);
    const CommitRow& r = context.model->rows[row];
    switch (r.kind) {
    case CommitRow::Kind::Group:
        draw_group_row(app, canvas, context, row, r, hits, y, clip);
        break;
    case CommitRow::Kind::Directory:
        draw_directory_row(app, canvas, context, row, r, hits, y, clip);
        break;
    case CommitRow::Kind::File:
        draw_file_row(app, canvas, context, row, r, hits, y, clip);
        break;
    }
}

// Has to run after the scrolling rows: it paints over them and removes their hits from the same
// vector. Each sticky row is drawn by draw_commit_list_row, so it looks like the original, and its
// hits are then rewritten.
void draw_commit_sticky_rows(App& app, render::Canvas& canvas, const CommitRowContext& context,
                             std::vector<CommitHit>& hits) {
    if (!context.model) return;
    const std::vector<CommitStickyRow> sticky =
        commit_list_sticky_rows(*context.model, context.area, app.commit_panel.scroll);
    if (sticky.empty()) return;
    const render::Rect& l = context.area;
    std::vector<CommitHit> front;
    std::vector<CommitHit> row_hits;
    float bottom = l.y;
    const render::Rect saved = canvas.clip;
    for (const CommitStickyRow& s : sticky) {
        const float k = float(s.level);
        // Level k owns the strip from k to k + 1 row heights below the list's top. A row whose
        // rect lies higher is cut at its strip and so does not cover the level above.
        const float band_top = std::max(l.y + ROW * k, l.y);
        const float band_bottom = std::min(l.y + ROW * k + ROW, l.y + l.height);
        const render::Rect band{l.x, band_top, l.width, std::max(band_bottom - band_top, 0.0f)};
        // The row painter takes its clip from the canvas and not from a parameter, so it is
        // replaced for each band and put back after the loop.
        canvas.clip = render::intersect_clip(saved, band);
        // Painted first so that the rows scrolling beneath do not show between the sticky row's
        // text and icons.
        canvas.fill_rect_in_clip(s.rect, commit_color(app, ThemeSlot::PanelBackground), {}, canvas.clip);
        if (hovered(app, K::StickyRow, s.row, s.level))
            canvas.fill_rect_in_clip(
                {l.x + HIGHLIGHT_INSET, s.rect.y + 1, std::max(l.width - 16, 0.0f), ROW - 2},
                commit_color(app, ThemeSlot::HoverFill), radii(RADIUS), canvas.clip);
        row_hits.clear();
        draw_commit_list_row(app, canvas, context, s.row, row_hits, s.rect.y);
        // Only presses on the row itself become sticky targets, told apart by row and level.
        // Checkbox hits keep their target and act as they do in the list.
        for (CommitHit hit : row_hits) {
            const uint8_t kind = hit.target.kind;
            if (kind == uint8_t(K::GroupHeader) || kind == uint8_t(K::DirectoryRow))
                hit.target = commit_target(K::StickyRow, s.row, s.level);
            // Cut to the list's width and the band's height.
            const float x0 = std::max(hit.rect.x, l.x), x1 = std::min(hit.rect.x + hit.rect.width, l.x + l.width);
            const float y0 = std::max(hit.rect.y, band.y), y1 = std::min(hit.rect.y + hit.rect.height, band.y + band.height);
            // A part lying wholly outside its band is dropped, so no empty box is left among the
            // hits.
            if (!(y1 > y0)) continue;
            hit.rect = {x0, y0, std::max(x1 - x0, 0.0f), y1 - y0};
            front.push_back(hit);
        }
        // The lowest edge reached by a sticky row, used for the separator and as the limit below
        // which the list's own hits stay.
        bottom = std::max(bottom, s.rect.y + s.rect.height);
    }
    canvas.clip = saved;
    canvas.fill_rect_in_clip({l.x, bottom - 1, l.width, 1}, commit_color(app, ThemeSlot::Separator), {},
                             render::intersect_clip(canvas.clip, l));
    // The rows scrolled under the sticky ones take no presses there.
    std::erase_if(hits, [&](const CommitHit& hit) {
        const float px = hit.rect.x + 1, py = hit.rect.y + hit.rect.height / 2;
        return l.x <= px && px < l.x + l.width && l.y <= py && py < bottom;
    });
    // Placed in front, so a search from the start meets the sticky rows before a list row whose
    // box still reaches under them.
    hits.insert(hits.begin(), front.begin(), front.end());
}

void draw_checkbox(const render::Theme& theme, const render::Rect& clip, render::Canvas& canvas, CheckState state,
                   float cx, float cy) {
    // The centre is turned into a whole corner and the outline is moved by half a unit. For cx 34
    // the box runs from 28 to 40 and the outline from 28.5 to 39.5, so the stroke of width 1
    // covers full pixels and stays within the box.
    const float bx = std::round(cx - 6), by = std::round(cy - 6);
    const float x0 = bx + 0.5f, y0 = by + 0.5f, x1 = x0 + 11, y1 = y0 + 11, r = 3;
    // Four sides and four quarter arcs, clockwise from the top. With y pointing down the angles
    // grow clockwise, so 1.5 PI is up and the top right corner runs from there to 2 PI.
    const std::array<render::Shape, 8> outline = {
        render::line_shape(x0 + r, y0, x1 - r, y0),
        render::arc_shape(x1 - r, y0 + r, r, 1.5f * PI, 2 * PI),
        render::line_shape(x1, y0 + r, x1, y1 - r),
        render::arc_shape(x1 - r, y1 - r, r, 0, 0.5f * PI),
        render::line_shape(x1 - r, y1, x0 + r, y1),
        render::arc_shape(x0 + r, y1 - r, r, 0.5f * PI, PI),
        render::line_shape(x0, y1 - r, x0, y0 + r),
        render::arc_shape(x0 + r, y0 + r, r, PI, 1.5f * PI),
    };
    const render::Color accent = theme.color(ThemeSlot::Accent);
    if (state == CheckState::Unchecked) {
        canvas.stroke_shapes(outline, faded(theme.color(ThemeSlot::TextDim), 0.55f), clip, 1);
        return;
    }
    // Checked and mixed share the tinted box and differ only in the mark, a tick or a dash.
    canvas.fill_rect_in_clip({bx, by, 12, 12}, faded(accent, 0.16f), radii(3), clip);
    canvas.stroke_shapes(outline, faded(accent, 0.6f), clip, 1);
    if (state == CheckState::Checked) {
        const std::array<render::Shape, 2> tick = {render::line_shape(bx + 3, by + 6.2f, bx + 5.2f, by + 8.4f),
                                                   render::line_shape(bx + 5.2f, by + 8.4f, bx + 9.2f, by + 3.8f)};
        canvas.stroke_shapes(tick, accent, clip, 1.5f);
    } else {
        const std::array<render::Shape, 1> dash = {render::line_shape(bx + 3, by + 6, bx + 9, by + 6)};
        canvas.stroke_shapes(dash, accent, clip, 1.5f);
    }
}

void draw_commit_chevron(const App& app, render::Canvas& canvas, size_t row, bool expanded,
                         const render::Color& color, const render::Rect& clip, float cx, float cy) {
    // The turn of the chevron, from 0 for pointing right to 1 for pointing down.
    float f = expanded ? 1 : 0;
    const std::optional<CommitToggleAnimation>& toggle = app.commit_panel.toggle;
    // Only the row that was just toggled moves. The sticky copy of a row is drawn with the same
    // index and so turns along with it.
    if (toggle && toggle->row == row && toggle->animation.running()) {
        const float e = toggle->animation.eased(shell::monotonic_now());
        // Closing plays the same curve backwards, starting from the open position.
        f = toggle->expanding ? e : 1 - e;
    }
    // Rotates a fixed shape about its centre. At f 0 it runs from (-1.5, -3) through the tip (1.5,
    // 0) to (-1.5, 3); at f 1 the tip is at (0, 1.5), below the centre.
    const float theta = f * PI / 2, c = std::cos(theta), s = std::sin(theta);
    const std::array<render::Shape, 2> shapes = {
        render::line_shape(cx - 1.5f * c + 3 * s, cy - 1.5f * s - 3 * c, cx + 1.5f * c, cy + 1.5f * s),
        render::line_shape(cx + 1.5f * c, cy + 1.5f * s, cx - 1.5f * c - 3 * s, cy - 1.5f * s + 3 * c)};
    canvas.stroke_shapes(shapes, color, clip, CHEVRON_STROKE);
}

// Returns the number of segments and the width as commit_path_label draws them. For src/app that
// is 2, and the widths of src, of app and of a slash with 4 on either side. Empty text counts as
// one segment of width 0.
std::pair<size_t, float> commit_path_label_width(render::FontSet& fonts, std::string_view text, float size) {
    size_t segments = 1;
    float width = 0;
    const float slash = fonts.text_width(UI_FONT, "/", size) + 8;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('/', start);
        // When no slash is left, end is npos and the count is still huge after the subtraction, so
        // substr takes the rest of the text.
        width += fonts.text_width(UI_FONT, text.substr(start, end - start), size);
        if (end == std::string_view::npos) break;
        width += slash;
        ++segments;
        start = end + 1;
    }
    return {segments, width};
}

// Draws a path with spaced, dim separators and returns the x where it ends. The text is shortened
// only when elide is set and it is wider than max_width; otherwise it is drawn whole and the clip
// alone limits it.
float commit_path_label(const App& app, render::Canvas& canvas, const render::Rect& box, std::string_view text,
                        bool elide, float max_width, const render::Rect& clip) {
    const float size = app.fonts.ui_font_size;
    const float baseline = ui_text_baseline(app, box.y + box.height / 2, size);
    const render::Color ink = commit_color(app, ThemeSlot::Text),
                        faint = commit_color(app, ThemeSlot::TextDim);
    std::vector<std::string_view> pieces;
    // Declared outside the branch because the pieces are views into the shortened text and are
    // still read by the drawing loop at the end.
    std::string spaced;
    std::optional<ElidedText> shortened;
    const auto [segments, width] = commit_path_label_width(canvas.fonts, text, size);
    if (elide && width > max_width) {
        // Shorten the path as read with spaced separators, then split it
        // again: the ellipsis may have eaten whole segments.
        spaced.reserve(text.size() + 2 * segments);
        for (char ch : text)
            if (ch == '/')
                spaced += " / ";
            else
                spaced += ch;
        // The shortening measures " / " as plain text, while the drawing uses a slash and 8. If
        // these are 10 and 12 wide, a path of three segments in a room of 100 is shortened to 96,
        // leaving 2 for each separator.
        const float per_separator = canvas.fonts.text_width(UI_FONT, "/", size) + 8 -
                                    canvas.fonts.text_width(UI_FONT, " / ", size);
        shortened.emplace(elide_text(canvas, spaced, ElideMode::Middle, size,
                                     max_width - per_separator * float(segments - 1)));
        const std::string_view s = shortened->view();
        size_t start = 0;
        while (true) {
            const size_t end = s.find('/', start);
            std::string_view piece = s.substr(start, end == std::string_view::npos ? end : end - start);
            // The blanks put around the slashes are taken off again, as the drawing adds its own
            // spacing. Pieces left empty are dropped so that no separators follow each other.
            while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t'))
                piece.remove_prefix(1);
            while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t'))
                piece.remove_suffix(1);
            if (!piece.empty()) pieces.push_back(piece);
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    } else {
        // Empty pieces are kept here, which matches commit_path_label_width, where an empty
        // segment still adds its separator.
        size_t start = 0;
        while (true) {
            const size_t end = text.find('/', start);
            pieces.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }
    float x = box.x;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            // The 4 on either side of the slash are the 8 in commit_path_label_width; the two have
            // to change together or measured and drawn widths drift apart.
            x += 4;
            x = canvas.draw_text(UI_FONT, false, false, "/", size, x, baseline, faint, clip);
            x += 4;
        }
        x = canvas.draw_text(UI_FONT, false, false, pieces[i], size, x, baseline, ink, clip);
    }
    return x;
}

// Only paints: the boxes come from the caller, who also pushes the hits for them. The entry index
// has to be the one used in those hits, otherwise the hover look does not appear.
void draw_commit_row_buttons(const App& app, render::Canvas& canvas, const render::Rect& open,
                             const render::Rect& revert, size_t entry, const render::Rect& clip) {
    const bool over_open = hovered(app, K::OpenFileButton, entry);
    const bool over_revert = hovered(app, K::RevertButton, entry);
    if (over_open)
        canvas.fill_rect_in_clip(open, commit_color(app, ThemeSlot::HoverFill), radii(RADIUS), clip);
    {
        // The icon is 10 by 12, so half of that is taken off the box's middle, and rounding keeps
        // it on whole pixels.
        const float cx = open.x + open.width / 2, cy = open.y + open.height / 2;
        draw_document_icon(canvas, commit_color(app, over_open ? ThemeSlot::Text : ThemeSlot::TextSecondary),
                           clip, std::round(cx - 5), std::round(cy - 6), 10, 12);
    }
    if (over_revert)
        canvas.fill_rect_in_clip(revert, commit_color(app, ThemeSlot::HoverFill), radii(RADIUS), clip);
    const float cx = revert.x + revert.width / 2, cy = revert.y + revert.height / 2;
    // An arrow bent to the left in a 10 by 10 field around the centre: up from the lower right,
    // over a corner made of two short slanted lines, left along the shaft, then the two strokes of
    // the head.
    const std::array<render::Shape, 6> arrow = {
        render::line_shape(cx + 5, cy + 5, cx + 5, cy),
        render::line_shape(cx + 5, cy, cx + 4, cy - 1.5f),
        render::line_shape(cx + 4, cy - 1.5f, cx + 2.5f, cy - 2),
        render::line_shape(cx + 2.5f, cy - 2, cx - 5, cy - 2),
        render::line_shape(cx - 5, cy - 2, cx - 2, cy - 5),
        render::line_shape(cx - 5, cy - 2, cx - 2, cy + 1),
    };
    canvas.stroke_shapes(arrow, commit_color(app, over_revert ? ThemeSlot::Text : ThemeSlot::TextSecondary),
                         clip, 1.25f);
}

std::optional<CommitRowLabel> commit_row_label(const App& app, const std::vector<git::GitStatusEntry>& entries,
                                               const CommitRow& row, std::string_view root) {
    // Together with HIGHLIGHT_INSET this is the x of the name in the drawn row: at depth 0, 74 and
    // 8 make the 82 used by draw_directory_row, and a file's name in the tree starts there too.
    const float tree_offset = (float(row.depth) + 1) * INDENT + 58;
    // Group rows never get a label, and neither does a file row whose entry is not in the status
    // list.
    if (row.kind == CommitRow::Kind::Group) return std::nullopt;
    CommitRowLabel label;
    if (row.kind == CommitRow::Kind::Directory) {
        label.name = row.name;
        label.name_color = commit_color(app, ThemeSlot::Text);
        label.background = commit_color(app, ThemeSlot::HoverFill);
        label.offset = tree_offset;
        label.directory = true;
        return label;
    }
    if (row.entry >= entries.size()) return std::nullopt;
    const git::GitStatusEntry& entry = entries[row.entry];
    const CommitPanel& panel = app.commit_panel;
    label.name = platform::utf8_lossy(file_name_of(entry.path));
    label.name_color = commit_color(app, status_look(entry_display_status(entry)).name_color);
    if (panel.flat) {
        // The same folder text as in the flat row, left unset for a file at the root so that no
        // gap is counted for it.
        const std::string_view folder = parent_of(commit_relative_path(entry.path, root));
        if (!folder.empty()) label.folder = platform::utf8_lossy(folder);
    }
    // The same rule as in draw_file_row. The two have to agree, or the label's background would
    // differ from the highlight it continues.
    const bool selected = !panel.multi_selection.empty()
                              ? platform::path_set_contains(panel.multi_selection, entry.path)
                              : panel.selected && platform::paths_equal(*panel.selected, entry.path);
    label.background = commit_color(
        app, selected ? (list_focused(app) ? ThemeSlot::SelectionFocused : ThemeSlot::SelectionUnfocused)
                      : ThemeSlot::HoverFill);
    // A flat row has no indent: 58 and the inset of 8 make 66, which is its checkbox at 34 plus
    // 32.
    label.offset = panel.flat ? 58 : tree_offset;
    return label;
}

// Returns the x of the label's right end, not a width. With x 8, offset 58, a name of 60 and a
// folder of 40 it is 174, the gap of 8 included.
float commit_row_label_width(const App& app, render::FontSet& fonts, const CommitRowLabel& label, float x) {
    const float size = app.fonts.ui_font_size;
    // A directory's name can hold several segments and is measured with the spaced separators it
    // is drawn with; as plain text the result would not match.
    const float name = label.directory ? commit_path_label_width(fonts, label.name, size).second
                                       : fonts.text_width(UI_FONT, label.name, size);
    float right = x + label.offset + name;
    if (label.folder) right += 8 + fonts.text_width(UI_FONT, *label.folder, app.fonts.ui_font_size_small);
    return right;
}

// Draws the status letter centred in the given box, with the same letter and colour as in the row,
// since both come from status_look.
void commit_row_badge(const App& app, render::Canvas& canvas, const render::Rect& box,
                      const git::GitStatusEntry& entry, const render::Rect& clip) {
    const StatusLook look = status_look(entry_display_status(entry));
    const std::string_view letter(&look.letter, 1);
    const float small = app.fonts.ui_font_size_small;
    const float w = text_width(canvas, letter, small);
    canvas.draw_text(UI_FONT, false, false, letter, small, box.x + (box.width - w) / 2,
                     ui_text_baseline(app, box.y + box.height / 2, small), commit_color(app, look.letter_color), clip);
}

render::Color commit_color(const App& app, ThemeSlot slot) {
    return app.theme->color(slot);
}

} // namespace zand::app
