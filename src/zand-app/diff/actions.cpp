// What a diff tab's buttons, commands and menu entries do: moving from change
// to change, folding and unfolding unchanged runs, reverting one change into
// the work-tree file, and leaving single changes out of the next commit.

#include "zand-app/diff/actions.h"

#include "zand-app/app/app.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/diff/internal.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/merge.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-editor/open_document.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zand::app {

namespace {

using editor::DiffSide;

// Rows kept above a change the navigation goes to.
constexpr float CHANGE_MARGIN_ROWS = 3;
constexpr std::chrono::milliseconds REVERT_FLASH{420};

// The pointers are borrowed from the document list and the tab's view, so code that refreshes a
// diff asks for a new ActiveDiff afterwards instead of keeping the old one.
struct ActiveDiff {
    size_t tab = 0;
    editor::Document* doc = nullptr;
    editor::DiffView* view = nullptr;
};

// None without an active tab, with an index past the list, or when the active tab is no diff;
// callers then do nothing.
std::optional<ActiveDiff> active_diff(App& app) {
    if (!app.documents.active) return std::nullopt;
    const size_t tab = *app.documents.active;
    if (tab >= app.documents.documents.size()) return std::nullopt;
    editor::Document& doc = app.documents.documents[tab];
    if (!doc.diff_tab) return std::nullopt;
    return ActiveDiff{tab, &doc, &doc.diff_tab->view};
}

// A scroll position that is infinite or not a number counts as 0, as does a negative one, so row
// arithmetic starts from a usable value.
float top_of(const editor::Document& doc) {
    return std::isfinite(doc.scroll_y) ? std::max(doc.scroll_y, 0.0f) : 0.0f;
}

// A caret on the line just below a deletion belongs to that deletion.
bool hunk_holds_line(const core::DiffHunk& hunk, uint64_t line) {
    if (hunk.new_start == hunk.new_end) return hunk.new_start == line;
    return hunk.new_start <= line && line < hunk.new_end;
}

// Scans the hunks in order, so the first one that holds the line wins.
std::optional<uint64_t> hunk_at_line(const editor::DiffView& view, uint64_t line) {
    for (uint64_t i = 0; i < view.hunks.size(); ++i)
        if (hunk_holds_line(view.hunks[i], line)) return i;
    return std::nullopt;
}

// The change whose start lies at or above three rows below the top.
uint64_t change_at_top(const editor::DiffView& view, float scroll) {
    // The anchors come in pairs, a hunk's start at index 2 * i, and must be sorted by visual row
    // for the binary search. With a scroll of 10 and anchors at 4, 6, 13 and 15, s is 13, three
    // anchors lie at or above it, and (3 + 1) / 2 - 1 gives hunk 1. With no anchor above, the
    // answer is 0 even for a view without hunks, so callers check the count themselves.
    const float s = std::floor(scroll + CHANGE_MARGIN_ROWS);
    const auto end = std::ranges::upper_bound(view.anchors, s, {}, &editor::RowAnchor::visual);
    const uint64_t e = uint64_t(end - view.anchors.begin());
    return e == 0 ? 0 : (e + 1) / 2 - 1;
}

// The right row at the top of the view, the anchors followed without the
// middle offset the painter uses.
float right_row_at(const editor::DiffView& view, float top) {
    return view.side_scroll(DiffSide::Right, top, 0);
}

uint64_t right_line_of_row(const editor::DiffView& view, float row) {
    if (view.right_rows.empty()) return 0;
    // Interpolated anchors land a hair off whole rows.
    const uint64_t index =
        std::min<uint64_t>(uint64_t(std::max(std::floor(row + 1e-3f), 0.0f)), view.right_rows.size() - 1);
    const editor::DiffRow& found = view.right_rows[index];
    // A fold row stands for the first line it hides.
    if (const auto* line = std::get_if<editor::DiffLineRow>(&found)) return line->line;
    return std::get<editor::DiffFoldRow>(found).start;
}

// The text of lines [first, end) of a rope, breaks included.
std::string rope_lines(const platform::Rope& rope, uint64_t first, uint64_t end) {
    // A line past the last one starts at the end of the text, so a range may end one past the last
    // line. For "a", a break and "b", lines [1, 2) run from char 2 to char 3 and give "b".
    const uint64_t lines = uint64_t(rope.len_line_breaks()) + 1;
    const uint64_t chars = rope.len_chars();
    auto start_of = [&](uint64_t line) { return line < lines ? uint64_t(rope.line_to_char(line)) : chars; };
    const uint64_t from = start_of(first), to = std::max(from, start_of(end));
    return rope.slice(from, to).to_string();
}

// Seen from the old side: no old lines means the change added text, no new lines means it deleted
// some.
RevertKind revert_kind(const core::DiffHunk& hunk) {
    if (hunk.old_start == hunk.old_end) return RevertKind::Added;
    if (hunk.new_start == hunk.new_end) return RevertKind::Deleted;
    return RevertKind::Modified;
}

void show_revert_failed(App& app, std::string error) {
    app.show_error_notice(
        i18n::format_message_current("git-diff-revert-failed", i18n::MessageArgs().set("error", std::move(error))));
}

// An empty range matches one it touches; others must overlap.
bool old_ranges_meet(uint64_t a_start, uint64_t a_end, uint64_t b_start, uint64_t b_end) {
    // The empty range [5, 5) meets [3, 5) because it touches its end, but [3, 5) and [5, 8) share
    // no line and do not meet.
    if (a_start == a_end || b_start == b_end) return a_start <= b_end && b_start <= a_end;
    return a_start < b_end && b_start < a_end;
}

// Either test is enough: equal keys match even when the old ranges lie apart, and ranges that meet
// match even when the keys differ.
bool hunk_matches(const git::ExcludedHunk& hunk, const git::ExcludedHunk& left_out) {
    return hunk.key == left_out.key || old_ranges_meet(hunk.start, hunk.end, left_out.start, left_out.end);
}

// False for an empty list.
bool matches_any(const git::ExcludedHunk& hunk, std::span<const git::ExcludedHunk> list) {
    return std::ranges::any_of(list, [&](const git::ExcludedHunk& e) { return hunk_matches(hunk, e); });
}

} // namespace

// The view keeps its path relative to the repository, so it is joined to the root before it is
// compared with the entries' paths. The pointer returned leads into the current status and must
// not be kept past its replacement.
const git::GitStatusEntry* diff_status_entry(const App& app, const editor::DiffView& view) {
    if (!view.repo_path || !app.git.repository_root || !app.git.status) return nullptr;
    const std::string path = (*app.git.repository_root / *view.repo_path).string();
    for (const git::GitStatusEntry& entry : app.git.status->entries)
        if (!entry.is_directory && platform::paths_equal(entry.path, path)) return &entry;
    return nullptr;
}

bool diff_hunk_matches(const git::ExcludedHunk& hunk, const git::ExcludedHunk& left_out) {
    return hunk_matches(hunk, left_out);
}

// Runs a diff tab's action on the active tab. Without an active diff nothing happens, not even a
// redraw; otherwise a redraw is asked for even when the action changed nothing.
void App::diff_tab_event(DiffTabAction action) {
    std::optional<ActiveDiff> active = active_diff(*this);
    if (!active) return;
    switch (action.kind) {
    case DiffTabActionKind::PreviousChange:
    case DiffTabActionKind::NextChange:
        (void)goto_diff_change(action.kind == DiffTabActionKind::NextChange);
        break;
    case DiffTabActionKind::ToggleFolding:
        toggle_diff_folding(*this);
        break;
    case DiffTabActionKind::ExpandRun:
        // Run n lies after the last of n hunks; there is none past it.
        if (action.index > active->view->hunks.size()) break;
        active->view->expand_run(action.index);
        // Unfolding changes the number of rows, so the scroll position is fitted to the new
        // layout.
        clamp_active_editor_scroll();
        break;
    case DiffTabActionKind::RevertHunk:
        // The index goes on unchecked here; revert_diff_hunk tests it against the hunks.
        revert_diff_hunk(action.index);
        break;
    case DiffTabActionKind::ToggleHunkIncluded:
        toggle_diff_hunk_included(*this, action.index);
        break;
    }
    needs_redraw = true;
}

// Finds the target by index when the view still stands where the last step left it, by position
// otherwise. True when the view moved or another file of the commit was opened; false after a
// notice, or without a diff.
bool App::goto_diff_change(bool forward) {
    std::optional<ActiveDiff> active = active_diff(*this);
    if (!active) return false;
    editor::DiffView& view = *active->view;
    editor::Document& doc = *active->doc;
    const uint64_t count = view.hunks.size();
    const float top = std::floor(top_of(doc));

    std::optional<uint64_t> target;
    // The stored position is a copy of the scroll after the last step, so an exact comparison
    // tells whether the view has been scrolled since.
    if (view.current_change && view.current_change->second == doc.scroll_y) {
        // Stepping by index reaches changes closer together than the margin.
        uint64_t from = view.current_change->first;
        // A new diff may have fewer hunks than the remembered index, which is then replaced by the
        // change near the top.
        if (from >= count) from = change_at_top(view, top_of(doc));
        if (forward && from + 1 < count) target = from + 1;
        if (!forward && from > 0 && from - 1 < count) target = from - 1;
    } else {
        // A step puts a change three rows below the top: one at row 40 scrolls the view to 37,
        // which makes the edge 40 again. The strict comparisons below then pass over that change
        // in both directions.
        const float edge = top + CHANGE_MARGIN_ROWS;
        // Only the even anchors, the starts of hunks, are looked at.
        for (uint64_t i = 0; i < count && 2 * i < view.anchors.size(); ++i) {
            const float visual = view.anchors[2 * i].visual;
            if (forward && visual > edge) {
                target = i;
                break;
            }
            // No break here: each later start above the edge replaces the earlier one, so the
            // nearest change wins.
            if (!forward && visual < edge) target = i;
        }
    }

    // Stepping by index has not looked at the anchors, so their bound is tested here before the
    // target is used.
    if (!target || 2 * *target >= view.anchors.size()) {
        // Equal sides get their own notice and do not lead on to another file.
        if (count == 0) {
            show_notice(ZAND_CACHED_MESSAGE("git-diff-identical-sides"));
            return false;
        }
        // A commit's file diff goes on to the commit's next or previous file.
        if (step_commit_file_diff(forward)) return true;
        show_notice(forward ? ZAND_CACHED_MESSAGE("git-change-no-next") : ZAND_CACHED_MESSAGE("git-change-no-previous"));
        return false;
    }
    // Taken before the jump, as the animation needs the position it starts from.
    const float previous = doc.scroll_y;
    doc.scroll_y = std::max(view.anchors[2 * *target].visual - CHANGE_MARGIN_ROWS, 0.0f);
    clamp_active_editor_scroll();
    animated_scroll_y(previous);
    // Recorded after the clamp, not as the position asked for: near the end of the view the two
    // differ, and the next step would take the difference for a scroll by the user.
    view.current_change = std::pair<uint64_t, float>(*target, doc.scroll_y);
    needs_redraw = true;
    return true;
}

// Switches folding for the whole view while the line at the top stays in view.
void toggle_diff_folding(App& app) {
    std::optional<ActiveDiff> active = active_diff(app);
    if (!active) return;
    editor::DiffView& view = *active->view;
    // Read from the old rows; after the new layout the same row index would name another line.
    const uint64_t line = right_line_of_row(view, right_row_at(view, top_of(*active->doc)));
    view.fold_unchanged = !view.fold_unchanged;
    // Runs opened by hand and the region kept open by a revert are forgotten, and this must come
    // before the rows are laid out.
    view.expanded_runs.clear();
    view.kept_lines.reset();
    view.layout_rows();
    if (!view.right_rows.empty()) {
        // The index is limited to the last row, since the line may have no row of its own at the
        // end of the list.
        const uint64_t row = std::min<uint64_t>(editor::row_index_for_line(view.right_rows, line),
                                                view.right_rows.size() - 1);
        active->doc->scroll_y = view.visual_of_right_row(float(row));
    } else {
        active->doc->scroll_y = 0;
    }
    app.clamp_active_editor_scroll();
    app.needs_redraw = true;
}

// Puts the left side's lines back in place of one change. A file open in a tab is edited there and
// not written to disk here; any other is read, compared with the view, edited and written. The
// index must belong to the hunks the caller saw, as a refresh may renumber them.
void App::revert_diff_hunk(uint64_t hunk) {
    std::optional<ActiveDiff> active = active_diff(*this);
    if (!active) return;
    // The id tells after a refresh whether the same tab is still active; an index or a pointer
    // could not.
    const uint64_t tab_id = active->doc->id;
    editor::DiffView* view = active->view;
    // Only a right side that stands for a file can be written to.
    if (!view->right.path || hunk >= view->hunks.size()) return;
    const std::filesystem::path path = *view->right.path;

    std::optional<size_t> open = document_for_path(path, false).index;
    // The hunks must describe the text the lines are cut from: a view still
    // waiting for a re-diff catches up first, and the change must still be
    // there.
    if (open && view->followed_version != documents.documents[*open].version()) {
        // A copy, since the refresh below replaces the view's hunks.
        const core::DiffHunk seen = view->hunks[hunk];
        const std::optional<uint64_t> seen_hash =
            hunk < view->hunk_hashes.size() ? std::optional(view->hunk_hashes[hunk]) : std::nullopt;
        refresh_worktree_diff(active->tab, true);
        // The refresh may have changed the documents or the view, so the pointers are fetched
        // again.
        active = active_diff(*this);
        if (!active || active->doc->id != tab_id) return;
        view = active->view;
        std::optional<uint64_t> found;
        for (uint64_t i = 0; i < view->hunks.size() && !found; ++i) {
            const core::DiffHunk& h = view->hunks[i];
            // GCC 12 under TSan takes the hash, read only when present, for uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
            const bool same_hash = !seen_hash || (i < view->hunk_hashes.size() && view->hunk_hashes[i] == *seen_hash);
#pragma GCC diagnostic pop
            // The new start may differ, as edits above a change move it: [10, 12) may have become
            // [13, 15). The old range and the number of new lines must be the same.
            if (same_hash && h.old_start == seen.old_start && h.old_end == seen.old_end &&
                h.new_end - h.new_start == seen.new_end - seen.new_start)
                found = i;
        }
        // The change is gone or has another shape, so nothing is reverted.
        if (!found) return;
        hunk = *found;
        open = document_for_path(path, false).index;
    }

    // The hunk, its old text and the rows are all taken before the edit, because the updates of
    // the view below replace them.
    const core::DiffHunk target = view->hunks[hunk];
    // Empty for a change that only added lines, so the revert then just removes them.
    const std::string replacement = rope_lines(view->left.text, target.old_start, target.old_end);
    const float remembered_row = right_row_at(*view, top_of(*active->doc));
    const float first_row =
        hunk < view->right_hunk_rows.size() ? float(view->right_hunk_rows[hunk].start) : remembered_row;

    if (open) {
        editor::Document& file = documents.documents[*open];
        // A value here is the reason for a refusal; none means the lines were replaced.
        if (std::optional<std::string> refused =
                replace_document_lines(file, target.new_start, target.new_end, replacement)) {
            show_notice_owned(std::move(*refused));
            return;
        }
        // Brings the hunks and rows up to date with the edited document before the scroll is
        // worked out from them.
        refresh_worktree_diff(active->tab, true);
    } else {
        // This copy lives only in this branch: when a later step fails, the edit is dropped with
        // it.
        std::expected<editor::Document, editor::OpenError> read = editor::open_document_now(path);
        if (!read) {
            show_revert_failed(*this, read.error().fmt());
            return;
        }
        editor::Document& file = *read;
        const platform::Rope* on_disk = file.text().rope();
        if (!on_disk) {
            show_revert_failed(*this, std::string(ZAND_CACHED_MESSAGE("git-diff-revert-file-changed")));
            return;
        }
        // Lines cut by a diff of another text would land in the wrong
        // place: the view shows the file as it is now instead.
        if (*on_disk != view->right.text) {
            view->set_right_text(*on_disk);
            clamp_active_editor_scroll();
            show_revert_failed(*this, std::string(ZAND_CACHED_MESSAGE("git-diff-revert-file-changed")));
            needs_redraw = true;
            return;
        }
        if (std::optional<std::string> refused =
                replace_document_lines(file, target.new_start, target.new_end, replacement)) {
            show_revert_failed(*this, std::move(*refused));
            return;
        }
        // The view takes over the new text only after the write has succeeded, so after a failure
        // it still shows the text from before.
        if (platform::ErrorOr<void> written = file.write_to_disk(); !written) {
            show_revert_failed(*this, written.error().text());
            return;
        }
        if (const platform::Rope* saved = file.text().rope()) view->set_right_text(*saved);
    }

    // The region now has as many lines as the old side had: old [10, 13) and new [12, 14) become
    // lines [12, 15) on the right.
    const uint64_t old_count = target.old_end - target.old_start;
    const editor::LineRange new_lines{target.new_start, target.new_start + old_count};
    // The reverted region stays unfolded, at the same place on screen.
    if (std::optional<ActiveDiff> after = active_diff(*this); after && after->doc->id == tab_id) {
        editor::DiffView& v = *after->view;
        // Set before the layout, which would otherwise fold the region, now equal on both sides.
        v.kept_lines = new_lines;
        v.layout_rows();
        const float new_row = float(editor::row_index_for_line(v.right_rows, target.new_start));
        // Keeps the distance between the top and the change: with the top at row 20 and the change
        // at row 25 before, and at row 18 now, the top goes to 20 - 25 + 18 = 13, again five rows
        // above it.
        after->doc->scroll_y = v.visual_of_right_row(std::max(remembered_row - first_row + new_row, 0.0f));
        clamp_active_editor_scroll();
    }
    // Holds the region's lines on both sides and the tab's id, as the flash belongs to this tab
    // alone.
    diff_tabs.revert_flash = DiffRevertFlash{{target.old_start, target.old_end}, new_lines, tab_id,
                                             start_animation(*this, REVERT_FLASH), revert_kind(target)};
    show_notice(ZAND_CACHED_MESSAGE("git-change-reverted"));
    needs_redraw = true;
}

void App::revert_diff_hunk_at_caret() {
    std::optional<ActiveDiff> active = active_diff(*this);
    if (!active) return;
    // At once even for a long document: the caret's change is picked from
    // the hunks, which must be the document's.
    refresh_worktree_diff(active->tab, true);
    active = active_diff(*this);
    if (!active) return;
    const editor::DiffView& view = *active->view;
    std::optional<uint64_t> hunk;
    // A caret in the followed document decides alone: when its line is in no change, the notice is
    // shown. The change near the top is used only when there is no such caret.
    if (std::optional<uint64_t> line = diff_followed_caret_line(*this, active->tab))
        hunk = hunk_at_line(view, *line);
    else if (!view.hunks.empty())
        hunk = change_at_top(view, top_of(*active->doc));
    if (!hunk) {
        show_notice(ZAND_CACHED_MESSAGE("git-diff-none-at-caret"));
        return;
    }
    revert_diff_hunk(*hunk);
}

// Changes nothing and does not refresh, so it answers from the hunks as they stand. Unlike the
// revert at the caret, it does not fall back to the change near the top.
bool App::diff_has_hunk_at_caret() const {
    if (!documents.active) return false;
    const size_t tab = *documents.active;
    if (tab >= documents.documents.size() || !documents.documents[tab].diff_tab) return false;
    std::optional<uint64_t> line = diff_followed_caret_line(*this, tab);
    return line && hunk_at_line(documents.documents[tab].diff_tab->view, *line).has_value();
}

// A file's state lies in two places of the commit panel: its path in `unchecked` leaves it out
// whole, a list in `excluded_hunks` leaves out single changes. The toggle moves between the two as
// needed.
void toggle_diff_hunk_included(App& app, uint64_t hunk) {
    std::optional<ActiveDiff> active = active_diff(app);
    if (!active) return;
    const editor::DiffView& view = *active->view;
    // Both lists must reach the index, since `current` is built from the pairs they share and is
    // then read at it.
    if (hunk >= view.hunks.size() || hunk >= view.hunk_hashes.size()) return;
    const git::GitStatusEntry* entry = diff_status_entry(app, view);
    if (!entry) return;
    const std::string path = entry->path;

    std::vector<git::ExcludedHunk> current;
    current.reserve(view.hunks.size());
    for (uint64_t i = 0; i < view.hunks.size() && i < view.hunk_hashes.size(); ++i)
        current.push_back(git::ExcludedHunk{view.hunks[i].old_start, view.hunks[i].old_end, view.hunk_hashes[i]});
    const git::ExcludedHunk toggled = current[hunk];
    CommitPanel& panel = app.commit_panel;

    if (platform::path_set_contains(panel.unchecked, path)) {
        // The whole file was left out: now all of it but this change.
        panel.set_checked(path, true);
        std::vector<git::ExcludedHunk> rest;
        // Of three changes A, B and C, toggling B stores A and C. A change with the same key as B
        // comes back with it.
        for (const git::ExcludedHunk& h : current)
            if (h.key != toggled.key) rest.push_back(h);
        // With no other change left, no list is stored and the file is simply checked.
        if (!rest.empty()) panel.excluded_hunks[path] = std::move(rest);
        app.needs_redraw = true;
        return;
    }

    // The stored list was made against older hunks: keep the current hunks
    // it still names.
    std::vector<git::ExcludedHunk> left_out;
    if (auto found = panel.excluded_hunks.find(path); found != panel.excluded_hunks.end())
        for (const git::ExcludedHunk& h : current)
            if (matches_any(h, found->second)) left_out.push_back(h);
    // Toggling looks for a match, not for the same index, and taking a change back in removes
    // every entry that matches it.
    if (matches_any(toggled, left_out))
        std::erase_if(left_out, [&](const git::ExcludedHunk& e) { return hunk_matches(toggled, e); });
    else
        left_out.push_back(toggled);

    // Once each change is left out, the file itself is unchecked: with A stored, toggling B in a
    // file of two changes ends here.
    const bool all_left_out = std::ranges::all_of(current, [&](const git::ExcludedHunk& h) { return matches_any(h, left_out); });
    if (all_left_out) {
        panel.set_checked(path, false);
    } else {
        // The file's check mark stays as it is on this path, so the version is counted up by hand
        // instead of going through set_checked.
        ++panel.check_version;
        // No entry, rather than an empty list, stands for a file with nothing left out.
        if (left_out.empty())
            panel.excluded_hunks.erase(path);
        else
            panel.excluded_hunks[path] = std::move(left_out);
    }
    app.needs_redraw = true;
}

// Gives the editor the focus before the action runs; without an active tab neither happens.
void App::apply_edit_action_if_tab(editor::EditAction action) {
    if (!documents.active) return;
    focus = Focus::Editor;
    apply_edit_action(std::move(action));
}

} // namespace zand::app
