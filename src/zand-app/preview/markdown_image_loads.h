#pragma once
// Starting the image loads a Markdown layout pass asked for: a remote image
// joins the process's fetch queue, whose workers run on "zand-blocking"
// threads (a download may hang), or on the worker pool when no thread can
// be started; a local image is read on the pool.
//
// Threads: the main thread.

#include "zand-app/app/jobs.h"
#include "zand-app/preview/layout/layout_pass.h"
#include "zand-app/preview/state/preview_messages.h"
#include "zand-app/preview/remote_image_queue.h"

#include <functional>
#include <optional>
#include <vector>

namespace zand::app {

// Where each job reports: the preview's image channel, the window's loop
// (none: nothing is posted) and the window.
struct ImageLoadReport {
    platform::Sender<MarkdownPreviewMessage> sender;
    std::optional<shell::LoopProxy> proxy;
    EventTarget target;
};

void start_markdown_image_loads(std::vector<ImageLoad> loads, const ImageLoadReport& report);
// The same with another queue and other ways to start threads and to reach
// the pool (tests).
void start_markdown_image_loads(std::vector<ImageLoad> loads, const ImageLoadReport& report,
                                const ThreadStarter& start_thread, const PoolSubmit& submit,
                                RemoteImageQueue& queue);

} // namespace zand::app
