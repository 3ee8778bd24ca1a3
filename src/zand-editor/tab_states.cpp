/*
 * Derives a row count of at least 1 from the stored count, shifted by the last layout entry if
 * there is one.
 */
#include "zand-editor/tab_states.h"

#include <cmath>
#include <limits>

namespace zand::editor {

uint64_t DiffTabState::visual_row_count() const {
    double rows = double(row_count);
    if (!layout.empty()) {
        const auto& last = layout.back();
        rows = std::ceil(rows - double(last[2]) + double(last[0]));
    }
    uint64_t count;
    if (!(rows > 0)) // negative, zero or NaN
        count = 0;
    else if (rows >= 18446744073709551616.0)
        count = std::numeric_limits<uint64_t>::max();
    else
        count = uint64_t(rows);
    return count > 0 ? count : 1;
}

} // namespace zand::editor
