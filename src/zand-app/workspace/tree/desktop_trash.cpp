// The window's trash operation: the desktop's trash in the XDG layout, where
// the file manager can restore what the editor deleted.

#include "zand-app/app/app.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-platform/desktop/trash.h"

namespace zand::app {

platform::ErrorOr<void> App::trash_with_desktop(const std::filesystem::path& path) {
    return platform::trash_path(path);
}

} // namespace zand::app
