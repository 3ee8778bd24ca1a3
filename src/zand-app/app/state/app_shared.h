#pragma once
// What the windows of a process share, and what a window asks of the
// process. Main thread only.

#include "zand-app/app/state/user_event.h"
#include "zand-platform/borrow_cell.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace zand::app {

struct WindowEntry {
    uint32_t window_id = 0;
    std::filesystem::path folder;
};

struct OpenInNewWindowRequest {
    std::optional<std::filesystem::path> folder;
};
struct FocusWindowRequest {
    uint32_t window_id = 0;
};
struct PathMovedRequest {
    std::filesystem::path old_path, new_path;
};
// Windows whose folder was a linked worktree that is gone close that folder.
struct RemovedWorktreesRequest {};
using AppRequest =
    std::variant<OpenInNewWindowRequest, FocusWindowRequest, PathMovedRequest, RemovedWorktreesRequest>;

// Each part that code can hold on to while it calls out is lent through a
// guard: changing a part that is still lent ends the process with a message.
struct AppShared {
    // The windows that show a folder, in window-list order.
    platform::BorrowCell<std::vector<WindowEntry>> window_list;
    // All windows, with or without a folder.
    uint64_t window_count = 0;
    platform::BorrowCell<std::vector<AppRequest>> requests;
    platform::BorrowCell<std::optional<std::string>> update_note;
    platform::BorrowCell<UpdateStatus> update_status;
    // Set by the restart after an update before the windows close; an
    // abandoned quit withdraws it.
    bool restart_requested = false;
    // The desktop's appearance as the portal last reported it: dark or
    // light; none before any report. An automatic theme follows it.
    std::optional<bool> system_dark;
    // The tree entries last cut, as absolute paths: a paste of exactly this
    // file list moves them, any tree copy forgets them.
    platform::BorrowCell<std::vector<std::filesystem::path>> cut_paths;

    void queue_open_in_new_window(std::filesystem::path path) {
        requests.borrow_mut()->push_back(OpenInNewWindowRequest{std::move(path)});
    }
};

// The first window of the list other than `exclude` that shows `path`:
// compared by components as stored, then with the stored folder made
// canonical.
std::optional<uint32_t> find_window_with_folder(const AppShared& shared, const std::filesystem::path& path,
                                                std::optional<uint32_t> exclude);

} // namespace zand::app
