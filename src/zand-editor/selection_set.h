#pragma once
// The selections of a document other than the primary one, the set that
// snapshots and stores exchange, and the history behind cursor undo and redo.
//
// The primary selection lives in the document itself; the others are stamped
// with the primary selection and the text version they were stored for and
// count only while that stamp matches, so any path that moves the primary
// selection or changes the text without storing drops them at once.

#include "zand-core/selection.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zand::editor {

using core::Selection;

// The display column vertical caret moves aim for; none until a vertical move
// sets one.
using GoalColumn = std::optional<uint64_t>;

// A store keeps at most this many selections.
inline constexpr size_t MAX_SELECTIONS = 10000;
// Entries of the back stack of the selection history.
inline constexpr size_t SELECTION_HISTORY_LIMIT = 50;

// A whole set: sorted by start, without overlaps, with the primary index.
struct SelectionSet {
    std::vector<Selection> selections;
    uint64_t primary = 0;
    bool operator==(const SelectionSet&) const = default;
};

class SecondarySelections {
  public:
    // The other selections in set order, with one goal column each.
    const std::vector<Selection>& others() const { return m_others; }
    const std::vector<GoalColumn>& goal_columns() const { return m_goal_columns; }
    // Sum of (end - start) over the others.
    uint64_t selected_chars() const { return m_selected_chars; }
    // Only whole-word matches are added by "add next match".
    bool whole_word() const { return m_whole_word; }
    void set_whole_word(bool whole_word) { m_whole_word = whole_word; }

    // Whether the record was stored for this primary selection and version.
    bool is_current(Selection primary, uint64_t version) const {
        return m_stamp == primary && m_stamp_version == version;
    }

    // Replaces the record; `goal_columns` has one entry per selection.
    void assign(std::vector<Selection> others, std::vector<GoalColumn> goal_columns, Selection stamp,
                uint64_t version, bool whole_word);
    // The state of a new document.
    void reset() { *this = SecondarySelections(); }

  private:
    std::vector<Selection> m_others;
    std::vector<GoalColumn> m_goal_columns;
    uint64_t m_selected_chars = 0;
    Selection m_stamp;
    uint64_t m_stamp_version = 0;
    bool m_whole_word = false;
};

struct SelectionHistoryEntry {
    std::vector<Selection> selections;
    uint64_t primary = 0;
    uint64_t version = 0; // the document version when the entry was made
    bool operator==(const SelectionHistoryEntry&) const = default;
};

struct SelectionHistory {
    std::vector<SelectionHistoryEntry> back;    // oldest first, at most SELECTION_HISTORY_LIMIT
    std::vector<SelectionHistoryEntry> forward; // the most recently undone last
};

} // namespace zand::editor
