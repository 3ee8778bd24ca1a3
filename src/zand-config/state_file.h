#pragma once
// Where state.json lives and the one way it is changed: the update cycle under
// an exclusive lock on state.lock beside it (reload, change, write, release),
// so that processes sharing the file never lose each other's changes.

#include "zand-config/app_state.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace zand::config {

// zand/state.json under the XDG state folder; none without a base folder, and
// then a window keeps its state in memory only.
std::optional<std::filesystem::path> state_file_path();

// Which line a failed write prints on standard error.
enum class StateWriteFailure : uint8_t {
    RecentFolder, // every change made while the program runs
    OpenWindows,  // recording the other open windows on exit
    ToolChoice,   // an answer to a formatter's approval question
};

// Runs `change` on a fresh read of the file under the lock and writes the
// result; the window's copy becomes that state even when the write fails, in
// which case one line goes to standard error. Without a state path only the
// copy changes. When the folder, the lock file or the lock cannot be had the
// cycle still runs, unlocked.
//
// The file is never wiped: when it exists but cannot be read, nothing is
// written, the change is applied to the window's copy alone and the error
// goes to standard error. A damaged file (not UTF-8, not strict JSON, not an
// object) is first moved aside to "state.json.damaged", replacing an older
// one, with one line on standard error; then the fresh state is written.
void update_state_file(const std::optional<std::filesystem::path>& state_path, AppState& window_copy,
                       const std::function<void(AppState&)>& change,
                       StateWriteFailure failure_line = StateWriteFailure::RecentFolder);

// update_state_file for changes that must not wait: when the lock is held
// elsewhere (or cannot be had at all) the file is neither read nor written
// and only the window's copy changes. True when the cycle ran under the lock.
bool try_update_state_file(const std::optional<std::filesystem::path>& state_path, AppState& window_copy,
                           const std::function<void(AppState&)>& change,
                           StateWriteFailure failure_line = StateWriteFailure::RecentFolder);

} // namespace zand::config
