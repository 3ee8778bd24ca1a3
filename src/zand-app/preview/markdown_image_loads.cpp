/*
 * Turns each requested image load into a fetch job: one with a URL joins the remote queue along
 * with the means to start threads and reach the pool, one without is submitted to the pool
 * directly.
 */
#include "zand-app/preview/markdown_image_loads.h"

#include "zand-app/preview/markdown_image_fetch.h"
#include "zand-platform/background_pool.h"

namespace zand::app {

void start_markdown_image_loads(std::vector<ImageLoad> loads, const ImageLoadReport& report) {
    start_markdown_image_loads(
        std::move(loads), report,
        [](std::string_view name, size_t stack, platform::Job body) {
            return platform::spawn_detached_thread(name, stack, std::move(body));
        },
        [](platform::Job job) { platform::submit_background_job(std::move(job)); }, remote_image_queue());
}

void start_markdown_image_loads(std::vector<ImageLoad> loads, const ImageLoadReport& report,
                                const ThreadStarter& start_thread, const PoolSubmit& submit,
                                RemoteImageQueue& queue) {
    for (ImageLoad& load : loads) {
        MarkdownImageFetchJob fetch{report.sender, report.proxy, report.target, std::move(load.path),
                                    std::move(load.url)};
        // The load's path and URL have been moved into the job, so the choice reads the job's URL
        // and not the load's.
        if (fetch.url) {
            queue.add(std::move(fetch), start_thread, submit);
            continue;
        }
        submit([fetch = std::move(fetch)]() mutable { markdown_image_fetch_job(std::move(fetch)); });
    }
}

} // namespace zand::app
