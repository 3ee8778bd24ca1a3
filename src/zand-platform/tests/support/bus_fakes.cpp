/*
 * Plays the desktop portal, the file manager and a traffic monitor on a D-Bus bus, so that tests
 * can script the answers and see what was sent. Each fake holds a BusThread, which sets up one
 * sd-bus connection and then drives it from its own thread; handlers run there, and other threads
 * get at the connection by queueing a task with run. Handlers store what they saw under a mutex
 * and signal a condition variable on which the tests wait. The rogue sender is the exception: it
 * uses a short-lived connection on the caller's thread.
 */
#include "zand-platform/tests/support/bus_fakes.h"

#include "zand-platform/invariant.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zand::platform::testing {

namespace {

// The longest the fakes' wait functions block. When it runs out they return what has been gathered
// so far, so a caller has to check the result itself.
constexpr auto BOUND = std::chrono::seconds(20);
constexpr const char* PORTAL_NAME = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* SETTINGS = "org.freedesktop.portal.Settings";
constexpr const char* CHOOSER = "org.freedesktop.portal.FileChooser";
constexpr const char* REQUEST = "org.freedesktop.portal.Request";

// The error only borrows both strings, and the 0 says there is nothing to free, so they must
// outlive the call that sends the reply.
sd_bus_error error_of(const char* name, const char* message) {
    return sd_bus_error{name, message, 0};
}

// Message getters return null for a header that is absent, and strcmp must not see that. Two nulls
// count as unequal.
bool equal(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

// Monitor and bus-client modes have to be set before the bus is started. A failed step skips the
// ones after it, and the invariant catches the first error. The caller owns the returned
// connection.
sd_bus* connect(const std::string& address, bool monitor) {
    sd_bus* bus = nullptr;
    int r = sd_bus_new(&bus);
    if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
    if (r >= 0 && monitor) r = sd_bus_set_monitor(bus, 1);
    if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
    if (r >= 0) r = sd_bus_start(bus);
    ZAND_INVARIANT(r >= 0, "a fake's connection to the private bus");
    return bus;
}

// Sender ":1.42" with token "t7" gives /org/freedesktop/portal/desktop/request/1_42/t7. A caller
// can work this out from its own unique name, and so listen for the Response before it has the
// reply.
std::string request_path_for(std::string sender, const std::string& token) {
    std::string part;
    for (char c : sender)
        if (c != ':') part += c == '.' ? '_' : c;
    // Only leading colons go; unique names have no others.
    return std::string(PORTAL_PATH) + "/request/" + part + "/" + token;
}

// "s:<text>", "b:1", "ay:<bytes>", or "<signature>:?".
std::string option_value(sd_bus_message* m) {
    char type = 0;
    const char* contents = nullptr;
    // For a variant, contents is the signature of the value inside; it is null for a basic type,
    // which therefore ends up as "?".
    if (sd_bus_message_peek_type(m, &type, &contents) <= 0 || !contents) return "?";
    std::string signature = contents;
    if (signature == "s") {
        const char* text = nullptr;
        if (sd_bus_message_read(m, "v", "s", &text) < 0) return "?";
        return "s:" + std::string(text);
    }
    if (signature == "b") {
        // sd-bus stores a D-Bus boolean as an int, so a bool here would be overrun.
        int flag = 0;
        if (sd_bus_message_read(m, "v", "b", &flag) < 0) return "?";
        return flag ? "b:1" : "b:0";
    }
    if (signature == "ay") {
        const void* data = nullptr;
        size_t size = 0;
        if (sd_bus_message_enter_container(m, 'v', "ay") < 0 ||
            sd_bus_message_read_array(m, 'y', &data, &size) < 0 || sd_bus_message_exit_container(m) < 0)
            return "?";
        // Built with an explicit size, so NUL bytes in the array, a closing one included, stay
        // visible to the test.
        return "ay:" + std::string(static_cast<const char*>(data), size);
    }
    (void)sd_bus_message_skip(m, "v");
    // The value was skipped, not read, so the caller can still leave the dict entry and go on to
    // the next option. An unsigned number comes out as "u:?".
    return signature + ":?";
}

// Writes the a{sv} that ends a Response. Without uris the dictionary is empty but still present,
// so the signature stays right. The containers must be closed in the reverse order of opening.
int append_results(sd_bus_message* m, const ChooserAnswer& answer) {
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    if (r >= 0 && answer.uris) {
        r = sd_bus_message_open_container(m, 'e', "sv");
        if (r >= 0) r = sd_bus_message_append(m, "s", "uris");
        if (r >= 0) r = sd_bus_message_open_container(m, 'v', answer.uris_as_variants ? "av" : "as");
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', answer.uris_as_variants ? "v" : "s");
        for (const std::string& uri : *answer.uris) {
            if (r < 0) break;
            if (answer.uris_as_variants)
                r = sd_bus_message_append(m, "v", "s", uri.c_str());
            else
                r = sd_bus_message_append(m, "s", uri.c_str());
        }
        // Closes the array, the variant and the dict entry; the dictionary around them is closed
        // below, with or without uris.
        for (int i = 0; i < 3 && r >= 0; ++i)
            r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

} // namespace

// All setup calls run on the constructing thread, and the bus thread starts last, so the
// connection is not used by two threads at once. By the time the constructor returns the name is
// owned and the handler is in place, and a test may call the fake straight away.
BusThread::BusThread(const std::string& address, Options options) : m_options(std::move(options)) {
    m_bus = connect(address, m_options.monitor);
    const char* unique = nullptr;
    ZAND_INVARIANT(sd_bus_get_unique_name(m_bus, &unique) >= 0, "a fake's unique name");
    m_unique_name = unique;
    if (m_options.name) {
        // A fake of the same name that just went may not have been noticed
        // by the bus yet.
        int r = sd_bus_request_name(m_bus, m_options.name->c_str(), 0);
        // Up to 2000 tries 5 ms apart, about ten seconds. Only a name that is still taken is worth
        // waiting for; other errors go straight to the invariant.
        for (int i = 0; r == -EEXIST && i < 2000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            r = sd_bus_request_name(m_bus, m_options.name->c_str(), 0);
        }
        ZAND_INVARIANT(r >= 0, "a fake's well-known name");
    }
    if (m_options.monitor) {
        sd_bus_message* call = nullptr;
        int r = sd_bus_message_new_method_call(m_bus, &call, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus.Monitoring", "BecomeMonitor");
        // An empty list of match rules asks for all messages, and the flags are 0. After this the
        // connection can only listen.
        if (r >= 0) r = sd_bus_message_append(call, "asu", 0, 0u);
        if (r >= 0) r = sd_bus_call(m_bus, call, 0, nullptr, nullptr);
        sd_bus_message_unref(call);
        ZAND_INVARIANT(r >= 0, "BecomeMonitor");
    }
    if (m_options.on_call) {
        // A captureless lambda converts to the C callback, so the object travels as user data.
        // Returning 0 leaves the message unhandled, and sd-bus then answers a method call with an
        // error of its own.
        auto dispatch = [](sd_bus_message* m, void* data, sd_bus_error*) -> int {
            auto* self = static_cast<BusThread*>(data);
            return self->m_options.on_call(self->m_bus, m) ? 1 : 0;
        };
        ZAND_INVARIANT(sd_bus_add_fallback(m_bus, nullptr, "/", dispatch, this) >= 0, "a fake's objects");
    }
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ZAND_INVARIANT(m_wake >= 0, "eventfd");
    m_thread = std::thread([this] { loop(); });
}

// The descriptor is closed only after the join, because the loop polls it until it ends. The
// connection itself is closed by the loop.
BusThread::~BusThread() {
    stop();
    m_thread.join();
    ::close(m_wake);
}

// Only asks the loop to end and returns at once; wait_until_gone waits for the connection to be
// closed. The flag is set before the write, so a loop woken by it finds the flag.
void BusThread::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof one);
}

void BusThread::wait_until_gone() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_gone; });
}

// Runs the task on the bus thread and blocks until it is done, so the task may capture the
// caller's locals by reference. It must not be called from a handler or another task, which would
// wait for its own thread. The ticket is the task's place among all those queued: the third waits
// until m_tasks_done reaches 3. False means the loop ended before the task ran.
bool BusThread::run(const std::function<void(sd_bus*)>& task) {
    uint64_t ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_gone) return false;
        m_tasks.push_back(task);
        ticket = ++m_tasks_queued;
    }
    uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof one);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_gone || m_tasks_done >= ticket; });
    return m_tasks_done >= ticket;
}

void BusThread::loop() {
    for (;;) {
        std::deque<std::function<void(sd_bus*)>> tasks;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop) break;
            tasks.swap(m_tasks);
        }
        // The tasks run without the lock, so other threads can queue more meanwhile. They are
        // counted once the whole batch is done, which releases its callers together.
        if (!tasks.empty()) {
            for (auto& task : tasks)
                task(m_bus);
            std::lock_guard lock(m_mutex);
            m_tasks_done += tasks.size();
            m_changed.notify_all();
        }
        sd_bus_message* m = nullptr;
        int r = sd_bus_process(m_bus, &m);
        if (m) {
            if (m_options.on_message) m_options.on_message(m);
            sd_bus_message_unref(m);
        }
        if (r < 0) break;
        // A positive result means there may be more to process. Going back to the top also looks
        // at the stop flag and the tasks, so a busy connection cannot hold them up.
        if (r > 0) continue;
        uint64_t until = UINT64_MAX;
        (void)sd_bus_get_timeout(m_bus, &until);
        int timeout_ms = -1;
        if (until != UINT64_MAX) {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            uint64_t now_us = uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
            // The deadline is absolute, in microseconds of the monotonic clock. Rounding up keeps
            // poll from waking just before it and spinning: 1500 us left gives 2 ms. A wait is
            // capped at one second, after which the loop works it out afresh; with no deadline,
            // poll waits for a descriptor.
            timeout_ms = until <= now_us ? 0 : int(std::min<uint64_t>((until - now_us + 999) / 1000, 1000));
        }
        pollfd fds[2] = {{sd_bus_get_fd(m_bus), short(sd_bus_get_events(m_bus)), 0}, {m_wake, POLLIN, 0}};
        if (::poll(fds, 2, timeout_ms) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            // One read resets the counter however many wakes were written; left unread, it would
            // make each later poll return at once. Merged wakes lose nothing, as the next round
            // takes the whole queue.
            uint64_t count = 0;
            (void)!::read(m_wake, &count, sizeof count);
        }
    }
    // The connection is closed before m_gone is set, so whoever waits for that knows the closing
    // is over on this side.
    sd_bus_flush_close_unref(m_bus);
    m_bus = nullptr;
    std::lock_guard lock(m_mutex);
    m_gone = true;
    m_changed.notify_all();
}

FakePortal::FakePortal(const std::string& address, Options options) : m_options(options) {
    BusThread::Options bus;
    bus.name = PORTAL_NAME;
    // Calls can arrive as soon as the thread exists, so it is created last, after the options are
    // in place.
    bus.on_call = [this](sd_bus* b, sd_bus_message* m) { return on_call(b, m); };
    m_thread = std::make_unique<BusThread>(address, std::move(bus));
}

void FakePortal::answer_next(ChooserAnswer answer) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back(std::move(answer));
}

void FakePortal::set_color_scheme(uint32_t scheme) {
    // The scheme is changed on the bus thread, where on_call reads it, so it needs no lock. A Read
    // handled after the signal gets the new value.
    m_thread->run([&](sd_bus* bus) {
        m_options.color_scheme = scheme;
        int r = sd_bus_emit_signal(bus, PORTAL_PATH, SETTINGS, "SettingChanged", "ssv",
                                   "org.freedesktop.appearance", "color-scheme", "u", scheme);
        ZAND_INVARIANT(r >= 0, "SettingChanged");
    });
}

// The count is a total since the fake was made, not the number of new calls, and the result is a
// copy of all calls so far.
std::vector<ChooserCall> FakePortal::wait_for_calls(size_t count) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, BOUND, [&] { return m_calls.size() >= count; });
    return m_calls;
}

std::map<std::string, int> FakePortal::settings_calls() {
    std::lock_guard lock(m_mutex);
    return m_settings_calls;
}

bool FakePortal::on_call(sd_bus* bus, sd_bus_message* m) {
    const char* interface = sd_bus_message_get_interface(m);
    const char* member = sd_bus_message_get_member(m);
    if (!equal(sd_bus_message_get_path(m), PORTAL_PATH) || !member) return false;
    if (equal(interface, "org.freedesktop.DBus.Properties") && equal(member, "Get")) {
        const char* of = nullptr;
        const char* property = nullptr;
        if (sd_bus_message_read(m, "ss", &of, &property) < 0 || !equal(of, SETTINGS) ||
            !equal(property, "version"))
            return false;
        return sd_bus_reply_method_return(m, "v", "u", m_options.settings_version) >= 0;
    }
    if (equal(interface, SETTINGS)) {
        {
            std::lock_guard lock(m_mutex);
            // Counted before the member is checked, so calls that are then refused show up as
            // well.
            ++m_settings_calls[member];
        }
        const bool read_one = equal(member, "ReadOne");
        if (!read_one && !equal(member, "Read")) return false;
        // Settings below version 2 have no ReadOne, so a client that tries it gets this error and
        // has to fall back to Read.
        if (read_one && m_options.settings_version < 2) {
            sd_bus_error e = error_of("org.freedesktop.DBus.Error.UnknownMethod", "no ReadOne");
            return sd_bus_reply_method_error(m, &e) >= 0;
        }
        const char* name_space = nullptr;
        const char* key = nullptr;
        if (sd_bus_message_read(m, "ss", &name_space, &key) < 0) return false;
        if (!equal(name_space, "org.freedesktop.appearance") || !equal(key, "color-scheme")) {
            sd_bus_error e = error_of("org.freedesktop.portal.Error.NotFound", "no such setting");
            return sd_bus_reply_method_error(m, &e) >= 0;
        }
        if (read_one) return sd_bus_reply_method_return(m, "v", "u", m_options.color_scheme) >= 0;
        // Read wraps the number in two variants, one inside the other, where ReadOne uses a single
        // one.
        return sd_bus_reply_method_return(m, "v", "v", "u", m_options.color_scheme) >= 0;
    }
    if (m_options.file_chooser && equal(interface, CHOOSER) &&
        (equal(member, "OpenFile") || equal(member, "SaveFile")))
        return on_chooser_call(bus, m);
    return false;
}

// Records the call, then sends the two things a chooser owes its caller: the method reply with the
// request's handle and the Response signal on that handle. The scripted answer sets their order
// and can spoil or leave out parts.
bool FakePortal::on_chooser_call(sd_bus* bus, sd_bus_message* m) {
    ChooserCall call;
    call.sender = sd_bus_message_get_sender(m);
    call.method = sd_bus_message_get_member(m);
    const char* parent = nullptr;
    const char* title = nullptr;
    if (sd_bus_message_read(m, "ss", &parent, &title) < 0) return false;
    call.parent_window = parent;
    call.title = title;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return false;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) < 0) return false;
        call.options[key] = option_value(m);
        if (sd_bus_message_exit_container(m) < 0) return false;
    }
    // option_value puts "s:" in front of a string, so "s:t7" is cut back to "t7".
    std::string token = call.options.contains("handle_token") ? call.options["handle_token"].substr(2) : "";
    call.request_path = request_path_for(call.sender, token);

    ChooserAnswer answer;
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(call);
        // Answers are used up in the order they were queued, one for each recorded call; with none
        // left, a default ChooserAnswer applies. The call is recorded before anything is sent, so
        // wait_for_calls can return ahead of the reply.
        if (!m_answers.empty()) {
            answer = std::move(m_answers.front());
            m_answers.pop_front();
        }
        m_changed.notify_all();
    }
    if (answer.error_name) {
        sd_bus_error e = error_of(answer.error_name->c_str(),
                                  answer.error_message ? answer.error_message->c_str() : nullptr);
        return sd_bus_reply_method_error(m, &e) >= 0;
    }
    // before_response runs on the bus thread without the lock, just ahead of the signal, so a test
    // can slip something in first. A Response of the wrong type carries the code but lacks the
    // dictionary.
    auto respond = [&] {
        if (answer.no_response) return;
        if (answer.before_response) answer.before_response(call.sender, call.request_path);
        sd_bus_message* signal = nullptr;
        int r = sd_bus_message_new_signal(bus, &signal, call.request_path.c_str(), REQUEST, "Response");
        if (r >= 0) r = sd_bus_message_append(signal, "u", answer.code);
        if (r >= 0 && !answer.response_of_wrong_type) r = append_results(signal, answer);
        if (r >= 0) r = sd_bus_send(bus, signal, nullptr);
        sd_bus_message_unref(signal);
        ZAND_INVARIANT(r >= 0, "the fake chooser's Response");
    };
    // Sending the signal ahead of the reply catches a caller that starts listening only once it
    // knows the handle. The delay that follows holds up the whole bus thread, so nothing else is
    // answered during it.
    if (answer.response_first) respond();
    if (answer.reply_delay.count() > 0) std::this_thread::sleep_for(answer.reply_delay);
    int r = answer.reply_of_wrong_type
                ? sd_bus_reply_method_return(m, "s", "not a handle")
                : sd_bus_reply_method_return(m, "o", answer.handle.value_or(call.request_path).c_str());
    if (!answer.response_first) respond();
    return r >= 0;
}

FakeFileManager::FakeFileManager(const std::string& address, std::optional<std::string> error_name)
    : m_error_name(std::move(error_name)) {
    BusThread::Options bus;
    bus.name = "org.freedesktop.FileManager1";
    bus.on_call = [this](sd_bus*, sd_bus_message* m) {
        if (!sd_bus_message_is_method_call(m, "org.freedesktop.FileManager1", "ShowItems") ||
            !equal(sd_bus_message_get_path(m), "/org/freedesktop/FileManager1"))
            return false;
        Shown shown;
        char** uris = nullptr;
        const char* startup = nullptr;
        if (sd_bus_message_has_signature(m, "ass") <= 0 || sd_bus_message_read_strv(m, &uris) < 0 ||
            sd_bus_message_read(m, "s", &startup) < 0)
            return false;
        // sd_bus_message_read_strv hands over both the strings and the array that holds them, so
        // each string is freed and then the array.
        for (char** u = uris; u && *u; ++u) {
            shown.uris.emplace_back(*u);
            std::free(*u);
        }
        std::free(uris);
        shown.startup_id = startup;
        {
            // Stored before the reply, so a call answered with the scripted error is recorded too.
            std::lock_guard lock(m_mutex);
            m_shown.push_back(std::move(shown));
            m_changed.notify_all();
        }
        if (m_error_name) {
            sd_bus_error e = error_of(m_error_name->c_str(), "refused");
            return sd_bus_reply_method_error(m, &e) >= 0;
        }
        return sd_bus_reply_method_return(m, nullptr) >= 0;
    };
    m_thread = std::make_unique<BusThread>(address, std::move(bus));
}

std::vector<FakeFileManager::Shown> FakeFileManager::wait_for_shown(size_t count) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, BOUND, [&] { return m_shown.size() >= count; });
    return m_shown;
}

BusMonitor::BusMonitor(const std::string& address) {
    BusThread::Options bus;
    bus.monitor = true;
    bus.on_message = [this](sd_bus_message* m) {
        Seen seen;
        uint8_t type = 0;
        (void)sd_bus_message_get_type(m, &type);
        seen.type = type == SD_BUS_MESSAGE_METHOD_CALL     ? 'c'
                    : type == SD_BUS_MESSAGE_METHOD_RETURN ? 'r'
                    : type == SD_BUS_MESSAGE_METHOD_ERROR  ? 'e'
                                                           : 's';
        // Absent headers become empty strings, because a std::string must not be built from null.
        auto text = [](const char* s) { return std::string(s ? s : ""); };
        seen.sender = text(sd_bus_message_get_sender(m));
        seen.destination = text(sd_bus_message_get_destination(m));
        seen.path = text(sd_bus_message_get_path(m));
        seen.interface = text(sd_bus_message_get_interface(m));
        seen.member = text(sd_bus_message_get_member(m));
        char first = 0;
        const char* value = nullptr;
        // Only a leading string argument is kept; for a body that is empty or starts with another
        // type the field stays as it was. The text is copied, since the pointer is good only as
        // long as the message.
        if (sd_bus_message_peek_type(m, &first, nullptr) > 0 && first == 's' &&
            sd_bus_message_read_basic(m, 's', &value) > 0)
            seen.first_string = value;
        std::lock_guard lock(m_mutex);
        m_seen.push_back(std::move(seen));
        m_changed.notify_all();
    };
    m_thread = std::make_unique<BusThread>(address, std::move(bus));
}

// done is called with the lock held, on everything seen so far, so it must not call back into this
// monitor. If time runs out the list is returned although done is still false.
std::vector<BusMonitor::Seen>
BusMonitor::wait_until(const std::function<bool(const std::vector<Seen>&)>& done) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, BOUND, [&] { return done(m_seen); });
    return m_seen;
}

void send_rogue_response(const std::string& address, const std::string& caller, const std::string& path,
                         const std::string& uri) {
    // The signal leaves from a connection of its own, so its sender is not the portal's unique
    // name, while path, interface and body look like a successful answer. It is addressed to the
    // caller directly and so does not depend on the caller's match rules.
    sd_bus* bus = connect(address, false);
    sd_bus_message* signal = nullptr;
    ChooserAnswer answer;
    answer.code = 0;
    answer.uris = std::vector<std::string>{uri};
    int r = sd_bus_message_new_signal(bus, &signal, path.c_str(), REQUEST, "Response");
    if (r >= 0) r = sd_bus_message_set_destination(signal, caller.c_str());
    if (r >= 0) r = sd_bus_message_append(signal, "u", answer.code);
    if (r >= 0) r = append_results(signal, answer);
    if (r >= 0) r = sd_bus_send(bus, signal, nullptr);
    sd_bus_message_unref(signal);
    // The bus handles one connection's messages in order: once our ping is
    // answered the signal has been passed on.
    if (r >= 0)
        r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, "");
    sd_bus_flush_close_unref(bus);
    ZAND_INVARIANT(r >= 0, "the rogue Response");
}

} // namespace zand::platform::testing
