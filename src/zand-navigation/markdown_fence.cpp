/*
 * Walks the lines from the top, remembering the fence that is open, to tell whether the text after
 * them lies in a code block. markdown_fence_line classifies one line, FenceScan opens or closes
 * its `open` field by the result, and markdown_fence_open_after reads that field once the walk
 * ends.
 */
#include "zand-navigation/markdown_fence.h"

#include "zand-config/white_space.h"
#include "zand-editor/large_line_scan.h"
#include "zand-editor/rope_line_walk.h"

namespace zand::navigation {

using namespace zand::editor;

namespace {

struct FenceScan {
    uint64_t line_count;
    std::optional<MarkdownFenceLine> open;

    ScanStep operator()(uint64_t line, uint64_t, std::string_view text) {
        if (line >= line_count) return ScanStep::Stop;
        auto fence = markdown_fence_line(text);
        if (!fence) return ScanStep::Continue;
        // Inside a block, a fence that does not close it is content: after an opening run of four
        // backticks, a run of three or a "~~~" changes nothing.
        if (open) {
            if (fence->closes(*open)) open.reset();
        } else if (fence->can_open) {
            open = fence;
        }
        return ScanStep::Continue;
    }
};

} // namespace

std::optional<MarkdownFenceLine> markdown_fence_line(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    size_t spaces = text.find_first_not_of(' ');
    if (spaces == std::string_view::npos || spaces > 3) return std::nullopt;
    char c = text[spaces];
    if (c != '`' && c != '~') return std::nullopt;
    size_t run_end = text.find_first_not_of(c, spaces);
    // The run reaches the end of the line, so `rest` is empty and the fence is bare.
    if (run_end == std::string_view::npos) run_end = text.size();
    size_t run = run_end - spaces;
    if (run < 3) return std::nullopt;
    std::string_view rest = text.substr(run_end);
    MarkdownFenceLine fence;
    fence.fence_char = c;
    fence.fence_len = run;
    fence.bare = config::trim_white_space(rest).empty();
    fence.can_open = c == '~' || rest.find('`') == std::string_view::npos;
    return fence;
}

bool markdown_fence_open_after(const platform::Rope& text, uint64_t line_count) {
    if (line_count == 0) return false;
    FenceScan scan{line_count, {}};
    visit_rope_lines(text, 0, UINT64_MAX, scan);
    return scan.open.has_value();
}

} // namespace zand::navigation
