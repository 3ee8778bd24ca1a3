// How every Git job of a window runs: off the event loop, on a thread of its
// own (git blocks for long), reporting through a channel of the window and
// then a payload-free event that makes the window drain it. The result is
// sent before the event is posted, so a drain always finds it or has
// already applied it.

#include "zand-app/app/app.h"
#include "zand-app/app/jobs.h"
#include "zand-app/app/state/user_event.h"

namespace zand::app {

void App::start_git_job(platform::Job body, GitJobDone done) const {
    spawn_blocking_job([body = std::move(body), loop = proxy, target = EventTarget::of(window_id),
                        done = std::move(done.body)]() mutable {
        body();
        if (loop) (void)post(*loop, target, std::move(done));
    });
}

} // namespace zand::app
