/*
 * Runs a job body inline, done before start_job returns, or on the background pool, with the wake
 * call after it.
 */
#include "zand-editor/job_start.h"

#include "zand-platform/background_pool.h"

namespace zand::editor {

void start_job(platform::Job body, std::optional<platform::MainWake> wake) {
    if (!wake) {
        body();
        return;
    }
    platform::submit_background_job([body = std::move(body), wake = std::move(*wake)]() mutable {
        body();
        wake();
    });
}

} // namespace zand::editor
