// The footnote section at the end of a Markdown document: the definitions in
// the order of their first reference, numbered as their references read
// ("[1]", "[2]", …), each ending in a back arrow to its reference.

#include "zand-preview/markdown/markdown_builder.h"

#include <algorithm>

namespace zand::preview {
namespace {

// Appends `text` with flags 0 and `link`, extending the last run when it
// has the same style.
void append_plain(InlineText& t, std::string_view text, uint16_t link) {
    t.text.append(text);
    if (!t.spans.empty() && t.spans.back().flags == 0 && t.spans.back().link == link)
        t.spans.back().end = t.text.size();
    else
        t.spans.push_back(StyleSpan{t.text.size(), 0, link});
}

} // namespace

void append_footnote_section(MarkdownBuilder& b) {
    if (b.m_footnotes.empty()) return;
    uint64_t end = b.m_source.size();
    b.m_blocks.push_back(block::Rule{});
    b.m_block_ranges.push_back(SourceRange{end, end});

    // By the position of the first reference; never-referenced ones last,
    // in the order they were collected.
    auto number_of = [&](const std::string& label) -> size_t {
        auto it = b.m_label_numbers.find(label);
        return it == b.m_label_numbers.end() ? SIZE_MAX : it->second;
    };
    std::vector<std::pair<size_t, size_t>> order; // (number, index)
    order.reserve(b.m_footnotes.size());
    for (size_t i = 0; i < b.m_footnotes.size(); ++i)
        order.emplace_back(number_of(b.m_footnotes[i].label), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });

    for (auto [n, index] : order) {
        auto& def = b.m_footnotes[index];
        b.m_steps += 1 + def.children.size();
        if (n == SIZE_MAX) {
            b.m_blocks.push_back(block::FootnoteDefinition{std::move(def.label), std::move(def.children)});
            b.m_block_ranges.push_back(SourceRange{def.start, def.end});
            continue;
        }
        std::string number = std::to_string(n);
        if (def.children.empty() || !def.children.back().get<block::Paragraph>())
            def.children.push_back(block::Paragraph{});
        InlineText& last = def.children.back().get<block::Paragraph>()->text;
        if (!last.text.empty()) append_plain(last, " ", 0);
        last.links.push_back("#fnref-" + number);
        append_plain(last, "\xE2\x86\xA9", uint16_t(std::min<size_t>(last.links.size(), MAX_LINK_NUMBER)));
        b.m_blocks.push_back(block::FootnoteDefinition{std::move(number), std::move(def.children)});
        b.m_block_ranges.push_back(SourceRange{def.start, def.end});
    }
}

} // namespace zand::preview
