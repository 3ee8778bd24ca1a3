/*
 * Decides when to look for a release, which one to offer, and who hears about it. init fills a
 * slot once with an unchanging Updater and starts a timer, which merely posts an event when a
 * check is due. start_update_check claims the busy flag and starts a thread running
 * select_update_item, which fetches from all addresses at once, stores the best newer release as
 * pending and reports through the note and status callbacks. Until init has stored an Updater,
 * starting a check or a download does nothing. The free functions forward to one process-wide
 * slot.
 */
#include "zand-app/app/update/updater.h"

#include "zand-config/version.h"
#include "zand-platform/build_version.h"
#include "zand-platform/channel.h"
#include "zand-platform/invariant.h"
#include "zand-platform/thread.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-platform/xml/xml.h"

#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace zand::app {

// Splits the text at white space into name and value views, which point into the argument, so it
// must outlive them. "a=x  b c=" gives ("a", "x") and ("c", ""); "b" has no equals sign and is
// dropped.
std::vector<std::pair<std::string_view, std::string_view>> update_channel_pairs(std::string_view channels) {
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    size_t word_start = std::string_view::npos;
    auto finish = [&](size_t end) {
        // Called at each white space character, so a run of them arrives here with no open word
        // and adds nothing.
        if (word_start == std::string_view::npos) return;
        std::string_view word = channels.substr(word_start, end - word_start);
        size_t eq = word.find('=');
        if (eq != std::string_view::npos) pairs.emplace_back(word.substr(0, eq), word.substr(eq + 1));
        word_start = std::string_view::npos;
    };
    for (size_t i = 0; i < channels.size();) {
        // Decodes whole code points, so white space outside ASCII separates words too and a
        // multi-byte character is not cut.
        auto step = platform::utf8_decode(channels, i);
        if (platform::is_white_space(step.cp))
            finish(i);
        else if (word_start == std::string_view::npos)
            word_start = i;
        i += step.len;
    }
    // The last word has no white space behind it to close it.
    finish(channels.size());
    return pairs;
}

std::vector<std::string> update_feed_urls(std::string_view channels) {
    std::vector<std::string> urls;
    for (auto [name, base] : update_channel_pairs(channels)) {
        if (base.empty()) continue;
        // Trailing slashes go, because the line below adds exactly one.
        while (base.ends_with('/'))
            base.remove_suffix(1);
        urls.push_back(std::string(base) + "/" + std::string(UPDATE_FEED_FILE));
    }
    return urls;
}

std::optional<platform::Ed25519Key> release_key(std::string_view base64) {
    if (base64.empty() || base64 == RETIRED_PLACEHOLDER_KEY) return std::nullopt;
    return platform::usable_ed25519_key(base64);
}

namespace {

// A thread the updater cannot do without: failing to start one is a broken
// process, not an error to report.
void spawn_or_die(std::string_view name, platform::Job job) {
    auto started = platform::spawn_detached_thread(name, 0, std::move(job));
    ZAND_INVARIANT(started.has_value(), "an update thread could not be started");
}

// An absolute path naming a regular file, links followed.
std::optional<std::filesystem::path> usable_appimage(const char* appimage) {
    // The pointer is null when the variable is unset. An empty value fails the slash test as well.
    if (!appimage || appimage[0] != '/') return std::nullopt;
    struct stat st;
    if (::stat(appimage, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return std::filesystem::path(appimage);
}

} // namespace

UpdaterSlot::UpdaterSlot(UpdateBuild build, TimerStart start_timer)
    : m_build(build), m_start_timer(std::move(start_timer)) {
    // A caller may pass its own way to start the timer; only an empty one is replaced by the
    // thread.
    if (!m_start_timer)
        m_start_timer = [](shell::LoopProxy proxy) {
            spawn_or_die("zand-update-tmr", [proxy = std::move(proxy)] { update_timer_thread(proxy); });
        };
}

void UpdaterSlot::init(shell::LoopProxy proxy) {
    // 1 to 3.
    std::vector<std::string> urls = update_feed_urls(m_build.channels);
    std::optional<platform::Ed25519Key> key = release_key(m_build.key);
    std::optional<std::filesystem::path> appimage = usable_appimage(std::getenv("APPIMAGE"));
    // All three are needed. If one is missing the slot stays empty, which is how updating is
    // switched off for this run.
    if (urls.empty() || !key || !appimage) return;
    // 4.
    Updater updater{
        .feed_urls = std::move(urls),
        .appimage = std::move(*appimage),
        .note = [proxy](std::optional<std::string> version) { post_update_note(proxy, std::move(version)); },
        .status = [proxy](UpdateStatus status) { post_update_status(proxy, std::move(status)); },
        .key = *key,
    };
    // A second init ends here, so the idle status and the timer happen once.
    if (!store(std::move(updater))) return;
    // 5.
    this->updater()->status(UpdateStatus{UpdateStatus::Idle, {}});
    {
        // The lock covers only the flag. The timer is started after it is released, so the start
        // function may call timer_started without blocking on itself.
        std::lock_guard lock(m_updater_mutex);
        m_timer_started = true;
    }
    m_start_timer(std::move(proxy));
}

bool UpdaterSlot::store(Updater updater) {
    std::lock_guard lock(m_updater_mutex);
    if (m_updater) return false;
    // Set once and not replaced, and const, so threads can hold the pointer from updater() and
    // read it without the lock.
    m_updater = std::make_shared<const Updater>(std::move(updater));
    return true;
}

std::shared_ptr<const Updater> UpdaterSlot::updater() const {
    std::lock_guard lock(m_updater_mutex);
    return m_updater;
}

bool UpdaterSlot::timer_started() const {
    std::lock_guard lock(m_updater_mutex);
    return m_timer_started;
}

void UpdaterSlot::start_update_check() {
    // 1.
    std::shared_ptr<const Updater> updater = this->updater();
    if (!updater) return;
    // 2, 3. An install waiting for the restart stays as it is: a new check
    // would offer the same release again in place of the restart.
    bool started = with_state([](UpdateState& state) {
        // Both tests and the claim sit in one with_state call, so of two calls in a row the second
        // finds the flag set and gives up.
        if (state.installed || state.busy) return false;
        state.busy = true;
        return true;
    });
    if (!started) return;
    // 4, 5.
    updater->status(UpdateStatus{UpdateStatus::Checking, {}});
    // shared_from_this needs a slot owned by a shared_ptr, as process_updater makes it, and keeps
    // it alive for the thread.
    spawn_or_die("zand-update", [slot = shared_from_this()] { select_update_item(*slot); });
}

std::optional<std::filesystem::path> UpdaterSlot::take_installed_update() {
    // Hands the path out once: a second call gets none, and checks are allowed again.
    return with_state([](UpdateState& state) { return std::exchange(state.installed, std::nullopt); });
}

UpdaterSlot& process_updater() {
    // Never destroyed: detached update threads may outlive `main`.
    static auto* slot = new std::shared_ptr<UpdaterSlot>(std::make_shared<UpdaterSlot>());
    return **slot;
}

void Updater::init(shell::LoopProxy proxy) {
    process_updater().init(std::move(proxy));
}

void update_timer_thread(shell::LoopProxy proxy) {
    // The first check is due five seconds after the start, the following ones every 86400 seconds,
    // which is 24 hours.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    for (;;) {
        // A loop that has gone drops the post; the timer keeps its rhythm
        // regardless, as it costs nothing.
        (void)post(proxy, EventTarget::focused(), UserEvent::UpdateCheckDue{});
        std::this_thread::sleep_for(std::chrono::seconds(86400));
    }
}

bool update_timer_started() {
    return process_updater().timer_started();
}

void start_update_check() {
    process_updater().start_update_check();
}

void start_update_download() {
    process_updater().start_update_download();
}

std::optional<std::filesystem::path> take_installed_update() {
    return process_updater().take_installed_update();
}

void select_update_item(UpdaterSlot& slot) {
    std::shared_ptr<const Updater> updater = slot.updater();
    ZAND_INVARIANT(updater != nullptr, "an update check without an updater");

    // 1. One fetch per feed address, all at once.
    std::optional<std::string> feed;
    {
        auto [sender, receiver] = platform::make_channel<std::optional<std::string>>();
        // Each thread gets its own copy of the sender, address and key, so a slow one does not
        // depend on this function still running.
        for (const std::string& url : updater->feed_urls)
            spawn_or_die("zand-update-get", [sender, url, key = updater->key]() mutable {
                fetch_update_feed(std::move(sender), std::move(url), key);
            });
        // Our own sender has to go, or the loop below would wait forever once all fetches had
        // failed.
        sender.reset();
        // 2. The first verified feed wins.
        while (std::optional<std::optional<std::string>> message = receiver.recv()) {
            if (*message) {
                feed = std::move(*message);
                break;
            }
        }
    }

    // 3. No feed: the pending release stays.
    if (!feed) {
        // The failure path must release the flag as well, or no later check or download could
        // start.
        slot.with_state([](UpdateState& state) { state.busy = false; });
        updater->status(UpdateStatus{UpdateStatus::Failed, {}});
        return;
    }

    // 4 to 6. A feed that is no XML has no newer release.
    std::optional<UpdateItem> best;
    if (auto doc = platform::XmlDocument::parse(*feed)) {
        for (platform::XmlNode node : doc->document_node().descendants()) {
            if (!node.is_element() || node.local_name() != "item") continue;
            // No installer is asked for, so the enclosure is chosen by system and architecture
            // alone.
            std::optional<UpdateItem> item = read_update_feed_items(*doc, node, UPDATE_ARCH, std::nullopt);
            if (!item) continue;
            // Of equal versions the later item wins.
            if (!best || config::compare_versions(best->version, item->version) <= 0) best = std::move(item);
        }
    }
    std::optional<UpdateItem> newer;
    // Strictly greater, so the version that is already running is not offered.
    if (best && config::compare_versions(best->version, platform::BUILD_VERSION) > 0) newer = std::move(best);

    // 7.
    slot.with_state([&](UpdateState& state) {
        state.busy = false;
        // Assigned even when empty, so a release that has gone from the feed is no longer offered.
        // It is copied because the reports below still need it.
        state.pending = newer;
    });
    // Reports follow the state change: a listener that answers "found" with a download finds the
    // release pending and the flag free.
    if (newer) {
        updater->note(newer->version);
        updater->status(UpdateStatus{UpdateStatus::Found, newer->version});
    } else {
        updater->note(std::nullopt);
        updater->status(UpdateStatus{UpdateStatus::Latest, {}});
    }
}

// Carries the result from the update thread to the event loop; an empty version says that there is
// nothing to offer.
void post_update_note(const shell::LoopProxy& proxy, std::optional<std::string> version) {
    (void)post(proxy, EventTarget::focused(), UserEvent::UpdateNote{std::move(version)});
}

void post_update_status(const shell::LoopProxy& proxy, UpdateStatus status) {
    (void)post(proxy, EventTarget::focused(), UserEvent::UpdateStatus{std::move(status)});
}

} // namespace zand::app
