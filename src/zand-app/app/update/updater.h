#pragma once
// The process's updater: set up once by the first window when the program
// runs from an AppImage and a release key was built in; checks the signed
// feed on a timer and on demand, and downloads and installs the pending
// release on request. Worker threads report only through the two callbacks,
// which post user events; windows never see these threads.
//
// Concurrency: every function here may run on any thread. An `UpdaterSlot`
// stores its updater once and never changes it; its `UpdateState` is read
// and written only under its mutex, which is never held across a download,
// a process run or a callback.

#include "zand-app/app/update/feed.h"
#include "zand-app/app/state/user_event.h"
#include "zand-shell/shell.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::app {

// The release channels: white-space separated name=base-address words.
extern const std::string_view UPDATE_CHANNELS;
// The Ed25519 key that signs the published releases, standard Base64.
extern const std::string_view UPDATE_PUBLIC_KEY;
// A key an early build carried whose private half nobody holds: never trusted.
inline constexpr std::string_view RETIRED_PLACEHOLDER_KEY = "VEwNFy87sGNbG/vB/WUVStQvrA6kSGt/5WUBBN/x6n0=";
inline constexpr std::string_view UPDATE_FEED_FILE = "appcast-linux.xml";
inline constexpr std::string_view UPDATE_ARCH = "x86_64";

// The channel list's name=value words, split at the first "="; words without
// "=" are skipped.
std::vector<std::pair<std::string_view, std::string_view>> update_channel_pairs(std::string_view channels);
// One feed address per channel with a base address: the base without its
// trailing "/", then "/appcast-linux.xml".
std::vector<std::string> update_feed_urls(std::string_view channels);
// The verifying key built in, or none for an empty, unusable or retired one.
std::optional<platform::Ed25519Key> release_key(std::string_view base64);

struct Updater {
    std::vector<std::string> feed_urls;
    // The running AppImage, absolute.
    std::filesystem::path appimage;
    std::function<void(std::optional<std::string>)> note;
    std::function<void(UpdateStatus)> status;
    platform::Ed25519Key key{};

    // Sets the process's updater up at most once; every later call, and a
    // call without a usable key, AppImage or feed, does nothing.
    static void init(shell::LoopProxy proxy);
};

struct UpdateState {
    // The newer release the last check that read a feed found.
    std::optional<UpdateItem> pending;
    // The AppImage an install replaced, until the exit path takes it.
    std::optional<std::filesystem::path> installed;
    // A check or a download runs.
    bool busy = false;
};

// What the build puts in; nothing else decides whether updates run.
struct UpdateBuild {
    std::string_view channels = UPDATE_CHANNELS;
    std::string_view key = UPDATE_PUBLIC_KEY;
};

// One process's updater and its state. The process has one for its whole
// life (`process_updater()`); tests make their own. Threads it starts hold
// it by a shared reference, so it is always owned by a shared_ptr.
class UpdaterSlot : public std::enable_shared_from_this<UpdaterSlot> {
  public:
    using TimerStart = std::function<void(shell::LoopProxy)>;
    // `start_timer` starts the timer thread (the real one unless given).
    explicit UpdaterSlot(UpdateBuild build = {}, TimerStart start_timer = {});

    // Builds the updater from the build, APPIMAGE and the proxy; only the
    // call that stores it reports Idle and starts the timer.
    void init(shell::LoopProxy proxy);
    // Stores `updater` unless one is stored; whether it was stored.
    bool store(Updater updater);
    std::shared_ptr<const Updater> updater() const;
    bool timer_started() const;

    // Reads or changes the state under its mutex.
    template <class F> auto with_state(F&& f) {
        std::lock_guard lock(m_state_mutex);
        return std::forward<F>(f)(m_state);
    }

    // A check on its own thread unless one runs, a download runs, or an
    // install waits for the restart.
    void start_update_check();
    // The pending release's download on its own thread unless a check or a
    // download runs.
    void start_update_download();
    // The installed AppImage, leaving none.
    std::optional<std::filesystem::path> take_installed_update();

  private:
    UpdateBuild m_build;
    TimerStart m_start_timer;
    mutable std::mutex m_updater_mutex;
    std::shared_ptr<const Updater> m_updater;
    bool m_timer_started = false;
    std::mutex m_state_mutex;
    UpdateState m_state;
};

// The process's own, for the whole life of the process.
UpdaterSlot& process_updater();

// The timer thread's body: the first check 5 s after the start, then one a
// day, until the loop has gone.
void update_timer_thread(shell::LoopProxy proxy);
// Whether this process started its update timer (at most once).
bool update_timer_started();

// The process's check and download (the AppHost's timer event, the status
// bar's update item).
void start_update_check();
void start_update_download();

// A check's body: fetches every feed at once, takes the first verified
// one, and publishes the newest release newer than this build, if any.
void select_update_item(UpdaterSlot& slot);

// The two callbacks' bodies: post to the loop, dropped once it has gone.
void post_update_note(const shell::LoopProxy& proxy, std::optional<std::string> version);
void post_update_status(const shell::LoopProxy& proxy, UpdateStatus status);

// What the download thread receives.
struct UpdateDownload {
    std::string version;
    std::string url;
    uint64_t length = 0;
    platform::Ed25519Signature signature{};
    std::shared_ptr<UpdaterSlot> updater;
};

// Downloads into a private folder beside the AppImage, checks size and
// signature, and renames the file over the AppImage; reports Ready or
// InstallFailed (the latter also on standard error).
void download_and_replace_appimage(UpdateDownload download);

// The process's installed AppImage, leaving none.
std::optional<std::filesystem::path> take_installed_update();

} // namespace zand::app
