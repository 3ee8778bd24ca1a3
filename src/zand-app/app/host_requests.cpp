// What windows ask of the process.

#include "zand-app/app/app_host.h"

namespace zand::app {

void apply_path_move_to_windows(AppHost& host, const std::filesystem::path&, const std::filesystem::path&) {
    for (App& app : host.windows)
        app.needs_redraw = true;
}

} // namespace zand::app
