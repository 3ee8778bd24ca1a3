#pragma once
// A formatter or fixer run off the main thread: the tool runs on a thread of
// its own, the result goes back on the window's format channel and the
// window is woken with UserEvent::FormatFinished.

#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/user_event.h"
#include "zand-platform/rope.h"
#include "zand-shell/shell.h"
#include "zand-tools/format_run.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zand::app {

struct FormatJob {
    tools::FormatterChoice choice;
    std::chrono::nanoseconds timeout{std::chrono::seconds(30)};
    // The document's text when the run was prepared: the tool's input.
    platform::Rope text;
    std::string line_ending = "\n";
    platform::Sender<FormatJobResult> sender;
    std::optional<shell::LoopProxy> proxy;
    EventTarget target;
    std::shared_ptr<tools::ToolEnvironment> tools;
    std::shared_ptr<platform::ProcessCancel> cancel;
    uint64_t document = 0;
};

// The job's body: runs the tool, sends the result and wakes the window. A
// window that has gone drops the result and is not woken.
void format_job(FormatJob& job);

// Runs format_job on a new "zand-blocking" thread (the worker pool when no
// thread can be started).
void start_format_job(FormatJob job);

} // namespace zand::app
