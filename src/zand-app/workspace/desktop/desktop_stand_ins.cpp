// The desktop's side until it is built: no file chooser is found, and a
// reveal opens the item's folder with "xdg-open".

#include "zand-app/app/user_event.h"
#include "zand-app/workspace/desktop/desktop_bridge.h"
#include "zand-platform/detached_task.h"

namespace zand::app {

void file_dialog_thread(shell::LoopProxy proxy, uint32_t window_id, FileDialogRequest, FileDialogKind kind,
                        uint64_t document) {
    (void)post(proxy, EventTarget::of(window_id),
               UserEvent::FileDialogFailed{uint64_t(kind), document, std::nullopt});
}

void reveal_in_file_manager_dbus(std::filesystem::path path) {
    std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : path;
    (void)platform::spawn_detached_task(xdg_open(folder));
}

} // namespace zand::app
