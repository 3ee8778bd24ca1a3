#pragma once
// A small layer over sd-bus for the desktop's services: a connection to the
// session bus, owned messages, match rules that are removed again, and the
// owner of a well-known name followed by hand (sd-bus does not). Every call
// blocks without a time-out: the user may take as long as they like to
// answer a dialog. A connection and everything made from it belong to one
// thread at a time.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace zand::platform {

// How an exchange failed: an error reply (its name, and its message when it
// carried one), or a failure of our side or of the connection (no name, a
// one-line description).
struct DbusError {
    std::string name;
    std::optional<std::string> message;
    std::string description;

    static DbusError reply(std::string name, std::optional<std::string> message);
    // `what` failed with the negative errno that sd-bus returned.
    static DbusError local(std::string_view what, int negative_errno);
    static DbusError local(std::string description);

    bool is_reply() const { return !name.empty(); }
    // "<name>: <message>", "<name>: no details", or the description.
    std::string describe() const;
    bool operator==(const DbusError&) const = default;
};

template <class T> using DbusResult = std::expected<T, DbusError>;

// One reference to a message.
class DbusMessage {
  public:
    DbusMessage() = default;
    // Takes over the caller's reference.
    static DbusMessage adopt(sd_bus_message* message);
    // Takes a reference of its own.
    static DbusMessage ref(sd_bus_message* message);
    DbusMessage(DbusMessage&& other) noexcept;
    DbusMessage& operator=(DbusMessage&& other) noexcept;
    DbusMessage(const DbusMessage&) = delete;
    DbusMessage& operator=(const DbusMessage&) = delete;
    ~DbusMessage();

    sd_bus_message* get() const { return m_message; }
    explicit operator bool() const { return m_message != nullptr; }

  private:
    sd_bus_message* m_message = nullptr;
};

class DbusConnection {
  public:
    // The session bus found the standard way (DBUS_SESSION_BUS_ADDRESS, else
    // the user's runtime folder), as a private connection of the caller.
    static DbusResult<DbusConnection> open_session();
    // A bus at a given address ("unix:path=…").
    static DbusResult<DbusConnection> open_address(const std::string& address);

    DbusConnection(DbusConnection&& other) noexcept;
    DbusConnection& operator=(DbusConnection&& other) noexcept;
    DbusConnection(const DbusConnection&) = delete;
    DbusConnection& operator=(const DbusConnection&) = delete;
    ~DbusConnection();

    // Our unique name (":1.42").
    DbusResult<std::string> unique_name();
    DbusResult<DbusMessage> new_method_call(const std::string& destination, const std::string& path,
                                            const std::string& interface, const std::string& member);
    // Sends the call and waits, without a time-out, for its reply. Messages
    // that arrive meanwhile wait for `process_until`.
    DbusResult<DbusMessage> call(const DbusMessage& method_call);
    // A call to the bus itself with one string argument.
    DbusResult<DbusMessage> call_bus(const std::string& member, const std::string& argument);
    // Hands incoming messages to the filters until `done` holds; an error
    // once the connection has gone.
    DbusResult<void> process_until(const std::function<bool()>& done);

    sd_bus* get() const { return m_bus; }

  private:
    explicit DbusConnection(sd_bus* bus) : m_bus(bus) {}
    sd_bus* m_bus = nullptr;
};

// Sees every message its connection processes while it lives.
class DbusFilter {
  public:
    using Handler = std::function<void(sd_bus_message*)>;
    static DbusResult<DbusFilter> add(DbusConnection& bus, Handler handler);
    DbusFilter(DbusFilter&& other) noexcept;
    DbusFilter& operator=(DbusFilter&&) = delete;
    DbusFilter(const DbusFilter&) = delete;
    DbusFilter& operator=(const DbusFilter&) = delete;
    ~DbusFilter();

  private:
    DbusFilter() = default;
    std::unique_ptr<Handler> m_handler;
    sd_bus_slot* m_slot = nullptr;
};

// A match rule added to the bus (AddMatch) and removed again (RemoveMatch)
// when this goes. Borrows the connection, which must outlive it.
class DbusMatch {
  public:
    static DbusResult<DbusMatch> add(DbusConnection& bus, std::string rule);
    DbusMatch(DbusMatch&& other) noexcept;
    DbusMatch& operator=(DbusMatch&&) = delete;
    DbusMatch(const DbusMatch&) = delete;
    DbusMatch& operator=(const DbusMatch&) = delete;
    ~DbusMatch();

  private:
    DbusMatch(DbusConnection& bus, std::string rule) : m_bus(&bus), m_rule(std::move(rule)) {}
    DbusConnection* m_bus = nullptr;
    std::string m_rule;
};

// The current owner of a well-known name: the NameOwnerChanged rule for it
// is added first, then the bus is asked (GetNameOwner), and every
// NameOwnerChanged that the connection processes afterwards is to go through
// `observe`, so that signals are taken only from whoever owns the name now.
class DbusNameOwner {
  public:
    static DbusResult<DbusNameOwner> follow(DbusConnection& bus, std::string name);
    // Takes in the owner change when `message` is one for our name.
    void observe(sd_bus_message* message);
    // Whether the message was sent by the current owner.
    bool sent_by_owner(sd_bus_message* message) const;
    const std::optional<std::string>& owner() const { return m_owner; }

  private:
    DbusNameOwner(DbusMatch match, std::string name) : m_match(std::move(match)), m_name(std::move(name)) {}
    DbusMatch m_match;
    std::string m_name;
    std::optional<std::string> m_owner;
};

// The rule for signals of one member from a well-known name on one path,
// with optional string matches of the first arguments.
std::string dbus_signal_rule(std::string_view sender, std::string_view path, std::string_view interface,
                             std::string_view member, std::initializer_list<std::string_view> args = {});

} // namespace zand::platform
