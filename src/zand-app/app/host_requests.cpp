// What windows ask of the process.

#include "zand-app/app/app_host.h"

namespace zand::app {

void AppHost::close_window_by_id(uint32_t) {}

void open_new_window(AppHost&, shell::ActiveLoop&, std::optional<std::filesystem::path>) {}

void open_instance_request(AppHost&, shell::ActiveLoop&, std::vector<OpenRequestEntry>) {}

void apply_path_move_to_windows(AppHost& host, const std::filesystem::path&, const std::filesystem::path&) {
    for (App& app : host.windows)
        app.needs_redraw = true;
}

} // namespace zand::app
