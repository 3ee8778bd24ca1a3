/*
 * Talks to the XDG desktop portal over a session bus connection: it runs a file chooser dialog,
 * reads the colour scheme and follows its changes. The dialog and the watcher share one pattern:
 * add a match rule, follow the portal's owner, install a filter, and only then make the call, so
 * that no signal falls between. The filters just store what they accept, and the code that runs
 * process_until acts on it afterwards. Calls are built through PortalProxy, which ties a path and
 * an interface to a borrowed connection.
 */
#include "zand-platform/desktop/file_uri.h"
#include "zand-platform/desktop/portal_client.h"
#include "zand-platform/error.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace zand::platform {

// Gives each dialog of this process a token of its own; the process id in front keeps tokens of
// different processes apart. Process 4321 starts with "zand4321_0", then "zand4321_1".
std::atomic<uint32_t> dialog_token_counter{0};

namespace {

constexpr const char* PORTAL_NAME = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* REQUEST_PREFIX = "/org/freedesktop/portal/desktop/request/";
constexpr const char* REQUEST_INTERFACE = "org.freedesktop.portal.Request";
constexpr const char* CHOOSER_INTERFACE = "org.freedesktop.portal.FileChooser";
constexpr const char* SETTINGS_INTERFACE = "org.freedesktop.portal.Settings";
constexpr const char* APPEARANCE_NAMESPACE = "org.freedesktop.appearance";
constexpr const char* COLOR_SCHEME_KEY = "color-scheme";

// The portal answers on a path of its own making from our unique name and
// the token; computed here so that the subscription exists before the call.
std::string request_path(std::string_view unique_name, std::string_view token) {
    // ":1.42" with the token "zand4321_0" ends in "request/1_42/zand4321_0". The colon and the
    // dots have to go because an object path element may hold only letters, digits and
    // underscores.
    while (unique_name.starts_with(':'))
        unique_name.remove_prefix(1);
    std::string path = REQUEST_PREFIX;
    for (char c : unique_name)
        path += c == '.' ? '_' : c;
    path += '/';
    path += token;
    return path;
}

DbusError building(int r) {
    return DbusError::local("building the file chooser's call", r);
}

// Writes the options as one a{sv} dictionary. Each step runs only while r is not negative, so the
// first failure skips the rest and its errno reaches the single check at the end. Options that the
// request leaves out are not sent at all.
DbusResult<void> append_options(sd_bus_message* m, const FileDialogRequest& request,
                                const std::string& token) {
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_append(m, "{sv}", "handle_token", "s", token.c_str());
    if (r >= 0) r = sd_bus_message_append(m, "{sv}", "modal", "b", 1);
    if (r >= 0 && request.directory) r = sd_bus_message_append(m, "{sv}", "directory", "b", 1);
    if (r >= 0 && request.current_name)
        r = sd_bus_message_append(m, "{sv}", "current_name", "s", request.current_name->c_str());
    if (r >= 0 && request.current_folder) {
        // The folder travels as a byte array, since a path need not be the valid UTF-8 that a
        // D-Bus string demands. The entry is therefore opened by hand: dictionary entry, key,
        // variant, bytes.
        r = sd_bus_message_open_container(m, 'e', "sv");
        if (r >= 0) r = sd_bus_message_append(m, "s", "current_folder");
        if (r >= 0) r = sd_bus_message_open_container(m, 'v', "ay");
        if (r >= 0)
            r = sd_bus_message_append_array(m, 'y', request.current_folder->data(),
                                            request.current_folder->size());
        // Closes the variant, then the dictionary entry; the array itself is closed below for
        // every request.
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r < 0) return std::unexpected(building(r));
    return {};
}

// Enters `variants` nested variants and reads the unsigned 32-bit value in
// the innermost one.
std::optional<uint32_t> read_wrapped_uint(sd_bus_message* m, int variants) {
    for (int i = 0; i < variants; ++i) {
        char type = 0;
        const char* contents = nullptr;
        // Peeking yields the variant's inner signature, which entering it requires. With
        // `variants` at 2, a value v(v(u)) is unwrapped twice and leaves the cursor at the number.
        if (sd_bus_message_peek_type(m, &type, &contents) <= 0 || type != 'v') return std::nullopt;
        if (sd_bus_message_enter_container(m, 'v', contents) <= 0) return std::nullopt;
    }
    uint32_t value = 0;
    char type = 0;
    if (sd_bus_message_peek_type(m, &type, nullptr) <= 0 || type != 'u') return std::nullopt;
    if (sd_bus_message_read_basic(m, 'u', &value) <= 0) return std::nullopt;
    return value;
}

// Read and ReadOne take the same two arguments, so only the member name differs between them.
DbusResult<DbusMessage> call_settings(DbusConnection& bus, const char* member) {
    PortalProxy settings = TRY(portal_desktop_proxy(bus, PORTAL_PATH, SETTINGS_INTERFACE));
    DbusMessage call = TRY(settings.new_call(member));
    int r = sd_bus_message_append(call.get(), "ss", APPEARANCE_NAMESPACE, COLOR_SCHEME_KEY);
    if (r < 0) return std::unexpected(DbusError::local("building the settings call", r));
    return bus.call(call);
}

// The Settings interface's version; 1 when it cannot be read, as the oldest
// portals had no such property.
uint32_t settings_version(DbusConnection& bus) {
    PortalProxy properties{&bus, PORTAL_PATH, "org.freedesktop.DBus.Properties"};
    auto call = properties.new_call("Get");
    if (!call || sd_bus_message_append(call->get(), "ss", SETTINGS_INTERFACE, "version") < 0) return 1;
    auto reply = bus.call(*call);
    if (!reply) return 1;
    // Properties.Get returns the value inside one variant; a version of any type but u also counts
    // as 1.
    return read_wrapped_uint(reply->get(), 1).value_or(1);
}

} // namespace

// The destination is always the portal's well-known name. The proxy holds only a pointer to the
// connection, which must outlive it.
DbusResult<DbusMessage> PortalProxy::new_call(const std::string& member) const {
    return bus->new_method_call(PORTAL_NAME, path, interface, member);
}

DbusResult<PortalProxy> portal_desktop_proxy(DbusConnection& bus, std::string path, std::string interface) {
    // The path and interface end up in match rules and message headers, so a malformed one is
    // turned into an error here, before either is built.
    if (sd_bus_object_path_is_valid(path.c_str()) <= 0)
        return std::unexpected(DbusError::local("not a valid object path: " + path));
    if (sd_bus_interface_name_is_valid(interface.c_str()) <= 0)
        return std::unexpected(DbusError::local("not a valid interface name: " + interface));
    return PortalProxy{&bus, std::move(path), std::move(interface)};
}

// Expects the cursor at the a{sv} dictionary, so the caller must have read the response code
// already. The list may come as an array of strings or as an array of variants that each hold a
// string. None means no usable "uris" entry; an empty list is returned as such.
std::optional<std::vector<std::string>> portal_response_uris(sd_bus_message* m) {
    if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return std::nullopt;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read_basic(m, 's', &key) <= 0) return std::nullopt;
        if (std::strcmp(key, "uris") != 0) {
            // Skips the value and leaves the entry, which puts the cursor at the next key.
            if (sd_bus_message_skip(m, "v") < 0 || sd_bus_message_exit_container(m) < 0) return std::nullopt;
            continue;
        }
        // The first "uris" decides; the rest of the message is not read.
        char type = 0;
        const char* contents = nullptr;
        // For a variant, `contents` is the signature of what it holds, which tells the two list
        // forms apart before entering.
        if (sd_bus_message_peek_type(m, &type, &contents) <= 0 || !contents) return std::nullopt;
        std::vector<std::string> uris;
        if (std::strcmp(contents, "as") == 0) {
            if (sd_bus_message_enter_container(m, 'v', "as") <= 0) return std::nullopt;
            char** strings = nullptr;
            if (sd_bus_message_read_strv(m, &strings) < 0) return std::nullopt;
            // sd_bus_message_read_strv hands over allocated strings and an allocated array, so
            // each string is freed once copied and the array last. The pointer may still be null
            // for an empty list.
            for (char** s = strings; s && *s; ++s) {
                uris.emplace_back(*s);
                std::free(*s);
            }
            std::free(strings);
            return uris;
        }
        if (std::strcmp(contents, "av") != 0) return std::nullopt;
        if (sd_bus_message_enter_container(m, 'v', "av") <= 0) return std::nullopt;
        if (sd_bus_message_enter_container(m, 'a', "v") <= 0) return std::nullopt;
        for (;;) {
            // Zero marks the end of the array.
            if (sd_bus_message_peek_type(m, &type, &contents) <= 0) break;
            if (!contents || std::strcmp(contents, "s") != 0) return std::nullopt;
            const char* uri = nullptr;
            if (sd_bus_message_enter_container(m, 'v', "s") <= 0 ||
                sd_bus_message_read_basic(m, 's', &uri) <= 0 || sd_bus_message_exit_container(m) < 0)
                return std::nullopt;
            uris.emplace_back(uri);
        }
        return uris;
    }
    return std::nullopt;
}

DbusResult<std::optional<std::string>> portal_file_chooser(DbusConnection& bus,
                                                           const FileDialogRequest& request) {
    // 1, 2.
    const std::string token =
        "zand" + std::to_string(::getpid()) + "_" + std::to_string(dialog_token_counter.fetch_add(1));
    const std::string path = request_path(TRY(bus.unique_name()), token);

    // 3. Subscribed, owner known, before the call; the rules go again
    // however this ends.
    PortalProxy answer = TRY(portal_desktop_proxy(bus, path, REQUEST_INTERFACE));
    DbusMatch response_rule =
        TRY(DbusMatch::add(bus, dbus_signal_rule(PORTAL_NAME, answer.path, answer.interface, "Response")));
    // Declared before the filter on purpose of order: locals are destroyed in reverse, so the
    // filter goes first and its handler never sees a destroyed `portal` or `response`.
    DbusNameOwner portal = TRY(DbusNameOwner::follow(bus, PORTAL_NAME));
    DbusMessage response;
    DbusFilter filter = TRY(DbusFilter::add(bus, [&](sd_bus_message* m) {
        // Has to come before the sender check, so that an owner change is taken in before later
        // signals are judged by it.
        portal.observe(m);
        // Only the first accepted answer is kept; later ones leave `response` untouched.
        if (response || !sd_bus_message_is_signal(m, REQUEST_INTERFACE, "Response")) return;
        const char* signal_path = sd_bus_message_get_path(m);
        if (!signal_path || path != signal_path || !portal.sent_by_owner(m)) return;
        // Takes a reference of its own, as the message is read after the handler has returned.
        response = DbusMessage::ref(m);
    }));

    // 4–6.
    PortalProxy chooser = TRY(portal_desktop_proxy(bus, PORTAL_PATH, CHOOSER_INTERFACE));
    DbusMessage call = TRY(chooser.new_call(request.method));
    int r = sd_bus_message_append(call.get(), "ss", "", request.title.c_str());
    if (r < 0) return std::unexpected(building(r));
    TRY(append_options(call.get(), request, token));
    // Returns once the portal has accepted the request, not when the user has chosen; the choice
    // arrives as the Response signal.
    DbusMessage reply = TRY(bus.call(call));

    // 7. The handle is not used: the answer comes on our own path.
    if (sd_bus_message_has_signature(reply.get(), "o") <= 0)
        return std::unexpected(DbusError::local("the file chooser's reply is not an object path"));

    // 8. A connection that goes first ends the dialog without a choice.
    if (!bus.process_until([&] { return bool(response); })) return std::nullopt;

    // 9, 10.
    if (sd_bus_message_has_signature(response.get(), "ua{sv}") <= 0)
        return std::unexpected(DbusError::local("the file chooser's answer is not of type (ua{sv})"));
    uint32_t code = 0;
    r = sd_bus_message_read_basic(response.get(), 'u', &code);
    if (r < 0) return std::unexpected(DbusError::local("reading the file chooser's answer", r));
    // Zero is success; other codes mean that the user cancelled or the dialog ended in some other
    // way, which counts as no choice and not as an error.
    if (code != 0) return std::nullopt;
    std::optional<std::vector<std::string>> uris = portal_response_uris(response.get());
    if (!uris || uris->empty()) return std::nullopt;
    // Only the first URI is used. One that does not convert to a path also yields no choice.
    return file_uri_to_path(uris->front());
}

DbusResult<uint32_t> portal_color_scheme(DbusConnection& bus) {
    // Before version 2 only Read existed, and it wraps the value in one
    // variant more.
    const bool read_one = settings_version(bus) >= 2;
    // Version 1 answers Read with v(v(u)), unwrapped twice below; version 2 and later answer
    // ReadOne with v(u), unwrapped once.
    DbusMessage reply = TRY(call_settings(bus, read_one ? "ReadOne" : "Read"));
    std::optional<uint32_t> scheme = read_wrapped_uint(reply.get(), read_one ? 1 : 2);
    if (!scheme)
        return std::unexpected(DbusError::local("the color-scheme setting is not an unsigned number"));
    return *scheme;
}

// Reports the current scheme once, then every change, on the calling thread. The loop has no
// normal end: the function returns only with an error, from the setup, the first read or the lost
// connection.
DbusResult<void> watch_color_scheme(DbusConnection& bus, const std::function<void(bool dark)>& report) {
    DbusMatch changes = TRY(
        DbusMatch::add(bus, dbus_signal_rule(PORTAL_NAME, PORTAL_PATH, SETTINGS_INTERFACE, "SettingChanged",
                                             {APPEARANCE_NAMESPACE, COLOR_SCHEME_KEY})));
    DbusNameOwner portal = TRY(DbusNameOwner::follow(bus, PORTAL_NAME));
    // Filled by the filter and emptied by the loop below. It is declared before the filter, which
    // refers to it and so must go first.
    std::vector<uint32_t> changed;
    DbusFilter filter = TRY(DbusFilter::add(bus, [&](sd_bus_message* m) {
        portal.observe(m);
        if (!sd_bus_message_is_signal(m, SETTINGS_INTERFACE, "SettingChanged") || !portal.sent_by_owner(m))
            return;
        const char* path = sd_bus_message_get_path(m);
        const char* name_space = nullptr;
        const char* key = nullptr;
        if (!path || std::strcmp(path, PORTAL_PATH) != 0 ||
            sd_bus_message_read(m, "ss", &name_space, &key) < 0 ||
            std::strcmp(name_space, APPEARANCE_NAMESPACE) != 0 || std::strcmp(key, COLOR_SCHEME_KEY) != 0)
            return;
        // Reading the two strings has left the cursor at the new value, held in one variant. A
        // value of another type is ignored.
        if (std::optional<uint32_t> scheme = read_wrapped_uint(m, 1)) changed.push_back(*scheme);
    }));

    // Read after subscribing, so a change during this call is queued and reported after the first
    // value.
    uint32_t first = TRY(portal_color_scheme(bus));
    report(color_scheme_is_dark(first));
    for (;;) {
        TRY(bus.process_until([&] { return !changed.empty(); }));
        // Takes the batch and leaves `changed` empty, without which process_until would find its
        // condition still met and the same values would be reported again. Values 1 and 2 arriving
        // together give two reports, in that order.
        for (uint32_t scheme : std::exchange(changed, {}))
            report(color_scheme_is_dark(scheme));
    }
}

} // namespace zand::platform
