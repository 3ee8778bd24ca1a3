#include "zand-editor/document_text.h"

#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::editor {

using namespace zand::platform;

const LargeText* DocumentText::large() const {
    auto* large = std::get_if<std::unique_ptr<LargeText>>(&m_text);
    return large ? large->get() : nullptr;
}

LargeText* DocumentText::large() {
    auto* large = std::get_if<std::unique_ptr<LargeText>>(&m_text);
    return large ? large->get() : nullptr;
}

uint64_t DocumentText::len_chars() const {
    if (const LargeText* t = large()) return t->len_chars();
    return rope()->len_chars();
}

uint64_t DocumentText::len_lines() const {
    if (const LargeText* t = large()) return t->len_lines();
    return rope()->len_lines();
}

uint64_t DocumentText::char_to_line(uint64_t char_offset) const {
    if (const LargeText* t = large()) return t->char_to_line(char_offset);
    return rope()->char_to_line(size_t(char_offset));
}

uint64_t DocumentText::line_to_char(uint64_t line) const {
    line = std::min(line, len_lines() - 1);
    if (const LargeText* t = large()) return t->line_to_char(line).char_offset;
    return rope()->line_to_char(size_t(line));
}

std::string DocumentText::line_text(uint64_t line) const {
    line = std::min(line, len_lines() - 1);
    if (const LargeText* t = large()) return t->read_line(line);
    return rope()->line_string(size_t(line));
}

uint64_t DocumentText::line_len_chars(uint64_t line) const {
    line = std::min(line, len_lines() - 1);
    if (const LargeText* t = large()) return t->line_len_chars(line);
    return rope()->line_len_chars(size_t(line));
}

std::string DocumentText::slice_string(uint64_t start, uint64_t end) const {
    end = std::min(end, len_chars());
    start = std::min(start, end);
    if (const LargeText* t = large()) return t->range_to_string(start, end);
    return rope()->slice_string(size_t(start), size_t(end));
}

uint64_t DocumentText::range_byte_len(uint64_t start, uint64_t end) const {
    if (start >= end) return 0;
    if (const LargeText* t = large()) return t->range_byte_len(start, end);
    const Rope& r = *rope();
    end = std::min<uint64_t>(end, r.len_chars());
    start = std::min(start, end);
    return r.char_to_byte(size_t(end)) - r.char_to_byte(size_t(start));
}

void DocumentText::apply_change(uint64_t at, uint64_t removed, std::string_view inserted) {
    // Both forms clamp alike: an offset past the end is the end, and the
    // removal stops there (clamped before adding, since `at + removed` may wrap).
    uint64_t len = len_chars();
    at = std::min(at, len);
    removed = std::min(removed, len - at);
    if (LargeText* t = large()) {
        t->replace(at, removed, inserted);
        return;
    }
    std::get<Rope>(m_text).replace(size_t(at), size_t(at + removed), inserted);
}

void DocumentText::apply_change_list(std::span<const TextEditSpec> changes) {
    LargeText* t = large();
    if (!t || changes.size() == 1) {
        for (const TextEditSpec& c : changes)
            apply_change(c.at, c.removed, c.inserted);
        return;
    }
    if (changes.empty()) return;
    // In one pass when the changes run one way without interleaving; the
    // batch takes offsets of the unchanged text in ascending order.
    auto chars_of = [](std::string_view s) { return uint64_t(utf8_char_count(s)); };
    std::vector<LargeEdit> edits;
    edits.reserve(changes.size());
    bool ascending = true;
    for (size_t i = 1; i < changes.size() && ascending; ++i)
        ascending = changes[i].at >= changes[i - 1].at + chars_of(changes[i - 1].inserted);
    if (ascending) {
        int64_t delta = 0;
        for (const TextEditSpec& c : changes) {
            uint64_t start = uint64_t(int64_t(c.at) - delta);
            edits.push_back({start, start + c.removed, c.inserted});
            delta += int64_t(chars_of(c.inserted)) - int64_t(c.removed);
        }
        t->apply_sorted_edits(edits);
        return;
    }
    bool descending = true;
    for (size_t i = 1; i < changes.size() && descending; ++i)
        descending = changes[i - 1].at >= changes[i].at + changes[i].removed;
    if (descending) {
        for (size_t i = changes.size(); i-- > 0;)
            edits.push_back({changes[i].at, changes[i].at + changes[i].removed, changes[i].inserted});
        t->apply_sorted_edits(edits);
        return;
    }
    // Interleaved lists: one change at a time, clamped like a single change.
    for (const TextEditSpec& c : changes)
        apply_change(c.at, c.removed, c.inserted);
}

std::optional<TextChange> SelectionTextsLimited::next() {
    if (m_next == 0) return std::nullopt;
    const Replacement& r = m_replacements[--m_next];
    if (m_text.range_byte_len(r.start, r.end) > LARGE_REPLACE_LIMIT) {
        m_too_long = true;
        m_next = 0;
        return std::nullopt;
    }
    return TextChange{.removed = m_text.slice_string(r.start, r.end), .inserted = r.text, .offset = r.start};
}

} // namespace zand::editor
