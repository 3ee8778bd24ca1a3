// The window's trash operation: the desktop's trash in the XDG layout, where
// the file manager can restore what the editor deleted.

#include "zand-app/app/app.h"
#include "zand-platform/desktop/trash.h"

namespace zand::app {

platform::ErrorOr<void> App::trash_with_desktop(const std::filesystem::path& path) {
    return platform::trash_path(path);
}

} // namespace zand::app
