// draw_tooltips: the tooltip of the element the pointer rested on.

#include "zand-app/frame/paint/tooltips.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/find_bar.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/frame/paint/status_items.h"
#include "zand-app/frame/paint/tooltips.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/blame.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/state/change_popup_view.h"
#include "zand-app/git/changes.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/log/git_time.h"
#include "zand-app/git/paint/details_parts.h"
#include "zand-app/input/state/commands.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-git/change_markers.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/path_components.h"
#include "zand-platform/path_display.h"
#include "zand-platform/utf8.h"
#include "zand-render/font_set.h"
#include "zand-workspace/file_tree.h"
#include "zand-workspace/worktree_paths.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace zand::app {

namespace {

// The commit button's own key, shown beside its text.
constexpr std::string_view COMMIT_KEYS = "Ctrl+Enter";

// The merge card's buttons and the status bar's terminal item, by the ids
// their painters record.
constexpr uint64_t MERGE_PREVIOUS = 2, MERGE_NEXT = 3;
constexpr uint64_t STATUS_TERMINAL_HIT_ID = 5;
// The values serve both as the target's `a` and as the `kind` of the popup's recorded buttons.
// anchor_of takes Close as the upper bound of what it accepts, so a tool with a greater value
// needs that check moved as well.
enum class ChangePopupTool : uint64_t { Previous = 0, Next = 1, Revert = 2, Compare = 3, Close = 4 };

// The view-mode switch: three segments in 92 units.
constexpr float SWITCH_UNITS = 92, SEGMENT_STEP = 32, SEGMENT_WIDTH = 28;

// A one-line card is 18 + 2 * 4 = 26 high, a two-line card 44.
constexpr float LINE_HEIGHT = 18;
constexpr float PADDING_X = 10, PADDING_Y = 4;
// The least space between the widest label line and the shortcut; it is added to the width only
// when the text has a shortcut.
constexpr float SHORTCUT_GAP = 16;
constexpr float WINDOW_MARGIN = 4;
constexpr float ANCHOR_GAP = 6;
// A change mark's tooltip stands this far left of the mark.
constexpr float MARK_GAP = 8;
// A commit link's tooltip hangs below the pointer.
constexpr float POINTER_DROP = 6;

// The search view's row buttons, as its rows place them.
constexpr float SEARCH_ROW_PITCH_PX = 24;
// With a list 300 wide at x 0, the dismiss button covers 271 to 291 and the replace button 249 to
// 269, which leaves 2 between them. These numbers must stay equal to those the rows are painted
// with, or the card hangs beside its button.
constexpr float SEARCH_ROW_BUTTON = 20;
constexpr float SEARCH_DISMISS_INSET = 29;
constexpr float SEARCH_REPLACE_STEP = 22;
constexpr float SEARCH_ROW_BUTTON_TOP = 2;
constexpr uint64_t SEARCH_ROW_REPLACE = 0, SEARCH_ROW_DISMISS = 1;
// The search view's controls that say what the find bar's twins say, by
// the find bar's index.
constexpr uint8_t FIND_BAR_REPLACE_ALL = 9;
constexpr float RADIUS = 6;
constexpr float SHADOW_BLUR = 16, SHADOW_DROP = 4;

std::string message(std::string_view id) {
    return i18n::format_message_current(id);
}

// Looks up the wording in the current language and has the command's keys added to it.
// draw_tooltips takes what follows a TAB as the shortcut, so the message itself must hold no TAB.
std::string with_shortcut(std::string_view id, Command command) {
    return command_tooltip(i18n::format_message_current(id), command);
}

// Works on any button type with `kind` and `rect`. The first match wins, and a button that was not
// recorded gives none, which anchor_of passes on as "no tooltip".
template <class Button>
std::optional<render::Rect> recorded(const std::vector<Button>& buttons, uint64_t kind) {
    for (const Button& button : buttons)
        if (button.kind == kind) return button.rect;
    return std::nullopt;
}

// Compares the record's own `index`, not its place in the vector, so the records may cover only
// some of the tabs. The pointer leads into the vector and is good only until the records change.
const TabRecord* tab_record(const App& app, uint64_t index) {
    for (const TabRecord& r : app.tab_strip.records)
        if (r.index == index) return &r;
    return nullptr;
}

// The view of the active diff tab, if the active tab is one.
const editor::DiffView* active_diff_view(const App& app) {
    const editor::Document* doc = app.active_document();
    return doc && doc->diff_tab ? &doc->diff_tab->view : nullptr;
}

// The subject of the hovered history row whose subject stays cut.
const std::string* cut_subject(const App& app, const PointerTarget& target) {
    // The avatar counts as well as the row, since both carry the row number in `value`. The row
    // must also be the one that git_log_subject_tip names, and it must still be loaded, because
    // the rows can shrink while the pointer rests.
    const GitLogTarget t = target.git_log_target();
    if (t.kind != uint32_t(GitLogTargetKind::CommitRow) && t.kind != uint32_t(GitLogTargetKind::AuthorAvatar))
        return nullptr;
    if (app.git_log.git_log_subject_tip != t.value) return nullptr;
    const GitLogTab* tab = app.active_git_log_tab();
    if (!tab || t.value >= tab->log.rows.size()) return nullptr;
    return &tab->log.rows[t.value].subject;
}

// Null stands both for an index past the documents and for a document without a path. A result
// that is not null therefore holds a value, and callers may dereference twice, as text_of does.
const std::optional<std::filesystem::path>* tab_path(const App& app, uint64_t index) {
    if (index >= app.documents.documents.size()) return nullptr;
    const std::optional<std::filesystem::path>& path = app.documents.documents[index].path;
    return path ? &path : nullptr;
}

std::string message_with(std::string_view id, const i18n::MessageArgs& args) {
    return i18n::format_message_current(id, args);
}

// The linked worktree's main worktree, when the window's folder is one.
const git::GitWorktree* main_worktree_of_linked(const App& app) {
    // Git lists the main worktree first, so the front entry is taken as the main one. If the
    // repository root is that same folder, the window is not in a linked worktree and there is
    // nothing to tell.
    const auto& worktrees = app.git.worktrees;
    if (worktrees.empty() || !app.git.repository_root) return nullptr;
    if (platform::paths_equal(worktrees.front().path, app.git.repository_root->native())) return nullptr;
    return &worktrees.front();
}

// Turns each recorded hit into a pointer target and compares it whole, so two checkboxes of
// different files are not mixed up by their shared kind.
const CommitHit* commit_hit(const App& app, const PointerTarget& target) {
    for (const CommitHit& hit : app.commit_panel.hits)
        if (PointerTarget::eq(PointerTarget::git_panel(hit.target), target)) return &hit;
    return nullptr;
}

// The index comes from the hovered target and may be older than the status, so a missing status or
// a shorter entry list gives null.
const git::GitStatusEntry* status_entry(const App& app, uint64_t index) {
    if (!app.git.status || index >= app.git.status->entries.size()) return nullptr;
    return &app.git.status->entries[index];
}

// A file with both a staged and an unstaged change that the commit takes
// only the staged part of.
bool commits_staged_part_only(const App& app, const git::GitStatusEntry& entry) {
    using S = git::GitFileStatus;
    // A file that is unchecked, or that has a partial selection of its own, is ruled out first.
    // After that both sides must carry a change of a fitting kind: a file staged as Deleted that
    // is back on disk as Untracked gives false, since neither side qualifies.
    const CommitPanel& panel = app.commit_panel;
    if (platform::path_set_contains(panel.unchecked, entry.path) || panel.has_partial_selection(entry.path))
        return false;
    return entry.index && *entry.index != S::Deleted && *entry.index != S::Conflicted && entry.worktree &&
           *entry.worktree != S::Untracked && *entry.worktree != S::Conflicted;
}

// Null when no branch is flagged as current; commit_button_text then falls back to an empty
// upstream name.
const git::GitBranchRef* current_branch(const App& app) {
    for (const git::GitBranchRef& branch : app.git.branches)
        if (branch.is_current) return &branch;
    return nullptr;
}

// The search view's row buttons of `row`: the dismiss button, or the
// replace button left of it.
std::optional<render::Rect> search_row_button(const App& app, uint64_t row, uint64_t button) {
    // The place is computed from the row number, not looked up among painted areas. With the list
    // at y 100, row 3 and a scroll of 30, the button's top is 100 + 72 - 30 + 2 = 144. The bounds
    // check matters to text_of too, which indexes `rows` without one.
    const SearchPanel& panel = app.search_panel;
    if (row >= panel.rows.size()) return std::nullopt;
    if (button == SEARCH_ROW_REPLACE && !panel.replace_shown) return std::nullopt;
    const render::Rect list = app.search_results_layout().list;
    const float top = list.y + float(row) * SEARCH_ROW_PITCH_PX - panel.scroll + SEARCH_ROW_BUTTON_TOP;
    render::Rect rect{list.x + list.width - SEARCH_DISMISS_INSET, top, SEARCH_ROW_BUTTON, SEARCH_ROW_BUTTON};
    if (button == SEARCH_ROW_REPLACE) rect.x -= SEARCH_REPLACE_STEP;
    return rect;
}

// The first three controls use their enum value as the position in `l.tools`, so those values and
// the order of the tools must change together. A number that fits no enumerator leaves the switch
// and gives none.
std::optional<render::Rect> search_control(const App& app, uint64_t control) {
    const SearchPanelLayout l = app.search_results_layout();
    switch (SearchPanelControl(control)) {
    case SearchPanelControl::SearchAgain:
    case SearchPanelControl::Clear:
    case SearchPanelControl::ExpandCollapseAll:
        return l.tools[control].rect;
    case SearchPanelControl::ReplaceToggle:
        return l.replace_toggle;
    case SearchPanelControl::MatchCase:
        return l.match_case;
    case SearchPanelControl::WholeWord:
        return l.whole_word;
    case SearchPanelControl::Regex:
        return l.regex;
    case SearchPanelControl::ReplaceAll:
        if (!app.search_panel.replace_shown) return std::nullopt;
        return l.replace_all;
    case SearchPanelControl::Filters:
        return l.filters;
    }
    return std::nullopt;
}

// The blame entry of a line, when the active document shows blame.
const git::BlameCommit* blame_commit_of(const App& app, uint64_t line) {
    // Goes from document to line to commit: `lines` holds, for each line, an index into `commits`.
    // Both indexes are checked, so a line beyond the blamed ones gives null. A column width of
    // zero or less means that blame is not shown.
    const editor::Document* doc = app.active_document();
    if (!doc || app.blame_column_width() <= 0) return nullptr;
    const auto entry = app.blame.results.find(doc->id);
    if (entry == app.blame.results.end() || !entry->second.result) return nullptr;
    const git::BlameResult& result = *entry->second.result;
    if (line >= result.lines.size() || result.lines[line] >= result.commits.size()) return nullptr;
    return &result.commits[result.lines[line]];
}

// The hovered line's blame cell: the column's width on the line's first row.
std::optional<render::Rect> blame_cell(const App& app, uint64_t line) {
    // The scroll position counts rows, so it is subtracted before multiplying by the height: row
    // 12 at scroll 10.5 with height 20 lies 30 below the top of the text. A scroll value that is
    // not finite counts as 0, and the test `!(height > 0)` also turns away NaN.
    const editor::Document* doc = app.active_document();
    const float height = app.fonts.editor_line_height;
    if (!doc || !blame_commit_of(app, line) || !(height > 0) || line >= doc->text().len_lines())
        return std::nullopt;
    const render::Rect& text = app.layout.text_area;
    const float scroll = std::isfinite(doc->scroll_y) ? float(doc->scroll_y) : 0;
    const float y = text.y + (float(doc->rows().row_of_line(line)) - scroll) * height;
    return render::Rect{app.layout.gutter.x, y, app.blame_column_width(), height};
}

// "1a2b3c4 Subject · Author · 2024-03-04 09:05", the date at the author's
// own offset from UTC.
std::string blame_text(const git::BlameCommit& commit) {
    // Uncommitted lines get a fixed message, and none of the commit's other fields are read for
    // them.
    if (commit.uncommitted) return message("git-blame-uncommitted");
    const std::string_view oid = commit.oid;
    // Seven bytes of the id are shown, or all of a shorter one. The loop steps back over UTF-8
    // continuation bytes so that the cut never falls inside a character; on a plain hexadecimal id
    // it does nothing.
    size_t cut = std::min<size_t>(oid.size(), 7);
    while (cut > 0 && cut < oid.size() && (uint8_t(oid[cut]) & 0xC0) == 0x80) --cut;
    // The offset is added to a time in seconds, so it must be in seconds too, not minutes.
    const int64_t local = commit.author_time + commit.author_tz;
    // Rounds down also before 1970, where plain division would round towards zero. For local = -1
    // the day is -(86400 / 86400) = -1 and the seconds are 86399, shown as 23:59 of the day
    // before. Without this the hours and minutes could become negative.
    const int64_t day = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
    const int64_t seconds = local - day * 86400;
    const CivilDate date = civil_from_days(day);
    return fmt::format("{} {} \u00b7 {} \u00b7 {:04}-{:02}-{:02} {:02}:{:02}", oid.substr(0, cut), commit.summary,
                       commit.author, date.year, date.month, date.day, seconds / 3600, seconds % 3600 / 60);
}

// The hovered change of the active document, if it has that many.
const core::DiffHunk* hovered_change(const App& app, uint64_t index) {
    // The index counts within the hunks of the active document, which can change while the pointer
    // rests; a stale index gives null. The pointer leads into the stored hunks, so it is used at
    // once and not kept.
    const editor::Document* doc = app.active_document();
    if (!doc) return nullptr;
    const core::LineDiff& hunks = app.change_markers.hunks_of(doc->id);
    return index < hunks.size() ? &hunks[index] : nullptr;
}

std::string change_text(const core::DiffHunk& h) {
    if (h.old_start < h.old_end && h.new_start >= h.new_end) {
        i18n::MessageArgs args;
        args.set("count", double(h.old_end - h.old_start));
        if (h.new_start > 0) return message_with("git-change-deleted-after", args.set("line", double(h.new_start)));
        return message_with("git-change-deleted-at-start", args);
    }
    // New lines are present here, so the old range alone decides: with lines in it the change is a
    // modification, without any an addition.
    const std::string lines = git_change_line_label(h.new_start, h.new_end);
    return message_with(h.old_start < h.old_end ? "git-change-modified" : "git-change-added",
                        i18n::MessageArgs().set("lines", lines));
}

// The history tab's recorded area of a target.
std::optional<render::Rect> git_log_area(const App& app, const GitLogTarget& target) {
    // Compares the whole target, including its sub-kind, and gives none once the target is no
    // longer among the recorded areas.
    for (const GitLogTargetArea& area : app.git_log.git_log_targets)
        if (area.target == target) return area.rect;
    return std::nullopt;
}

// The commit a link of the history points to, when it is loaded.
const git::GitLogCommit* link_target(const App& app, const GitLogTarget& link) {
    // The link's line and sub-kind are resolved to a row of the loaded log. Null means that the
    // commit is not among those rows, and text_of then says so instead of naming it.
    const GitLogTab* tab = app.active_git_log_tab();
    if (!tab) return nullptr;
    const std::optional<size_t> row = tab->find_line_target(size_t(link.value), link.sub_kind);
    if (!row || *row >= tab->log.rows.size()) return nullptr;
    return &tab->log.rows[*row];
}

std::string commit_button_text(const App& app) {
    // The order of the cases decides the wording. Sync comes first and returns without the key,
    // then a reason why committing is blocked, also without it. Among the rest an operation in
    // progress goes before amend, and amend before the branch name.
    if (commit_panel_sync_counts(app)) {
        const git::GitBranchRef* branch = current_branch(app);
        const std::string upstream = branch && branch->upstream ? *branch->upstream : std::string();
        return message_with("workspace-tip-sync", i18n::MessageArgs().set("upstream", upstream));
    }
    if (std::optional<std::string> blocker = commit_blocker_text(app)) return *blocker;
    std::string text;
    const git::GitStatus* status = app.git.status ? &*app.git.status : nullptr;
    // Rebase has a message of its own and must be tested before the general case, which would
    // otherwise catch it. With no operation set the comparison is false.
    if (status && status->operation == git::GitOperation::Rebase)
        text = message("workspace-tip-continue-rebase");
    else if (status && status->operation)
        text = message_with("workspace-tip-finish-operation",
                            i18n::MessageArgs().set("operation", git::git_operation_label(*status->operation)));
    else if (app.commit_panel.amend)
        text = message("workspace-tip-amend");
    else if (status && status->head.kind == git::GitHead::Kind::Branch)
        text = message_with("workspace-tip-commit-to", i18n::MessageArgs().set("branch", status->head.name));
    else
        text = message("workspace-tip-commit");
    // The key is appended by hand after a TAB, the mark at which draw_tooltips splits label from
    // shortcut.
    text += '\t';
    text += COMMIT_KEYS;
    return text;
}

// Where the tooltip of a target goes; none when the target shows none now.
// It runs every frame a tooltip is due, so it builds nothing.
std::optional<render::Rect> anchor_of(const App& app, const PointerTarget& target) {
    using K = PointerTargetKind;
    // The checks made here are also the preconditions of text_of, which dereferences tab_path,
    // hovered_change and blame_commit_of and indexes its label tables without testing again.
    // Loosening a case here means guarding the same case there.
    const LayoutMetrics& l = app.layout;
    switch (target.kind) {
    case K::ConflictAction: {
        const ConflictActionKind kind = target.conflict_ref().kind;
        if (kind == ConflictActionKind::Previous)
            return recorded(app.bars.merge_card_buttons, MERGE_PREVIOUS);
        if (kind == ConflictActionKind::Next) return recorded(app.bars.merge_card_buttons, MERGE_NEXT);
        return std::nullopt;
    }
    case K::AllTabsButton:
        // The button's rectangle is used only while the tabs overflow.
        if (!app.tab_strip.overflow) return std::nullopt;
        return app.tab_strip.all_tabs_button;
    case K::Tab: {
        // No tab shows a tooltip during a drag, neither its body nor its close box.
        if (app.tab_strip.drag) return std::nullopt;
        const TabRecord* record = tab_record(app, target.a);
        if (!record) return std::nullopt;
        // `b` equal to 1 means the close box, which has a tooltip even on a tab without a path.
        // The body needs a path, since its text consists of nothing else.
        if (target.b == 1) return record->close_box;
        if (!tab_path(app, record->index)) return std::nullopt;
        return record->rect;
    }
    case K::StatusItem:
        if (target.a != STATUS_TERMINAL_HIT_ID) return std::nullopt;
        for (const HitRect& hit : app.status_hits)
            if (hit.id == STATUS_TERMINAL_HIT_ID) return hit.rect;
        return std::nullopt;
    case K::FindBarButton:
        if (target.a >= FIND_BAR_CONTROLS) return std::nullopt;
        return find_bar_control_rect(l.find_bar, uint8_t(target.a));
    case K::ChangePopupButton:
        if (target.a > uint64_t(ChangePopupTool::Close)) return std::nullopt;
        return recorded(app.change_popup_view.buttons, target.a);
    case K::SidebarToggle:
        return l.sidebar_toggle;
    case K::PreviewModeSegment: {
        if (target.a > 2) return std::nullopt;
        const render::Rect& bar = l.view_mode_switch;
        // The segment numbers are in units of the switch, scaled by its real width. At 184 wide
        // the scale is 2, so segment 1 starts at 64 and is 56 wide. In units the last segment ends
        // at 64 + 28 = 92, the right edge.
        const float s = bar.width / SWITCH_UNITS;
        return render::Rect{bar.x + float(target.a) * SEGMENT_STEP * s, bar.y, SEGMENT_WIDTH * s, bar.height};
    }
    case K::OpenInBrowserButton:
        return l.link_button;
    case K::DiffControl:
        // A folded run's row has no tooltip.
        if (target.a == uint64_t(DiffTabActionKind::ExpandRun)) return std::nullopt;
        // Looks among the controls recorded in diff_targets; the index is compared along with the
        // kind, so that controls of one kind keep separate places.
        for (const DiffTarget& painted : app.diff_targets)
            if (PointerTarget::eq(target, {K::DiffControl, uint64_t(painted.action.kind), painted.action.index}))
                return painted.rect;
        return std::nullopt;
    case K::GitLogItem: {
        const GitLogTarget t = target.git_log_target();
        // The avatar shows the author when its row is loaded and its area is recorded. Otherwise
        // it falls through and is treated like the row, whose cut subject may then be shown.
        if (t.kind == uint32_t(GitLogTargetKind::AuthorAvatar)) {
            const GitLogTab* tab = app.active_git_log_tab();
            if (tab && t.value < tab->log.rows.size())
                if (std::optional<render::Rect> cell = git_log_area(app, t)) return cell;
        }
        // The link must still be recorded, but the card follows the pointer, not the link's area.
        // The anchor has no size and lies 6 below the pointer; with ANCHOR_GAP the card starts 12
        // below it, centred on its x.
        if (t.kind == GIT_LOG_COMMIT_LINK) {
            if (!git_log_area(app, t)) return std::nullopt;
            return render::Rect{app.frame.pointer_x, app.frame.pointer_y + POINTER_DROP, 0, 0};
        }
        // Whatever has no cut subject is handed to the changed-file lookup, which may give none in
        // turn.
        if (!cut_subject(app, target)) return changed_file_tip_anchor(app, t);
        // Searches for the CommitRow area even when the avatar is the target, so the card hangs
        // from the row. Only kind and value are compared, not the whole target as in git_log_area.
        for (const GitLogTargetArea& area : app.git_log.git_log_targets)
            if (area.target.kind == uint32_t(GitLogTargetKind::CommitRow) && area.target.value == target.c)
                return area.rect;
        return std::nullopt;
    }
    case K::SidebarTitleButton:
        if (!main_worktree_of_linked(app)) return std::nullopt;
        return app.hits.sidebar_title;
    case K::TerminalStripItem: {
        // Of the strip's items only these two have a tooltip, so text_of can treat "not HidePanel"
        // as SwitchDock.
        if (target.a != uint64_t(TerminalStripKind::SwitchDock) && target.a != uint64_t(TerminalStripKind::HidePanel))
            return std::nullopt;
        for (const TerminalPanelHit& hit : app.terminal.hits)
            if (hit.kind == target.a) return hit.rect;
        return std::nullopt;
    }
    case K::SidebarViewButton:
        for (const HitRect& button : app.sidebar_view_buttons())
            if (button.id == uint8_t(target.a)) return button.rect;
        return std::nullopt;
    case K::SearchPanelControl:
        return search_control(app, target.a);
    case K::SearchResultAction:
        return search_row_button(app, target.a, target.b);
    case K::GitPanel: {
        using C = CommitPanelTargetKind;
        const GitPanelTarget t = target.git_panel_target();
        const CommitHit* hit = commit_hit(app, target);
        switch (C(t.kind)) {
        case C::FileCheckbox: {
            // The checkbox explains itself only in the special case of a partly staged file; an
            // ordinary checkbox gives none.
            const git::GitStatusEntry* entry = status_entry(app, t.value);
            if (!hit || !entry || !commits_staged_part_only(app, *entry)) return std::nullopt;
            return hit->rect;
        }
        case C::OpenFileButton:
        case C::RevertButton:
        case C::HistoryButton:
        case C::ViewModeButton:
        case C::MoreButton:
            if (!hit) return std::nullopt;
            return hit->rect;
        case C::CommitButton:
            // The two commit buttons are placed from the panel's layout at the present time and
            // need no recorded hit, unlike the buttons above.
            return app.commit_panel_layout(shell::monotonic_now()).commit_button;
        case C::CommitOptionsButton:
            return app.commit_panel_layout(shell::monotonic_now()).options_button;
        default:
            return std::nullopt;
        }
    }
    case K::TreeToolButton:
        for (const HitRect& tool : app.hits.tree_tools)
            if (tool.id == uint8_t(target.a) && tool.id < TREE_TOOL_COUNT) return tool.rect;
        return std::nullopt;
    case K::MoreActionsButton:
        return app.hits.more_actions;
    case K::ChangeOverviewMark: {
        if (!hovered_change(app, target.a)) return std::nullopt;
        // The mark is looked up afresh at the present pointer position and must still belong to
        // the hovered hunk. If the pointer or the marks have moved on, no card is drawn rather
        // than one at the wrong mark.
        const std::optional<ChangeOverviewHit> hit = change_overview_hit(app, app.frame.pointer_x, app.frame.pointer_y);
        if (!hit || hit->hunk != target.a) return std::nullopt;
        return hit->rect;
    }
    case K::BlameAnnotation:
        return blame_cell(app, target.a);
    default:
        return std::nullopt;
    }
}

// The text of a target that has an anchor.
std::string text_of(const App& app, const PointerTarget& target) {
    using K = PointerTargetKind;
    // Call this only for a target for which anchor_of has just given a rectangle, with no change
    // to the app in between; several cases rely on what was checked there.
    switch (target.kind) {
    case K::ConflictAction:
        // Conflict actions other than Previous and Next have no anchor, so two outcomes are
        // enough.
        return target.conflict_ref().kind == ConflictActionKind::Previous
                   ? with_shortcut("workspace-tip-previous-conflict", Command::GoToPreviousDifference)
                   : with_shortcut("workspace-tip-next-conflict", Command::GoToNextDifference);
    case K::AllTabsButton:
        return message("workspace-tip-all-tabs");
    case K::Tab: {
        if (target.b == 1) return with_shortcut("workspace-tip-close-tab", Command::CloseEditor);
        // The file's whole place, not its label again: the folder as a
        // path of its own (the home folder as "~").
        const std::filesystem::path& path = **tab_path(app, target.a);
        // Gives two lines split at LF, for example "main.cpp" and below it "~/src". draw_tooltips
        // paints the second one dimmer.
        std::string text = platform::path_file_name_lossy(path);
        text += '\n';
        text += platform::path_for_display(path.parent_path());
        return text;
    }
    case K::StatusItem:
        return with_shortcut(app.terminal.visible ? "terminal-hide-panel" : "terminal-show-panel",
                             Command::ToggleTerminal);
    case K::FindBarButton:
        return find_bar_tooltip(app, uint8_t(target.a));
    case K::ChangePopupButton:
        switch (ChangePopupTool(target.a)) {
        case ChangePopupTool::Previous:
            return with_shortcut("workspace-tip-previous-change", Command::GoToPreviousDifference);
        case ChangePopupTool::Next:
            return with_shortcut("workspace-tip-next-change", Command::GoToNextDifference);
        case ChangePopupTool::Revert:
            return with_shortcut("workspace-tip-revert-change", Command::GitRevertChange);
        case ChangePopupTool::Compare:
            return with_shortcut("workspace-tip-open-diff", Command::GitOpenChanges);
        case ChangePopupTool::Close:
            return message("workspace-tip-close-esc");
        }
        return {};
    case K::SidebarToggle:
        return command_tooltip(command_label(Command::ToggleSidebar), Command::ToggleSidebar);
    case K::PreviewModeSegment: {
        static constexpr std::string_view LABELS[] = {"preview-mode-source", "preview-mode-split",
                                                      "preview-mode-preview"};
        const std::string_view id = LABELS[target.a];
        // Only the third segment has a command behind it, so only its text carries a shortcut.
        return target.a == 2 ? with_shortcut(id, Command::TogglePreview) : message(id);
    }
    case K::OpenInBrowserButton:
        return message("preview-browser-open");
    case K::DiffControl:
        switch (DiffTabActionKind(target.a)) {
        case DiffTabActionKind::PreviousChange:
            return with_shortcut("workspace-tip-previous-change", Command::GoToPreviousDifference);
        case DiffTabActionKind::NextChange:
            return with_shortcut("workspace-tip-next-change", Command::GoToNextDifference);
        case DiffTabActionKind::ToggleFolding: {
            // The wording names what a click would do, not the present state: an unfolded view
            // offers to collapse, a folded one to expand. Without an active diff view the text is
            // the one for expanding.
            const editor::DiffView* view = active_diff_view(app);
            return message(view && !view->fold_unchanged ? "workspace-tip-collapse-unchanged"
                                                         : "workspace-tip-expand-unchanged");
        }
        case DiffTabActionKind::RevertHunk:
            return with_shortcut("workspace-tip-revert-to-left", Command::GitRevertChange);
        case DiffTabActionKind::ToggleHunkIncluded:
            return message("workspace-tip-include-change");
        case DiffTabActionKind::ExpandRun:
            break;
        }
        return {};
    case K::GitLogItem: {
        const GitLogTarget t = target.git_log_target();
        // Makes the same choice as anchor_of: with a recorded avatar area the text is the author,
        // as "Name <mail>", otherwise the row's cut subject further down.
        if (t.kind == uint32_t(GitLogTargetKind::AuthorAvatar) && git_log_area(app, t)) {
            const git::GitLogCommit& commit = app.active_git_log_tab()->log.rows[t.value];
            return commit.author + " <" + commit.email + ">";
        }
        if (t.kind == GIT_LOG_COMMIT_LINK) {
            const git::GitLogCommit* to = link_target(app, t);
            if (!to) return message("workspace-tip-log-target-not-loaded");
            return message_with("workspace-tip-log-go-to", i18n::MessageArgs()
                                                               .set("commit", std::string_view(to->oid).substr(0, 7))
                                                               .set("subject", to->subject));
        }
        if (const std::string* subject = cut_subject(app, target)) return *subject;
        return app.git_details_file_tooltip(t.value).value_or("");
    }
    case K::SidebarTitleButton: {
        // Neither `main` nor repository_root is tested, because anchor_of requires
        // main_worktree_of_linked to succeed and that needs both. The message joins the name of
        // the main worktree with the path of the folder open in this window.
        const git::GitWorktree* main = main_worktree_of_linked(app);
        const std::filesystem::path folder =
            app.file_tree ? std::filesystem::path(app.file_tree->root) : *app.git.repository_root;
        return message_with("workspace-tip-worktree-of",
                            i18n::MessageArgs()
                                .set("name", workspace::repo_name_from_path(main->path))
                                .set("path", platform::path_for_display(folder)));
    }
    case K::TerminalStripItem:
        if (target.a == uint64_t(TerminalStripKind::HidePanel))
            return with_shortcut("terminal-hide-panel", Command::ToggleTerminal);
        // Names the side the panel would move to, so a panel docked on the right gets the text for
        // the bottom.
        return message(app.settings.terminal.position == config::TerminalPosition::Right ? "terminal-dock-bottom"
                                                                                         : "terminal-dock-right");
    case K::SidebarViewButton:
        switch (SidebarView(target.a)) {
        case SidebarView::Files:
            return with_shortcut("workspace-sidebar-files", Command::ShowExplorer);
        case SidebarView::Search:
            return with_shortcut("workspace-sidebar-search", Command::FindInFiles);
        case SidebarView::Commit:
            // With a count to show, the text states the number of changes; without one it is the
            // view's plain name. Both carry the same command.
            if (std::optional<std::string> count = app.git_change_count_badge())
                return command_tooltip(
                    message_with("workspace-tip-commit-changes", i18n::MessageArgs().set("count", *count)),
                    Command::GitCommit);
            return with_shortcut("workspace-sidebar-commit", Command::GitCommit);
        }
        return {};
    case K::SearchPanelControl:
        switch (SearchPanelControl(target.a)) {
        case SearchPanelControl::SearchAgain:
            return message("workspace-search-tool-refresh");
        case SearchPanelControl::Clear:
            return message("workspace-search-tool-clear");
        case SearchPanelControl::ExpandCollapseAll:
            return message(all_result_files_collapsed(app.search_panel) ? "workspace-search-tool-expand-all"
                                                                        : "workspace-search-tool-collapse-all");
        case SearchPanelControl::ReplaceToggle:
        case SearchPanelControl::MatchCase:
        case SearchPanelControl::WholeWord:
        case SearchPanelControl::Regex:
            // Subtracting ReplaceToggle turns the control into the find bar's index, so
            // ReplaceToggle becomes 0. This holds only while these controls follow one another in
            // the same order as in the find bar.
            return find_bar_tooltip(app, uint8_t(target.a - uint64_t(SearchPanelControl::ReplaceToggle)));
        case SearchPanelControl::ReplaceAll:
            return find_bar_tooltip(app, FIND_BAR_REPLACE_ALL);
        case SearchPanelControl::Filters:
            return message(app.search_panel.filters_shown ? "workspace-search-hide-filters"
                                                          : "workspace-search-filter-files");
        }
        return {};
    case K::SearchResultAction:
        if (target.b == SEARCH_ROW_DISMISS) return message("workspace-search-row-dismiss");
        // A file's row offers to replace all its matches, any other row just one. The index was
        // checked by search_row_button.
        return message(app.search_panel.rows[target.a].kind == SearchRowKind::File ? "workspace-search-row-replace-all"
                                                                                   : "workspace-search-row-replace");
    case K::GitPanel:
        switch (CommitPanelTargetKind(target.git_panel_target().kind)) {
        case CommitPanelTargetKind::FileCheckbox:
            return message("workspace-tip-commit-staged-only");
        case CommitPanelTargetKind::OpenFileButton:
            return message("workspace-tip-open-file");
        case CommitPanelTargetKind::RevertButton:
            return message("workspace-tip-revert-change");
        case CommitPanelTargetKind::CommitButton:
            return commit_button_text(app);
        case CommitPanelTargetKind::CommitOptionsButton:
            return message("workspace-tip-commit-menu");
        case CommitPanelTargetKind::HistoryButton:
            return with_shortcut("workspace-tip-git-log", Command::GitShowLog);
        case CommitPanelTargetKind::ViewModeButton:
            return message(app.commit_panel.flat ? "workspace-tip-show-as-tree" : "workspace-tip-show-as-list");
        case CommitPanelTargetKind::MoreButton:
            return message("workspace-tip-more-actions");
        default:
            return {};
        }
    case K::TreeToolButton: {
        // The tool's id is the index here, so the order must be that of the ids recorded in
        // `tree_tools`.
        static constexpr std::string_view TOOLS[TREE_TOOL_COUNT] = {
            "workspace-tree-tool-new-file", "workspace-tree-tool-new-folder", "workspace-tree-tool-refresh",
            "workspace-tree-tool-collapse-all", "workspace-tree-tool-locate"};
        return message(TOOLS[target.a]);
    }
    case K::MoreActionsButton:
        return message("workspace-tip-more-actions");
    case K::ChangeOverviewMark:
        return change_text(*hovered_change(app, target.a));
    case K::BlameAnnotation:
        return blame_text(*blame_commit_of(app, target.a));
    default:
        return {};
    }
}

// Targets whose wording reads only what `wording_key` follows; the others
// read more of the window and build their text each frame they show.
bool text_kept(const PointerTarget& target) {
    using K = PointerTargetKind;
    switch (target.kind) {
    case K::ConflictAction:
    case K::AllTabsButton:
    case K::Tab:
    case K::StatusItem:
    case K::FindBarButton:
    case K::ChangePopupButton:
    case K::SidebarToggle:
    case K::PreviewModeSegment:
    case K::OpenInBrowserButton:
    case K::DiffControl:
        return true;
    case K::GitLogItem: {
        // The author and the linked commit come from log rows that wording_key does not hash, so
        // keeping their text could show an older commit's data.
        const uint32_t kind = target.git_log_target().kind;
        return kind != uint32_t(GitLogTargetKind::AuthorAvatar) && kind != GIT_LOG_COMMIT_LINK;
    }
    // Rebuilding is the default: a new kind costs some work each frame but cannot show stale
    // words. Move one to the list above only when everything its text reads is in wording_key.
    default:
        return false;
    }
}

// What the wording of a target's text reads besides the target: the
// language, the terminal panel's state, a tab's document and path.
uint64_t wording_key(const App& app, const PointerTarget& target) {
    // Mixes the values by multiplying with 31 and adding, so their order counts too. The target
    // itself is not part of the key; draw_tooltips compares it separately.
    uint64_t key = uint64_t(i18n::current_ui_language());
    key = key * 31 + uint64_t(app.terminal.visible);
    // A tab target is only an index, and after a tab is closed or moved another document can stand
    // there. Its id and path make the key change then, and also when the file gets a new path. The
    // close box's text depends on neither.
    if (target.kind == PointerTargetKind::Tab && target.b != 1) {
        if (const auto* path = tab_path(app, target.a)) {
            key = key * 31 + app.documents.documents[target.a].id;
            key = key * 31 + std::hash<std::string_view>{}((*path)->native());
        }
    }
    // Clicking the fold control changes its wording while the target stays the same, so the state
    // has to be in the key.
    if (target.kind == PointerTargetKind::DiffControl)
        if (const editor::DiffView* view = active_diff_view(app)) key = key * 31 + uint64_t(view->fold_unchanged);
    if (target.kind == PointerTargetKind::GitLogItem) {
        const GitLogTarget t = target.git_log_target();
        // The row number can stay the same while the log below it is reloaded, so the subject's
        // content is hashed and not just its row.
        if (const std::string* subject = cut_subject(app, target))
            key = key * 31 + std::hash<std::string_view>{}(*subject);
        // A changed-file row of the same index may show another commit's file.
        else if (t.kind == uint32_t(GitLogTargetKind::ChangedFile))
            if (const git::GitChangedFile* file = app.shown_changed_file(t.value)) {
                key = key * 31 + std::hash<std::string_view>{}(file->path);
                key = key * 31 + std::hash<std::string_view>{}(file->old_path.value_or(""));
            }
    }
    return key;
}

} // namespace

// Runs in stages that each may end it: the rest time, the anchor, then the text, which is reused
// when possible. After that it measures the lines, places the card and paints shadow, ring,
// background and text in that order, so that the later ones lie on top.
void draw_tooltips(App& app, render::Canvas& canvas) {
    const std::optional<Instant>& since = app.frame.hover_since;
    if (!since) return;
    const Instant now = shell::monotonic_now();
    // A start time later than now counts as not yet due, which keeps the subtraction from giving a
    // negative span.
    if (*since > now || now - *since < TOOLTIP_DELAY) return;
    const PointerTarget& target = app.frame.hover_target;
    const std::optional<render::Rect> anchor_rect = anchor_of(app, target);
    if (!anchor_rect) return;
    TooltipText& kept = app.tooltip_text;
    const uint64_t key = wording_key(app, target);
    // The kept text is used again only if the target and the key are unchanged and the target is
    // of a kind whose text may be kept. The other kinds come through here on every frame they
    // show.
    if (!kept.valid || kept.target != target || kept.key != key || !text_kept(target)) {
        kept.text = text_of(app, target);
        kept.valid = true;
        kept.target = target;
        kept.key = key;
    }

    // The label, then after a TAB the shortcut; the label's lines at LF.
    const std::string_view text = kept.text;
    // Without a TAB `tab` is npos, and the substr below then takes the whole text as the label.
    const size_t tab = text.find('\t');
    const std::string_view main = text.substr(0, tab);
    const std::optional<std::string_view> shortcut =
        tab == std::string_view::npos ? std::nullopt : std::optional(text.substr(tab + 1));

    const float size = app.fonts.ui_font_size_small;
    auto measure = [&](std::string_view s) {
        return canvas.fonts.text_width(render::SLOT_INTERFACE, s, size);
    };
    float widest = 0;
    size_t lines = 0;
    // The loop leaves before counting the last line, which is why one is added after it: "a", LF,
    // "b" ends the loop with 1 and makes 2, and an empty label still makes 1. On the last line
    // `end - start` is far too large, which substr cuts down to what is left.
    for (size_t start = 0;; ++lines) {
        const size_t end = main.find('\n', start);
        widest = std::max(widest, measure(main.substr(start, end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    ++lines;
    const float shortcut_width = shortcut ? measure(*shortcut) : 0;
    // The room is added to the widest line, although the shortcut stands on the first one. A label
    // 100 wide with a shortcut of 60 gives a card of 100 + 76 + 20 = 196, and the two cannot meet
    // on any row unless the window limits the width.
    const float shortcut_room = shortcut ? shortcut_width + SHORTCUT_GAP : 0;

    // A window too narrow for the margins gives the card no width at x 4.
    const render::Rect& window = app.layout.window;
    const float width =
        total_clamp(widest + shortcut_room + 2 * PADDING_X, 0, window.width - 2 * WINDOW_MARGIN);
    const float height = float(lines) * LINE_HEIGHT + 2 * PADDING_Y;
    const render::Rect& anchor = *anchor_rect;
    render::Rect box;
    if (target.kind == PointerTargetKind::ChangeOverviewMark) {
        // A change mark's card stands left of the mark, level with its middle.
        box = {anchor.x - MARK_GAP - width, anchor.y + anchor.height / 2 - height / 2, width, height};
    } else {
        // Centres the card on its anchor and keeps it 4 away from the window's sides: an anchor at
        // 100 that is 20 wide puts a card of 60 at x 80.
        const float x = total_clamp(anchor.x + (anchor.width - width) / 2, WINDOW_MARGIN,
                                    window.x + window.width - width - WINDOW_MARGIN);
        float y = anchor.y + anchor.height + ANCHOR_GAP;
        // Moves the card above the anchor when it would pass the window's lower edge. In a window
        // 600 high with an anchor from 570 to 590, a card of 26 would reach 622, so it goes to 570
        // - 6 - 26 = 538.
        if (window.y + window.height < y + height) y = anchor.y - ANCHOR_GAP - height;
        box = {x, y, width, height};
    }
    const float x = box.x, y = box.y;
    if (!paintable(box)) return;

    const render::Theme& t = *app.theme;
    // The box is a hole in its shadow and ring, so they never tint it.
    const render::DeviceRoundedRect hole = render::snap_rounded_rect(box, canvas.scale, RADIUS);
    canvas.draw_shadow(box, t.color(ThemeSlot::BoxShadow), hole, RADIUS, SHADOW_BLUR, SHADOW_DROP);
    // The ring reaches 1 beyond the box on all sides, and its radius is 1 larger so that both
    // curves share a centre and the ring keeps an even width at the corners.
    canvas.fill_rounded_rect({x - 1, y - 1, width + 2, height + 2}, t.color(ThemeSlot::BoxRing), hole,
                             RADIUS + 1);
    canvas.fill_rect_in_clip(box, t.color(ThemeSlot::PopupBackground), {RADIUS, RADIUS, RADIUS, RADIUS},
                             canvas.clip);

    // Passes the middle of row i, not its top: the first lies 4 + 9 = 13 below the card's top and
    // the second 31.
    auto row_baseline = [&](size_t i) {
        return ui_text_baseline(app, y + PADDING_Y + LINE_HEIGHT / 2 + LINE_HEIGHT * float(i), size);
    };
    size_t i = 0;
    // Splits the label exactly as the measuring loop did; the two must stay alike, or the card's
    // height and width no longer fit the lines drawn. The first line gets the full text colour,
    // the ones after it the dim one.
    for (size_t start = 0;; ++i) {
        const size_t end = main.find('\n', start);
        canvas.draw_text(render::SLOT_INTERFACE, false, false, main.substr(start, end - start), size,
                         x + PADDING_X, row_baseline(i),
                         t.color(i == 0 ? ThemeSlot::Text : ThemeSlot::TextDim), box);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // The shortcut ends at the right padding of the first row, however many lines the label has. A
    // TAB with nothing after it gives an empty shortcut, which is not drawn.
    if (shortcut && !shortcut->empty())
        canvas.draw_text(render::SLOT_INTERFACE, false, false, *shortcut, size,
                         x + width - PADDING_X - shortcut_width, row_baseline(0), t.color(ThemeSlot::TextDim),
                         box);
}

} // namespace zand::app
