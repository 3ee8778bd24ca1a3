#pragma once
// The change marks of a rope document against its file's HEAD text, computed
// on the worker pool. Large documents get none, so the job only takes ropes.

#include "zand-core/line_diff.h"
#include "zand-platform/channel.h"
#include "zand-platform/rope.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zand::editor {

// One message on the window's change-hunk channel.
struct ChangeHunksResult {
    core::LineDiff hunks; // of the HEAD text against the document's text
    uint64_t document_id = 0;
    uint64_t document_version = 0; // the version of the text that was compared
    uint64_t generation = 0;       // the window's change-marker generation at the start
};

struct LineDiffJob {
    platform::Sender<ChangeHunksResult> sender;
    // Shared with the window's cache of HEAD texts, never copied.
    std::shared_ptr<const std::string> base_text;
    platform::Rope text; // a snapshot; later edits make new ropes
    uint64_t document_id = 0;
    uint64_t document_version = 0;
    uint64_t generation = 0;
};

// Sends one ChangeHunksResult (a closed channel drops it). Safe on any thread:
// it touches only its own inputs.
void line_diff_job(LineDiffJob job);

} // namespace zand::editor
