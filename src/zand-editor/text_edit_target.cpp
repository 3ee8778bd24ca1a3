#include "zand-editor/text_edit_target.h"

#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::editor {
namespace {

bool has_line_break(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

uint64_t shift_line(uint64_t line, int64_t delta) {
    if (delta >= 0) return line + uint64_t(delta);
    uint64_t down = uint64_t(-delta);
    return line > down ? line - down : 0;
}

} // namespace

ErrorOr<void> DocumentText::apply_change(TextEditTarget& target, uint64_t at, uint64_t removed,
                                         std::string_view inserted) {
    DocumentText& text = target.text;
    // Clamped as the text clamps, so the lines below are those really edited.
    uint64_t len = text.len_chars();
    at = std::min(at, len);
    removed = std::min(removed, len - at);
    uint64_t end = at + removed;
    uint64_t breaks_before = text.len_lines() - 1;
    uint64_t first = text.char_to_line(at);
    uint64_t last = text.char_to_line(end);
    // A removal from one line start to another takes whole lines.
    bool whole_lines = removed > 0 && at == text.line_to_char(first) && end == text.line_to_char(last);

    TRY(text.apply_change(at, removed, inserted));

    uint64_t breaks_after = text.len_lines() - 1;
    int64_t line_delta = int64_t(breaks_after) - int64_t(breaks_before);
    // The chars the text gained: what `inserted` became there, without
    // counting it again.
    uint64_t inserted_chars = text.len_chars() - (len - removed);
    target.rows.move_folds_through_change(at, removed, inserted_chars, has_line_break(inserted), line_delta);
    target.rows.update_wrap_rows(text, first, last, shift_line(last, line_delta));

    std::vector<uint64_t>& marks = target.bookmarks;
    if (!marks.empty()) {
        // Marks on the lines the edit joins into its first line go, and with
        // whole lines removed, the marks on those lines; the first line's
        // mark stays when the edit starts inside it.
        uint64_t lo = whole_lines ? first : first + 1;
        uint64_t hi = whole_lines ? last - 1 : last;
        if (lo <= hi)
            std::erase_if(marks, [&](uint64_t line) { return line >= lo && line <= hi; });
        for (uint64_t& line : marks)
            if (line > hi) line = shift_line(line, line_delta);
        marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    }
    return {};
}

namespace {
// Whether line-based state follows the text, so changes go one at a time.
bool has_line_state(const TextEditTarget& target) {
    const VisualRowMap& rows = target.rows;
    return !rows.folds.empty() || !rows.filter_hidden.empty() || rows.has_wrap_table() ||
           !target.bookmarks.empty();
}
} // namespace

ErrorOr<void> DocumentText::apply_changes(TextEditTarget& target, std::span<const TextChange> changes) {
    if (changes.size() == 1 || has_line_state(target)) {
        for (const TextChange& c : changes)
            TRY(apply_change(target, c.offset, c.removed.len_chars(), c.inserted));
        return {};
    }
    TRY(target.text.apply_changes(changes));
    return {};
}

ErrorOr<void> DocumentText::revert_changes(TextEditTarget& target, std::span<const TextChange> changes) {
    if (!has_line_state(target)) return target.text.revert_changes(changes);
    for (size_t i = changes.size(); i-- > 0;) {
        const TextChange& c = changes[i];
        std::string restored = TRY(c.removed.to_string());
        TRY(apply_change(target, c.offset, platform::utf8_char_count(c.inserted), restored));
    }
    return {};
}

} // namespace zand::editor
