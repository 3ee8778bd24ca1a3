// libsystemd, loaded by the first sd-bus call rather than at program start:
// a start that talks to no desktop service (`zand --help`, a usage error, a
// hand-off) skips loading it and the half dozen libraries it brings. The
// functions below are the sd-bus functions the program uses, under their
// own names and types, so callers use sd-bus as documented; each looks up
// its real function once. The variadic ones go through their va_list forms.
//
// Without the library, a call answers as failing (-ELIBACC, a null pointer).
// Only the calls that open a bus or check a name can meet that: every other
// one takes a bus or a message (or an error a call on them filled), which
// exist only once the library has loaded.
//
// Concurrency: any thread may call any of them; the library and each
// function are looked up once (static initialisation), read-only after.

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <type_traits>

namespace {

// The run-time name of the library the development package links to.
constexpr const char* SYSTEMD_SONAME = "libsystemd.so.0";

// A failed load is remembered like a successful one: the static keeps the null, so a library
// installed later is not seen until the process restarts. The handle is never closed, which keeps
// the function pointers taken from it valid for the life of the process.
void* systemd_library() {
    // RTLD_NOW makes a symbol that cannot be resolved fail here as null instead of ending the
    // process at some later call. RTLD_LOCAL keeps the library's names, which equal those defined
    // below, out of the global lookup.
    static void* const handle = ::dlopen(SYSTEMD_SONAME, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// F is the function type taken from the sd-bus header, so the cast restores the declared
// signature. Null means either no library or a library without that symbol; the macro below treats
// both alike.
template <class F> F* real_function(const char* name) {
    void* library = systemd_library();
    return library ? reinterpret_cast<F*>(::dlsym(library, name)) : nullptr;
}

// Picks the failure answer from the return type at compile time. Integers get a negative errno,
// the way sd-bus itself reports failure, so a caller that tests for a negative result needs no
// extra case.
template <class R> R missing_library() {
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else
        return -ELIBACC;
}

} // namespace

// The body of a stand-in: calls the real function, or answers as failing.
#define ZAND_SD_BUS_FORWARD(name, ...)                                                                       \
    static auto* const real = real_function<decltype(::name)>(#name);                                        \
    return real ? real(__VA_ARGS__) : missing_library<decltype(real(__VA_ARGS__))>()

extern "C" {

// Without the library `*ret` is left unwritten, so the result must be checked before the pointer
// is used. A connection made this way is configured with the setters below and then started.
int sd_bus_new(sd_bus** ret) {
    ZAND_SD_BUS_FORWARD(sd_bus_new, ret);
}
int sd_bus_open_user(sd_bus** ret) {
    ZAND_SD_BUS_FORWARD(sd_bus_open_user, ret);
}
// The address, bus-client and monitor settings must be made before sd_bus_start.
int sd_bus_set_address(sd_bus* bus, const char* address) {
    ZAND_SD_BUS_FORWARD(sd_bus_set_address, bus, address);
}
int sd_bus_set_bus_client(sd_bus* bus, int b) {
    ZAND_SD_BUS_FORWARD(sd_bus_set_bus_client, bus, b);
}
int sd_bus_set_monitor(sd_bus* bus, int b) {
    ZAND_SD_BUS_FORWARD(sd_bus_set_monitor, bus, b);
}
int sd_bus_start(sd_bus* bus) {
    ZAND_SD_BUS_FORWARD(sd_bus_start, bus);
}
int sd_bus_is_open(sd_bus* bus) {
    ZAND_SD_BUS_FORWARD(sd_bus_is_open, bus);
}
// The real function returns null as well, so assigning the result clears the caller's pointer in
// either case.
sd_bus* sd_bus_flush_close_unref(sd_bus* bus) {
    ZAND_SD_BUS_FORWARD(sd_bus_flush_close_unref, bus);
}
int sd_bus_get_fd(sd_bus* bus) {
    ZAND_SD_BUS_FORWARD(sd_bus_get_fd, bus);
}
int sd_bus_get_events(sd_bus* bus) {
    ZAND_SD_BUS_FORWARD(sd_bus_get_events, bus);
}
// The time written is an absolute CLOCK_MONOTONIC one in microseconds, with UINT64_MAX for none,
// whereas sd_bus_wait takes a relative time.
int sd_bus_get_timeout(sd_bus* bus, uint64_t* timeout_usec) {
    ZAND_SD_BUS_FORWARD(sd_bus_get_timeout, bus, timeout_usec);
}
int sd_bus_get_unique_name(sd_bus* bus, const char** unique) {
    ZAND_SD_BUS_FORWARD(sd_bus_get_unique_name, bus, unique);
}
int sd_bus_request_name(sd_bus* bus, const char* name, uint64_t flags) {
    ZAND_SD_BUS_FORWARD(sd_bus_request_name, bus, name, flags);
}
// A positive result means that something was handled and more may be queued, so a loop calls this
// until it returns 0 before it waits.
int sd_bus_process(sd_bus* bus, sd_bus_message** r) {
    ZAND_SD_BUS_FORWARD(sd_bus_process, bus, r);
}
int sd_bus_wait(sd_bus* bus, uint64_t timeout_usec) {
    ZAND_SD_BUS_FORWARD(sd_bus_wait, bus, timeout_usec);
}
int sd_bus_send(sd_bus* bus, sd_bus_message* m, uint64_t* cookie) {
    ZAND_SD_BUS_FORWARD(sd_bus_send, bus, m, cookie);
}
int sd_bus_call(sd_bus* bus, sd_bus_message* m, uint64_t usec, sd_bus_error* ret_error,
                sd_bus_message** reply) {
    ZAND_SD_BUS_FORWARD(sd_bus_call, bus, m, usec, ret_error, reply);
}
// The callback goes to the library unwrapped and is called straight from there, so `userdata` must
// outlive the slot.
int sd_bus_add_filter(sd_bus* bus, sd_bus_slot** slot, sd_bus_message_handler_t callback, void* userdata) {
    ZAND_SD_BUS_FORWARD(sd_bus_add_filter, bus, slot, callback, userdata);
}
int sd_bus_add_fallback(sd_bus* bus, sd_bus_slot** slot, const char* prefix,
                        sd_bus_message_handler_t callback, void* userdata) {
    ZAND_SD_BUS_FORWARD(sd_bus_add_fallback, bus, slot, prefix, callback, userdata);
}
sd_bus_slot* sd_bus_slot_unref(sd_bus_slot* slot) {
    ZAND_SD_BUS_FORWARD(sd_bus_slot_unref, slot);
}

// The library consumes `ap`, so a caller may do nothing with it afterwards but end it.
int sd_bus_call_methodv(sd_bus* bus, const char* destination, const char* path, const char* interface,
                        const char* member, sd_bus_error* ret_error, sd_bus_message** reply,
                        const char* types, va_list ap) {
    ZAND_SD_BUS_FORWARD(sd_bus_call_methodv, bus, destination, path, interface, member, ret_error, reply,
                        types, ap);
}
int sd_bus_call_method(sd_bus* bus, const char* destination, const char* path, const char* interface,
                       const char* member, sd_bus_error* ret_error, sd_bus_message** reply, const char* types,
                       ...) {
    va_list ap;
    va_start(ap, types);
    // The result is held until va_end has run. The forwarding macro returns by itself, so using it
    // in this body would skip va_end.
    int r = sd_bus_call_methodv(bus, destination, path, interface, member, ret_error, reply, types, ap);
    va_end(ap);
    return r;
}
int sd_bus_emit_signalv(sd_bus* bus, const char* path, const char* interface, const char* member,
                        const char* types, va_list ap) {
    ZAND_SD_BUS_FORWARD(sd_bus_emit_signalv, bus, path, interface, member, types, ap);
}
int sd_bus_emit_signal(sd_bus* bus, const char* path, const char* interface, const char* member,
                       const char* types, ...) {
    va_list ap;
    va_start(ap, types);
    int r = sd_bus_emit_signalv(bus, path, interface, member, types, ap);
    va_end(ap);
    return r;
}
int sd_bus_reply_method_returnv(sd_bus_message* call, const char* types, va_list ap) {
    ZAND_SD_BUS_FORWARD(sd_bus_reply_method_returnv, call, types, ap);
}
// Same path as sd_bus_call_method: the v form does the work, and its result is kept across va_end.
int sd_bus_reply_method_return(sd_bus_message* call, const char* types, ...) {
    va_list ap;
    va_start(ap, types);
    int r = sd_bus_reply_method_returnv(call, types, ap);
    va_end(ap);
    return r;
}
int sd_bus_reply_method_error(sd_bus_message* call, const sd_bus_error* e) {
    ZAND_SD_BUS_FORWARD(sd_bus_reply_method_error, call, e);
}

int sd_bus_message_new_method_call(sd_bus* bus, sd_bus_message** m, const char* destination, const char* path,
                                   const char* interface, const char* member) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_new_method_call, bus, m, destination, path, interface, member);
}
int sd_bus_message_new_signal(sd_bus* bus, sd_bus_message** m, const char* path, const char* interface,
                              const char* member) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_new_signal, bus, m, path, interface, member);
}
sd_bus_message* sd_bus_message_ref(sd_bus_message* m) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_ref, m);
}
// Drops one reference and returns null, as the real function does.
sd_bus_message* sd_bus_message_unref(sd_bus_message* m) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_unref, m);
}
int sd_bus_message_get_type(sd_bus_message* m, uint8_t* type) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_get_type, m, type);
}
const char* sd_bus_message_get_path(sd_bus_message* m) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_get_path, m);
}
const char* sd_bus_message_get_interface(sd_bus_message* m) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_get_interface, m);
}
const char* sd_bus_message_get_member(sd_bus_message* m) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_get_member, m);
}
const char* sd_bus_message_get_destination(sd_bus_message* m) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_get_destination, m);
}
const char* sd_bus_message_get_sender(sd_bus_message* m) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_get_sender, m);
}
int sd_bus_message_set_destination(sd_bus_message* m, const char* destination) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_set_destination, m, destination);
}
int sd_bus_message_is_signal(sd_bus_message* m, const char* interface, const char* member) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_is_signal, m, interface, member);
}
int sd_bus_message_is_method_call(sd_bus_message* m, const char* interface, const char* member) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_is_method_call, m, interface, member);
}
int sd_bus_message_has_signature(sd_bus_message* m, const char* signature) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_has_signature, m, signature);
}
int sd_bus_message_appendv(sd_bus_message* m, const char* types, va_list ap) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_appendv, m, types, ap);
}
// `types` decides how the library reads the arguments, so each must have the C type its letter
// calls for: "su" takes a const char* and then a uint32_t.
int sd_bus_message_append(sd_bus_message* m, const char* types, ...) {
    va_list ap;
    va_start(ap, types);
    int r = sd_bus_message_appendv(m, types, ap);
    va_end(ap);
    return r;
}
// `size` counts bytes, not elements: three uint32_t values are 12.
int sd_bus_message_append_array(sd_bus_message* m, char type, const void* ptr, size_t size) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_append_array, m, type, ptr, size);
}
// Each opened container must be closed before the message is sent.
int sd_bus_message_open_container(sd_bus_message* m, char type, const char* contents) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_open_container, m, type, contents);
}
int sd_bus_message_close_container(sd_bus_message* m) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_close_container, m);
}
int sd_bus_message_enter_container(sd_bus_message* m, char type, const char* contents) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_enter_container, m, type, contents);
}
int sd_bus_message_exit_container(sd_bus_message* m) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_exit_container, m);
}
int sd_bus_message_peek_type(sd_bus_message* m, char* type, const char** contents) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_peek_type, m, type, contents);
}
int sd_bus_message_readv(sd_bus_message* m, const char* types, va_list ap) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_readv, m, types, ap);
}
// Reading takes pointers to match `types`: "u" needs a uint32_t*, "s" a const char**. A string
// read this way points into the message and lives no longer than it does.
int sd_bus_message_read(sd_bus_message* m, const char* types, ...) {
    va_list ap;
    va_start(ap, types);
    int r = sd_bus_message_readv(m, types, ap);
    va_end(ap);
    return r;
}
int sd_bus_message_read_basic(sd_bus_message* m, char type, void* p) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_read_basic, m, type, p);
}
// `*ptr` points into the message, so it must not be freed or used after the message is gone;
// `*size` is in bytes.
int sd_bus_message_read_array(sd_bus_message* m, char type, const void** ptr, size_t* size) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_read_array, m, type, ptr, size);
}
// Unlike the other reads, this one allocates: the caller frees every string and then the array.
int sd_bus_message_read_strv(sd_bus_message* m, char*** l) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_read_strv, m, l);
}
int sd_bus_message_skip(sd_bus_message* m, const char* types) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_skip, m, types);
}
// A nonzero `complete` goes back to the start of the whole message, zero to the start of the
// current container.
int sd_bus_message_rewind(sd_bus_message* m, int complete) {
    ZAND_SD_BUS_FORWARD(sd_bus_message_rewind, m, complete);
}

// Needs no bus, so it can be the first call to load the library. The failure answer is negative,
// not 0, so a caller must test for a positive result.
int sd_bus_object_path_is_valid(const char* p) {
    ZAND_SD_BUS_FORWARD(sd_bus_object_path_is_valid, p);
}
int sd_bus_interface_name_is_valid(const char* p) {
    ZAND_SD_BUS_FORWARD(sd_bus_interface_name_is_valid, p);
}
void sd_bus_error_free(sd_bus_error* e) {
    // Both branches of the macro's conditional are void here, which is why missing_library accepts
    // void and the return statement still compiles.
    ZAND_SD_BUS_FORWARD(sd_bus_error_free, e);
}
int sd_bus_error_is_set(const sd_bus_error* e) {
    ZAND_SD_BUS_FORWARD(sd_bus_error_is_set, e);
}

} // extern "C"
