#pragma once
// How every Git job of a window runs: off the event loop, on a thread of its
// own (git blocks for long), reporting through a channel of the window and
// then a payload-free event that makes the window drain it. The result is
// sent before the event is posted, so a drain always finds it or has
// already applied it.

#include "zand-app/app/user_event.h"
#include "zand-platform/thread.h"
#include "zand-tools/login_environment.h"

#include <memory>

namespace zand::app {

struct App;

// Runs `body` (which sends its result) on a "zand-blocking" thread, or on
// the worker pool when no thread can start, then posts `done` to the window.
void start_git_job(const App& app, platform::Job body, UserEvent::Body done);

// The login environment a Git job of the window locates git with
// (git/discovery.cpp).
std::shared_ptr<tools::ToolEnvironment> git_job_environment(const App& app);

} // namespace zand::app
