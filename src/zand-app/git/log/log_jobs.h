#pragma once
// How the history tab's jobs run: on a "zand-blocking" thread that posts
// `GitLogResultsReady` once it has sent its result on the history channel.

#include "zand-platform/thread.h"

#include <chrono>

namespace zand::app {

struct App;

void start_git_log_job(App& app, platform::Job body);

// A loading text shows only once a job has run this long, so that quick
// results never flash one.
inline constexpr std::chrono::milliseconds LOADING_TEXT_DELAY{300};

} // namespace zand::app
