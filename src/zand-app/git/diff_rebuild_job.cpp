// The re-diff of a followed document on the worker pool.

#include "zand-app/git/state/diff_rebuild_job.h"

#include <utility>

namespace zand::app {

void diff_rebuild_job(DiffRefreshJob job) {
    editor::DiffComputation computation = editor::compute_diff(job.left, job.right);
    // A window that is gone drops the result; the wake-up goes out all the
    // same, as the handler copes with an empty channel.
    (void)job.sender.send(DiffRefreshResult{job.tab, job.version, job.unsaved, std::move(job.left),
                                            std::move(job.right), std::move(computation)});
    job.sender.reset();
    (void)post(job.proxy, job.target, UserEvent::DiffReady{});
}

} // namespace zand::app
