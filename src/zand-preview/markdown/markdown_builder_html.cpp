// The MarkdownBuilder operations that the HTML subset drives: trimming and
// finishing texts, table cells and rows, list items and alignments.

#include "zand-preview/markdown/html_text.h"
#include "zand-preview/markdown/markdown_builder.h"
#include "zand-preview/markdown/markdown_chars.h"

#include "zand-config/white_space.h"
#include "zand-platform/ascii.h"

namespace zand::preview {
namespace {

// Removes white space at both ends of the text; style runs and the source
// map keep describing the same chars.
void trim_inline_text(InlineText& t) {
    // `trimmed` is a view into `t.text`, so subtracting the two data pointers gives the number of
    // bytes cut at the front. The view stays valid because `t.text` is replaced only after the
    // spans and runs are rebuilt.
    std::string_view trimmed = config::trim_white_space(t.text);
    uint64_t lead = uint64_t(trimmed.data() - t.text.data()), keep = trimmed.size();
    if (lead == 0 && keep == t.text.size()) return;
    std::vector<StyleSpan> spans;
    for (const StyleSpan& s : t.spans) {
        // Moves the end left by `lead` and clamps it to the kept length. With "  ab ", `lead` and
        // `keep` are 2: an end of 1 becomes 0 and the span is dropped, an end of 5 becomes 2.
        uint64_t end = std::min(std::max(s.end, lead) - lead, keep);
        if (end > (spans.empty() ? 0 : spans.back().end)) spans.push_back(StyleSpan{end, s.flags, s.link});
    }
    std::vector<SourceRun> runs;
    for (const SourceRun& r : t.source_map) {
        uint64_t start = r.text_offset, end = start + r.len;
        if (r.len == 0) {
            // A run without extent is kept even on either edge of the kept text, where the overlap
            // test below would drop it.
            if (start >= lead && start <= lead + keep)
                runs.push_back(SourceRun{uint32_t(start - lead), r.source_offset, 0});
            continue;
        }
        uint64_t from = std::max(start, lead), to = std::min(end, lead + keep);
        if (from >= to) continue;
        // Bytes cut from the front of a run advance its source offset by the same amount, so text
        // and source stay aligned.
        runs.push_back(SourceRun{uint32_t(from - lead), uint32_t(r.source_offset + (from - start)),
                                 uint32_t(to - from)});
    }
    t.text = std::string(trimmed);
    t.spans = std::move(spans);
    t.source_map = std::move(runs);
}

} // namespace

void MarkdownBuilder::flush_inline() {
    if (m_inline) {
        m_steps += m_inline->text.size() / 64 + 1;
        trim_inline_text(*m_inline);
    }
    finish_inline();
}

void MarkdownBuilder::start_inline(InlineKind kind, uint8_t heading_level) {
    finish_inline();
    open_inline(kind, m_event_start);
    if (kind == InlineKind::Heading) m_heading_level = heading_level;
}

void MarkdownBuilder::end_table_cell() {
    if (m_inline && m_inline_kind == InlineKind::TableCell) flush_inline();
    // The cell's text is finished before its strong style is popped. The flag is cleared even when
    // the style stack is empty, so a later cell can't pop a style it didn't push.
    if (m_strong_pushed && !m_styles.empty()) pop_style();
    m_strong_pushed = false;
}

void MarkdownBuilder::end_table_row() {
    end_table_cell();
    // Finishes an open text of another kind, which `end_table_cell` leaves alone.
    flush_inline();
    if (auto* t = innermost<TableContainer>(); t && !t->current_row.empty()) {
        t->rows.push_back(std::move(t->current_row));
        t->current_row.clear();
    }
}

void MarkdownBuilder::end_list_item() {
    flush_inline();
    if (innermost<ItemContainer>()) end_tag(preview::commonmark::Tag::Item);
}

void MarkdownBuilder::pad_column_alignments(TableContainer& table, size_t count) {
    if (table.alignments.size() < count) table.alignments.resize(count, BlockAlignment::None);
}

void MarkdownBuilder::push_html_alignment(std::string_view tag_text, bool center_element) {
    BlockAlignment current = m_alignment_stack.empty() ? BlockAlignment::None : m_alignment_stack.back();
    BlockAlignment value = current;
    if (center_element) {
        value = BlockAlignment::Center;
    } else if (auto align = html_attribute(tag_text, "align")) {
        for (char& c : *align)
            c = platform::ascii_lower(c);
        if (*align == "left")
            value = BlockAlignment::Left;
        else if (*align == "center")
            value = BlockAlignment::Center;
        else if (*align == "right")
            value = BlockAlignment::Right;
    }
    // One entry is pushed on every call. A missing or unknown `align` value repeats the
    // surrounding alignment.
    m_alignment_stack.push_back(value);
    ++m_steps;
}

} // namespace zand::preview
