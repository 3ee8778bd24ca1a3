#pragma once
// Starting the image loads a Markdown layout pass asked for: a remote image
// is fetched on a "zand-blocking" thread of its own (a download may hang),
// or on the worker pool when no thread can be started; a local image is
// read on the pool.
//
// Threads: the main thread.

#include "zand-app/app/jobs.h"
#include "zand-app/preview/layout/layout_pass.h"
#include "zand-app/preview/preview_messages.h"

#include <functional>
#include <optional>
#include <vector>

namespace zand::app {

// Hands a job to the worker pool.
using PoolSubmit = std::function<void(platform::Job)>;

// Where each job reports: the preview's image channel, the window's loop
// (none: nothing is posted) and the window.
struct ImageLoadReport {
    platform::Sender<MarkdownPreviewMessage> sender;
    std::optional<shell::LoopProxy> proxy;
    EventTarget target;
};

void start_markdown_image_loads(std::vector<ImageLoad> loads, const ImageLoadReport& report);
// The same with other ways to start threads and to reach the pool (tests).
void start_markdown_image_loads(std::vector<ImageLoad> loads, const ImageLoadReport& report,
                                const ThreadStarter& start_thread, const PoolSubmit& submit);

} // namespace zand::app
