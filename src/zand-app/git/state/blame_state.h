#pragma once
// The window's blame annotations: which documents show them, the results
// computed (shared with the painter), the jobs running and the runs waiting.
//
// Threads: main thread only; the jobs answer on the window's blame channel.

#include "zand-git/blame.h"
#include "zand-platform/rope.h"
#include "zand-shell/shell.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace zand::app {

// One document's blame: the lines, the text they were computed on and the
// document version it was computed for.
struct BlameEntry {
    std::shared_ptr<const git::BlameResult> result;
    platform::Rope text;
    uint64_t version = 0;
};

struct BlameState {
    // Documents whose blame column is on.
    std::set<uint64_t> shown;
    // The newest result of each document.
    std::map<uint64_t, BlameEntry> results;
    // The version a running job was started for.
    std::map<uint64_t, uint64_t> running;
    // When a new blame of the document is due, for runs not started yet.
    std::map<uint64_t, shell::Instant> rerun_at;

    // Blame off for the document: everything kept for it goes.
    void forget_document(uint64_t document) {
        shown.erase(document);
        results.erase(document);
        running.erase(document);
        rerun_at.erase(document);
    }
};

} // namespace zand::app
