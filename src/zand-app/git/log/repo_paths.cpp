// Paths of a history as the tab shows them.

#include "zand-app/git/log/repo_paths.h"

#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::app {

// Cuts the root's own text and then any slashes off a path under the root, so "/r/src/a.c" with
// root "/r" shows as "src/a.c"; the root itself leaves nothing over and is shown whole.
std::string repository_relative_path(std::string_view path, const std::optional<std::filesystem::path>& root) {
    if (root && platform::path_starts_with(path, root->native())) {
        std::string_view rest = path.substr(std::min(path.size(), root->native().size()));
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
        if (!rest.empty()) return platform::utf8_lossy(rest);
    }
    return platform::utf8_lossy(path);
}

} // namespace zand::app
