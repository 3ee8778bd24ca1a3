#include "zand-config/state_file.h"

#include "zand-config/atomic_file.h"
#include "zand-config/xdg_paths.h"

#include "zand-platform/runtime_paths.h"
#include "zand-platform/utf8.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>

namespace zand::config {

namespace fs = std::filesystem;

namespace {

// The lock file, opened and locked; invalid when any step failed (or, with
// `wait` false, when another holder has it).
UniqueFd take_state_lock(const fs::path& state_path, bool wait = true) {
    // Private from the start: the instance socket may live in this folder,
    // and a folder others can enter is refused for it.
    if (!platform::create_private_folders(state_path.parent_path())) return {};
    fs::path lock_path = state_path;
    lock_path.replace_extension("lock");
    auto opened = UniqueFd::open(lock_path.c_str(), O_WRONLY | O_CREAT, 0666);
    if (!opened) return {};
    UniqueFd lock = std::move(*opened);
    int rc;
    do
        rc = ::flock(lock.get(), wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) return {};
    return lock;
}

// Moves a damaged state file to "<name>.damaged" beside it, replacing an
// older one, so that the fresh state written next loses nothing the user
// might still recover by hand; says so in one line on standard error.
ErrorOr<void> keep_damaged_aside(const fs::path& state_path) {
    fs::path aside = state_path;
    aside += ".damaged";
    if (::rename(state_path.c_str(), aside.c_str()) != 0)
        return std::unexpected(Error::from_last_errno("rename", state_path.native()));
    std::string line = "zand: 状态文件已损坏，已另存为 " + platform::utf8_lossy(aside.native()) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return {};
}

// One update cycle while holding `held` (or unlocked when it is invalid).
void update_under(const fs::path& state_path, UniqueFd held, AppState& window_copy,
                  const std::function<void(AppState&)>& change, StateWriteFailure failure_line) {
    ErrorOr<void> outcome;
    std::optional<AppState> fresh;
    {
        UniqueFd lock = std::move(held);
        outcome = [&]() -> ErrorOr<void> {
            AppState::Loaded loaded = TRY(AppState::load(state_path));
            if (loaded.found == AppState::Found::Damaged) TRY(keep_damaged_aside(state_path));
            fresh = std::move(loaded.state);
            change(*fresh);
            return fresh->write(state_path);
        }();
    } // closing the lock file releases the lock
    if (fresh) {
        window_copy = std::move(*fresh);
    } else {
        // The file could not be read and is left as it is; the change still
        // holds in this window for the rest of its life.
        change(window_copy);
    }
    if (!outcome) {
        std::string line = failure_line == StateWriteFailure::OpenWindows  ? "zand: 无法记下开着的窗口："
                           : failure_line == StateWriteFailure::ToolChoice ? "zand: 无法记下格式化工具的选择："
                                                                           : "zand: 无法记下最近打开的目录：";
        line += outcome.error().describe();
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

} // namespace

std::optional<fs::path> state_file_path() {
    auto base = xdg_state_home();
    if (!base) return std::nullopt;
    return *base / "zand" / "state.json";
}

void update_state_file(const std::optional<fs::path>& state_path, AppState& window_copy,
                       const std::function<void(AppState&)>& change, StateWriteFailure failure_line) {
    if (!state_path) {
        change(window_copy);
        return;
    }
    update_under(*state_path, take_state_lock(*state_path), window_copy, change, failure_line);
}

bool try_update_state_file(const std::optional<fs::path>& state_path, AppState& window_copy,
                           const std::function<void(AppState&)>& change, StateWriteFailure failure_line) {
    UniqueFd lock;
    if (state_path) lock = take_state_lock(*state_path, false);
    if (!lock.valid()) {
        change(window_copy);
        return false;
    }
    update_under(*state_path, std::move(lock), window_copy, change, failure_line);
    return true;
}

} // namespace zand::config
