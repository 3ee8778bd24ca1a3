// What a press in the merge-conflict view asks of that view before its
// owner exists: each query answers what `stand_ins` holds; each operation
// records its call (positions in whole logical pixels).

#include "zand-app/app/app.h"

namespace zand::app {

bool App::merge_view_header_at(float, float) const {
    return stand_ins.merge_view_header;
}

std::optional<size_t> App::merge_view_card_at(float, float) const {
    return stand_ins.merge_view_card;
}

void App::merge_view_select_card(size_t card) {
    stand_ins.record("merge_view_select_card", {int64_t(card)});
}

std::optional<uint64_t> App::merge_view_row_at(float, float) const {
    return stand_ins.merge_view_row;
}

void App::merge_view_scroll_to(float x, float y, bool extend) {
    stand_ins.record("merge_view_scroll_to", {int64_t(x), int64_t(y), int64_t(extend)});
}

} // namespace zand::app
