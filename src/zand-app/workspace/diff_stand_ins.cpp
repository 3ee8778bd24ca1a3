// Stand-ins for the changed parts inside changed lines, until the
// comparison tabs exist.

#include "zand-app/app/app.h"
#include "zand-app/workspace/compare/diff_hunks.h"

#include <algorithm>

namespace zand::app {

namespace {

// The lines of the range, clamped to the text.
std::string_view lines_of(std::string_view text, LineRange range) {
    const std::vector<std::string_view> lines = core::split_lines(text);
    const uint64_t start = std::min<uint64_t>(range.start, lines.size());
    const uint64_t end = std::clamp<uint64_t>(range.end, start, lines.size());
    if (start == end) return {};
    const char* from = lines[start].data();
    const char* to = lines[end - 1].data() + lines[end - 1].size();
    return std::string_view(from, size_t(to - from));
}

} // namespace

// The line hunks alone: no hunk is compared inside its lines yet.
DiffHunksWithInline diff_hunks_with_inline(std::string_view old_text, std::string_view new_text,
                                           LineRange old_range, LineRange new_range) {
    DiffHunksWithInline diff;
    diff.hunks = core::diff_texts(lines_of(old_text, old_range), lines_of(new_text, new_range));
    diff.inline_changes.resize(diff.hunks.size());
    return diff;
}

} // namespace zand::app
