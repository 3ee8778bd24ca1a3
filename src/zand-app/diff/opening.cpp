// Opening Git file diffs (stubs until built).

#include "zand-app/app/app.h"

namespace zand::app {

void App::open_file_diff(const std::filesystem::path& path, uint8_t mode, uint64_t number) {
    stand_ins.record("open_file_diff", path.string() + " " + std::to_string(mode) + " " + std::to_string(number));
}

void App::refresh_git_diff_tabs() {}

} // namespace zand::app
