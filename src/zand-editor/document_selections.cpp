/*
 * Keeps several selections as one primary, held in the document's own fields, and the others in
 * `selections`, stamped with the primary and the text version. Readers join the two through
 * `selection_snapshot`; changes go back through `store_selections`, which limits, clamps and
 * normalizes the set before splitting it again. The selection history holds whole snapshots with
 * their text version, since offsets mean nothing in a changed text. Functions that record history
 * do so before they change the set.
 */
#include "zand-core/selection_mapping.h"
#include "zand-editor/document.h"
#include "zand-platform/invariant.h"

#include <algorithm>
#include <utility>

namespace zand::editor {
namespace {

// Orders by start, then by end, whatever the direction of the selection. `goal_of` searches with
// this order, so its pairs must be sorted by it too.
bool by_range(const Selection& a, const Selection& b) {
    return a.start() != b.start() ? a.start() < b.start() : a.end() < b.end();
}

// The first position whose selection does not start before `s`.
size_t place_of(const std::vector<Selection>& set, const Selection& s) {
    return size_t(std::partition_point(set.begin(), set.end(),
                                       [&](const Selection& x) { return x.start() < s.start(); }) -
                  set.begin());
}

struct GoalPair {
    Selection selection;
    GoalColumn goal;
};

// The goal column given for exactly this selection (found by its range,
// then by its anchor and head): a selection that a merge changed has none.
GoalColumn goal_of(const std::vector<GoalPair>& pairs, const Selection& s) {
    auto it = std::partition_point(pairs.begin(), pairs.end(),
                                   [&](const GoalPair& p) { return by_range(p.selection, s); });
    for (; it != pairs.end() && it->selection.start() == s.start() && it->selection.end() == s.end(); ++it)
        if (it->selection == s) return it->goal;
    return std::nullopt;
}

bool same_set(const SelectionHistoryEntry& entry, const SelectionSet& set) {
    return entry.selections == set.selections && entry.primary == set.primary;
}

} // namespace

// Takes over the whole set at once, so that the goal columns stay parallel to the selections and
// the char total matches them. The total leaves out the primary selection.
void SecondarySelections::assign(std::vector<Selection> others, std::vector<GoalColumn> goal_columns,
                                 Selection stamp, uint64_t version, bool whole_word) {
    ZAND_INVARIANT(others.size() == goal_columns.size(), "a goal column for every other selection");
    m_selected_chars = 0;
    for (const Selection& s : others)
        m_selected_chars += s.end() - s.start();
    m_others = std::move(others);
    m_goal_columns = std::move(goal_columns);
    m_stamp = stamp;
    m_stamp_version = version;
    m_whole_word = whole_word;
}

SelectionSet Document::selection_snapshot() const {
    // Others that no longer belong to the current state are ignored, leaving the primary alone at
    // index 0.
    if (!others_current() || selections.others().empty()) return {{primary()}, 0};
    SelectionSet set{selections.others(), 0};
    // Inserting the primary by its start keeps the joined list in text order, and the position
    // found is also its index.
    size_t at = place_of(set.selections, primary());
    set.selections.insert(set.selections.begin() + ptrdiff_t(at), primary());
    set.primary = at;
    return set;
}

// The goal columns may be fewer than the selections, or none; a selection without one gets no
// goal. An empty list changes nothing, as there must always be a primary selection.
void Document::store_selections(std::span<const Selection> offered, std::span<const GoalColumn> goal_columns,
                                uint64_t primary_index) {
    if (offered.empty()) return;
    too_many_cursors = offered.size() > MAX_SELECTIONS;
    // Too many: keep the window that ends at the primary selection, or the
    // first ones when it is among them.
    size_t first = 0;
    if (offered.size() > MAX_SELECTIONS) {
        // With a limit of 4 and ten selections, primary 6 keeps 3 to 6, while primary 2 keeps 0 to
        // 3.
        if (primary_index >= MAX_SELECTIONS - 1) first = size_t(primary_index - (MAX_SELECTIONS - 1));
        first = std::min(first, offered.size() - MAX_SELECTIONS);
    }
    auto kept = offered.subspan(first, std::min(offered.size() - first, MAX_SELECTIONS));
    // The goals skip as many entries as the selections did, so both still start at the same one.
    auto goals = goal_columns.subspan(std::min(first, goal_columns.size()));
    uint64_t primary_in_kept = primary_index - first;

    uint64_t len = m_text.len_chars();
    std::vector<Selection> clamped;
    clamped.reserve(kept.size());
    for (const Selection& s : kept)
        clamped.push_back({std::min(s.anchor, len), std::min(s.head, len)});

    // Normalizing can merge selections, so an index no longer leads to its goal. The goals are
    // therefore tied to the clamped selections and looked up by value afterwards.
    std::vector<GoalPair> pairs;
    if (std::any_of(goals.begin(), goals.end(), [](const GoalColumn& g) { return g.has_value(); })) {
        size_t n = std::min(clamped.size(), goals.size());
        pairs.reserve(n);
        for (size_t i = 0; i < n; ++i)
            pairs.push_back({clamped[i], goals[i]});
        // Sorted for the binary search in `goal_of`; being stable, it lets the goal given first
        // win among equal selections.
        std::stable_sort(pairs.begin(), pairs.end(), [](const GoalPair& a, const GoalPair& b) {
            return by_range(a.selection, b.selection);
        });
    }

    core::NormalizedSelections set = core::normalize_selections(std::move(clamped), primary_in_kept);
    // Read before the primary fields and the others are overwritten below, so the flag carries
    // over from the set being replaced.
    bool whole_word = others_current() && selections.whole_word();

    const Selection& chosen = set.selections[size_t(set.primary)];
    primary_anchor = chosen.anchor;
    primary_head = chosen.head;
    primary_goal_column = goal_of(pairs, chosen);

    std::vector<Selection> others;
    std::vector<GoalColumn> others_goals;
    others.reserve(set.selections.size() - 1);
    others_goals.reserve(set.selections.size() - 1);
    for (size_t i = 0; i < set.selections.size(); ++i) {
        if (i == set.primary) continue;
        others.push_back(set.selections[i]);
        others_goals.push_back(goal_of(pairs, set.selections[i]));
    }
    selections.assign(std::move(others), std::move(others_goals), primary(), m_version, whole_word);
}

void Document::set_selections(std::span<const Selection> list, uint64_t primary_index) {
    store_selections(list, {}, primary_index);
}

// Replaces the primary within the snapshot, so the other selections survive unless normalizing
// merges them with it. All goal columns are dropped.
void Document::set_selection(uint64_t anchor, uint64_t head) {
    SelectionSet set = selection_snapshot();
    set.selections[size_t(set.primary)] = {anchor, head};
    store_selections(set.selections, {}, set.primary);
}

void Document::set_extra_selections(std::span<const Selection> others) {
    if (others.empty()) {
        selections.reset();
        return;
    }
    std::vector<Selection> list(others.begin(), others.end());
    // The binary search needs `others` sorted by start.
    size_t at = place_of(list, primary());
    list.insert(list.begin() + ptrdiff_t(at), primary());
    store_selections(list, {}, at);
}

// Adds a caret as the new primary, or removes the selection that covers the offset. Both ends
// count as covered, so a bare caret is found at its own offset.
void Document::toggle_cursor_at(uint64_t offset) {
    offset = std::min(offset, m_text.len_chars());
    push_selection_history();
    SelectionSet set = selection_snapshot();
    auto covering = std::find_if(set.selections.begin(), set.selections.end(), [&](const Selection& s) {
        return s.start() <= offset && offset <= s.end();
    });
    if (covering == set.selections.end()) {
        set.selections.push_back({offset, offset});
        store_selections(set.selections, {}, set.selections.size() - 1);
        return;
    }
    // The only selection cannot be removed. The snapshot pushed above does no harm, since a
    // history step skips entries equal to what is shown.
    if (set.selections.size() == 1) return;
    uint64_t removed = uint64_t(covering - set.selections.begin());
    uint64_t p = set.primary;
    set.selections.erase(covering);
    // Removing 1 while the primary is 3 shifts it to 2. Removing the primary itself hands the role
    // to the selection before it, or to the next one when it was first.
    if (removed < p || (removed == p && p > 0)) --p;
    p = std::min<uint64_t>(p, set.selections.size() - 1);
    store_selections(set.selections, {}, p);
}

bool Document::keep_only_primary_selection() {
    bool had_others = others_current() && !selections.others().empty();
    // The snapshot has to be taken before the reset, or the others could not be brought back.
    if (had_others) push_selection_history();
    selections.reset();
    return had_others;
}

// The stored goals leave out the primary, so its own is inserted at the index it has in the
// snapshot. This lines the result up with the list from `selection_snapshot`, whose primary index
// should be passed.
std::vector<GoalColumn> Document::goal_columns_snapshot(uint64_t primary_index) const {
    std::vector<GoalColumn> goals;
    if (others_current()) goals = selections.goal_columns();
    ZAND_INVARIANT(primary_index <= goals.size(), "goal_columns_snapshot: primary index past the selections");
    goals.insert(goals.begin() + ptrdiff_t(primary_index), primary_goal_column);
    return goals;
}

void Document::push_selection_history() {
    SelectionSet set = selection_snapshot();
    auto& back = selection_history.back;
    if (!back.empty() && back.back().version == m_version && same_set(back.back(), set)) return;
    // Drops the oldest entries down to one below the limit, so that the push below fills it
    // exactly.
    if (back.size() >= SELECTION_HISTORY_LIMIT)
        back.erase(back.begin(), back.end() - (SELECTION_HISTORY_LIMIT - 1));
    back.push_back({std::move(set.selections), set.primary, m_version});
    // A new step starts a new branch, so the entries to go forward to no longer apply.
    selection_history.forward.clear();
}

void Document::commit_pending_selection() {
    // The pending entry is taken out first, so it is gone even when it is then rejected.
    std::optional<SelectionHistoryEntry> entry = std::exchange(pending_selection, std::nullopt);
    // A snapshot from before a text change names offsets of another text.
    if (!entry || entry->version != m_version) return;
    auto& back = selection_history.back;
    if (!back.empty() && back.back() == *entry) return;
    if (back.size() >= SELECTION_HISTORY_LIMIT)
        back.erase(back.begin(), back.end() - (SELECTION_HISTORY_LIMIT - 1));
    back.push_back(std::move(*entry));
    selection_history.forward.clear();
}

// Moves one step by popping from one stack and pushing the current set on the other, so the
// opposite step returns to it. When no usable entry is left, the selection and the destination
// stay as they were.
void Document::selection_history_step(HistoryDirection direction) {
    SelectionSet current = selection_snapshot();
    auto& source = direction == HistoryDirection::Back ? selection_history.back : selection_history.forward;
    auto& destination =
        direction == HistoryDirection::Back ? selection_history.forward : selection_history.back;
    while (!source.empty()) {
        SelectionHistoryEntry entry = std::move(source.back());
        source.pop_back();
        // Entries made before a text change, or equal to what is shown, go.
        if (entry.version != m_version || same_set(entry, current)) continue;
        destination.push_back({std::move(current.selections), current.primary, m_version});
        // Stores directly without recording history, which would clear the forward stack.
        store_selections(entry.selections, {}, entry.primary);
        return;
    }
}

} // namespace zand::editor
