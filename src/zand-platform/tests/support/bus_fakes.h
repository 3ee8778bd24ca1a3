#pragma once
// Services on a test's private bus, each on a connection and a thread of its
// own: the desktop portal (its settings and its file chooser), the file
// manager, and a monitor that records every message the bus routes. What
// they saw is read back under their own locks; waits have generous bounds.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sd_bus;
struct sd_bus_message;

namespace zand::platform::testing {

// One connection processed on its own thread until `stop` or until the bus
// goes. `on_call` sees each method call to any of its objects and returns
// true when it answered; `on_message` sees every message processed (a
// monitor's are all the bus's).
class BusThread {
  public:
    struct Options {
        std::optional<std::string> name;
        bool monitor = false;
        std::function<bool(sd_bus*, sd_bus_message*)> on_call;
        std::function<void(sd_bus_message*)> on_message;
    };
    BusThread(const std::string& address, Options options);
    BusThread(const BusThread&) = delete;
    BusThread& operator=(const BusThread&) = delete;
    ~BusThread();

    // Runs `task` with the connection on the thread and waits for it; false
    // once the connection is gone.
    bool run(const std::function<void(sd_bus*)>& task);
    const std::string& unique_name() const { return m_unique_name; }
    void stop();
    // Waits for the connection to go (the bus ended).
    void wait_until_gone();

  private:
    void loop();
    Options m_options;
    sd_bus* m_bus = nullptr;
    std::string m_unique_name;
    int m_wake = -1;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void(sd_bus*)>> m_tasks;
    uint64_t m_tasks_done = 0;
    uint64_t m_tasks_queued = 0;
    bool m_stop = false;
    bool m_gone = false;
    std::thread m_thread;
};

// One file-chooser call as the portal saw it. Options are "s:<text>",
// "b:1"/"b:0", "ay:<bytes>", or "<signature>:?" for anything else.
struct ChooserCall {
    std::string sender;
    std::string method;
    std::string parent_window;
    std::string title;
    std::map<std::string, std::string> options;
    // Where the portal answers: from the sender and the handle token.
    std::string request_path;
};

// How the fake chooser answers one call.
struct ChooserAnswer {
    // An error reply instead of a dialog; the message may be absent.
    std::optional<std::string> error_name;
    std::optional<std::string> error_message;
    // The handle in the reply (the request path when none).
    std::optional<std::string> handle;
    // A reply that is not one object path.
    bool reply_of_wrong_type = false;
    // The Response goes out before the method reply.
    bool response_first = false;
    std::chrono::milliseconds reply_delay{0};
    bool no_response = false;
    uint32_t code = 1;
    // "uris" as an array of strings; the key is left out when none.
    std::optional<std::vector<std::string>> uris;
    // "uris" as an array of variants each holding a string.
    bool uris_as_variants = false;
    // A Response body "u" instead of "ua{sv}".
    bool response_of_wrong_type = false;
    // Runs on the portal's thread just before the Response goes out, with
    // the caller's unique name and the request path.
    std::function<void(const std::string& caller, const std::string& path)> before_response;
};

// "org.freedesktop.portal.Desktop": Settings (the appearance's
// color-scheme, with Read only before version 2) and, unless left out, a
// FileChooser that answers each call with the next queued answer (a
// cancelled dialog when none is queued).
class FakePortal {
  public:
    struct Options {
        uint32_t color_scheme = 0;
        uint32_t settings_version = 2;
        bool file_chooser = true;
    };
    FakePortal(const std::string& address, Options options);

    void answer_next(ChooserAnswer answer);
    // Changes the setting and announces it (SettingChanged).
    void set_color_scheme(uint32_t scheme);
    // The chooser calls so far, once there are at least `count` (bounded
    // wait: fewer when they never came).
    std::vector<ChooserCall> wait_for_calls(size_t count);
    // How often each Settings member was called.
    std::map<std::string, int> settings_calls();
    BusThread& thread() { return *m_thread; }

  private:
    bool on_call(sd_bus* bus, sd_bus_message* m);
    bool on_chooser_call(sd_bus* bus, sd_bus_message* m);
    Options m_options;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ChooserAnswer> m_answers;
    std::vector<ChooserCall> m_calls;
    std::map<std::string, int> m_settings_calls;
    std::unique_ptr<BusThread> m_thread;
};

// "org.freedesktop.FileManager1": records ShowItems and answers it, or
// replies with an error when one is set.
class FakeFileManager {
  public:
    struct Shown {
        std::vector<std::string> uris;
        std::string startup_id;
        bool operator==(const Shown&) const = default;
    };
    FakeFileManager(const std::string& address, std::optional<std::string> error_name = {});
    std::vector<Shown> wait_for_shown(size_t count);

  private:
    std::optional<std::string> m_error_name;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Shown> m_shown;
    std::unique_ptr<BusThread> m_thread;
};

// Every message the bus routes, in its order (BecomeMonitor).
class BusMonitor {
  public:
    struct Seen {
        char type = 0; // 'c' call, 'r' reply, 'e' error, 's' signal
        std::string sender;
        std::string destination;
        std::string path;
        std::string interface;
        std::string member;
        // The first argument when it is a string.
        std::string first_string;
    };
    explicit BusMonitor(const std::string& address);
    // What was seen so far once `done` holds for it (bounded wait).
    std::vector<Seen> wait_until(const std::function<bool(const std::vector<Seen>&)>& done);

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Seen> m_seen;
    std::unique_ptr<BusThread> m_thread;
};

// A Response on `path` from a connection that does not own the portal's
// name, sent straight to `caller` and through the bus before this returns.
void send_rogue_response(const std::string& address, const std::string& caller, const std::string& path,
                         const std::string& uri);

} // namespace zand::platform::testing
