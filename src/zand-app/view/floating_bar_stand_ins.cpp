// What the floating bars read of the Git panels still to come.

#include "zand-app/app/app.h"

namespace zand::app {

std::vector<git::ConflictRegion> App::conflict_regions(size_t) const {
    return stand_ins.conflict_regions;
}

} // namespace zand::app
