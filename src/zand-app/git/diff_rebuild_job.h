#pragma once
// The rebuild of a comparison tab whose right side is a document being
// edited, for documents too long to diff on the main thread: the job diffs
// the two snapshots on the worker pool and hands the view back with them.

#include "zand-app/app/user_event.h"
#include "zand-core/line_diff.h"
#include "zand-platform/channel.h"
#include "zand-platform/rope.h"
#include "zand-shell/shell.h"

#include <cstdint>

namespace zand::app {

// The model of a comparison tab as far as it is built yet: the hunks of the
// two texts.
struct DiffView {
    core::LineDiff hunks;
    static DiffView rebuild(const platform::Rope& left, const platform::Rope& right);
};

struct DiffJobResult {
    DiffView view;
    platform::Rope left;
    platform::Rope right;
    uint64_t document = 0; // the comparison tab's
    uint64_t version = 0;  // of the work-tree document, for the right text
    bool unsaved = false;
};

struct DiffRebuildJob {
    shell::LoopProxy proxy;
    EventTarget target;
    platform::Sender<DiffJobResult> sender;
    platform::Rope left;
    platform::Rope right;
    uint64_t document = 0;
    uint64_t version = 0;
    bool unsaved = false;
};

// Rebuilds, sends the result (dropped when the window is gone) and posts
// `UserEvent::DiffReady`.
void diff_rebuild_job(DiffRebuildJob job);

} // namespace zand::app
