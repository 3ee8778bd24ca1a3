#pragma once
// Starting a job that reports on the window's file-result channel.

#include "zand-platform/thread.h"

namespace zand::app {

struct App;

// On the pool with a loop, whose FileResultsReady then wakes the window;
// without one the job runs at once and its results are drained here, since
// no event will come.
void start_file_result_job(App& app, platform::Job body);

} // namespace zand::app
