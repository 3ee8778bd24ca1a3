// The changed parts of each old line of two short texts, for the change
// popup's removed lines: the diff tabs' own computation, so the popup marks
// the same words a diff tab does.

#include "zand-app/git/state/change_popup_view.h"
#include "zand-editor/diff_view.h"

namespace zand::app {

std::vector<std::vector<std::pair<uint64_t, uint64_t>>> diff_two_texts(std::string_view old_text,
                                                                       std::string_view new_text) {
    editor::DiffComputation diff = editor::compute_diff(old_text, new_text);
    std::vector<editor::ColumnRanges> changed(core::split_lines(old_text).size());
    for (size_t h = 0; h < diff.hunks.size(); ++h) {
        if (!diff.inline_changes[h]) continue;
        const uint64_t first = diff.hunks[h].old_start;
        std::vector<editor::ColumnRanges>& lines = diff.inline_changes[h]->old_lines;
        for (uint64_t i = 0; i < lines.size() && first + i < changed.size(); ++i)
            changed[first + i] = std::move(lines[i]);
    }
    return changed;
}

} // namespace zand::app
