/*
 * Keeps edit steps on an undo and a redo stack and returns the step to revert or reapply, without
 * touching any text itself. Recording clears the redo stack, folds the step into the newest one or
 * pushes it, then drops the oldest steps while over the memory budget. Version numbers identify
 * the current and the saved state, and a barrier flag keeps the next recorded step from merging
 * after an undo, redo, save or reset.
 */
#include "zand-core/edit_history.h"

#include "zand-platform/utf8.h"

#include <ctime>

namespace zand::core {

MonotonicInstant MonotonicInstant::now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return {uint64_t(ts.tv_sec), uint32_t(ts.tv_nsec)};
}

namespace {

// later − earlier exceeds the merge window; a later instant that is in fact
// earlier counts as no time at all.
bool beyond_merge_window(MonotonicInstant earlier, MonotonicInstant later) {
    if (later.seconds < earlier.seconds ||
        (later.seconds == earlier.seconds && later.nanoseconds <= earlier.nanoseconds))
        return false;
    uint64_t secs = later.seconds - earlier.seconds;
    uint32_t nanos;
    if (later.nanoseconds >= earlier.nanoseconds) {
        nanos = later.nanoseconds - earlier.nanoseconds;
    } else {
        // Borrows a second: from 1.9 s to 3.1 s, 2 s becomes 1 s and the nanoseconds come to
        // 200,000,000.
        secs -= 1;
        nanos = 1'000'000'000u + later.nanoseconds - earlier.nanoseconds;
    }
    if (secs != MERGE_WINDOW.seconds) return secs > MERGE_WINDOW.seconds;
    return nanos > MERGE_WINDOW.nanoseconds;
}

// True when `next` starts right after a pure insertion: "ab" inserted at 5 is continued by a
// change at 7.
bool continues(const TextChange& previous_last, const TextChange& next) {
    return previous_last.removed.empty() &&
           previous_last.offset + platform::utf8_char_count(previous_last.inserted) == next.offset;
}

uint64_t changes_memory(std::span<const TextChange> changes) {
    uint64_t sum = 0;
    for (auto& c : changes)
        sum += change_memory_estimate(c);
    return sum;
}

} // namespace

bool EditHistory::should_merge(const EditStep& previous, const EditStep& step) const {
    if (previous.no_merge || step.no_merge) return false;
    if (beyond_merge_window(previous.time, step.time)) return false;

    if (!previous.others_after.empty() || !step.others_before.empty()) {
        return previous.primary_after == step.primary_before && previous.others_after == step.others_before &&
               changes_are_plain_insertions(step.changes);
    }
    if (previous.changes.empty() || step.changes.empty()) return false;
    const TextChange& first = step.changes.front();
    // Inserted white space starts a new step, but later chars may join it, so typing "foo bar"
    // within the window gives the steps "foo" and " bar".
    return first.removed.empty() && continues(previous.changes.back(), first) &&
           !text_has_whitespace(first.inserted);
}

void EditHistory::merge_into_previous(EditStep& previous, EditStep& step) {
    uint64_t delta = 0;
    if (step.changes.size() == 1 && step.others_after.empty() && !previous.changes.empty() &&
        continues(previous.changes.back(), step.changes[0])) {
        std::string& text = previous.changes.back().inserted;
        uint64_t before = text_memory_estimate(text);
        text += step.changes[0].inserted;
        delta = text_memory_estimate(text) - before;
    } else {
        delta = changes_memory(step.changes);
        for (auto& c : step.changes)
            previous.changes.push_back(std::move(c));
    }
    // The step and the total grow by the same amount, so undo or trimming later subtracts exactly
    // what was added.
    previous.memory += delta;
    previous.primary_after = step.primary_after;
    previous.others_after = std::move(step.others_after);
    previous.time = step.time;
    previous.version = step.version;
    m_memory_total += delta;
}

void EditHistory::record(EditStep step) {
    // The total needs no update, as undo already subtracted the memory of these steps.
    m_redo_steps.clear();
    // The counter only rises, even across reset, so a version is never reused.
    step.version = ++m_version_counter;

    if (!m_merge_barrier && !m_undo_steps.empty() && should_merge(m_undo_steps.back(), step)) {
        merge_into_previous(m_undo_steps.back(), step);
        trim_to_budget();
        return;
    }
    step.memory = changes_memory(step.changes);
    m_memory_total += step.memory;
    // Lifted only once a step has been pushed on its own.
    m_merge_barrier = false;
    m_undo_steps.push_back(std::move(step));
    trim_to_budget();
}

void EditHistory::trim_to_budget() {
    if (m_memory_total <= HISTORY_MEMORY_BUDGET) return;
    size_t dropped = 0;
    // The newest step always stays, however large.
    while (m_memory_total > HISTORY_MEMORY_BUDGET && dropped + 1 < m_undo_steps.size()) {
        m_memory_total -= m_undo_steps[dropped].memory;
        ++dropped;
    }
    if (dropped == 0) return;
    // With all remaining steps undone, the text stands where the last dropped step left it.
    m_base_version = m_undo_steps[dropped - 1].version;
    m_undo_steps.erase(m_undo_steps.begin(), m_undo_steps.begin() + ptrdiff_t(dropped));
    // If versions 1 and 2 are dropped, a save at 1 can no longer be reached, but one at 2 still
    // can.
    if (m_saved_version < m_base_version) m_saved_version = UNREACHABLE_VERSION;
}

const EditStep* EditHistory::undo() {
    if (m_undo_steps.empty()) return nullptr;
    m_memory_total -= m_undo_steps.back().memory;
    m_redo_steps.push_back(std::move(m_undo_steps.back()));
    m_undo_steps.pop_back();
    m_merge_barrier = true;
    // Points into the redo stack, which the next record clears.
    return &m_redo_steps.back();
}

const EditStep* EditHistory::redo() {
    if (m_redo_steps.empty()) return nullptr;
    m_memory_total += m_redo_steps.back().memory;
    m_undo_steps.push_back(std::move(m_redo_steps.back()));
    m_redo_steps.pop_back();
    m_merge_barrier = true;
    return &m_undo_steps.back();
}

uint64_t EditHistory::current_version() const {
    return m_undo_steps.empty() ? m_base_version : m_undo_steps.back().version;
}

void EditHistory::mark_saved() {
    m_saved_version = current_version();
    // Merging would give the saved step a new version and lose the saved state between the two
    // edits.
    m_merge_barrier = true;
}

void EditHistory::reset() {
    m_undo_steps.clear();
    m_undo_steps.shrink_to_fit();
    m_redo_steps.clear();
    m_redo_steps.shrink_to_fit();
    m_memory_total = 0;
    m_base_version = 0;
    m_saved_version = 0;
    m_merge_barrier = true;
}

} // namespace zand::core
