// The press handlers of the window frame, the find bar, quick open, the
// sidebar, the file tree and the settings page, and the hit tests the hover
// shares with them.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/paint/find_bar_layout.h"
#include "zand-app/editor/state/find_bar_button.h"
#include "zand-app/frame/state/overlay_layer.h"
#include "zand-app/git/state/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/settings/keys_page.h"
#include "zand-app/settings/state/keys_page_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/overflow_label.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/terminal/state/terminal_chrome_region.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/tree_rows.h"
#include "zand-i18n/format_message.h"
#include "zand-workspace/file_tree.h"

#include <cmath>
#include <utility>

namespace zand::app {

namespace {

// A second title bar press counts as a repeat below both limits, which are exclusive: exactly 400
// ms, or 4 units on either axis, already makes it a new first press.
constexpr std::chrono::milliseconds TITLE_REPEAT_INTERVAL{400};
constexpr float TITLE_REPEAT_DISTANCE = 4;
// The answer of find_bar_hit for a point on no button. It has to be tested before the value is
// turned into a FindBarButton.
constexpr uint8_t FIND_BAR_NONE = 255;
// The find bar's first line; below it lies the replace line.
constexpr float FIND_ROW_HEIGHT = 36;
// Quick open: the field band, where its list starts, the margin below the
// list, the places popup's footer and the list's rows.
constexpr float QUICK_OPEN_FIELD_BAND = 36;
// The list starts 6 below the 36-high field band, and a press in that gap picks no row.
constexpr float QUICK_OPEN_LIST_TOP = 42;
constexpr float QUICK_OPEN_LIST_MARGIN = 12;
constexpr float QUICK_OPEN_PLACES_FOOTER = 28;
constexpr float QUICK_OPEN_ROW_HEIGHT = 24;
// The sidebar's panels start below its header.
constexpr float SIDEBAR_PANEL_TOP = 46;
// The buttons at the right end of the search view's result rows.
constexpr float SEARCH_ROW_BUTTON = 20;
// Measured from the list's right edge to the left edge of the dismiss button. With the edge at 300
// the button spans 271 to 291, and the replace button, one step of 22 further left, spans 249 to
// 269.
constexpr float SEARCH_DISMISS_INSET = 29;
constexpr float SEARCH_REPLACE_STEP = 22;
constexpr float SEARCH_ROW_BUTTON_TOP = 2;

// The ids that sidebar_view_buttons gives its buttons, as they arrive in the target's `a`.
// sidebar_panel_press ignores other ids.
constexpr uint8_t VIEW_FILES = 0, VIEW_SEARCH = 1, VIEW_COMMIT = 2;

// A part of the window that is not on screen has an empty rectangle, so a zero width or height
// means there is nothing to hit.
bool shown(const Rect& r) {
    return r.width > 0 && r.height > 0;
}

// The sidebar takes the point: it is shown and holds it, or the commit
// view's floating row actions hold it.
bool sidebar_holds(const App& app, float x, float y) {
    const Rect& sidebar = app.layout.sidebar;
    if (sidebar.width > 0 && rect_holds(sidebar, x, y)) return true;
    return app.sidebar.view == SidebarView::Commit && app.hits.commit_row_actions &&
           rect_holds(app.hits.commit_row_actions->strip, x, y);
}

// The resize handle can lie over the sidebar's own area. The sidebar's hit test and press both
// give way to it below the header, so that a press there can start a resize.
bool on_sidebar_splitter(const App& app, float x, float y) {
    return shown(app.layout.sidebar_resize_handle) && rect_holds(app.layout.sidebar_resize_handle, x, y);
}

PointerTarget target(PointerTargetKind kind, uint64_t a = 0, uint64_t b = 0) {
    return PointerTarget{kind, a, b, 0};
}

// The search view below its header: controls, then the result rows and
// their buttons. None below the last row, so that later layers answer.
std::optional<PointerTarget> search_view_target(const App& app, float x, float y) {
    // The layout is asked for anew on each call, and both the hover and the press go through here,
    // so the two agree on what lies under a point.
    const SearchPanelLayout panel = app.search_results_layout();
    const bool replace_shown = app.search_panel.replace_shown;
    uint8_t control = search_panel_hit(panel, replace_shown, x, y);
    if (control != SEARCH_CONTROL_NONE) return target(PointerTargetKind::SearchPanelControl, control);
    // Still inside the search view but on no control and outside the list: the answer is an empty
    // target, not nullopt, so the view keeps the point to itself.
    if (!rect_holds(panel.list, x, y)) return target(PointerTargetKind::None);
    const float scroll = app.search_panel.scroll;
    // Scrolling moves the rows up, so the scroll is added to the distance from the list's top
    // before dividing by the row pitch. The result stays a float until it is checked against the
    // row count, because converting a negative or oversized float to size_t is undefined.
    float offset = std::floor((y - panel.list.y + scroll) / SEARCH_ROW_PITCH);
    if (!(offset >= 0) || offset >= float(app.search_panel.rows.size())) return std::nullopt;
    size_t row = size_t(offset);
    // The inverse of the division above: the row's top edge on screen, with the scroll taken off
    // again, plus the buttons' inset. The buttons have to be tested before the row, which lies
    // under them.
    float top = panel.list.y + offset * SEARCH_ROW_PITCH - scroll + SEARCH_ROW_BUTTON_TOP;
    Rect dismiss{panel.list.x + panel.list.width - SEARCH_DISMISS_INSET, top, SEARCH_ROW_BUTTON,
                 SEARCH_ROW_BUTTON};
    if (rect_holds(dismiss, x, y)) return target(PointerTargetKind::SearchResultAction, row, 1);
    Rect replace{dismiss.x - SEARCH_REPLACE_STEP, top, SEARCH_ROW_BUTTON, SEARCH_ROW_BUTTON};
    // While the replace line is hidden this spot belongs to the row itself. The second payload
    // tells the buttons apart: 0 replaces, 1 dismisses, as sidebar_panel_press reads it.
    if (replace_shown && rect_holds(replace, x, y))
        return target(PointerTargetKind::SearchResultAction, row, 0);
    return target(PointerTargetKind::SearchResultRow, row);
}

// The file tree's row under a point: a pinned ancestor first.
struct TreeRowHit {
    size_t row = 0;
    bool pinned = false;
};

// Takes y before x, unlike the other hit tests here. Pinned rows are tested by their rectangles,
// while ordinary rows go by height alone, so x plays no part in finding those. Both results are
// checked against the current row count, so a hit can be used as an index into the rows, and a hit
// also means that the tree exists.
std::optional<TreeRowHit> tree_row_hit(const App& app, float y, float x) {
    if (!app.file_tree) return std::nullopt;
    if (y >= app.layout.file_tree.y)
        for (const PinnedTreeRow& pinned : app.tree_pinned_rows())
            if (rect_holds(pinned.rect, x, y) && pinned.row < app.file_tree->rows.size())
                return TreeRowHit{pinned.row, true};
    std::optional<size_t> row = app.tree_row_at(y).row_index();
    if (!row || *row >= app.file_tree->rows.size()) return std::nullopt;
    return TreeRowHit{*row, false};
}

// Control: the row joins or leaves the multi-selection, which starts from
// the cursor row when empty.
void tree_toggle_row(workspace::FileTree& tree, size_t row) {
    const std::string& path = tree.rows[row].path();
    // With the cursor on row 2 and nothing selected, Control on row 5 first adds row 2 and then
    // row 5, which leaves both selected. Control on row 2 itself adds it and takes it out again,
    // which leaves the selection empty.
    if (tree.selection.empty() && tree.cursor && *tree.cursor < tree.rows.size())
        platform::path_set_insert(tree.selection, tree.rows[*tree.cursor].path());
    if (platform::path_set_contains(tree.selection, path))
        tree.selection.erase(path);
    else
        platform::path_set_insert(tree.selection, path);
    // An emptied selection falls back to a plain cursor on the row. Otherwise the cursor is
    // assigned directly, without tree_set_cursor, so that the selection just built is left alone.
    if (tree.selection.empty())
        workspace::tree_set_cursor(tree, row);
    else
        tree.cursor = row;
}

} // namespace

// The first press is remembered and starts a window move; a quick second one nearby toggles
// maximised instead. Presses at (50, 10) and 300 ms later at (53, 12) are 3 and 2 apart, so they
// form a pair. The pair leaves nothing stored, so the press after it starts a move again.
void App::title_bar_press(float x, float y) {
    // Read once: a third quick press counts as a first one again.
    std::optional<TitleBarPress> last = std::exchange(pointer.title_bar_press, std::nullopt);
    Instant now = shell::monotonic_now();
    if (last && now - last->at < TITLE_REPEAT_INTERVAL && std::fabs(x - last->x) < TITLE_REPEAT_DISTANCE &&
        std::fabs(y - last->y) < TITLE_REPEAT_DISTANCE) {
        if (native_window) native_window->set_maximized(!native_window->is_maximized());
        return;
    }
    pointer.title_bar_press = TitleBarPress{now, x, y};
    // A compositor that refuses the move leaves the press without effect.
    if (native_window) native_window->start_interactive_move();
}

// A press on a button runs its action; one elsewhere on the bar picks a field by height alone.
// With the bar's top at 100, y = 135 goes to the find field and y = 136 to the replace field.
void App::find_bar_press(float x, float y) {
    const Rect& bar = layout.find_bar;
    uint8_t control = find_bar_hit(find_bar_layout(bar), x, y);
    if (control != FIND_BAR_NONE) {
        // A button keeps the field that has the keys.
        if (focus != Focus::FindField && focus != Focus::ReplaceField) focus = Focus::FindField;
        find_bar_action(FindBarButton(control));
        return;
    }
    // The focus has to be set before click_at, which is handed the point but not the field.
    focus = y < bar.y + FIND_ROW_HEIGHT ? Focus::FindField : Focus::ReplaceField;
    TextField::click_at(*this, x, y);
}

// Works from the box's top down: field band, gap, list, then the margin or footer, where a press
// does nothing. A press outside the box only closes the popup, and one on a row selects and
// accepts it at once.
void App::quick_open_press(float x, float y) {
    if (!quick_open.visible) return;
    const Rect& box = layout.quick_open;
    if (!rect_holds(box, x, y)) {
        close_quick_open();
        return;
    }
    focus = Focus::QuickOpen;
    if (y < box.y + std::min(box.height, QUICK_OPEN_FIELD_BAND)) {
        // The places popup's band shows where it is anchored; it takes no clicks.
        if (!quick_open.places_open()) TextField::click_at(*this, x, y);
        return;
    }
    float below_field = box.height - QUICK_OPEN_FIELD_BAND;
    float footer = quick_open.places_open() ? QUICK_OPEN_PLACES_FOOTER : 0;
    float list_top = box.y + QUICK_OPEN_LIST_TOP;
    // A box 300 high has 264 below the field, which less the margin of 12 gives a list of 252,
    // from 42 to 294. With the places footer it is 224. The clamps keep the height from going
    // negative in a box too short for its parts.
    float list_height =
        std::max(0.0f, below_field - QUICK_OPEN_LIST_MARGIN - std::min(std::max(below_field, 0.0f), footer));
    if (!(y >= list_top && y < list_top + list_height)) return;
    // With the list's top at 142 and a scroll of 30, a press at y = 160 gives (18 + 30) / 24 = 2,
    // the third row. The comparison with the result count comes before the conversion to size_t
    // and also covers an empty list.
    float row = std::floor((y - list_top + quick_open.scroll) / QUICK_OPEN_ROW_HEIGHT);
    if (!(row >= 0) || row >= float(quick_open.result_count)) return;
    // quick_open_accept takes no row, so the selection has to be moved to the pressed one first.
    quick_open.selected = size_t(row);
    quick_open_accept();
}

// The answer has three forms: a target, an empty target where the sidebar keeps the point although
// nothing there reacts, and nullopt where other layers may answer. The header's buttons are tested
// first, whichever view is shown.
std::optional<PointerTarget> App::sidebar_target_at(float x, float y) const {
    if (!sidebar_holds(*this, x, y)) return std::nullopt;
    for (const HitRect& button : sidebar_view_buttons())
        if (rect_holds(button.rect, x, y)) return target(PointerTargetKind::SidebarViewButton, button.id);
    if (rect_holds(hits.sidebar_title, x, y)) return target(PointerTargetKind::SidebarTitleButton);
    if (rect_holds(hits.branch_pill, x, y)) return target(PointerTargetKind::BranchPill);
    const Rect& sidebar_rect = layout.sidebar;
    if (this->sidebar.view == SidebarView::Commit && y >= SIDEBAR_PANEL_TOP) {
        if (on_sidebar_splitter(*this, x, y)) return std::nullopt;
        // Painting order: the sticky rows' hits come first and win over the
        // rows scrolled under them.
        for (const CommitHit& hit : commit_panel.hits)
            if (rect_holds(hit.rect, x, y)) return PointerTarget::git_panel(hit.target);
        return target(PointerTargetKind::None);
    }
    if (this->sidebar.view == SidebarView::Search && y >= SIDEBAR_PANEL_TOP && x >= sidebar_rect.x &&
        x < sidebar_rect.x + sidebar_rect.width && y < sidebar_rect.y + sidebar_rect.height) {
        if (on_sidebar_splitter(*this, x, y)) return std::nullopt;
        return search_view_target(*this, x, y);
    }
    return std::nullopt;
}

// Header buttons are answered first and return. Below the header the shown view decides: search
// controls and rows, then text fields, then the commit panel's own targets. The targets come from
// sidebar_target_at, so a press acts on what the hover shows.
void App::sidebar_panel_press(float x, float y) {
    if (!sidebar_holds(*this, x, y)) return;
    needs_redraw = true;
    std::optional<PointerTarget> hit = sidebar_target_at(x, y);
    // Here nullopt and an empty target come to the same: no button was hit, but a text field may
    // still take the press further down.
    PointerTargetKind kind = hit ? hit->kind : PointerTargetKind::None;
    if (kind == PointerTargetKind::SidebarViewButton) {
        switch (hit->a) {
        case VIEW_FILES:
            set_sidebar_search_shown(SidebarView::Files);
            if (!sidebar_visible) set_sidebar_visible(true);
            focus = Focus::FileTree;
            break;
        case VIEW_SEARCH:
            open_search_panel(false);
            break;
        case VIEW_COMMIT:
            // Without a repository the view and the focus stay as they were and the user only gets
            // the notice.
            if (!git.repository_root) {
                show_notice(i18n::format_message_current("git-not-a-repository", {}));
                break;
            }
            if (!sidebar_visible) set_sidebar_visible(true);
            set_sidebar_search_shown(SidebarView::Commit);
            refresh_git_status();
            focus = Focus::GitPanelField;
            break;
        default:
            break;
        }
        return;
    }
    if (kind == PointerTargetKind::SidebarTitleButton) {
        open_sidebar_menu_primary();
        return;
    }
    if (kind == PointerTargetKind::BranchPill) {
        open_sidebar_menu_secondary();
        return;
    }
    // Guards the part below the header. The handle is tested again because sidebar_target_at
    // reports it as nullopt, which by itself would let the press go on to the fields.
    if (y < SIDEBAR_PANEL_TOP || !sidebar_visible || on_sidebar_splitter(*this, x, y)) return;
    if (sidebar.view == SidebarView::Search) {
        switch (kind) {
        case PointerTargetKind::SearchPanelControl:
            search_panel_command(SearchPanelControl(uint8_t(hit->a)));
            return;
        case PointerTargetKind::SearchResultRow:
            click_result_row(size_t(hit->a));
            return;
        case PointerTargetKind::SearchResultAction:
            if (hit->b == 1)
                dismiss_search_result(size_t(hit->a));
            else
                replace_result(size_t(hit->a));
            return;
        default:
            break;
        }
    }
    // The fields come before the commit panel's action, so a press in the message box places the
    // caret even where a panel target covers the same point.
    if (sidebar.view == SidebarView::Search || sidebar.view == SidebarView::Commit) {
        if (std::optional<Focus> field = field_focus_at(x, y)) {
            focus = *field;
            TextField::click_at(*this, x, y);
            return;
        }
    }
    if (sidebar.view == SidebarView::Commit && kind == PointerTargetKind::GitPanel)
        commit_panel_action(hit->git_panel_target());
}

// Finds the text field under a point without changing the focus; the sidebar and the terminal tab
// strip use it before click_at. The first match wins. Search fields that are folded away are
// skipped, since their boxes must not take a press while hidden.
std::optional<Focus> App::field_focus_at(float x, float y) const {
    if (shown(layout.find_bar)) {
        FindBarLayout bar = find_bar_layout(layout.find_bar);
        if (rect_holds(bar.query_field, x, y)) return Focus::FindField;
        if (rect_holds(bar.replace_field, x, y)) return Focus::ReplaceField;
    }
    if (prompt_field && rect_holds(top_bar_prompt_rect(layout.editor_area, prompt_kind), x, y)) return Focus::Prompt;
    if (terminal.rename && chrome_region_at(x, y) == TerminalChromeRegion::RenameField)
        return Focus::TerminalTabRename;
    if (layout.sidebar.width > 0 && sidebar.view == SidebarView::Search) {
        const SearchPanelLayout panel = search_results_layout();
        if (rect_holds(panel.query_box, x, y)) return Focus::SearchQuery;
        if (search_panel.replace_shown && rect_holds(panel.replace_box, x, y)) return Focus::SearchReplace;
        if (search_panel.filters_shown && rect_holds(panel.include_box, x, y)) return Focus::SearchInclude;
        if (search_panel.filters_shown && rect_holds(panel.exclude_box, x, y)) return Focus::SearchExclude;
    }
    if (layout.sidebar.width > 0 && sidebar.view == SidebarView::Commit &&
        rect_holds(commit_panel_layout(shell::monotonic_now()).message_box, x, y))
        return Focus::GitPanelField;
    return std::nullopt;
}

// Control toggles a row, Shift extends the selection, and a plain press moves the cursor and
// records a TreePress that may become a drag. Control is tested first, so it wins when both are
// held.
void App::tree_press(float x, float y) {
    focus = Focus::FileTree;
    std::optional<TreeRowHit> hit = tree_row_hit(*this, y, x);
    const shell::Modifiers& mods = input_state.modifiers;
    if (!hit) {
        // The click is counted before the modifiers are looked at, so a press with Shift or
        // Control counts towards a double click too, though it leaves cursor and selection alone.
        uint8_t count = note_click(x, y);
        if (mods.shift || mods.ctrl) return;
        if (file_tree) workspace::tree_set_cursor(*file_tree, std::nullopt);
        if (count == 2) new_tree_entry(true, TextField{}, std::nullopt);
        needs_redraw = true;
        return;
    }
    workspace::FileTree& tree = *file_tree;
    needs_redraw = true;
    if (mods.ctrl) {
        tree_toggle_row(tree, hit->row);
        return;
    }
    if (mods.shift) {
        workspace::tree_extend_selection(tree, hit->row);
        return;
    }
    // A plain press on one of several selected rows keeps the selection, so that the whole group
    // can be dragged. With rows 2 and 5 selected, pressing 5 drags both, while pressing 3 moves
    // the cursor there and drags only that entry.
    bool in_multi = tree.selection.size() >= 2 && workspace::tree_is_selected(tree, hit->row);
    if (!in_multi) workspace::tree_set_cursor(tree, hit->row);
    const workspace::TreeEntry& entry = tree.rows[hit->row].entry();
    TreePress press;
    press.pressed = entry.path;
    if (in_multi)
        for (const std::string& root : workspace::tree_selected_roots(tree))
            press.dragged.emplace_back(root);
    else
        press.dragged = {entry.path};
    // A pinned row is marked here so that the release can tell it from an ordinary one.
    press.select_on_release = hit->pinned;
    press.name = entry.name;
    press.is_folder = !entry.is_file;
    press.x = x;
    press.y = y;
    input_state.tree_press = std::move(press);
}

// A press outside the panel closes the page. Inside, an open field edit is finished first unless
// the press is on that same field, and then the hit is carried out.
void App::settings_page_press(float x, float y) {
    using Kind = SettingsHit::Kind;
    needs_redraw = true;
    settings_page.focus_ring = false;
    const SettingsLayout l = settings_layout();
    if (!rect_holds(l.panel, x, y)) {
        close_settings_page();
        return;
    }
    // The hit is looked up before the edit below is committed, so it reflects the layout from
    // before that commit.
    std::optional<SettingsHit> hit = settings_hit_at(l, settings_page.link_rects, x, y);
    SettingsPageState& page = settings_page;
    // Worked out while the edit still exists. The switch below needs the answer after the edit may
    // have ended, to choose between placing the caret and starting a new edit.
    bool on_edited_row =
        page.field_edit && hit && hit->kind == Kind::Field && hit->row == page.field_edit->row;
    if (page.field_edit && !on_edited_row) {
        // A refused text stays explained under its row after the edit ends.
        commit_settings_field();
        std::optional<SettingsFieldNotice> notice = page.field_notice;
        end_settings_field_edit();
        page.field_notice = std::move(notice);
    }
    if (!hit) {
        // A line of the shortcut list becomes the selected one.
        if (l.page == SettingsPage::Keys) {
            KeysPageLayout keys = shortcut_groups();
            uint32_t index = 0;
            // Lines scrolled out of the viewport may still have rectangles, so the viewport is
            // tested first. The index runs on across the groups: with 3 lines in the first group,
            // the second line of the next one has index 4.
            if (rect_holds(keys.viewport, x, y))
                for (const KeysPageGroupLayout& group : keys.groups)
                    for (const KeysPageLine& line : group.lines) {
                        if (rect_holds(line.rect, x, y)) keys_page.keys_list_selection = index;
                        ++index;
                    }
        }
        return;
    }
    switch (hit->kind) {
    case Kind::Page:
        select_settings_page(hit->page);
        break;
    case Kind::Field:
        page.focused_row = hit->row;
        // A field press has three outcomes: the row being edited gets the caret, a row with a
        // language opens its menu, and any other row starts an edit.
        if (on_edited_row) {
            focus = Focus::SettingsField;
            TextField::click_at(*this, x, y);
        } else if (hit->row.has_language()) {
            open_settings_row_menu(hit->row);
        } else {
            begin_settings_field_edit(hit->row);
        }
        break;
    case Kind::Button:
        page.focused_row = hit->row;
        open_settings_row_menu(hit->row);
        break;
    case Kind::Toggle:
        page.focused_row = hit->row;
        toggle_setting(hit->row);
        break;
    case Kind::InstallLink:
        page.focused_row = hit->row;
        settings_row_command(hit->row, MenuActionTag::ToolInstallHelp, 0);
        break;
    case Kind::StepDown:
    case Kind::StepUp:
        page.focused_row = hit->row;
        step_numeric_setting(hit->row.id, hit->kind == Kind::StepUp);
        break;
    case Kind::ThemeModeSegment:
        // The focused row is built from its id here rather than taken from the hit, and the theme
        // cards below do the same, with the dark flag choosing both the row and the mode whose
        // theme changes.
        page.focused_row = SettingsRow{SettingsRowId::ThemeMode, {}};
        set_theme_mode(hit->mode);
        break;
    case Kind::ThemeCard:
        page.focused_row = SettingsRow{hit->dark ? SettingsRowId::DarkTheme : SettingsRowId::LightTheme, {}};
        set_theme_for_mode(hit->dark, hit->card);
        break;
    case Kind::ShortcutSearch:
        // Recording ends before the search field takes the focus, so that typed keys are not
        // recorded as a shortcut.
        keys_page.key_recording = false;
        focus = Focus::ShortcutsSearch;
        TextField::click_at(*this, x, y);
        break;
    case Kind::RecordKeys:
        toggle_key_recording();
        break;
    case Kind::Close:
        close_settings_page();
        break;
    }
}

} // namespace zand::app
