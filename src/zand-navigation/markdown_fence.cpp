#include "zand-navigation/markdown_fence.h"

#include "zand-config/white_space.h"
#include "zand-editor/large_line_scan.h"
#include "zand-editor/rope_line_walk.h"

namespace zand::navigation {

using namespace zand::editor;

namespace {

struct FenceScan {
    uint64_t line_count;
    bool open = false;
    char fence_char = 0;
    size_t fence_len = 0;

    ScanStep operator()(uint64_t line, uint64_t, std::string_view text) {
        if (line >= line_count) return ScanStep::Stop;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        size_t spaces = text.find_first_not_of(' ');
        if (spaces == std::string_view::npos || spaces > 3) return ScanStep::Continue;
        char c = text[spaces];
        if (c != '`' && c != '~') return ScanStep::Continue;
        size_t run_end = text.find_first_not_of(c, spaces);
        if (run_end == std::string_view::npos) run_end = text.size();
        size_t run = run_end - spaces;
        if (run < 3) return ScanStep::Continue;
        std::string_view rest = text.substr(run_end);
        if (open) {
            if (c == fence_char && run >= fence_len && config::trim_white_space(rest).empty()) open = false;
        } else if (c == '~' || rest.find('`') == std::string_view::npos) {
            // A backtick run with a backtick after it is an inline code span.
            open = true;
            fence_char = c;
            fence_len = run;
        }
        return ScanStep::Continue;
    }
};

} // namespace

bool markdown_fence_open_after(const platform::Rope& text, uint64_t line_count) {
    if (line_count == 0) return false;
    FenceScan scan{line_count};
    visit_rope_lines(text, 0, UINT64_MAX, scan);
    return scan.open;
}

} // namespace zand::navigation
