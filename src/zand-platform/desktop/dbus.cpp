/*
 * Wraps sd-bus connections, messages, filters and match rules in owning types, and follows which
 * connection owns a bus name. A match asks the bus to send certain signals here, and a filter
 * hands incoming messages to a handler while process_until() runs the connection. Failures are
 * either error replies, which carry a D-Bus error name, or local errors with a description.
 */
#include "zand-platform/desktop/dbus.h"

#include "zand-platform/error.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace zand::platform {

namespace {

constexpr const char* BUS_NAME = "org.freedesktop.DBus";
constexpr const char* BUS_PATH = "/org/freedesktop/DBus";
constexpr const char* BUS_INTERFACE = "org.freedesktop.DBus";
// sd-bus's own default is 25 s; nothing here may give up on its own.
constexpr uint64_t NO_TIME_OUT = UINT64_MAX;

// sd-bus may allocate the strings inside the error, so whatever is to outlive this scope has to be
// copied out first.
struct ScopedBusError {
    sd_bus_error error{nullptr, nullptr, 0};
    ~ScopedBusError() { sd_bus_error_free(&error); }
};

// Match rules quote values in single quotes; a quote itself is written
// outside them, escaped.
void append_rule_value(std::string& rule, std::string_view value) {
    rule += '\'';
    for (char c : value) {
        // The value it's becomes 'it'\''s': the quoting closes, an escaped quote follows, and the
        // quoting opens again.
        if (c == '\'')
            rule += "'\\''";
        else
            rule += c;
    }
    rule += '\'';
}

} // namespace

DbusError DbusError::reply(std::string name, std::optional<std::string> message) {
    DbusError error;
    error.name = std::move(name);
    error.message = std::move(message);
    return error;
}

// Takes the errno with either sign: -13, as sd-bus returns it, and 13 give the same text.
DbusError DbusError::local(std::string_view what, int negative_errno) {
    return local(std::string(what) + ": " +
                 Error::from_errno(negative_errno < 0 ? -negative_errno : negative_errno).text());
}

DbusError DbusError::local(std::string description) {
    DbusError error;
    error.description = std::move(description);
    return error;
}

std::string DbusError::describe() const {
    if (!is_reply()) return description;
    // A missing message and an empty one both read as "no details".
    return name + ": " + (message && !message->empty() ? *message : std::string("no details"));
}

// Takes over a reference the caller already holds, without adding one.
DbusMessage DbusMessage::adopt(sd_bus_message* message) {
    DbusMessage owned;
    owned.m_message = message;
    return owned;
}

// For a message that someone else owns, such as one passed to a filter's handler: it adds a
// reference, so the message lives on after the handler returns.
DbusMessage DbusMessage::ref(sd_bus_message* message) {
    return adopt(sd_bus_message_ref(message));
}

// The source is left null, which sd_bus_message_unref accepts, so its destructor does nothing.
DbusMessage::DbusMessage(DbusMessage&& other) noexcept : m_message(std::exchange(other.m_message, nullptr)) {}

DbusMessage& DbusMessage::operator=(DbusMessage&& other) noexcept {
    if (this != &other) {
        sd_bus_message_unref(m_message);
        m_message = std::exchange(other.m_message, nullptr);
    }
    return *this;
}

DbusMessage::~DbusMessage() {
    sd_bus_message_unref(m_message);
}

DbusResult<DbusConnection> DbusConnection::open_session() {
    sd_bus* bus = nullptr;
    int r = sd_bus_open_user(&bus);
    if (r < 0) return std::unexpected(DbusError::local("connecting to the session bus", r));
    return DbusConnection(bus);
}

DbusResult<DbusConnection> DbusConnection::open_address(const std::string& address) {
    sd_bus* bus = nullptr;
    int r = sd_bus_new(&bus);
    if (r < 0) return std::unexpected(DbusError::local("connecting to the bus", r));
    // Owns the bus from here on, so the error return below releases it too.
    DbusConnection connection(bus);
    // The address and the bus-client flag must be set before the start. The flag makes sd-bus say
    // Hello, through which the bus gives the connection its unique name.
    if ((r = sd_bus_set_address(bus, address.c_str())) < 0 || (r = sd_bus_set_bus_client(bus, 1)) < 0 ||
        (r = sd_bus_start(bus)) < 0)
        return std::unexpected(DbusError::local("connecting to the bus at " + address, r));
    return connection;
}

DbusConnection::DbusConnection(DbusConnection&& other) noexcept
    : m_bus(std::exchange(other.m_bus, nullptr)) {}

DbusConnection& DbusConnection::operator=(DbusConnection&& other) noexcept {
    if (this != &other) {
        sd_bus_flush_close_unref(m_bus);
        m_bus = std::exchange(other.m_bus, nullptr);
    }
    return *this;
}

DbusConnection::~DbusConnection() {
    // Whatever is still queued (a RemoveMatch of our own) goes out first.
    sd_bus_flush_close_unref(m_bus);
}

DbusResult<std::string> DbusConnection::unique_name() {
    const char* name = nullptr;
    int r = sd_bus_get_unique_name(m_bus, &name);
    if (r < 0) return std::unexpected(DbusError::local("asking for our bus name", r));
    // sd-bus owns the name, so it is copied.
    return std::string(name);
}

DbusResult<DbusMessage> DbusConnection::new_method_call(const std::string& destination,
                                                        const std::string& path, const std::string& interface,
                                                        const std::string& member) {
    sd_bus_message* message = nullptr;
    int r = sd_bus_message_new_method_call(m_bus, &message, destination.c_str(), path.c_str(),
                                           interface.c_str(), member.c_str());
    if (r < 0) return std::unexpected(DbusError::local("making the call " + interface + "." + member, r));
    return DbusMessage::adopt(message);
}

// Blocks until the reply comes, however long that takes. Other messages that arrive meanwhile are
// queued by sd-bus and reach the filters when the connection is next processed, not during the
// call.
DbusResult<DbusMessage> DbusConnection::call(const DbusMessage& method_call) {
    ScopedBusError error;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call(m_bus, method_call.get(), NO_TIME_OUT, &error.error, &reply);
    if (r >= 0) return DbusMessage::adopt(reply);
    const char* member = sd_bus_message_get_member(method_call.get());
    const std::string what = std::string("calling ") + (member ? member : "a method");
    // sd-bus tells an error reply from its own failures only through the
    // state it leaves: an error reply keeps the connection open. A failure of
    // ours before sending has no name of a reply to report.
    if (sd_bus_is_open(m_bus) <= 0) return std::unexpected(DbusError::local(what, r));
    if (!sd_bus_error_is_set(&error.error)) return std::unexpected(DbusError::local(what, r));
    // Keeps an error without a message apart from one whose message is empty.
    std::optional<std::string> message;
    if (error.error.message) message = error.error.message;
    return std::unexpected(DbusError::reply(error.error.name, std::move(message)));
}

DbusResult<DbusMessage> DbusConnection::call_bus(const std::string& member, const std::string& argument) {
    DbusMessage message = TRY(new_method_call(BUS_NAME, BUS_PATH, BUS_INTERFACE, member));
    int r = sd_bus_message_append(message.get(), "s", argument.c_str());
    if (r < 0) return std::unexpected(DbusError::local("making the call " + member, r));
    return call(message);
}

// sd_bus_process handles at most one message or step at a time, so done() is asked again after
// each and nothing further is dispatched once it holds. The loop waits only when there was nothing
// to process. A wait interrupted by a signal is no error; it goes round to done() again.
DbusResult<void> DbusConnection::process_until(const std::function<bool()>& done) {
    while (!done()) {
        int r = sd_bus_process(m_bus, nullptr);
        if (r < 0) return std::unexpected(DbusError::local("reading from the bus", r));
        if (r > 0) continue;
        r = sd_bus_wait(m_bus, NO_TIME_OUT);
        if (r < 0 && r != -EINTR) return std::unexpected(DbusError::local("waiting on the bus", r));
    }
    return {};
}

DbusResult<DbusFilter> DbusFilter::add(DbusConnection& bus, Handler handler) {
    DbusFilter filter;
    // sd-bus keeps the handler's address, so the handler sits on the heap, where moving the filter
    // does not change it.
    filter.m_handler = std::make_unique<Handler>(std::move(handler));
    auto dispatch = [](sd_bus_message* message, void* data, sd_bus_error*) -> int {
        (*static_cast<Handler*>(data))(message);
        // Others may see it too.
        return 0;
    };
    int r = sd_bus_add_filter(bus.get(), &filter.m_slot, dispatch, filter.m_handler.get());
    if (r < 0) return std::unexpected(DbusError::local("listening on the bus", r));
    return filter;
}

DbusFilter::DbusFilter(DbusFilter&& other) noexcept
    : m_handler(std::move(other.m_handler)), m_slot(std::exchange(other.m_slot, nullptr)) {}

// Dropping the slot removes the filter from the bus. This runs before m_handler is destroyed, so
// sd-bus never holds a pointer to a handler that is gone.
DbusFilter::~DbusFilter() {
    sd_bus_slot_unref(m_slot);
}

// Waits for the bus to answer, so the rule is in force on return, and a refused rule gives no
// DbusMatch that would later try to remove it. The match keeps a pointer to the DbusConnection
// object, which must therefore stay where it is while the match lives.
DbusResult<DbusMatch> DbusMatch::add(DbusConnection& bus, std::string rule) {
    TRY(bus.call_bus("AddMatch", rule));
    return DbusMatch(bus, std::move(rule));
}

// The source loses its bus pointer, so its destructor sends nothing and the rule is removed once.
DbusMatch::DbusMatch(DbusMatch&& other) noexcept
    : m_bus(std::exchange(other.m_bus, nullptr)), m_rule(std::move(other.m_rule)) {}

DbusMatch::~DbusMatch() {
    // Nothing to wait for on a connection that is gone: the bus forgot the
    // rule with it.
    if (m_bus && sd_bus_is_open(m_bus->get()) > 0) (void)m_bus->call_bus("RemoveMatch", m_rule);
}

// The match is added before the owner is asked for. In the other order, a change between the two
// steps would go unseen and m_owner would stay out of date. A change that arrives during the
// GetNameOwner call is queued and takes effect when the caller passes it to observe().
DbusResult<DbusNameOwner> DbusNameOwner::follow(DbusConnection& bus, std::string name) {
    DbusMatch match = TRY(
        DbusMatch::add(bus, dbus_signal_rule(BUS_NAME, BUS_PATH, BUS_INTERFACE, "NameOwnerChanged", {name})));
    DbusNameOwner owner(std::move(match), std::move(name));
    auto reply = bus.call_bus("GetNameOwner", owner.m_name);
    if (!reply) {
        // Nobody owns it now; somebody may later.
        if (reply.error().name == "org.freedesktop.DBus.Error.NameHasNoOwner") return owner;
        return std::unexpected(std::move(reply).error());
    }
    const char* unique = nullptr;
    int r = sd_bus_message_read(reply->get(), "s", &unique);
    if (r < 0) return std::unexpected(DbusError::local("reading the owner of " + owner.m_name, r));
    // unique points into the reply, so m_owner takes a copy.
    owner.m_owner = unique;
    return owner;
}

// The caller passes in messages as they arrive; everything but the bus's own NameOwnerChanged for
// this name is ignored. Once the body has been read, the message is rewound so that the next
// reader starts at its beginning.
void DbusNameOwner::observe(sd_bus_message* message) {
    if (!sd_bus_message_is_signal(message, BUS_INTERFACE, "NameOwnerChanged")) return;
    const char* sender = sd_bus_message_get_sender(message);
    if (!sender || std::strcmp(sender, BUS_NAME) != 0) return;
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &old_owner, &new_owner) < 0) {
        (void)sd_bus_message_rewind(message, 1);
        return;
    }
    (void)sd_bus_message_rewind(message, 1);
    if (m_name != name) return;
    // An empty new owner means the name was given up. Old ":1.5" with new "" clears m_owner; old
    // "" with new ":1.7" sets it to ":1.7".
    if (*new_owner)
        m_owner = new_owner;
    else
        m_owner.reset();
}

// The bus stamps messages with the sender's unique name, so that is compared, not the name being
// followed. The answer is false while nobody owns the name, and it is only as current as the last
// change given to observe().
bool DbusNameOwner::sent_by_owner(sd_bus_message* message) const {
    const char* sender = sd_bus_message_get_sender(message);
    return sender && m_owner && *m_owner == sender;
}

std::string dbus_signal_rule(std::string_view sender, std::string_view path, std::string_view interface,
                             std::string_view member, std::initializer_list<std::string_view> args) {
    std::string rule = "type='signal',sender=";
    append_rule_value(rule, sender);
    rule += ",path=";
    append_rule_value(rule, path);
    rule += ",interface=";
    append_rule_value(rule, interface);
    rule += ",member=";
    append_rule_value(rule, member);
    int index = 0;
    // The arguments are numbered from arg0 in the order given, so {"a.b", "c"} adds
    // ,arg0='a.b',arg1='c' and no position can be skipped. An empty list adds nothing, and the
    // rule then matches whatever the arguments are.
    for (std::string_view arg : args) {
        rule += ",arg" + std::to_string(index++) + "=";
        append_rule_value(rule, arg);
    }
    return rule;
}

} // namespace zand::platform
