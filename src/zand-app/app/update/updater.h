#pragma once
// The process's updater: set up once by the first window when the program
// runs from an AppImage and a release key was built in; checks the signed
// feed on a timer and on demand, and downloads and installs the pending
// release on request. Worker threads report only through the two callbacks,
// which post user events; windows never see these threads.

#include "zand-app/app/update/feed.h"
#include "zand-app/app/user_event.h"
#include "zand-shell/shell.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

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

// Whether this process started its update timer (at most once).
bool update_timer_started();

} // namespace zand::app
