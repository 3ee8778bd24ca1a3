#include "zand-app/preview/remote_image_queue.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace zand::app {

struct RemoteImageQueue::State {
    Fetcher fetch;
    size_t at_once = 0;

    std::mutex mutex;
    // Per URL, waiting or being fetched: the jobs that asked for it.
    std::map<std::string, std::vector<MarkdownImageFetchJob>> askers;
    std::deque<std::string> waiting;
    size_t workers = 0;

    // A worker's life: fetch the oldest waiting URL until none waits. It
    // leaves under the lock that finds the queue empty, so an `add` that saw
    // it running knows it will take the new URL.
    void work() {
        std::unique_lock lock(mutex);
        while (!waiting.empty()) {
            std::string url = std::move(waiting.front());
            waiting.pop_front();
            std::string cache_path = askers[url].front().source;
            lock.unlock();
            MarkdownImageResult result = fetch(cache_path, url);
            lock.lock();
            auto node = askers.extract(url);
            lock.unlock();
            for (MarkdownImageFetchJob& job : node.mapped())
                report_markdown_image(job, result);
            lock.lock();
        }
        --workers;
    }
};

RemoteImageQueue::RemoteImageQueue(Fetcher fetch, size_t at_once) : m_state(std::make_shared<State>()) {
    m_state->fetch = std::move(fetch);
    m_state->at_once = at_once;
}

void RemoteImageQueue::add(MarkdownImageFetchJob job, const ThreadStarter& start_thread, const PoolSubmit& submit) {
    std::string url = *job.url;
    {
        std::lock_guard lock(m_state->mutex);
        auto [it, fresh] = m_state->askers.try_emplace(url);
        it->second.push_back(std::move(job));
        if (!fresh) return;
        m_state->waiting.push_back(std::move(url));
        if (m_state->workers >= m_state->at_once) return;
        ++m_state->workers;
    }
    // Workers hold the state, so they may outlive the queue object.
    auto worker = [state = m_state] { state->work(); };
    if (!start_thread(BLOCKING_THREAD_NAME, BLOCKING_STACK_SIZE, worker)) submit(worker);
}

RemoteImageQueue& remote_image_queue() {
    // Never destroyed: detached workers may still run while the process exits.
    static RemoteImageQueue* queue = new RemoteImageQueue();
    return *queue;
}

} // namespace zand::app
