#include "zand-app/app/one_off_window.h"

namespace zand::app {

void set_up_one_off_window(App&, const CommandLine&) {}

void reopen_other_windows(App&, std::span<const std::filesystem::path>) {}

void App::close_tabs_by_id(std::span<const uint64_t> ids) {
    std::string text;
    for (uint64_t id : ids)
        text += (text.empty() ? "" : ",") + std::to_string(id);
    stand_ins.record("close_tabs", text);
}

} // namespace zand::app
