#pragma once
// Test support: records the kills and reaps of child processes through the
// platform's event seam, and reads a process's state from /proc.

#include "zand-platform/child_process.h"
#include "zand-platform/poll.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zand::platform::test {

// The State letter of /proc/<pid>/status ('R', 'S', 'Z', ...), or 0 when the
// process is gone.
inline char process_state(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("State:", 0) == 0 && line.size() > 7) return line[7];
    return 0;
}

struct RecordedEvent {
    ProcessEvent event;
    pid_t id;
    // For a kill: whether the group's leader still existed (alive or a
    // zombie), so that no reap, ours or anyone's, came before it.
    bool leader_present;
};

inline std::mutex g_events_mutex;
inline std::vector<RecordedEvent> g_events;

inline void record_event(ProcessEvent event, pid_t id) {
    bool present = event == ProcessEvent::GroupKilled && process_state(id) != 0;
    std::lock_guard lock(g_events_mutex);
    g_events.push_back({event, id, present});
}

// Records while it lives; checks at the end that no group was killed after
// its leader was reaped.
class EventRecorder {
  public:
    EventRecorder() {
        std::lock_guard lock(g_events_mutex);
        g_events.clear();
        set_process_event_hook(record_event);
    }
    ~EventRecorder() { set_process_event_hook(nullptr); }
    void clear() {
        std::lock_guard lock(g_events_mutex);
        g_events.clear();
    }

    std::vector<RecordedEvent> events() const {
        std::lock_guard lock(g_events_mutex);
        return g_events;
    }
    // Every id reaped so far, in order.
    std::vector<pid_t> reaped() const {
        std::vector<pid_t> ids;
        for (const RecordedEvent& e : events())
            if (e.event == ProcessEvent::Reaped) ids.push_back(e.id);
        return ids;
    }
    void expect_no_kill_after_reap() const {
        std::vector<RecordedEvent> all = events();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].event != ProcessEvent::Reaped) continue;
            for (size_t j = 0; j < all.size(); ++j) {
                if (all[j].event != ProcessEvent::GroupKilled || all[j].id != all[i].id) continue;
                EXPECT_LT(j, i) << "group " << all[i].id << " killed after its reap";
                EXPECT_TRUE(all[j].leader_present)
                    << "group " << all[i].id << " killed after its leader went";
            }
        }
    }
};

// Waits (bounded) until `done` holds; whether it did.
template <class F> bool eventually(F&& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    Deadline deadline = MonotonicClock::now() + limit;
    while (!done()) {
        if (MonotonicClock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace zand::platform::test
