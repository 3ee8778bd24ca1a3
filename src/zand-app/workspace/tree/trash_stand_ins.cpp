// The desktop's trash, until the desktop's own operation exists: it records
// the call and refuses, so that nothing is reported as trashed that was not.

#include "zand-app/app/app.h"

#include <cerrno>

namespace zand::app {

platform::ErrorOr<void> App::trash_with_desktop(const std::filesystem::path& path) {
    stand_ins.record("trash_with_desktop", path.string());
    return std::unexpected(platform::Error::from_errno(ENOSYS, "trash", path.native()));
}

} // namespace zand::app
