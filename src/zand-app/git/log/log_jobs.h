#pragma once
// How the history tab's jobs run: on a "zand-blocking" thread that posts
// `GitLogResultsReady` once it has sent its result on the history channel.

#include "zand-platform/thread.h"

namespace zand::app {

struct App;

void start_git_log_job(App& app, platform::Job body);

} // namespace zand::app
