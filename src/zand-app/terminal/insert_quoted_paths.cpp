// A dropped or dragged path typed into the active terminal.

#include "zand-app/app/app.h"
#include "zand-app/terminal/quoted_paths.h"

namespace zand::app {

void App::insert_quoted_paths(const std::filesystem::path& path) {
    // The path's own bytes: a name that is not UTF-8 still names its file.
    send_terminal_input(quoted_path(path.native()));
}

} // namespace zand::app
