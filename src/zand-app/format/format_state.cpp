/*
 * Cancels the runs still in flight when the state is destroyed, and looks up a document's run.
 */
#include "zand-app/format/state/format_state.h"

#include <algorithm>

namespace zand::app {

FormatState::~FormatState() {
    for (FormatJobEntry& entry : jobs)
        if (entry.cancel) platform::cancel_process_group(*entry.cancel);
}

FormatJobEntry* FormatState::entry_of(uint64_t document) {
    auto at = std::ranges::find(jobs, document, &FormatJobEntry::document);
    // Points into jobs, so it must not be kept across adding or erasing entries.
    return at == jobs.end() ? nullptr : &*at;
}

} // namespace zand::app
