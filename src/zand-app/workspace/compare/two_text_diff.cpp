// The changed parts of each old line of two short texts, for the change
// popup's removed lines.

#include "zand-app/git/change_popup_view.h"
#include "zand-app/workspace/compare/diff_hunks.h"

namespace zand::app {

std::vector<std::vector<std::pair<uint64_t, uint64_t>>> diff_two_texts(std::string_view old_text,
                                                                       std::string_view new_text) {
    const uint64_t old_lines = core::split_lines(old_text).size();
    const uint64_t new_lines = core::split_lines(new_text).size();
    DiffHunksWithInline diff = diff_hunks_with_inline(old_text, new_text, {0, old_lines}, {0, new_lines});
    LineChanges changed(old_lines);
    for (size_t h = 0; h < diff.hunks.size() && h < diff.inline_changes.size(); ++h) {
        if (!diff.inline_changes[h]) continue;
        const uint64_t first = diff.hunks[h].old_start;
        LineChanges& lines = diff.inline_changes[h]->old_lines;
        for (uint64_t i = 0; i < lines.size() && first + i < old_lines; ++i)
            changed[first + i] = std::move(lines[i]);
    }
    return changed;
}

} // namespace zand::app
