// Recent folders, the start page's actions and trusted repositories.

#include "zand-app/app/app.h"

namespace zand::app {

void App::forget_missing_recent(const std::filesystem::path& path) {
    stand_ins.record("forget_missing_recent", path.string());
}

} // namespace zand::app
