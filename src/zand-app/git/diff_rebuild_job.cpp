// The rebuild of a comparison tab on the worker pool.

#include "zand-app/git/diff_rebuild_job.h"

#include <string>
#include <utility>

namespace zand::app {

DiffView DiffView::rebuild(const platform::Rope& left, const platform::Rope& right) {
    std::string old_text = left.to_string();
    std::string new_text = right.to_string();
    return DiffView{core::diff_texts(old_text, new_text)};
}

void diff_rebuild_job(DiffRebuildJob job) {
    DiffView view = DiffView::rebuild(job.left, job.right);
    // A window that is gone drops the result; the wake-up goes out all the
    // same, as the handler copes with an empty channel.
    (void)job.sender.send(DiffJobResult{std::move(view), std::move(job.left), std::move(job.right),
                                        job.document, job.version, job.unsaved});
    job.sender.reset();
    (void)post(job.proxy, job.target, UserEvent::DiffReady{});
}

} // namespace zand::app
