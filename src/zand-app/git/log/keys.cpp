// The history tab's keys (the commit list, or the changed files of the
// details pane) and what its painted targets do when pressed.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/internal.h"
#include "zand-app/git/log/details_text.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/operations.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <set>

namespace zand::app {

namespace {

using shell::NamedKey;

// Every changed-file row is this tall. `reveal_focused_file` works out a row's place by
// multiplying it, so it has to agree with the step at which the rows are painted.
constexpr float FILE_ROW_HEIGHT = 26;
// The focused file row stays this far inside the pane's top, and above its
// bottom (where the key hints are).
constexpr float FILE_ROW_TOP_MARGIN = 8, FILE_ROW_BOTTOM_MARGIN = 30;
constexpr float MENU_GAP = 4;
// The author menu offers at most this many names, plus the filtered author when the cut left that
// one out.
constexpr size_t AUTHOR_CHOICES = 30;

// Keeps the focused changed file in view, placed by the painter's first
// file row.
void reveal_focused_file(App& app, GitLogTab& tab) {
    // Until a first file row has been painted there is no position to count from, so the scroll
    // stays as it is.
    if (!app.git_log.git_details_first_file_top) return;
    const render::Rect pane = active_git_log_layout(app).details;
    // `top` is the row's place before scrolling; the tests subtract the scroll. With the first row
    // at 200 and index 3 it is 278. In a pane starting at 100 and scrolled by 200 the row would
    // lie at 78, above the 108 limit, so the scroll becomes 278 - 100 - 8 = 170, which puts the
    // row at exactly 108.
    const float top = *app.git_log.git_details_first_file_top + FILE_ROW_HEIGHT * float(app.git_log.git_details_file_index);
    if (top - tab.details_scroll < pane.y + FILE_ROW_TOP_MARGIN)
        tab.details_scroll = top - pane.y - FILE_ROW_TOP_MARGIN;
    else if (top + FILE_ROW_HEIGHT - tab.details_scroll > pane.y + pane.height - FILE_ROW_BOTTOM_MARGIN)
        tab.details_scroll = top + FILE_ROW_HEIGHT - (pane.y + pane.height - FILE_ROW_BOTTOM_MARGIN);
    // A row near the start of the pane's content can ask for a negative scroll, which would leave
    // a gap above the content.
    tab.details_scroll = std::max(tab.details_scroll, 0.0f);
}

// Below the painted chip of that kind, else below the press.
std::pair<float, float> menu_point_below(const App& app, GitLogTargetKind kind) {
    // The first painted area of the kind decides. The press is the fallback for a chip that has no
    // area in the current list of targets.
    for (const GitLogTargetArea& area : app.git_log.git_log_targets)
        if (area.target.kind == uint32_t(kind))
            return {area.rect.x, area.rect.y + area.rect.height + MENU_GAP};
    const ClickMemory& press = app.input_state.click_memory;
    return {press.x, press.y + MENU_GAP};
}

// Handles keys while the changed files have the focus. A motion changes only the index and then
// falls out of the switch to the reveal at the end; Enter, Escape, ArrowLeft and unhandled keys
// return before it, so they never move the scroll.
void file_list_key(App& app, GitLogTab& tab, uint64_t id, NamedKey key) {
    GitLogWindow& log = app.git_log;
    const std::vector<git::GitChangedFile>* files = git_log_shown_files(tab);
    // With no files to move through, the focus returns to the commit list. This key is used up by
    // that; the next one reaches `commit_list_key`.
    if (!files || files->empty()) {
        log.git_details_file_focus = false;
        return;
    }
    const size_t last = files->size() - 1;
    size_t& index = log.git_details_file_index;
    // The index is window state and may stem from a longer list: 7 with three files becomes 2.
    // Clamping comes before the switch because Enter passes the index on as it is.
    index = std::min(index, last);
    switch (key) {
    case NamedKey::Enter:
        app.start_git_commit_file_diff(id, index);
        return;
    case NamedKey::ArrowDown:
        index = std::min(index + 1, last);
        break;
    case NamedKey::ArrowUp:
        index = index > 0 ? index - 1 : 0;
        break;
    case NamedKey::End:
        index = last;
        break;
    case NamedKey::Home:
        index = 0;
        break;
    case NamedKey::ArrowLeft:
    case NamedKey::Escape:
        log.git_details_file_focus = false;
        return;
    default:
        return;
    }
    reveal_focused_file(app, tab);
}

// Handles keys while the commits have the focus. Each motion only works out a target row, and the
// selection changes in one place at the end, so a motion that lands on the selected row does not
// select it again.
void commit_list_key(App& app, GitLogTab& tab, NamedKey key) {
    const size_t n = tab.log.rows.size();
    // One row less than fits, so a page step keeps one row of context: 20 visible rows give 19.
    // The lower bound of 2 makes the step at least 1 even when a single row fits.
    const size_t page = std::max<size_t>(git_log_visible_row_count(app), 2) - 1;
    std::optional<size_t> target;
    const size_t at = tab.selected.value_or(0);
    switch (key) {
    case NamedKey::Enter:
        app.open_first_commit_file_diff();
        return;
    case NamedKey::ArrowDown:
        // `at` is 0 both for the first row and for no selection. Testing `selected` makes the
        // first press choose row 0 instead of skipping to row 1.
        if (n > 0) target = tab.selected ? std::min(at + 1, n - 1) : 0;
        break;
    case NamedKey::ArrowUp:
        if (n > 0) target = at > 0 ? at - 1 : 0;
        break;
    case NamedKey::PageDown:
        if (n > 0) target = std::min(at + page, n - 1);
        break;
    case NamedKey::PageUp:
        // Subtracting at most `at` keeps the unsigned result from wrapping: from row 5 with a page
        // of 19 it gives 0.
        if (n > 0) target = at - std::min(at, page);
        break;
    case NamedKey::End:
        if (n > 0) target = n - 1;
        break;
    case NamedKey::Home:
        if (n > 0) target = 0;
        break;
    case NamedKey::ArrowRight: {
        const std::vector<git::GitChangedFile>* files = git_log_shown_files(tab);
        // The focus moves to the files only when there are some, and starts at the first one
        // rather than at an index left from another commit.
        if (!files || files->empty()) return;
        app.git_log.git_details_file_focus = true;
        app.git_log.git_details_file_index = 0;
        reveal_focused_file(app, tab);
        return;
    }
    case NamedKey::Escape:
        clear_git_log_compare(app);
        return;
    default:
        return;
    }
    // At either end the selection stays as it is.
    if (target && target != tab.selected) app.select_git_commit(*target);
}

// Collects the authors of the loaded rows only. The set removes duplicates and sorts by byte
// value, so the names kept are the first ones in that order, not the most frequent.
void fill_author_choices(App& app, const GitLogTab& tab) {
    std::set<std::string> names;
    for (const git::GitLogCommit& row : tab.log.rows)
        names.insert(row.author);
    std::vector<std::string>& choices = app.git_log.git_log_author_choices;
    choices.clear();
    for (const std::string& name : names) {
        if (choices.size() == AUTHOR_CHOICES) break;
        choices.push_back(name);
    }
    // The author filtered by stays on offer even if the cut dropped it or no loaded row carries
    // it, so the list can hold 31 names.
    if (tab.filter.author && std::ranges::find(choices, *tab.filter.author) == choices.end())
        choices.push_back(*tab.filter.author);
}

} // namespace

void App::git_log_tab_key(const shell::KeyEvent& key) {
    editor::Document* doc = active_document();
    GitLogTab* tab = doc ? git_log_tab(*doc) : nullptr;
    if (!tab || key.kind != shell::KeyEvent::Kind::Named) return;
    if (git_log.git_details_file_focus)
        file_list_key(*this, *tab, doc->id, key.named);
    else
        commit_list_key(*this, *tab, key.named);
    needs_redraw = true;
}

// Runs a pressed target. What `target.value` counts depends on the kind: a log row, a changed
// file, or a parent of the selected commit. Rows and parents are checked against the current log
// before they are used as indexes.
void App::git_log_action(const GitLogTarget& target) {
    editor::Document* doc = active_document();
    GitLogTab* tab = doc ? git_log_tab(*doc) : nullptr;
    if (!tab) return;
    needs_redraw = true;
    const size_t row = size_t(target.value);
    switch (GitLogTargetKind(target.kind)) {
    case GitLogTargetKind::CommitRow:
    case GitLogTargetKind::AuthorAvatar:
        if (row >= tab->log.rows.size()) return;
        // Ctrl compares the selected commit with the pressed one. Without a selection, or on the
        // selected row itself, there is no pair, and the press selects as usual.
        if (input_state.modifiers.ctrl && tab->selected && *tab->selected != row) {
            compare_git_commits(*this, *tab->selected, row);
            return;
        }
        clear_git_log_compare(*this);
        select_git_commit(row);
        return;
    case GitLogTargetKind::ChangedFile:
        start_git_commit_file_diff(doc->id, size_t(target.value));
        return;
    case GitLogTargetKind::ParentLink: {
        if (!tab->selected || *tab->selected >= tab->log.rows.size()) return;
        const std::vector<std::string>& parents = tab->log.rows[*tab->selected].parents;
        if (target.value >= parents.size()) return;
        // A parent can be reached only if its row is already loaded; otherwise a notice says so
        // and the selection and comparison stay untouched.
        if (std::optional<size_t> parent = find_log_row_by_oid(tab->log.rows, parents[target.value])) {
            clear_git_log_compare(*this);
            jump_to_git_commit(*parent);
        } else {
            show_notice(ZAND_CACHED_MESSAGE("git-log-parent-not-loaded"));
        }
        return;
    }
    case GitLogTargetKind::CommitOid: {
        if (!tab->selected || *tab->selected >= tab->log.rows.size()) return;
        const std::string oid = tab->log.rows[*tab->selected].oid;
        (void)set_clipboard_text(oid);
        show_notice_owned(i18n::format_message_current(
            "git-log-copied-oid", i18n::MessageArgs().set("commit", short_oid(oid))));
        return;
    }
    case GitLogTargetKind::Refresh:
        // Invalidating has to come first: `start_git_log_page` returns at once for an exhausted
        // log, and this clears that flag.
        tab->invalidate();
        start_git_log_page(doc->id);
        return;
    case GitLogTargetKind::FilterField: {
        focus = Focus::HistoryFilter;
        // The press was counted on its way here: place the caret only.
        TextField& field = git_fields.history_filter;
        const ClickMemory& press = input_state.click_memory;
        field.caret = field.anchor = field.clamp_to_char(field.char_at_x(press.x, press.y));
        restart_caret_blink();
        return;
    }
    case GitLogTargetKind::BranchChip: {
        const auto [x, y] = menu_point_below(*this, GitLogTargetKind::BranchChip);
        build_context_menu(MenuKind::of(MenuKindTag::LogBranchFilterMenu), x, y);
        return;
    }
    case GitLogTargetKind::AuthorChip: {
        fill_author_choices(*this, *tab);
        const auto [x, y] = menu_point_below(*this, GitLogTargetKind::AuthorChip);
        build_context_menu(MenuKind::of(MenuKindTag::LogAuthorFilterMenu), x, y);
        return;
    }
    case GitLogTargetKind::ClearFilter: {
        (void)git_fields.history_filter.set_text("");
        // Starts from a copy so that `path` survives: clearing the filters of a file's history
        // still leaves it limited to that file.
        git::GitLogFilter filter = tab->filter;
        filter.query.clear();
        filter.branch.reset();
        filter.author.reset();
        set_git_log_filter(*documents.active, std::move(filter));
        return;
    }
    case GitLogTargetKind::DetailsDivider:
        // Dragged, not pressed.
        return;
    case GitLogTargetKind::GraphLine:
        // `sub_kind` carries the id of the pressed line, which is followed downwards from the
        // pressed row to the commit it leads to.
        if (std::optional<size_t> to = tab->find_line_target(row, target.sub_kind)) {
            clear_git_log_compare(*this);
            jump_to_git_commit(*to);
        } else {
            show_notice(ZAND_CACHED_MESSAGE("git-log-target-not-loaded"));
        }
        return;
    case GitLogTargetKind::UncommittedRow:
        if (!git.repository_root) return;
        if (!sidebar_visible) set_sidebar_visible(true);
        set_sidebar_search_shown(SidebarView::Commit);
        focus = Focus::GitChangeList;
        refresh_git_status();
        return;
    }
}

void App::focus_history_filter() {
    if (!active_git_log_tab()) return;
    focus = Focus::HistoryFilter;
    restart_caret_blink();
    needs_redraw = true;
}

} // namespace zand::app
