#include "zand-config/state_file.h"

#include "zand-config/atomic_file.h"
#include "zand-config/xdg_paths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>

namespace zand::config {

namespace fs = std::filesystem;

namespace {

// The lock file, opened and locked; invalid when any step failed.
UniqueFd take_state_lock(const fs::path& state_path) {
    std::error_code ec;
    fs::create_directories(state_path.parent_path(), ec);
    if (ec) return {};
    fs::path lock_path = state_path;
    lock_path.replace_extension("lock");
    auto opened = UniqueFd::open(lock_path.c_str(), O_WRONLY | O_CREAT, 0666);
    if (!opened) return {};
    UniqueFd lock = std::move(*opened);
    int rc;
    do
        rc = ::flock(lock.get(), LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) return {};
    return lock;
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
    ErrorOr<void> written;
    AppState fresh;
    {
        UniqueFd lock = take_state_lock(*state_path);
        fresh = AppState::read(*state_path);
        change(fresh);
        written = fresh.write(*state_path);
    } // closing the lock file releases the lock
    window_copy = std::move(fresh);
    if (!written) {
        std::string line = failure_line == StateWriteFailure::OpenWindows ? "zand: 无法记下开着的窗口："
                                                                          : "zand: 无法记下最近打开的目录：";
        line += written.error().text();
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

} // namespace zand::config
