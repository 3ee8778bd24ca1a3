// Merge conflicts in the editor: the cached regions of the active document,
// the conflict buttons' actions (keep a side, compare, move, mark resolved)
// and the whole-line replacement every one of them edits with.

#include "zand-app/git/state/merge.h"

#include "zand-app/app/app.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/merge.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/edit_action_kind.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-editor/text_snapshot.h"
#include "zand-git/conflict_regions.h"
#include "zand-git/operations.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_display.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::app {

namespace {

using Regions = std::vector<git::ConflictRegion>;

uint64_t caret_line(const editor::Document& doc) {
    const editor::DocumentText& text = doc.text();
    // The caret is held to the text's length, so the line lookup stays in range.
    return text.char_to_line(std::min(doc.primary_head, text.len_chars()));
}

std::string_view picked_id(ConflictSide side) {
    switch (side) {
    case ConflictSide::Current:
        return "git-merge-picked-current";
    case ConflictSide::Incoming:
        return "git-merge-picked-incoming";
    default:
        return "git-merge-picked-both";
    }
}

std::string_view picked_all_id(ConflictSide side) {
    switch (side) {
    case ConflictSide::Current:
        return "git-merge-picked-all-current";
    case ConflictSide::Incoming:
        return "git-merge-picked-all-incoming";
    default:
        return "git-merge-picked-all-both";
    }
}

std::string counted(std::string_view id, uint64_t count) {
    return i18n::format_message_current(id, i18n::MessageArgs().set("count", count));
}

// Run after the text changed: the layout has to be rebuilt first, because the scroll limit is
// checked against it.
void after_edit(App& app) {
    app.relayout();
    app.clamp_active_editor_scroll();
}

// Replaces one conflict, markers included, with the side to keep, then tells how many conflicts
// are left. The region list is held through a shared pointer, so it outlives the cache entry that
// the edit makes stale.
void pick(App& app, editor::Document& doc, size_t tab, uint64_t index, ConflictSide side) {
    const std::shared_ptr<const Regions> regions = app.conflict_regions(tab);
    const platform::Rope* rope = doc.text().rope();
    // The index comes from a button or command and may be older than the text, so it is checked
    // against the current list.
    if (index >= regions->size() || !rope) return;
    const git::ConflictRegion& region = (*regions)[index];
    const std::string kept = git::conflict_side_text(*rope, region, side);
    if (std::optional<std::string> refused =
            replace_document_lines(doc, region.start_line, region.end_line + 1, kept)) {
        app.show_notice_owned(std::move(*refused));
        return;
    }
    after_edit(app);
    // Asked again instead of counting one down: the edited text is parsed anew, and its result
    // decides which notice is shown.
    const size_t left = app.conflict_regions(tab)->size();
    if (left > 0)
        app.show_notice_owned(counted(picked_id(side), left));
    else
        app.show_notice(ZAND_CACHED_MESSAGE("git-merge-all-resolved"));
}

// Settles every conflict with the same side. Each region is a separate edit, so a refusal halfway
// leaves the ones already replaced, which lie further down the text, as they are.
void pick_all(App& app, editor::Document& doc, size_t tab, ConflictSide side) {
    const std::shared_ptr<const Regions> regions = app.conflict_regions(tab);
    const platform::Rope* rope = doc.text().rope();
    if (regions->empty() || !rope) return;
    // Last region first: the lines of the ones still to do stay where they
    // were, so the kept text's regions apply as they stand.
    const platform::Rope kept = *rope;
    for (size_t i = regions->size(); i-- > 0;) {
        const git::ConflictRegion& region = (*regions)[i];
        const std::string text = git::conflict_side_text(kept, region, side);
        if (std::optional<std::string> refused =
                replace_document_lines(doc, region.start_line, region.end_line + 1, text)) {
            // Earlier rounds may already have changed the text, so the layout is refreshed even
            // though this edit was refused.
            after_edit(app);
            app.show_notice_owned(std::move(*refused));
            return;
        }
    }
    after_edit(app);
    // Counts the list taken before the edits, that is, the conflicts just settled.
    app.show_notice_owned(counted(picked_all_id(side), regions->size()));
}

std::string side_title(std::string_view id, const std::string& label) {
    std::string title = i18n::format_message_current(id);
    // The label from the conflict marker follows a middle dot; a marker without one leaves the
    // bare title.
    if (!label.empty()) title += " \u00b7 " + label;
    return title;
}

// A conflict's two sides as a comparison tab's state.
editor::DiffTabState merge_compare_view(editor::TextSnapshot left, editor::TextSnapshot right) {
    return editor::DiffTabState{editor::DiffView::new_view(std::move(left), std::move(right))};
}

// Opens the two sides of one conflict as a comparison without touching the document: the texts are
// copied out of the rope into snapshots that carry the document's language for highlighting.
void compare(App& app, editor::Document& doc, size_t tab, uint64_t index) {
    const std::shared_ptr<const Regions> regions = app.conflict_regions(tab);
    const platform::Rope* rope = doc.text().rope();
    if (index >= regions->size() || !rope) return;
    const git::ConflictRegion& region = (*regions)[index];
    auto lines = [&](uint64_t first, uint64_t end) {
        return rope->slice_string(rope->line_to_char(first), rope->line_to_char(end));
    };
    const std::string current = lines(region.start_line + 1, region.base_line.value_or(region.separator_line));
    const std::string incoming = lines(region.separator_line + 1, region.end_line);
    const syntax::Language& language = doc.language();
    editor::DiffTabState state = merge_compare_view(
        editor::TextSnapshot::new_snapshot(side_title("git-merge-side-current", region.current_label), current,
                                           std::nullopt, language),
        editor::TextSnapshot::new_snapshot(side_title("git-merge-side-incoming", region.incoming_label), incoming,
                                           std::nullopt, language));
    // Shown counting from 1, while the index counts from 0.
    const std::string name = i18n::format_message_current(
        "git-merge-compare-title",
        i18n::MessageArgs().set("name", doc.display_name()).set("index", uint64_t(index + 1)));
    // A tab of that name (the same conflict compared before) is replaced.
    app.documents.put_named_document(name, std::move(state));
    app.focus = Focus::Editor;
    app.relayout();
    app.clamp_active_editor_scroll();
}

void start_mark_resolved(App& app, const std::string& path) {
    std::string label = i18n::format_message_current(
        "git-op-mark-resolved", i18n::MessageArgs().set("name", platform::path_file_name_lossy(path)));
    (void)app.start_git_operation(std::move(label), [path](git::OperationRequest request) {
        git::git_add_job(std::move(request), path);
    });
}

// Stages the file once no conflict is left in it. Unmodified text is staged at once; modified text
// has to be saved first, and the add then starts either here or in mark_resolved_after_save,
// whichever sees the save finish.
void mark_resolved(App& app, editor::Document& doc, size_t tab) {
    if (!app.conflict_regions(tab)->empty()) {
        app.show_notice(ZAND_CACHED_MESSAGE("git-merge-unresolved-left"));
        return;
    }
    // A document that was never saved to a file has nothing git could add.
    if (!doc.path) return;
    const std::string path = doc.path->native();
    if (doc.history().is_modified()) {
        // git stages what is on disk: the add waits until the save has
        // written the text, and a failed save starts nothing.
        const uint64_t id = doc.id;
        // Set before the save starts, so that a save reporting back during the call already finds
        // it.
        app.pending_mark_resolved = PendingMarkResolved{id, path};
        if (!app.save_document(id, std::nullopt, true, true)) {
            app.pending_mark_resolved.reset();
            return;
        }
        // A save running in the background hands over in
        // `App::mark_resolved_after_save`; one that already reported did too.
        if (!app.pending_mark_resolved || app.saves_in_flight.contains(id)) return;
        app.pending_mark_resolved.reset();
        // The document is looked up again by id, as the save may have changed the list of
        // documents. The add goes on only if it still exists and holds no unsaved changes.
        const editor::Document* saved = app.documents.find_by_id(id);
        if (!saved || saved->history().is_modified()) return;
    }
    start_mark_resolved(app, path);
}

} // namespace

// Gives the conflicts of a tab's text, and an empty list, not null, where there are none. One
// result is cached, so asking about another document replaces it; callers still holding the old
// list keep it alive themselves.
std::shared_ptr<const std::vector<git::ConflictRegion>> App::conflict_regions(size_t tab) const {
    if (tab >= documents.documents.size()) return std::make_shared<const Regions>();
    const editor::Document& doc = documents.documents[tab];
    const bool enabled = settings.git.enabled.value_or(false);
    ConflictCache& cache = conflict_cache;
    // The version makes an edit parse again, and the git setting is part of the key because
    // turning it off must empty the list without any change to the text.
    if (cache.regions && cache.document_id == doc.id && cache.version == doc.version() &&
        cache.git_enabled == enabled)
        return cache.regions;
    Regions regions;
    const platform::Rope* rope = doc.text().rope();
    // Comparison and history tabs, and documents not showing their source text, get an empty list,
    // which is cached like any other.
    if (enabled && rope && doc.shows_source_text() && !doc.diff_tab && !doc.log_tab)
        regions = git::parse_conflict_regions(*rope);
    cache = ConflictCache{doc.id, doc.version(), std::make_shared<const Regions>(std::move(regions)), enabled};
    return cache.regions;
}

void App::merge_conflict_command(MergeAction action) {
    needs_redraw = true;
    editor::Document* doc = active_document();
    // The actions need both the document and its index: the index is what conflict_regions is
    // asked with.
    if (!doc || !documents.active) return;
    const size_t tab = *documents.active;
    switch (action.kind) {
    case MergeAction::Kind::Pick:
        pick(*this, *doc, tab, action.index, action.side);
        break;
    case MergeAction::Kind::PickAll:
        pick_all(*this, *doc, tab, action.side);
        break;
    case MergeAction::Kind::Compare:
        compare(*this, *doc, tab, action.index);
        break;
    case MergeAction::Kind::Previous:
        (void)goto_merge_conflict(false);
        break;
    case MergeAction::Kind::Next:
        (void)goto_merge_conflict(true);
        break;
    case MergeAction::Kind::MarkResolved:
        mark_resolved(*this, *doc, tab);
        break;
    }
}

void App::run_conflict_action(const ConflictActionRef& ref) {
    // The kinds and sides arrive as plain numbers and are cast below, so values beyond the last
    // known one are turned away first. This relies on MarkResolved and Both being the last of
    // their enums, and on both kind enums having the same order.
    if (ref.kind > ConflictActionKind::MarkResolved || ref.side > uint8_t(ConflictSide::Both)) return;
    merge_conflict_command(MergeAction{MergeAction::Kind(ref.kind), ConflictSide(ref.side), ref.index});
}

// Moves the caret to the next or previous conflict. Returns false only if there is no active
// document or no conflict in it; when there is just none in that direction, a notice is shown and
// the result is still true.
bool App::goto_merge_conflict(bool forward) {
    editor::Document* doc = active_document();
    if (!doc || !documents.active) return false;
    const std::shared_ptr<const Regions> regions = conflict_regions(*documents.active);
    if (regions->empty()) return false;
    const uint64_t line = caret_line(*doc);
    const git::ConflictRegion* target = nullptr;
    if (forward) {
        auto found = std::ranges::find_if(*regions, [&](const git::ConflictRegion& r) { return r.start_line > line; });
        if (found != regions->end()) target = &*found;
    } else {
        // Runs through to the last match, which is the nearest conflict above the caret.
        for (const git::ConflictRegion& r : *regions)
            if (r.end_line < line) target = &r;
    }
    needs_redraw = true;
    if (!target) {
        show_notice(forward ? ZAND_CACHED_MESSAGE("git-merge-no-next") : ZAND_CACHED_MESSAGE("git-merge-no-previous"));
        return true;
    }
    // Kept from before reveal_caret scrolls, so the animation starts where the user was.
    const float previous = doc->scroll_y;
    const uint64_t at = doc->text().line_to_char(target->start_line);
    (void)doc->keep_only_primary_selection();
    doc->set_selection(at, at);
    reveal_caret();
    // The conflict's start line three rows below the top.
    const uint64_t row = doc->rows().row_of_line(target->start_line);
    // The row is unsigned, so the first three are handled apart: row 20 gives scroll 17, row 2
    // gives 0.
    doc->scroll_y = float(row >= 3 ? row - 3 : 0);
    clamp_active_editor_scroll();
    animated_scroll_y(previous);
    restart_caret_blink();
    return true;
}

void App::mark_resolved_after_save(uint64_t document, bool written) {
    // Reports about other documents leave the waiting add in place.
    if (!pending_mark_resolved || pending_mark_resolved->document_id != document) return;
    const std::string path = std::move(pending_mark_resolved->path);
    // Cleared whether or not the save succeeded, so a failed one can't lead to an add after some
    // later save.
    pending_mark_resolved.reset();
    if (written) start_mark_resolved(*this, path);
}

// Replaces lines from first up to, but not including, end as one edit. Returns nothing on success,
// else the reason to show the user, and in that case no edit was applied by this call.
std::optional<std::string> replace_document_lines(editor::Document& doc, uint64_t first, uint64_t end,
                                                  std::string_view text) {
    if (std::optional<std::string> reason = doc.edit_refusal(editor::EditActionKind::InsertText)) return reason;
    const editor::DocumentText& current = doc.text();
    const uint64_t lines = current.len_lines(), length = current.len_chars();
    const uint64_t start = first < lines ? current.line_to_char(first) : length;
    const uint64_t stop = end <= first ? start : end < lines ? current.line_to_char(end) : length;
    // Held in the text's own form (a rope slice shares its leaves), so even
    // a long replaced range is kept for undo without a copy.
    platform::ErrorOr<core::RemovedText> removed = current.removed_text(start, stop);
    if (!removed) return removed.error().text();
    // Counted in characters, as the offsets are, not in the bytes of the UTF-8 text.
    const uint64_t new_length = length - (stop - start) + platform::utf8_char_count(text);
    const core::Selection before = doc.primary();
    core::EditStep step;
    step.changes.push_back(core::TextChange{std::move(*removed), std::string(text), start});
    step.primary_before = before;
    // The selection keeps its character offsets and isn't moved along with the text; it is only
    // held to the new length, so it can't point past a text that got shorter.
    step.primary_after = {std::min(before.anchor, new_length), std::min(before.head, new_length)};
    step.time = core::MonotonicInstant::now();
    // Keeps the replacement from joining neighbouring edits in the history, so each one is undone
    // by itself.
    step.no_merge = true;
    if (platform::ErrorOr<void> applied = doc.apply_edit(std::move(step)); !applied) return applied.error().text();
    return std::nullopt;
}

} // namespace zand::app
