// Opening a file's diff from the change list, whose diff tabs land
// separately: it records its call (app/stand_ins.h).

#include "zand-app/app/app.h"
#include "zand-app/git/commit_list.h"

namespace zand::app {

void open_file_diff(App& app, const std::string& path, uint8_t mode, uint64_t request) {
    app.stand_ins.record("open_file_diff", path + " " + std::to_string(mode) + " " + std::to_string(request));
}

} // namespace zand::app
