#pragma once
// Waking the main thread's loop after a result was sent to it. A job sends on
// its channel first and then calls its MainWake, so the woken loop finds the
// message. The window's form is the event loop's proxy; EventFdWake is the
// form of headless loops and tests, which poll its descriptor.

#include "zand-platform/unique_fd.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zand::platform {

// A copyable callable; copies may be called from any threads at once. A
// default one does nothing.
class MainWake {
  public:
    MainWake() = default;
    explicit MainWake(std::function<void()> wake)
        : m_wake(std::make_shared<std::function<void()>>(std::move(wake))) {}
    void operator()() const {
        if (m_wake && *m_wake) (*m_wake)();
    }

  private:
    std::shared_ptr<const std::function<void()>> m_wake;
};

// An eventfd that wakers add to and the loop polls (POLLIN) and drains. The
// descriptor stays open while any waker made from it lives. Wakers run on any
// threads at once; fd() and drain() belong to the loop's thread.
class EventFdWake {
  public:
    static ErrorOr<EventFdWake> create();
    int fd() const { return m_fd->get(); }
    // A MainWake that adds 1 to the counter (from any thread).
    MainWake waker() const;
    // Reads and clears the counter: the wake-ups since the last drain, 0 for none.
    uint64_t drain() const;

  private:
    explicit EventFdWake(std::shared_ptr<UniqueFd> fd) : m_fd(std::move(fd)) {}
    std::shared_ptr<UniqueFd> m_fd;
};

} // namespace zand::platform
