/*
 * Opens a folder in two steps, first a descriptor and then a directory stream, with one owner at
 * every point.
 */
#include "zand-platform/open_folder.h"

#include "zand-platform/unique_fd.h"

#include <fcntl.h>

namespace zand::platform {

ErrorOr<OpenFolder> OpenFolder::open(std::string folder) {
    UniqueFd fd = TRY(UniqueFd::open(folder.c_str(), O_RDONLY | O_DIRECTORY));
    OpenFolder open;
    open.m_dir.reset(::fdopendir(fd.get()));
    // On this return `fd` still owns the descriptor.
    if (!open.m_dir) return std::unexpected(Error::from_last_errno("fdopendir", folder));
    fd.release(); // the DIR owns it now
    open.m_path = std::move(folder);
    return open;
}

} // namespace zand::platform
