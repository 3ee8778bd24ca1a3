// The rope-slice form of visual_column_in_row.

#include "zand-core/char_walk.h"
#include "zand-core/display_width.h"
#include "zand-core/soft_wrap.h"

namespace zand::core {

size_t visual_column_in_row(const RopeSlice& line, const LineWrap& wrap, size_t char_index,
                            size_t tab_width) {
    check_tab_width(tab_width);
    auto row = detail::row_start_of(wrap, char_index);
    // Must come before sub, which clamps both ends: a row start past the line would quietly give
    // an empty walk. A char_index past the end yields the column after the last char.
    detail::check_row_start(row.start, line.len_chars());
    size_t column = row.column;
    walk_chars(line.sub(row.start, char_index), [&](char32_t c) {
        column += char_display_width(c, column, tab_width);
        return true;
    });
    return column;
}

} // namespace zand::core
