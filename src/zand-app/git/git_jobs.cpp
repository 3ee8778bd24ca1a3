#include "zand-app/git/git_jobs.h"

#include "zand-app/app/app.h"
#include "zand-app/app/jobs.h"

namespace zand::app {

void start_git_job(const App& app, platform::Job body, UserEvent::Body done) {
    spawn_blocking_job([body = std::move(body), proxy = app.proxy, target = EventTarget::of(app.window_id),
                        done = std::move(done)]() mutable {
        body();
        if (proxy) (void)post(*proxy, target, std::move(done));
    });
}

} // namespace zand::app
