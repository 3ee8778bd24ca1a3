#include "zand-app/preview/markdown_image_loads.h"

#include "zand-app/preview/markdown_image_fetch.h"
#include "zand-platform/background_pool.h"

#include <memory>

namespace zand::app {

void start_markdown_image_loads(std::vector<ImageLoad> loads, const ImageLoadReport& report) {
    start_markdown_image_loads(
        std::move(loads), report,
        [](std::string_view name, size_t stack, platform::Job body) {
            return platform::spawn_detached_thread(name, stack, std::move(body));
        },
        [](platform::Job job) { platform::submit_background_job(std::move(job)); });
}

void start_markdown_image_loads(std::vector<ImageLoad> loads, const ImageLoadReport& report,
                                const ThreadStarter& start_thread, const PoolSubmit& submit) {
    for (ImageLoad& load : loads) {
        const bool remote = load.url.has_value();
        MarkdownImageFetchJob fetch{report.sender, report.proxy, report.target, std::move(load.path),
                                    std::move(load.url)};
        platform::Job job = [fetch = std::move(fetch)]() mutable { markdown_image_fetch_job(std::move(fetch)); };
        if (!remote) {
            submit(std::move(job));
            continue;
        }
        // The thread and this function share the job: whoever takes it runs
        // it, so a thread that never started leaves it here for the pool.
        auto slot = std::make_shared<JobSlot>();
        slot->job = std::move(job);
        auto started = start_thread(BLOCKING_THREAD_NAME, BLOCKING_STACK_SIZE, [slot] {
            if (auto taken = slot->take()) (*taken)();
        });
        if (started) continue;
        if (auto taken = slot->take()) submit(std::move(*taken));
    }
}

} // namespace zand::app
