// Edit requests at several cursors. A move runs at each selection in turn;
// an edit is computed once per group of cursors, from the last group to the
// first so that every group's changes stay valid after those of the groups
// behind it, and all of them are made and recorded as one undo step.

#include "zand-app/editor/multi_cursor_edit.h"

#include "zand-core/edit_history.h"
#include "zand-core/selection_mapping.h"
#include "zand-editor/edit_commands.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <span>
#include <utility>

namespace zand::app {
namespace {

using core::Selection;
using core::TextChange;
using editor::Document;
using editor::DocumentText;
using editor::EditAction;
using editor::EditActionKind;
using editor::EditStep;
using editor::GoalColumn;
using platform::ErrorOr;

// A run of consecutive selections (by index) that one edit treats as one
// range.
struct CursorGroup {
    size_t first = 0;
    size_t end = 0; // exclusive
    uint64_t last_line = 0;
    size_t size() const { return end - first; }
};

bool is_line_kind(EditActionKind kind) {
    switch (kind) {
    case EditActionKind::IndentLines:
    case EditActionKind::OutdentLines:
    case EditActionKind::ToggleLineComment:
    case EditActionKind::DeleteLines:
    case EditActionKind::MoveLines:
    case EditActionKind::CopyLines:
    case EditActionKind::JoinLines:
        return true;
    default:
        return false;
    }
}

// The first and last line a selection covers; an end at the start of a later
// line leaves that line out.
std::pair<uint64_t, uint64_t> lines_of(const DocumentText& text, Selection s) {
    const uint64_t len = text.len_chars();
    const uint64_t lo = std::min(s.start(), len), hi = std::min(s.end(), len);
    uint64_t first = text.char_to_line(lo), last = text.char_to_line(hi);
    if (last > first && text.line_to_char(last) == hi) --last;
    return {first, last};
}

// Selections on the same or (unless `share_line`) adjacent lines edit as one
// range, so that no group's lines reach into another's.
std::vector<CursorGroup> line_groups(const DocumentText& text, std::span<const Selection> selections,
                                     bool share_line) {
    std::vector<CursorGroup> groups;
    for (size_t i = 0; i < selections.size(); ++i) {
        auto [first, last] = lines_of(text, selections[i]);
        if (!groups.empty()) {
            CursorGroup& group = groups.back();
            if (first <= (share_line ? group.last_line : group.last_line + 1)) {
                group.end = i + 1;
                group.last_line = std::max(group.last_line, last);
                continue;
            }
        }
        groups.push_back({i, i + 1, last});
    }
    return groups;
}

int64_t length_change(std::span<const TextChange> changes) {
    int64_t delta = 0;
    for (const TextChange& c : changes)
        delta += int64_t(platform::utf8_char_count(c.inserted)) - int64_t(c.removed.len_chars());
    return delta;
}

uint64_t shifted(uint64_t at, int64_t by) {
    if (by < 0) return at >= uint64_t(-by) ? at - uint64_t(-by) : 0;
    return at + uint64_t(by);
}

Selection shifted(Selection s, int64_t by) {
    return {shifted(s.anchor, by), shifted(s.head, by)};
}

// Where a change list stops touching the text it is applied to, in that
// text's offsets: exact for a list in ascending order (as the commands make
// them), an upper bound otherwise.
uint64_t changed_reach(std::span<const TextChange> changes) {
    uint64_t reach = 0, removed_before = 0, previous_end = 0;
    int64_t shift = 0;
    bool ascending = true;
    for (const TextChange& c : changes) {
        const uint64_t removed = c.removed.len_chars();
        ascending = ascending && c.offset >= previous_end;
        const uint64_t end = c.offset + removed;
        reach = std::max(reach, ascending ? shifted(end, -shift) : end + removed_before);
        const uint64_t inserted = platform::utf8_char_count(c.inserted);
        shift += int64_t(inserted) - int64_t(removed);
        removed_before += removed;
        previous_end = c.offset + inserted;
    }
    return reach;
}

uint64_t lowest_offset(std::span<const TextChange> changes) {
    uint64_t low = UINT64_MAX;
    for (const TextChange& c : changes)
        low = std::min(low, c.offset);
    return low;
}

void map_in_place(std::span<Selection> selections, std::span<const TextChange> changes) {
    if (selections.empty()) return;
    std::vector<Selection> mapped = core::map_selections_through_changes(selections, changes);
    std::copy(mapped.begin(), mapped.end(), selections.begin());
}

// Removed texts up to this many bytes are compared with what replaces them.
constexpr uint64_t TRIM_LIMIT = 65536;

bool is_continuation(char c) {
    return (uint8_t(c) & 0xC0) == 0x80;
}

// Narrows each change to the chars that differ between what it removes and
// what it inserts; the text it leaves is the same.
void trim_unchanged_ends(std::vector<TextChange>& changes) {
    for (TextChange& c : changes) {
        if (c.removed.len_bytes() > TRIM_LIMIT) continue;
        auto read = c.removed.to_string();
        if (!read) continue;
        const std::string& removed = *read;
        const std::string& inserted = c.inserted;
        size_t shortest = std::min(removed.size(), inserted.size());
        size_t head = 0;
        while (head < shortest && removed[head] == inserted[head])
            ++head;
        while (head > 0 && head < removed.size() && is_continuation(removed[head]))
            --head;
        size_t tail = 0;
        while (tail < shortest - head &&
               removed[removed.size() - 1 - tail] == inserted[inserted.size() - 1 - tail])
            ++tail;
        while (tail > 0 && is_continuation(removed[removed.size() - tail]))
            --tail;
        if (head == 0 && tail == 0) continue;
        c.offset += platform::utf8_char_count(std::string_view(removed).substr(0, head));
        std::string narrowed = removed.substr(head, removed.size() - head - tail);
        c.inserted = inserted.substr(head, inserted.size() - head - tail);
        c.removed = core::RemovedText(std::move(narrowed));
    }
}

// An edit that reaches into text a later cursor's edit has already changed:
// a deletion (a word deleted across the next caret) stops where that edit
// began; any other such edit is left out (false).
bool clip_removal(const DocumentText& text, EditStep& step, uint64_t limit) {
    if (step.changes.size() != 1) return false;
    TextChange& change = step.changes[0];
    if (!change.inserted.empty() || change.offset >= limit) return false;
    auto removed = text.removed_text(change.offset, limit);
    if (!removed) return false;
    change.removed = std::move(*removed);
    step.primary_after = {change.offset, change.offset};
    return true;
}

bool changes_nothing(const TextChange& c) {
    return c.removed.len_bytes() == c.inserted.size() &&
           c.removed == core::RemovedText(std::string(c.inserted));
}

} // namespace

bool has_secondary_cursors(const Document& doc) {
    return !doc.selections.others().empty() && doc.selections.is_current(doc.primary(), doc.version());
}

std::vector<std::string> paste_pieces(EditActionKind kind, std::string_view text) {
    std::vector<std::string> pieces;
    if (kind == EditActionKind::PasteLines) {
        // Each piece keeps its line feed, so that it stays a whole line where
        // it goes; a carriage return stays too.
        size_t from = 0;
        while (from < text.size()) {
            size_t lf = text.find('\n', from);
            size_t to = lf == std::string_view::npos ? text.size() : lf + 1;
            pieces.emplace_back(text.substr(from, to - from));
            from = to;
        }
        return pieces;
    }
    if (text.ends_with("\r\n"))
        text.remove_suffix(2);
    else if (text.ends_with('\n') || text.ends_with('\r'))
        text.remove_suffix(1);
    size_t from = 0;
    while (true) {
        size_t lf = text.find('\n', from);
        std::string_view piece =
            text.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from);
        if (piece.ends_with('\r')) piece.remove_suffix(1);
        pieces.emplace_back(piece);
        if (lf == std::string_view::npos) break;
        from = lf + 1;
    }
    return pieces;
}

ErrorOr<void> move_at_every_cursor(Document& doc, const EditAction& action, uint64_t page_rows,
                                   uint64_t tab_width) {
    const editor::SelectionSet snapshot = doc.selection_snapshot();
    const std::vector<GoalColumn> goals = doc.goal_columns_snapshot(snapshot.primary);
    std::vector<Selection> moved;
    std::vector<GoalColumn> moved_goals;
    moved.reserve(snapshot.selections.size());
    moved_goals.reserve(snapshot.selections.size());
    for (size_t i = 0; i < snapshot.selections.size(); ++i) {
        doc.primary_anchor = snapshot.selections[i].anchor;
        doc.primary_head = snapshot.selections[i].head;
        doc.primary_goal_column = goals[i];
        if (auto ran = doc.run_edit_action(action, page_rows, tab_width); !ran) {
            doc.store_selections(snapshot.selections, goals, snapshot.primary);
            return std::unexpected(ran.error());
        }
        moved.push_back(doc.primary());
        moved_goals.push_back(doc.primary_goal_column);
    }
    doc.expand_stack.clear();
    doc.store_selections(moved, moved_goals, snapshot.primary);
    return {};
}

ErrorOr<void> edit_at_every_cursor(Document& doc, EditAction action, uint64_t tab_width) {
    const editor::SelectionSet snapshot = doc.selection_snapshot();
    const std::vector<Selection>& before = snapshot.selections;
    const size_t n = before.size();
    const uint64_t primary = snapshot.primary;
    const std::vector<GoalColumn> goals = doc.goal_columns_snapshot(primary);

    if (action.kind == EditActionKind::Tab &&
        std::any_of(before.begin(), before.end(), [](const Selection& s) { return !s.is_empty(); }))
        action.kind = EditActionKind::IndentLines;
    const EditActionKind kind = action.kind;

    std::vector<CursorGroup> groups;
    if (is_line_kind(kind)) {
        groups = line_groups(doc.text(), before, kind == EditActionKind::JoinLines);
    } else if (kind == EditActionKind::SortLines || kind == EditActionKind::TrimTrailingWhitespace) {
        groups.push_back({size_t(primary), size_t(primary) + 1, 0});
    } else {
        groups.reserve(n);
        for (size_t i = 0; i < n; ++i)
            groups.push_back({i, i + 1, 0});
    }
    // Only the primary's group: the others just follow the changes.
    const bool others_outside = groups.size() == 1 && groups[0].size() < n;
    std::vector<size_t> group_of(n, 0);
    for (size_t gi = 0; gi < groups.size(); ++gi)
        for (size_t k = groups[gi].first; k < groups[gi].end; ++k)
            group_of[k] = gi;

    std::vector<std::string> pieces;
    if (kind == EditActionKind::Paste || kind == EditActionKind::PasteLines) {
        pieces = paste_pieces(kind, action.text);
        if (pieces.size() != n || n < 2) pieces.clear();
    }

    // Every group is computed against the text as it is and the changes are
    // made at once. Groups go from the last, so each one's changes come
    // before (at lower offsets than) those already listed and stay valid;
    // the groups of the line kinds never share a line, so their changes
    // never meet. A group's net change of length is owed to every selection
    // after it and paid once at the end: a selection ends at sels[k] +
    // adjust[k] + the deltas of the groups before its own.
    std::vector<Selection> sels = before;
    std::vector<int64_t> group_delta(groups.size(), 0);
    std::vector<int64_t> adjust(n, 0);
    // A group that a later group's changes reached back into is not edited.
    std::vector<bool> swallowed(groups.size(), false);
    std::vector<TextChange> changes;
    uint64_t changed_from = UINT64_MAX; // the lowest offset changed so far
    int64_t length_delta = 0;
    bool no_merge = false;

    for (size_t gi = groups.size(); gi-- > 0;) {
        if (swallowed[gi]) continue;
        const CursorGroup& group = groups[gi];
        std::span<Selection> own(sels.data() + group.first, group.size());
        Selection range = own[0];
        if (group.size() > 1) {
            const DocumentText& text = doc.text();
            uint64_t first_line = text.char_to_line(std::min(own[0].start(), text.len_chars()));
            range = {text.line_to_char(first_line),
                     text.line_to_char(group.last_line) + text.line_len_chars(group.last_line)};
        }
        doc.primary_anchor = range.anchor;
        doc.primary_head = range.head;
        EditAction piece;
        if (!pieces.empty()) piece = EditAction::with_text(kind, std::move(pieces[group.first]));
        auto computed = editor::compute_edit_changes(doc, pieces.empty() ? action : piece, tab_width);
        if (!computed) {
            doc.store_selections(before, goals, primary);
            return std::unexpected(computed.error());
        }
        if (!*computed) continue;
        EditStep& step = **computed;
        // A command that rewrites whole lines (a join) may reach into the
        // next group's line with text it leaves as it was.
        if (changed_reach(step.changes) > changed_from) trim_unchanged_ends(step.changes);
        if (changed_reach(step.changes) > changed_from && !clip_removal(doc.text(), step, changed_from))
            continue;
        const uint64_t group_low = lowest_offset(step.changes);
        changed_from = std::min(changed_from, group_low);
        no_merge = no_merge || step.no_merge;
        const int64_t delta = length_change(step.changes);
        length_delta += delta;

        if (group.size() == 1) {
            own[0] = step.primary_after;
        } else if (kind == EditActionKind::MoveLines || kind == EditActionKind::CopyLines) {
            const int64_t moved = int64_t(step.primary_after.head) - int64_t(range.head);
            for (Selection& s : own)
                s = shifted(s, moved);
        } else if (kind == EditActionKind::DeleteLines) {
            std::fill(own.begin(), own.end(), step.primary_after);
        } else {
            map_in_place(own, step.changes);
        }

        if (others_outside) {
            map_in_place(std::span(sels).first(group.first), step.changes);
            map_in_place(std::span(sels).subspan(group.end), step.changes);
        } else {
            // Earlier selections are touched only when the change reaches
            // back into them; their groups then make no edit of their own.
            for (size_t k = group.first; k-- > 0 && sels[k].end() > group_low;) {
                sels[k] = core::map_range_through_changes(sels[k].anchor, sels[k].head, step.changes);
                swallowed[group_of[k]] = true;
            }
            group_delta[gi] = delta;
            // The next group's selections are in the offsets these changes
            // apply to; one the changes reach into is carried through them.
            if (gi + 1 < groups.size()) {
                const uint64_t reach = changed_reach(step.changes);
                for (size_t k = groups[gi + 1].first; k < groups[gi + 1].end && sels[k].start() <= reach;
                     ++k) {
                    sels[k] = core::map_range_through_changes(sels[k].anchor, sels[k].head, step.changes);
                    adjust[k] = -delta;
                }
            }
        }
        changes.insert(changes.end(), std::make_move_iterator(step.changes.begin()),
                       std::make_move_iterator(step.changes.end()));
    }
    if (!others_outside) {
        int64_t owed = 0;
        for (size_t gi = 0; gi < groups.size(); ++gi) {
            for (size_t k = groups[gi].first; k < groups[gi].end; ++k)
                if (owed + adjust[k] != 0) sels[k] = shifted(sels[k], owed + adjust[k]);
            owed += group_delta[gi];
        }
    }

    std::erase_if(changes, changes_nothing);
    if (changes.empty()) {
        doc.store_selections(sels, {}, primary);
        return {};
    }
    const uint64_t len = shifted(doc.text().len_chars(), length_delta);
    for (Selection& s : sels)
        s = {std::min(s.anchor, len), std::min(s.head, len)};
    core::NormalizedSelections after = core::normalize_selections(std::move(sels), primary);

    EditStep step;
    step.changes = std::move(changes);
    step.primary_before = before[size_t(primary)];
    step.others_before.reserve(n - 1);
    for (size_t i = 0; i < n; ++i)
        if (i != primary) step.others_before.push_back(before[i]);
    step.primary_after = after.selections[size_t(after.primary)];
    step.others_after.reserve(after.selections.size() - 1);
    for (size_t i = 0; i < after.selections.size(); ++i)
        if (i != after.primary) step.others_after.push_back(after.selections[i]);
    step.time = core::MonotonicInstant::now();
    step.no_merge = no_merge;
    if (auto applied = doc.apply_edit(std::move(step)); !applied) {
        doc.store_selections(before, goals, primary);
        return applied;
    }
    // Fresh goal columns: the next vertical move starts from the carets.
    doc.store_selections(after.selections, {}, after.primary);
    return {};
}

} // namespace zand::app
