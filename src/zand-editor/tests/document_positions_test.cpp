/*
 * Pins down how hidden and wrapped lines change the mapping between character offsets, lines and
 * visual rows. Folds and the line filter both feed the hidden ranges held in rows(), and soft wrap
 * gives a long line several rows. An offset inside a fold moves to the fold's header, and a new
 * filter moves the primary selection to a visible line. Expected values are worked out by hand for
 * small generated documents, so changing the text helpers shifts the numbers in the tests.
 */
#include "zand-editor/document.h"
#include "zand-editor/document_positions.h"

#include <gtest/gtest.h>

using namespace zand::editor;
using zand::platform::Rope;

namespace {

Document numbered(uint64_t lines) {
    std::string text;
    for (uint64_t i = 0; i < lines; ++i)
        text += (i ? "\n" : "") + std::string("line") + std::to_string(i);
    return Document::new_document(1, Rope(text));
}

// The header stays visible and the lines after it, up to last, are hidden. Both end offsets are
// read from the current text, so a fold built here equals a stored one only while the text is
// unchanged.
FoldRange fold(const Document& doc, uint64_t header, uint64_t last) {
    auto end = [&](uint64_t l) { return doc.text().line_to_char(l) + doc.text().line_len_chars(l); };
    return {header, last, end(header), end(last)};
}

} // namespace

TEST(DocumentPositions, ShowOnlyLines) {
    using Ranges = std::vector<HiddenRange>;
    struct Case {
        uint64_t lines;
        std::optional<std::vector<uint64_t>> matches;
        uint64_t limit;
        Ranges hidden;
    };
    const std::vector<Case> cases = {
        {10, std::vector<uint64_t>{3, 7}, 10, {{0, 2}, {4, 6}, {8, 9}}},
        {10, std::vector<uint64_t>{}, 10, {{0, 8}}}, // no match: the last line stays
        {10, std::vector<uint64_t>{}, 5, {{0, 4}}},  // lines past the limit stay visible
        {10, std::vector<uint64_t>{0, 9}, 100, {{1, 8}}},
        {10, std::vector<uint64_t>{2, 20}, 6, {{0, 1}, {3, 5}}},
        {1, std::vector<uint64_t>{}, 10, {}}, // a one-line document is never hidden
        {2, std::vector<uint64_t>{}, 10, {{0, 0}}},
        {10, std::nullopt, 0, {}}, // clears the filter
    };
    for (const Case& c : cases) {
        Document doc = numbered(c.lines);
        doc.show_only_lines(std::vector<uint64_t>{5}, 1, 10); // an earlier filter is replaced
        // An empty match list is not the same as no list: the first can hide lines, the second
        // removes the filter.
        auto span = c.matches ? std::optional<std::span<const uint64_t>>(*c.matches) : std::nullopt;
        doc.show_only_lines(span, c.matches ? c.matches->size() : 0, c.limit);
        EXPECT_EQ(doc.rows().filter_hidden, c.hidden) << c.lines << " lines, limit " << c.limit;
    }
    // The primary selection leaves the hidden lines: to the line after the
    // range, or before it when the range reaches the end.
    Document doc = numbered(10);
    doc.set_selection(doc.text().line_to_char(5), doc.text().line_to_char(5) + 2);
    const std::vector<uint64_t> three{3};
    doc.show_only_lines(three, 1, 10);
    EXPECT_EQ(doc.primary(), (Selection{doc.text().line_to_char(3), doc.text().line_to_char(3)}));
    doc.set_selection(doc.text().line_to_char(1), doc.text().line_to_char(1));
    const std::vector<uint64_t> nine{9};
    doc.show_only_lines(nine, 1, 10);
    EXPECT_EQ(doc.primary_head, doc.text().line_to_char(9));
    // Only a document that shows its source text is filtered.
    doc.markdown_preview_only = true;
    doc.show_only_lines(three, 1, 10);
    EXPECT_EQ(doc.rows().filter_hidden, (std::vector<HiddenRange>{{0, 8}}));
}

TEST(DocumentPositions, FoldsAndOffsets) {
    Document doc = numbered(12);
    doc.set_folds({fold(doc, 1, 2), fold(doc, 4, 9)});
    const uint64_t inside = doc.text().line_to_char(6) + 2;
    const uint64_t end_of_4 = doc.text().line_to_char(4) + 5;
    EXPECT_EQ(Document::move_out_of_fold(doc.rows(), doc.text(), inside), end_of_4);
    EXPECT_EQ(Document::move_out_of_fold(doc.rows(), doc.text(), doc.text().line_to_char(10)),
              doc.text().line_to_char(10));
    EXPECT_EQ(Document::move_out_of_fold(doc.rows(), doc.text(), 9999),
              9999u); // past the end: its line is visible
    // A range from line 0 never moves an offset.
    Document top = numbered(5);
    top.show_only_lines(std::vector<uint64_t>{3, 4}, 2, 5);
    ASSERT_EQ(top.rows().hidden(), (std::vector<HiddenRange>{{0, 2}}));
    EXPECT_EQ(Document::move_out_of_fold(top.rows(), top.text(), 3), 3u);

    // Lines 2 and 5 to 9 are hidden.
    EXPECT_EQ(doc.visual_position_of_char(doc.text().line_to_char(10)), 4u);
    EXPECT_EQ(doc.line_of_visual_row(4), 10u);
    // A row past the end gives the last line.
    EXPECT_EQ(doc.line_of_visual_row(999), 11u);

    // Unfolding the line of an offset removes only the folds that hide it.
    EXPECT_EQ(doc.unfold_line_of_char(doc.text().line_to_char(11)), 11u);
    EXPECT_EQ(doc.rows().folds.size(), 2u);
    EXPECT_EQ(doc.unfold_line_of_char(inside), 6u);
    EXPECT_EQ(doc.rows().folds, (std::vector<FoldRange>{fold(doc, 1, 2)}));
    EXPECT_EQ(doc.rows().hidden(), (std::vector<HiddenRange>{{2, 2}}));
}

TEST(DocumentPositions, WrappedRows) {
    Document doc = Document::new_document(1, Rope("short\n" + std::string(25, 'w') + "\nend"));
    ASSERT_TRUE(doc.refresh_wrap_rows(SoftWrap::On, 10, 4));
    EXPECT_EQ(rows_of_line(doc.rows().row_table(), 1), 3u);
    EXPECT_EQ(rows_of_line(doc.rows().row_table(), 0), 1u);
    EXPECT_EQ(rows_of_line(doc.rows().row_table(), 2), 1u);
    const uint64_t start = doc.text().line_to_char(1);
    // A caret exactly at a break column is on the next row.
    EXPECT_EQ(doc.visual_position_of_char(start + 9), 1u);
    EXPECT_EQ(doc.visual_position_of_char(start + 10), 2u);
    EXPECT_EQ(doc.visual_position_of_char(start + 25), 3u);
    EXPECT_EQ(doc.visual_position_of_char(doc.text().line_to_char(2)), 4u);
    EXPECT_EQ(doc.line_of_visual_row(3), 1u);
    EXPECT_EQ(doc.line_of_visual_row(4), 2u);
}

TEST(DocumentPositions, FoldCandidates) {
    Document doc = numbered(10);
    doc.set_folds({fold(doc, 2, 4)});
    // The first three give nothing: {0, 0} hides no line, {2, 5} shares its header with the
    // existing fold, and {3, 1} ends before it starts.
    const std::vector<std::pair<uint64_t, uint64_t>> candidates = {{0, 0}, {2, 5}, {3, 1}, {6, 8}, {7, 9}};
    FoldCandidates rest = candidates;
    std::vector<FoldRange> found;
    // Each call moves rest past the candidates it has used up, which ends the loop. Found ranges
    // are not added to the document's folds, so {7, 9} is still returned after the overlapping {6,
    // 8}.
    while (auto next = next_unfolded_range(rest, doc.text(), doc.rows().folds))
        found.push_back(*next);
    EXPECT_EQ(found, (std::vector<FoldRange>{fold(doc, 6, 8), fold(doc, 7, 9)}));
    EXPECT_TRUE(rest.empty());

    const std::vector<FoldRange> folds = {fold(doc, 1, 3), fold(doc, 2, 3), fold(doc, 4, 8), fold(doc, 5, 6)};
    EXPECT_EQ(folds_within_lines<FoldRange>(folds, 2, 6), (std::vector<FoldRange>{folds[1], folds[3]}));
    EXPECT_TRUE(folds_within_lines<FoldRange>(folds, 9, 9).empty());
}
