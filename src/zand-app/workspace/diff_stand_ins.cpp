// Stand-ins for the comparison of two texts and the blame column, until the
// folder's compare view and the blame view exist.

#include "zand-app/app/app.h"
#include "zand-app/git/change_popup_view.h"

namespace zand::app {

std::vector<std::vector<std::pair<uint64_t, uint64_t>>> diff_two_texts(std::string_view, std::string_view) {
    return {};
}

float App::blame_column_width() const {
    return stand_ins.blame_column_width;
}

} // namespace zand::app
