#pragma once
// The re-diff of a diff tab whose right side follows a document being
// edited, for documents too long to diff on the main thread: the job diffs
// the two texts on the worker pool and hands the result back with them.

#include "zand-app/app/state/user_event.h"
#include "zand-app/diff/state/diff_tabs.h"
#include "zand-platform/channel.h"
#include "zand-platform/rope.h"
#include "zand-shell/shell.h"

#include <cstdint>

namespace zand::app {

struct DiffRefreshJob {
    shell::LoopProxy proxy;
    EventTarget target;
    platform::Sender<DiffRefreshResult> sender;
    platform::Rope left;  // the view's left text
    platform::Rope right; // the document's text
    uint64_t tab = 0;     // the diff tab's document id
    uint64_t version = 0; // of the work-tree document
    bool unsaved = false;
};

// Diffs, sends the result (dropped when the window is gone) and posts
// `UserEvent::DiffReady`. Runs on any thread: it reads only shared ropes.
void diff_rebuild_job(DiffRefreshJob job);

} // namespace zand::app
