#pragma once
// Undo and redo: every edit is kept as one EditStep; a burst of typing merges
// into the step before it so that it undoes as a word, not char by char.
// Pure bookkeeping: the history never touches the text. It belongs to its
// document on the main thread; nothing here may run concurrently.

#include "zand-core/selection.h"
#include "zand-core/text_change.h"

#include <cstdint>
#include <vector>

namespace zand::core {

// A point of the monotonic clock.
struct MonotonicInstant {
    uint64_t seconds = 0;
    uint32_t nanoseconds = 0; // 0..999,999,999

    static MonotonicInstant now();
    bool operator==(const MonotonicInstant&) const = default;
};

inline constexpr uint64_t HISTORY_MEMORY_BUDGET = 64ull * 1024 * 1024;
// Steps at most this far apart (1 s, to the nanosecond) may merge.
inline constexpr MonotonicInstant MERGE_WINDOW{1, 0};

struct EditStep {
    std::vector<TextChange> changes; // in order of application
    Selection primary_before;
    Selection primary_after;
    std::vector<Selection> others_before; // the other selections, primary left out
    std::vector<Selection> others_after;
    MonotonicInstant time;
    uint64_t version = 0; // set by EditHistory::record
    uint64_t memory = 0;  // estimated bytes; set by EditHistory::record
    bool no_merge = false;
};

class EditHistory {
  public:
    // Clears the redo stack, then merges the step into the newest undo step
    // or pushes it, and drops the oldest steps past the memory budget. The
    // step must hold at least one change.
    void record(EditStep step);

    // The step to revert (now on top of the redo stack), or null when there
    // is nothing to undo. Valid until the history next changes.
    const EditStep* undo();
    // The step to apply again (now on top of the undo stack), or null.
    const EditStep* redo();

    uint64_t current_version() const;
    bool is_modified() const { return current_version() != m_saved_version; }
    void mark_saved();
    // For a save that captured its version before later edits finished.
    void set_saved_version(uint64_t version) { m_saved_version = version; }
    // Empties both stacks; versions keep growing so none repeats.
    void reset();
    void trim_to_budget();

    const std::vector<EditStep>& undo_steps() const { return m_undo_steps; }
    const std::vector<EditStep>& redo_steps() const { return m_redo_steps; }
    uint64_t memory_total() const { return m_memory_total; }
    uint64_t base_version() const { return m_base_version; }
    uint64_t version_counter() const { return m_version_counter; }
    uint64_t saved_version() const { return m_saved_version; }
    bool merge_barrier() const { return m_merge_barrier; }

    // The saved state can no longer be reached by undo or redo.
    static constexpr uint64_t UNREACHABLE_VERSION = ~uint64_t(0);

  private:
    bool should_merge(const EditStep& previous, const EditStep& step) const;
    void merge_into_previous(EditStep& previous, EditStep& step);

    std::vector<EditStep> m_undo_steps; // oldest first
    std::vector<EditStep> m_redo_steps; // the next to redo last
    uint64_t m_memory_total = 0;        // undo stack only
    uint64_t m_base_version = 0;
    uint64_t m_version_counter = 0;
    uint64_t m_saved_version = 0;
    bool m_merge_barrier = false;
};

} // namespace zand::core
