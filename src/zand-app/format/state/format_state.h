#pragma once
// The window's formatter and fixer runs: the runs in flight, one per
// document at most, and the notes of save steps waiting for their write.
// Main thread only; a run's thread sees only its own FormatJob.

#include "zand-platform/process_runner.h"
#include "zand-platform/rope.h"
#include "zand-shell/shell.h"
#include "zand-tools/format_approval.h"
#include "zand-tools/format_run.h"
#include "zand-tools/login_environment.h"
#include "zand-tools/project_config.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zand::app {

// A run in flight, as the window keeps it.
struct FormatJobEntry {
    uint64_t document = 0;
    shell::Instant started{};
    // The text the tool was given; the result applies only over an equal one.
    platform::Rope text;
    std::shared_ptr<platform::ProcessCancel> cancel;
    tools::FormatTask task = tools::FormatTask::Format;
    // A save waits for this run.
    bool continue_save = false;
    bool selection = false;
    // Running for 500 ms: the status bar shows it.
    bool shown = false;
};

struct FormatState {
    static constexpr std::chrono::milliseconds SHOW_AFTER{500};

    FormatState() = default;
    FormatState(FormatState&&) = default;
    FormatState& operator=(FormatState&&) = default;
    // A window that goes kills the tools it still runs: nothing may block
    // the exit, and no tool should outlive the editor that started it.
    ~FormatState();

    std::vector<FormatJobEntry> jobs;
    // (document id, note) of save steps, in the order they ended.
    std::vector<std::pair<uint64_t, std::string>> save_notes;
    // Null: the process's own, captured from the login shell.
    std::shared_ptr<tools::ToolEnvironment> tool_environment;
    // How long a tool may run: a save must not wait long for its steps.
    std::chrono::nanoseconds save_step_timeout{std::chrono::seconds(3)};
    std::chrono::nanoseconds command_timeout{std::chrono::seconds(30)};

    FormatJobEntry* entry_of(uint64_t document);
};

} // namespace zand::app
