#pragma once
// Channels between threads: an unbounded multi-producer queue with one
// receiver, and a one-message form of it.
//
// Concurrency: any number of threads may send (each on its own Sender copy,
// or on a shared one); one thread at a time receives. A Sender copy, move or
// drop may race with sends and receives of other objects of the channel.

#include "zand-platform/poll.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace zand::platform {

enum class RecvState : uint8_t {
    Value,
    // Nothing waiting (for a receive with a deadline: the deadline passed).
    Empty,
    // Nothing waiting and every sender gone: nothing will ever come.
    Disconnected,
};

template <class T> struct Received {
    RecvState state;
    std::optional<T> value;
    explicit operator bool() const { return state == RecvState::Value; }
};

namespace detail {

template <class T> struct ChannelState {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    size_t senders = 1;
    bool receiver_alive = true;

    Received<T> take_locked() {
        if (!queue.empty()) {
            Received<T> got{RecvState::Value, std::move(queue.front())};
            queue.pop_front();
            return got;
        }
        return {senders == 0 ? RecvState::Disconnected : RecvState::Empty, std::nullopt};
    }
};

} // namespace detail

template <class T> class Receiver;
template <class T> struct Channel;

template <class T> class Sender {
  public:
    Sender() = default;
    Sender(const Sender& other) : m_state(other.m_state) {
        if (m_state) {
            std::lock_guard lock(m_state->mutex);
            ++m_state->senders;
        }
    }
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender other) noexcept {
        std::swap(m_state, other.m_state);
        return *this;
    }
    ~Sender() { reset(); }

    // Queues a value; false (the value dropped) when the receiver is gone.
    bool send(T value) const {
        if (!m_state) return false;
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->receiver_alive) return false;
            m_state->queue.push_back(std::move(value));
        }
        m_state->ready.notify_one();
        return true;
    }
    // Drops this sender; the last one gone disconnects the channel.
    void reset() {
        if (!m_state) return;
        bool last;
        {
            std::lock_guard lock(m_state->mutex);
            last = --m_state->senders == 0;
        }
        if (last) m_state->ready.notify_all();
        m_state.reset();
    }

  private:
    template <class U> friend Channel<U> make_channel();
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : m_state(std::move(state)) {}
    std::shared_ptr<detail::ChannelState<T>> m_state;
};

template <class T> class Receiver {
  public:
    Receiver() = default;
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            close();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    ~Receiver() { close(); }

    // Waits for a value; nothing once the channel is disconnected and empty.
    std::optional<T> recv() {
        std::unique_lock lock(m_state->mutex);
        m_state->ready.wait(lock, [&] { return !m_state->queue.empty() || m_state->senders == 0; });
        return m_state->take_locked().value;
    }
    // Waits for a value until `deadline`.
    Received<T> recv_until(Deadline deadline) {
        std::unique_lock lock(m_state->mutex);
        m_state->ready.wait_until(lock, deadline,
                                  [&] { return !m_state->queue.empty() || m_state->senders == 0; });
        return m_state->take_locked();
    }
    // Waits for a value until `deadline`; with none by then the receiver
    // stops listening under the same lock, so that a later send fails and its
    // sender knows the value was never taken (a reply nobody waits for any
    // more).
    Received<T> recv_until_or_give_up(Deadline deadline) {
        std::unique_lock lock(m_state->mutex);
        m_state->ready.wait_until(lock, deadline,
                                  [&] { return !m_state->queue.empty() || m_state->senders == 0; });
        Received<T> got = m_state->take_locked();
        if (!got) m_state->receiver_alive = false;
        return got;
    }
    // A value when one is waiting, without blocking.
    Received<T> try_recv() {
        std::lock_guard lock(m_state->mutex);
        return m_state->take_locked();
    }

  private:
    template <class U> friend Channel<U> make_channel();
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : m_state(std::move(state)) {}
    // Later sends fail; what was queued is dropped now, not with the last sender.
    void close() {
        if (!m_state) return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->receiver_alive = false;
            dropped.swap(m_state->queue);
        }
        m_state.reset();
    }
    std::shared_ptr<detail::ChannelState<T>> m_state;
};

// An unbounded channel's two ends: `auto [sender, receiver] = make_channel<T>();`.
template <class T> struct Channel {
    Sender<T> sender;
    Receiver<T> receiver;
};

template <class T> Channel<T> make_channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

// The sending end of a one-message channel: it sends at most once, and
// dropping it unsent disconnects the channel.
template <class T> class OneshotSender {
  public:
    OneshotSender() = default;
    explicit OneshotSender(Sender<T> sender) : m_sender(std::move(sender)) {}
    OneshotSender(OneshotSender&&) noexcept = default;
    OneshotSender& operator=(OneshotSender&&) noexcept = default;
    OneshotSender(const OneshotSender&) = delete;
    OneshotSender& operator=(const OneshotSender&) = delete;

    bool send(T value) && {
        bool sent = m_sender.send(std::move(value));
        m_sender.reset();
        return sent;
    }

  private:
    Sender<T> m_sender;
};

// A one-message channel's two ends.
template <class T> struct OneshotChannel {
    OneshotSender<T> sender;
    Receiver<T> receiver;
};

template <class T> OneshotChannel<T> make_oneshot_channel() {
    auto [sender, receiver] = make_channel<T>();
    return {OneshotSender<T>(std::move(sender)), std::move(receiver)};
}

} // namespace zand::platform
