/*
 * Offers and reads the X11 CLIPBOARD selection over a display connection of its own, used by one
 * owner thread. Most public methods post a lambda through State::call and wait until run has
 * executed it; owns and is_selection_display read atomics instead. Between jobs the thread answers
 * other clients' requests, sending large data in INCR pieces as their property deletions arrive. A
 * read asks the current owner to convert into one of a few properties and keeps serving other
 * events while it waits. The eventfd must exist before the thread starts, and the thread must be
 * joined before the descriptor is closed.
 */
#include "zand-shell/x11_selection.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace zand::shell {

namespace {

using Clock = std::chrono::steady_clock;

// Set by open_display and cleared by run once the display is closed. It is atomic because the
// owner thread writes it while is_selection_display reads it from its caller's thread.
std::atomic<Display*> g_selection_display{nullptr};

// A requestor that stops taking INCR chunks is given up after this long.
constexpr auto TRANSFER_IDLE_LIMIT = std::chrono::seconds(10);
// Room for a request's own header beside its data.
constexpr size_t REQUEST_HEADER = 64;
// Reads take these properties in turn, so a late answer to an abandoned read does not land in the
// property the next read uses.
constexpr size_t PROPERTY_COUNT = 4;

// The order is get_image's order of preference, and image_atoms keeps the same indexes, so an atom
// found there names its MIME type here.
const char* const IMAGE_TARGETS[] = {"image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp"};
const char* const TEXT_TARGETS[] = {"UTF8_STRING", "STRING", "TEXT", "text/plain",
                                    "text/plain;charset=utf-8"};
// Indexes into TEXT_TARGETS.
constexpr size_t UTF8_TARGET = 0, STRING_TARGET = 1, TEXT_TARGET = 2, PLAIN_TARGET = 3, PLAIN_UTF8_TARGET = 4;

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
}

// A property as read: its type, format and raw items (longs for format 32,
// as Xlib hands them over).
struct Property {
    Atom type = 0;
    int format = 0;
    // Format 32 items take sizeof(long) each, so three atoms fill 24 bytes where long has 8,
    // though the X server counts 12.
    std::string bytes;
};

// An outgoing INCR transfer: the requestor deletes each chunk to ask for
// the next, and a chunk of no bytes ends it.
struct Transfer {
    ::Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    // Shared with State::data, so a transfer goes on with the old bytes after take or forget has
    // replaced or dropped them.
    std::shared_ptr<const std::string> data;
    size_t offset = 0;
    // Renewed with each chunk sent; expire_transfers measures the requestor's silence from here.
    Clock::time_point last = Clock::now();
};

} // namespace

struct X11Selection::State {
    // Held by reference, so the library must outlive the selection and its thread.
    const SdlLibrary& x;
    std::string display_name;
    std::function<void()> while_waiting;

    // The hand-over between the caller and the owner thread.
    std::mutex calls; // one call at a time
    // Guards job, done, started, opened and stop. The X fields below need no lock because the
    // owner thread alone touches them.
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> job;
    bool done = false;
    // Set whether or not the display opened, so open() wakes on failure too and then reads
    // `opened`.
    bool started = false;
    bool opened = false;
    bool stop = false;
    int wake_fd = -1;
    std::thread thread;
    // Mirrors whether data is held, so that owns() can answer without a trip to the owner thread.
    std::atomic<bool> owned{false};

    // The owner thread's alone.
    Display* display = nullptr;
    ::Window window = 0;
    Atom clipboard = 0, targets = 0, incr = 0, uri_list = 0;
    std::array<Atom, PROPERTY_COUNT> properties{};
    std::vector<Atom> text_atoms, image_atoms;
    size_t property_round = 0;
    Atom reading = 0;        // the property a read waits on; others of ours are stale
    // Tells a refusal from a timeout or oversized data; text() tries its second target only after
    // a refusal.
    bool refused = false;    // the last read's owner said it has no such target
    Atom answered_type = 0;  // the type the last read's owner gave its data
    size_t single_limit = 0; // above it data goes by INCR
    size_t chunk = 0;
    std::shared_ptr<const std::string> data;
    bool data_is_text = false; // else a file list
    bool data_is_ascii = false;
    std::vector<Transfer> transfers;

    State(const SdlLibrary& library, std::string name, std::function<void()> pump)
        : x(library), display_name(std::move(name)), while_waiting(std::move(pump)) {}

    // Runs `job` on the owner thread and waits for it.
    void call(std::function<void()> work) {
        // Held for the whole call, so a second caller waits here and cannot overwrite job or done.
        // The mutex is not recursive: while_waiting must not start another call on the same
        // object.
        std::lock_guard one(calls);
        std::unique_lock lock(mutex);
        job = std::move(work);
        done = false;
        uint64_t one_wake = 1;
        // Ends the owner thread's poll. The counter stays readable until it is read, so a wake
        // written just before the thread enters poll still counts.
        [[maybe_unused]] ssize_t written = ::write(wake_fd, &one_wake, sizeof one_wake);
        while (!done) {
            if (!while_waiting) {
                changed.wait(lock);
                continue;
            }
            // The mutex is released while the callback runs, since the owner thread needs it to
            // take the job and to set done.
            lock.unlock();
            while_waiting();
            lock.lock();
            // The short timeout brings the callback round about every 2 ms until the job is done.
            if (!done) changed.wait_for(lock, std::chrono::milliseconds(2));
        }
    }

    void run() {
        bool ok = open_display();
        {
            std::lock_guard lock(mutex);
            started = true;
            opened = ok;
        }
        changed.notify_all();
        if (!ok) return;
        for (;;) {
            // Xlib may already have read events into its own queue, where poll on the socket would
            // not see them, so the queue is emptied before sleeping.
            drain();
            std::function<void()> work;
            {
                std::lock_guard lock(mutex);
                if (stop) break;
                work = std::move(job);
                // A moved-from std::function has an unspecified value; clearing it keeps the same
                // job from running twice.
                job = nullptr;
            }
            if (work) {
                // Events that arrived since the first drain, such as a SelectionClear, take effect
                // before the job looks at `data`.
                drain();
                work();
                {
                    std::lock_guard lock(mutex);
                    done = true;
                }
                changed.notify_all();
                continue;
            }
            // Sleeps until the X connection or wake_fd has input. While transfers are open it also
            // wakes every second, so that idle ones can expire without any event.
            std::array<pollfd, 2> fds{pollfd{x.XConnectionNumber(display), POLLIN, 0},
                                      pollfd{wake_fd, POLLIN, 0}};
            ::poll(fds.data(), fds.size(), transfers.empty() ? -1 : 1000);
            if (fds[1].revents & POLLIN) {
                uint64_t count = 0;
                // Resets the eventfd counter; left set, it would make every later poll return at
                // once.
                [[maybe_unused]] ssize_t got = ::read(wake_fd, &count, sizeof count);
            }
            expire_transfers();
        }
        for (const Transfer& transfer : transfers)
            x.XSelectInput(display, transfer.requestor, NoEventMask);
        // Destroying the window also ends its ownership of the selection on the server.
        x.XDestroyWindow(display, window);
        x.XCloseDisplay(display);
        g_selection_display.store(nullptr);
    }

    bool open_display() {
        display = x.XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
        if (!display) return false;
        g_selection_display.store(display);
        window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
        // Chunks of an incoming INCR transfer are announced by PropertyNotify, which needs this
        // mask. SelectionRequest and SelectionClear arrive without one.
        x.XSelectInput(display, window, PropertyChangeMask);
        auto atom = [&](const char* name) { return x.XInternAtom(display, name, False); };
        clipboard = atom("CLIPBOARD");
        targets = atom("TARGETS");
        incr = atom("INCR");
        uri_list = atom("text/uri-list");
        for (size_t i = 0; i < PROPERTY_COUNT; ++i)
            properties[i] = atom(("ZAND_SELECTION_" + std::to_string(i)).c_str());
        for (const char* name : TEXT_TARGETS)
            text_atoms.push_back(atom(name));
        for (const char* name : IMAGE_TARGETS)
            image_atoms.push_back(atom(name));
        long units = x.XExtendedMaxRequestSize(display);
        if (units <= 0) units = x.XMaxRequestSize(display);
        // Xlib gives the limit in 4-byte units. With 65535 units a request holds 262140 bytes, so
        // single_limit and chunk are both 262076; with larger limits chunk stops at 1 MiB. If no
        // usable size is reported, 4096 bytes are used.
        size_t request_bytes = size_t(std::max(units, 0L)) * 4;
        single_limit = request_bytes > REQUEST_HEADER * 2 ? request_bytes - REQUEST_HEADER : 4096;
        chunk = std::min<size_t>(single_limit, size_t(1) << 20);
        return true;
    }

    void drain() {
        // XPending also flushes the output buffer, so requests queued by earlier calls go out
        // before the thread sleeps.
        while (x.XPending(display) > 0) {
            XEvent event;
            x.XNextEvent(display, &event);
            handle(event);
        }
    }

    void handle(XEvent& event) {
        switch (event.type) {
        case SelectionRequest:
            serve(event.xselectionrequest);
            break;
        case SelectionClear:
            // A clear queued before we took the selection again is stale.
            if (event.xselectionclear.window == window && event.xselectionclear.selection == clipboard &&
                x.XGetSelectionOwner(display, clipboard) != window)
                forget();
            break;
        // Two protocols meet here: a deletion on a requestor's window asks for the next outgoing
        // chunk, while a new value on our own window belongs to a read. The property in `reading`
        // is left alone, because convert_into fetches it after the owner's SelectionNotify.
        case PropertyNotify: {
            const XPropertyEvent& p = event.xproperty;
            if (p.state == PropertyDelete) {
                continue_transfer(p.window, p.atom);
            } else if (p.window == window && p.atom != reading &&
                       std::find(properties.begin(), properties.end(), p.atom) != properties.end()) {
                // A chunk of a read we gave up on: deleting it lets its owner
                // finish rather than wait on us.
                x.XDeleteProperty(display, window, p.atom);
            }
            break;
        }
        // A late SelectionNotify for a read that was given up also ends here and is ignored.
        default:
            break;
        }
    }

    // Clears local state only and makes no X call. If the server still names this window as owner,
    // serve refuses the requests that reach it because `data` is null.
    void forget() {
        data.reset();
        owned.store(false);
    }

    bool take(std::shared_ptr<const std::string> offered, bool text) {
        x.XSetSelectionOwner(display, clipboard, window, CurrentTime);
        // The request to become owner returns no result, so the server is asked who owns the
        // selection now. On failure the previously offered data is dropped as well.
        if (x.XGetSelectionOwner(display, clipboard) != window) {
            forget();
            return false;
        }
        data_is_text = text;
        data_is_ascii = text && is_ascii(*offered);
        data = std::move(offered);
        owned.store(true);
        return true;
    }

    // The targets our data goes by, TARGETS first.
    std::vector<Atom> offered_now() const {
        std::vector<Atom> out{targets};
        if (!data_is_text) {
            out.push_back(uri_list);
            return out;
        }
        for (size_t i : {UTF8_TARGET, PLAIN_UTF8_TARGET, TEXT_TARGET})
            out.push_back(text_atoms[i]);
        // STRING and text/plain are offered only for ASCII, whose bytes are the same in Latin-1
        // and UTF-8. An é is the two bytes C3 A9 in UTF-8 and would read as two characters in
        // Latin-1.
        if (data_is_ascii)
            for (size_t i : {STRING_TARGET, PLAIN_TARGET})
                out.push_back(text_atoms[i]);
        return out;
    }

    // The type a requested target is answered with; none when we do not
    // offer it. TEXT leaves the choice to us.
    std::optional<Atom> answer_type(Atom target) const {
        // serve answers TARGETS itself with a list of atoms, so it has no data type here.
        if (target == targets) return std::nullopt;
        std::vector<Atom> offered = offered_now();
        if (std::find(offered.begin(), offered.end(), target) == offered.end()) return std::nullopt;
        // A request for TEXT is answered as UTF8_STRING; any other offered target is its own type.
        return target == text_atoms[TEXT_TARGET] ? text_atoms[UTF8_TARGET] : target;
    }

    // Answers one request for our data. Every path ends in a SelectionNotify, and its property
    // stays None, meaning refusal, unless something was written for the requestor.
    void serve(const XSelectionRequestEvent& request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        // Clients before ICCCM name no property: the target stands for it.
        Atom property = request.property == None ? request.target : request.property;
        if (request.owner == window && request.selection == clipboard && data) {
            if (request.target == targets) {
                // Xlib takes format 32 data as an array of long, whatever the size of long, so the
                // atoms are copied into one.
                std::vector<long> offered;
                for (Atom atom : offered_now())
                    offered.push_back(long(atom));
                x.XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                  reinterpret_cast<const unsigned char*>(offered.data()), int(offered.size()));
                reply.xselection.property = property;
            } else if (std::optional<Atom> type = answer_type(request.target)) {
                if (data->size() <= single_limit) {
                    x.XChangeProperty(display, request.requestor, property, *type, 8, PropModeReplace,
                                      reinterpret_cast<const unsigned char*>(data->data()),
                                      int(data->size()));
                } else {
                    // Each requestor gets its own pieces; a new request on the
                    // same property starts over.
                    std::erase_if(transfers, [&](const Transfer& t) {
                        return t.requestor == request.requestor && t.property == property;
                    });
                    // Deletions on the requestor's window are selected before the INCR property is
                    // written; a requestor that deleted it at once could otherwise go unnoticed
                    // and the transfer would stall.
                    x.XSelectInput(display, request.requestor, PropertyChangeMask);
                    long size = long(data->size());
                    x.XChangeProperty(display, request.requestor, property, incr, 32, PropModeReplace,
                                      reinterpret_cast<const unsigned char*>(&size), 1);
                    // No data has been sent yet: the offset starts at 0 and the first chunk waits
                    // for the requestor to delete the INCR property.
                    transfers.push_back(Transfer{request.requestor, property, *type, data, 0, Clock::now()});
                }
                reply.xselection.property = property;
            }
        }
        // Sent after the property is written, so the requestor finds the data in place when the
        // notice arrives.
        x.XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        x.XFlush(display);
    }

    // Sends the next piece. With a chunk of 262076, 600000 bytes go as 262076, 262076 and 75848,
    // and the following deletion is answered with 0 bytes, which ends the transfer.
    void continue_transfer(::Window requestor, Atom property) {
        auto found = std::find_if(transfers.begin(), transfers.end(), [&](const Transfer& t) {
            return t.requestor == requestor && t.property == property;
        });
        // Deletions that belong to no transfer, such as those after a reply sent in one piece, are
        // ignored.
        if (found == transfers.end()) return;
        size_t n = std::min(chunk, found->data->size() - found->offset);
        x.XChangeProperty(display, requestor, property, found->type, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(found->data->data() + found->offset),
                          int(n));
        found->offset += n;
        found->last = Clock::now();
        // The chunk of no bytes has gone: the transfer is over.
        if (n == 0) end_transfer(found);
        x.XFlush(display);
    }

    // Invalidates iterators into `transfers`. Property events from the requestor are switched off
    // only when none of its other transfers remains, because those still depend on them.
    void end_transfer(std::vector<Transfer>::iterator transfer) {
        ::Window requestor = transfer->requestor;
        transfers.erase(transfer);
        bool more = std::any_of(transfers.begin(), transfers.end(),
                                [&](const Transfer& t) { return t.requestor == requestor; });
        if (!more) x.XSelectInput(display, requestor, NoEventMask);
    }

    void expire_transfers() {
        auto now = Clock::now();
        for (auto it = transfers.begin(); it != transfers.end();) {
            if (now - it->last > TRANSFER_IDLE_LIMIT) {
                end_transfer(it);
                // The erase inside end_transfer invalidated the iterator, so the scan starts over.
                it = transfers.begin();
            } else {
                ++it;
            }
        }
    }

    // Waits for an event that `match` takes, serving all others meanwhile;
    // none once the deadline has passed.
    template <class Match> std::optional<XEvent> wait_for(Match match, Clock::time_point deadline) {
        // Events already queued are examined before the deadline, so an answer that has arrived is
        // taken even if time has just run out. Serving the rest keeps outgoing transfers moving
        // during a read.
        for (;;) {
            while (x.XPending(display) > 0) {
                XEvent event;
                x.XNextEvent(display, &event);
                if (match(event)) return event;
                handle(event);
            }
            // Rounded up, so that 0.3 ms left becomes a 1 ms wait and not an early timeout.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd fd{x.XConnectionNumber(display), POLLIN, 0};
            ::poll(&fd, 1, int(std::min<long long>(left, 1000)));
        }
    }

    // The whole property of our window, deleted when `remove`; none when it
    // holds more than `limit` bytes.
    std::optional<Property> read_property(Atom property, bool remove, size_t limit) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* raw = nullptr;
        // Asks for zero units just to learn the size, which comes back in `after`. A property that
        // does not exist succeeds too, with type 0 and no bytes.
        if (x.XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                                 &count, &after, &raw) != Success)
            return std::nullopt;
        if (raw) x.XFree(raw);
        if (after > limit) {
            x.XDeleteProperty(display, window, property);
            return std::nullopt;
        }
        raw = nullptr;
        // The length is in 4-byte units, rounded up: 10 bytes need 3 units. The server deletes the
        // property only when the read reaches its end, which this length ensures for the size just
        // measured.
        if (x.XGetWindowProperty(display, window, property, 0, long((after + 3) / 4), remove ? True : False,
                                 AnyPropertyType, &type, &format, &count, &after, &raw) != Success)
            return std::nullopt;
        Property out;
        out.type = type;
        out.format = format;
        size_t item = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        if (raw) {
            out.bytes.assign(reinterpret_cast<const char*>(raw), size_t(count) * item);
            x.XFree(raw);
        }
        return out;
    }

    // The owner's data for `target`, following INCR; none when it refuses,
    // when it gives more than `limit` bytes, when it leaves a step waiting
    // longer than READ_LIMIT or when the read's `deadline` passes.
    std::optional<std::string> convert(Atom target, Clock::time_point deadline, size_t limit) {
        Atom property = properties[property_round++ % PROPERTY_COUNT];
        // Marks the property as in use for the whole read, INCR chunks included. Once it is back
        // to 0, handle deletes whatever still arrives there.
        reading = property;
        auto result = convert_into(target, property, deadline, limit);
        reading = 0;
        return result;
    }

    std::optional<std::string> convert_into(Atom target, Atom property, Clock::time_point deadline,
                                            size_t limit) {
        // Every step gets a fresh READ_LIMIT, but none runs past the deadline of the whole read.
        auto step = [&] { return std::min(deadline, Clock::now() + READ_LIMIT); };
        // Removes what an earlier read may have left, so that old bytes are not taken for this
        // answer.
        x.XDeleteProperty(display, window, property);
        x.XConvertSelection(display, clipboard, target, property, window, CurrentTime);
        auto notified = wait_for(
            [&](const XEvent& e) {
                // Matching target and property tells this answer from one to an earlier read.
                // Property None is accepted because that is how an owner refuses.
                return e.type == SelectionNotify && e.xselection.requestor == window &&
                       e.xselection.selection == clipboard && e.xselection.target == target &&
                       (e.xselection.property == property || e.xselection.property == None);
            },
            step());
        refused = notified && notified->xselection.property == None;
        if (!notified || refused) return std::nullopt;
        auto first = read_property(property, true, limit);
        if (!first) return std::nullopt;
        answered_type = first->type;
        if (first->type != incr) return std::move(first->bytes);
        // Deleting the INCR property (just done) asks for the first chunk.
        std::string out;
        if (first->bytes.size() >= sizeof(long)) {
            // The owner's size is a lower bound of what comes.
            long hint = 0;
            std::memcpy(&hint, first->bytes.data(), sizeof hint);
            // The hint comes from another client, so the reservation is capped at the limit.
            if (hint > 0) out.reserve(std::min(size_t(hint), limit));
        }
        for (;;) {
            auto chunk_ready = wait_for(
                [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == window &&
                           e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
                },
                step());
            if (!chunk_ready) return std::nullopt;
            // Each chunk may use only what remains of the limit, so the total is bounded even if
            // the owner never stops sending.
            auto part = read_property(property, true, limit - out.size());
            if (!part) return std::nullopt;
            // The empty chunk ends the transfer. Returning before the type is stored keeps the
            // type of the last chunk that held data.
            if (part->bytes.empty()) return out;
            answered_type = part->type;
            out += part->bytes;
        }
    }

    // Our own text, else the owner's: UTF-8, else the plain string target.
    std::optional<ClipboardBytes> text(Clock::time_point deadline) {
        // Our own data is returned directly, without a round trip through the server; a held file
        // list gives no text. The second field is true when the bytes came as STRING, which is
        // Latin-1.
        if (data) {
            if (!data_is_text) return std::nullopt;
            return ClipboardBytes{*data, false};
        }
        if (!someone_owns()) return std::nullopt;
        // Some owners answer every target with what they hold, under its
        // own type.
        if (auto utf8 = convert(text_atoms[UTF8_TARGET], deadline, CLIPBOARD_TEXT_LIMIT))
            return ClipboardBytes{std::move(*utf8), answered_type == XA_STRING};
        // A text too large or an owner too slow is not asked again.
        if (!refused) return std::nullopt;
        if (auto latin1 = convert(text_atoms[STRING_TARGET], deadline, CLIPBOARD_TEXT_LIMIT))
            return ClipboardBytes{std::move(*latin1), true};
        return std::nullopt;
    }

    std::optional<std::vector<Atom>> offered_targets(Clock::time_point deadline) {
        auto bytes = convert(targets, deadline, size_t(1) << 20);
        if (!bytes) return std::nullopt;
        // An incomplete item at the end is dropped by the division.
        std::vector<Atom> out(bytes->size() / sizeof(long));
        for (size_t i = 0; i < out.size(); ++i) {
            long value = 0;
            std::memcpy(&value, bytes->data() + i * sizeof(long), sizeof value);
            out[i] = Atom(value);
        }
        return out;
    }

    bool someone_owns() { return x.XGetSelectionOwner(display, clipboard) != None; }
};

X11Selection::X11Selection(std::unique_ptr<State> state) : m_state(std::move(state)) {}

std::unique_ptr<X11Selection> X11Selection::open(const SdlLibrary& x11, const std::string& display_name,
                                                 std::function<void()> while_waiting) {
    auto state = std::make_unique<State>(x11, display_name, std::move(while_waiting));
    // Created before the thread, which polls it. Non-blocking mode keeps the owner thread's read
    // from hanging when the counter is zero.
    state->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->wake_fd < 0) return nullptr;
    // The pointer stays valid when the unique_ptr moves into the X11Selection, since the State
    // itself does not move.
    State* s = state.get();
    s->thread = std::thread([s] { s->run(); });
    bool opened = false;
    {
        std::unique_lock lock(s->mutex);
        s->changed.wait(lock, [&] { return s->started; });
        opened = s->opened;
    }
    if (!opened) {
        // run has returned or is about to, but it must be joined before the State it uses is
        // destroyed.
        s->thread.join();
        ::close(s->wake_fd);
        return nullptr;
    }
    return std::unique_ptr<X11Selection>(new X11Selection(std::move(state)));
}

X11Selection::~X11Selection() {
    {
        std::lock_guard lock(m_state->mutex);
        // Set under the mutex and followed by a wake; run checks it before it takes a job or
        // sleeps again.
        m_state->stop = true;
    }
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(m_state->wake_fd, &one, sizeof one);
    m_state->thread.join();
    ::close(m_state->wake_fd);
}

bool X11Selection::put_file_list(std::string uri_list) {
    bool taken = false;
    auto data = std::make_shared<const std::string>(std::move(uri_list));
    // The lambda may refer to locals because call returns only after it has run. False means that
    // the selection was not won and nothing is held.
    m_state->call([&] { taken = m_state->take(std::move(data), false); });
    return taken;
}

bool X11Selection::put_text(std::string text) {
    bool taken = false;
    auto data = std::make_shared<const std::string>(std::move(text));
    m_state->call([&] { taken = m_state->take(std::move(data), true); });
    return taken;
}

std::optional<ClipboardBytes> X11Selection::get_text() {
    std::optional<ClipboardBytes> out;
    // The deadline is computed on the owner thread, so time spent waiting behind another caller
    // does not count against the read.
    m_state->call([&] { out = m_state->text(Clock::now() + READ_TOTAL_LIMIT); });
    return out;
}

void X11Selection::drop() {
    m_state->call([&] { m_state->forget(); });
}

bool X11Selection::owns() const {
    // A snapshot: another client may have taken the selection without the owner thread having
    // handled the SelectionClear yet.
    return m_state->owned.load();
}

std::optional<std::string> X11Selection::get_file_list() {
    std::optional<std::string> out;
    m_state->call([&] {
        State& s = *m_state;
        if (s.data) {
            if (!s.data_is_text) out = *s.data;
            return;
        }
        if (!s.someone_owns()) return;
        // Some owners hand their data over under any target asked for; an
        // owner that names its targets must name the list's.
        auto deadline = Clock::now() + READ_TOTAL_LIMIT;
        auto offered = s.offered_targets(deadline);
        // An owner that gives no target list is still asked for the files, within what remains of
        // the same deadline.
        if (offered && std::find(offered->begin(), offered->end(), s.uri_list) == offered->end()) return;
        out = s.convert(s.uri_list, deadline, SIZE_MAX);
    });
    return out;
}

std::optional<ClipboardImage> X11Selection::get_image() {
    std::optional<ClipboardImage> out;
    m_state->call([&] {
        State& s = *m_state;
        // Our own data is never an image.
        if (s.data || !s.someone_owns()) return;
        auto deadline = Clock::now() + READ_TOTAL_LIMIT;
        auto offered = s.offered_targets(deadline);
        if (!offered) return;
        // Our order decides, not the owner's: one that lists image/bmp before image/png is asked
        // for PNG. If that conversion fails, no other format is tried.
        for (size_t i = 0; i < s.image_atoms.size(); ++i) {
            if (std::find(offered->begin(), offered->end(), s.image_atoms[i]) == offered->end()) continue;
            auto bytes = s.convert(s.image_atoms[i], deadline, CLIPBOARD_IMAGE_LIMIT);
            if (bytes && !bytes->empty()) out = ClipboardImage{IMAGE_TARGETS[i], std::move(*bytes)};
            return;
        }
    });
    return out;
}

// Asks the owner only for its target list and never fetches the data. Our own data counts as
// content even when it is an empty string, since the test is on the pointer.
bool X11Selection::has_content() {
    bool out = false;
    m_state->call([&] {
        State& s = *m_state;
        if (s.data) {
            out = true;
            return;
        }
        if (!s.someone_owns()) return;
        auto offered = s.offered_targets(Clock::now() + READ_TOTAL_LIMIT);
        if (!offered) return;
        auto offers = [&](Atom atom) {
            return std::find(offered->begin(), offered->end(), atom) != offered->end();
        };
        out = offers(s.uri_list) || std::any_of(s.text_atoms.begin(), s.text_atoms.end(), offers) ||
              std::any_of(s.image_atoms.begin(), s.image_atoms.end(), offers);
    });
    return out;
}

bool X11Selection::is_selection_display(Display* display) {
    // Compares pointers only; the display is not dereferenced, and null never matches.
    return display && g_selection_display.load() == display;
}

} // namespace zand::shell
