// A diff tab's columns, the followed side's title and the followed caret's
// line.

#include "zand-app/app/app.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/cached_message.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

// Line breaks + 1: a gutter holds the digits of the last line number.
uint64_t numbered_lines(const platform::Rope& text) {
    return uint64_t(text.len_line_breaks()) + 1;
}

// Counts decimal digits; 0 has one, 9 one, 10 two and 1200 four.
uint64_t digits(uint64_t n) {
    uint64_t count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

} // namespace

// From left to right: left text, strip of 22, left gutter, middle strip of 36, right gutter, strip
// of 22, right text. The offsets 58 and 80 below are sums of these strips.
DiffColumns diff_view_columns(render::Rect area, const editor::DiffView& view, float advance) {
    const uint64_t lines = std::max(numbered_lines(view.left.text), numbered_lines(view.right.text));
    // Both gutters take the width of the longer side's numbers, at least two digits: 1200 lines
    // with an advance of 8 give 4 * 8 + 20 = 52.
    const float gutter = std::round(advance * float(std::max<uint64_t>(digits(lines), 2)) + 20);
    // An area 1000 wide with gutters of 52 leaves (1000 - 184) / 2 = 408 for each text. An area
    // too narrow gives 0.
    const float text = std::floor(std::max((area.width - (2 * gutter + 22 + 36 + 22)) / 2, 0.0f));
    const float right_edge = area.x + area.width;
    const float y = area.y + DIFF_HEADER_HEIGHT;
    const float h = std::max(area.height - DIFF_HEADER_HEIGHT, 0.0f);
    auto rect = [&](float x, float w) { return render::Rect{x, y, w, h}; };
    DiffColumns c;
    c.left_column = rect(area.x, text + 22 + gutter);
    c.left_gutter = rect(area.x + text + 22, gutter);
    c.left_text = rect(area.x, text);
    const float right_column_x = area.x + text + gutter + 58;
    c.right_column = rect(right_column_x, right_edge - right_column_x);
    c.right_gutter = rect(right_column_x, gutter);
    const float right_text_x = area.x + text + 2 * gutter + 80;
    // Measured to the right edge, so the pixel lost by rounding down goes to the right text.
    c.right_text = rect(right_text_x, std::max(right_edge - right_text_x, 0.0f));
    c.header = render::Rect{area.x, area.y, area.width, DIFF_HEADER_HEIGHT};
    c.body = rect(area.x, area.width);
    c.left_strip = rect(area.x + text, 22);
    c.middle_strip = rect(area.x + text + 22 + gutter, 36);
    c.right_strip = rect(area.x + text + 2 * gutter + 58, 22);
    return c;
}

std::string worktree_side_label(bool unsaved) {
    return std::string(unsaved ? ZAND_CACHED_MESSAGE("git-diff-side-worktree-unsaved")
                               : ZAND_CACHED_MESSAGE("git-diff-side-worktree"));
}

// The caret belongs to the ordinary tab that has the right side's file open, not to the diff tab.
// None when the right side lacks the focus or a file, or when no such tab is open.
std::optional<uint64_t> diff_followed_caret_line(const App& app, size_t tab) {
    if (tab >= app.documents.documents.size()) return std::nullopt;
    const editor::Document& diff = app.documents.documents[tab];
    if (!diff.diff_tab) return std::nullopt;
    const editor::DiffView& view = diff.diff_tab->view;
    if (!view.right_focused || !view.right.path) return std::nullopt;
    for (const editor::Document& doc : app.documents.documents) {
        if (doc.diff_tab || doc.log_tab || !doc.path || !config::paths_equal(*doc.path, *view.right.path)) continue;
        // The caret is limited to the text's length before it is turned into a line.
        const uint64_t caret = std::min<uint64_t>(doc.primary().head, doc.text().len_chars());
        return doc.text().char_to_line(caret);
    }
    return std::nullopt;
}

} // namespace zand::app
