#pragma once
// Remote images of Markdown previews wait in one queue per process and are
// fetched by at most a few "zand-blocking" threads at once, each address once
// however many panes, windows or passes ask for it meanwhile: a page of a
// hundred images starts a handful of curl processes, not a hundred.
//
// Threads: `add` from any thread (the main thread in practice); the workers
// run the fetcher and report to each asker's window channel.

#include "zand-app/app/jobs.h"
#include "zand-app/preview/markdown_image_fetch.h"

#include <functional>
#include <memory>
#include <string>

namespace zand::app {

inline constexpr size_t REMOTE_IMAGE_FETCHES_AT_ONCE = 4;

// Hands a job to the worker pool.
using PoolSubmit = std::function<void(platform::Job)>;

class RemoteImageQueue {
  public:
    // Gets one image: the cache file's path and the URL.
    using Fetcher = std::function<MarkdownImageResult(const std::string& cache_path, const std::string& url)>;

    explicit RemoteImageQueue(Fetcher fetch = fetch_remote_markdown_image,
                              size_t at_once = REMOTE_IMAGE_FETCHES_AT_ONCE);

    // Queues the job's URL (which it must have), or joins the fetch of that
    // URL already waiting or running: every joined job gets the one result
    // under its own source. Starts a worker while fewer than `at_once` run,
    // on a thread of its own or, when none starts, on the pool.
    void add(MarkdownImageFetchJob job, const ThreadStarter& start_thread, const PoolSubmit& submit);

  private:
    struct State;
    std::shared_ptr<State> m_state;
};

// The process's queue, fetching with `fetch_remote_markdown_image`.
RemoteImageQueue& remote_image_queue();

} // namespace zand::app
