#include "zand-editor/whole_text_changes.h"

#include "zand-core/display_width.h"
#include "zand-core/selection_mapping.h"
#include "zand-editor/document.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace zand::editor {

namespace {

// The earlier changes' net length in chars, to count a position in the text
// they left.
int64_t char_delta(const core::TextChange& change, uint64_t removed_chars) {
    return int64_t(platform::utf8_char_count(change.inserted)) - int64_t(removed_chars);
}

// Room for a change per line up front, as far as RESERVED_CHANGES: pages
// never written cost nothing, and a vector grown step by step copies and
// touches every change again. The cap keeps a text of millions of short
// lines that needs no change from reserving gigabytes.
constexpr size_t RESERVED_CHANGES = size_t(1) << 20;
size_t reserved_changes(size_t lines) {
    return std::min(lines, RESERVED_CHANGES);
}

} // namespace

std::vector<core::TextChange> indentation_changes(const platform::Rope& text, uint64_t width, bool to_tabs) {
    width = std::clamp<uint64_t>(width, 1, 8);
    std::vector<core::TextChange> changes;
    changes.reserve(reserved_changes(text.len_lines()));
    int64_t shift = 0;
    platform::RopeLines lines = text.lines();
    uint64_t line_start = 0; // in the original text
    while (std::optional<std::string> line = lines.next()) {
        const uint64_t line_chars = platform::utf8_char_count(*line);
        // Blanks are ASCII: their count is bytes and chars alike.
        const size_t blanks = core::leading_blank_count(std::string_view(*line));
        if (blanks > 0) {
            const std::string_view lead = std::string_view(*line).substr(0, blanks);
            const uint64_t columns = core::rope_slice_prefix_width(lead, blanks, width);
            std::string wanted;
            if (to_tabs) {
                const size_t tabs = lead.find_first_not_of('\t');
                const bool tabs_then_few_spaces =
                    tabs == std::string_view::npos ||
                    (lead.find('\t', tabs) == std::string_view::npos && blanks - tabs < width);
                if (!tabs_then_few_spaces)
                    wanted = std::string(columns / width, '\t') + std::string(columns % width, ' ');
            } else if (lead.find('\t') != std::string_view::npos) {
                wanted = std::string(columns, ' ');
            }
            if (!wanted.empty() && wanted != lead) {
                core::TextChange change{core::RemovedText(std::string(lead)), wanted,
                                        uint64_t(int64_t(line_start) + shift)};
                shift += char_delta(change, blanks);
                changes.push_back(std::move(change));
            }
        }
        line_start += line_chars;
    }
    return changes;
}

std::vector<core::TextChange> line_ending_changes(const platform::Rope& text, core::LineEnding target) {
    const std::string_view wanted = core::line_ending_text(target);
    const uint64_t wanted_chars = wanted.size(); // ASCII
    std::vector<core::TextChange> changes;
    changes.reserve(reserved_changes(text.len_line_breaks()));
    int64_t shift = 0;
    uint64_t chars = 0; // in the original text, up to the chunk's start
    // Leaves, not lines: no line is copied, and a CR LF never straddles two
    // leaves.
    platform::RopeChunks chunks = text.chunks();
    while (std::optional<std::string_view> chunk = chunks.next()) {
        const std::string_view s = *chunk;
        size_t done = 0; // bytes of the chunk counted into `chars`
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\r' && s[i] != '\n') continue;
            const size_t length = s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
            chars += platform::utf8_char_count(s.substr(done, i - done));
            done = i + length;
            const std::string_view found = s.substr(i, length);
            if (found != wanted) {
                changes.push_back(
                    {core::RemovedText(found), std::string(wanted), uint64_t(int64_t(chars) + shift)});
                shift += int64_t(wanted_chars) - int64_t(length);
            }
            chars += length;
            i += length - 1;
        }
        chars += platform::utf8_char_count(s.substr(done));
    }
    return changes;
}

platform::ErrorOr<void> apply_whole_text_changes(Document& doc, std::vector<core::TextChange> changes) {
    if (changes.empty()) return {};
    core::EditStep step;
    step.primary_before = doc.primary();
    step.primary_after = core::map_range_through_changes(doc.primary_anchor, doc.primary_head, changes);
    step.changes = std::move(changes);
    step.time = core::MonotonicInstant::now();
    step.no_merge = true;
    const core::Selection after = step.primary_after;
    if (platform::ErrorOr<void> applied = doc.apply_edit(std::move(step)); !applied) return applied;
    doc.set_selection(after.anchor, after.head);
    return {};
}

} // namespace zand::editor
