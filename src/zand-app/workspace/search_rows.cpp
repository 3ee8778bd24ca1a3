// Stub: the search panel's rows land here.

#include "zand-app/workspace/search_panel.h"

namespace zand::app {

void SearchPanel::select_row(size_t) {}
std::optional<size_t> SearchPanel::row_target() const {
    return std::nullopt;
}
void rebuild_search_rows(SearchPanel&) {}

} // namespace zand::app
