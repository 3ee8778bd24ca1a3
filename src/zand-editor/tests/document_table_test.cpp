#include "zand-editor/document.h"
#include "zand-editor/line_visitors.h"
#include "zand-syntax/language.h"

#include "zand-editor/testing/large_text_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zand::editor {
namespace {

using core::Selection;
using test::open_large;
using test::TempDir;
using test::write_file;

Document doc_of(std::string_view file_name, std::string_view text) {
    Document doc = Document::new_document(1, Rope(text));
    doc.set_language(syntax::language_for_file_name(file_name));
    return doc;
}

void replace(Document& doc, uint64_t at, uint64_t removed, std::string inserted) {
    EditStep step;
    step.changes.push_back({doc.text().slice_string(at, at + removed), std::move(inserted), at});
    ASSERT_TRUE(doc.apply_edit(std::move(step)));
}

std::vector<uint64_t> starts(const std::shared_ptr<const core::TableLayout>& layout) {
    return layout ? layout->column_starts : std::vector<uint64_t>{};
}

TEST(DocumentTable, SeparatorByLanguageAndFirstLine) {
    struct Case {
        std::string_view file, text;
        std::optional<char32_t> separator;
    } cases[] = {
        {"t.csv", "a;b;c,d\nx", U';'},                                // two semicolons against one comma
        {"t.csv", "a,b;c", U','},      {"t.csv", "abc\na;b;c", U','}, // only the first line counts
        {"t.csv", "", U','},           {"t.tsv", "a,b", U'\t'},       {"t.txt", "a,b", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table_separator(doc_of(c.file, c.text)), c.separator) << c.text;

    // Texts above 2 MiB and large documents get no layout.
    std::string big;
    while (big.size() <= core::TABLE_TEXT_LIMIT)
        big += "cell\tcell\n";
    Document too_big = doc_of("t.tsv", big);
    EXPECT_EQ(table_separator(too_big), std::nullopt);
    EXPECT_EQ(too_big.build_table_layout(4), nullptr);
    EXPECT_FALSE(too_big.table_state.has_value());
    Document fits = doc_of("t.tsv", big.substr(0, core::TABLE_TEXT_LIMIT));
    EXPECT_NE(fits.build_table_layout(4), nullptr);

    TempDir dir;
    write_file(dir / "big.tsv", "a\tb\n");
    Document large = Document::new_document(1, DocumentText(open_large(dir / "big.tsv")));
    large.set_language(syntax::language_for_file_name("big.tsv"));
    EXPECT_EQ(large.build_table_layout(4), nullptr);
    EXPECT_EQ(large.table_layout(4), nullptr);
}

TEST(DocumentTable, LayoutIsCachedAndFollowsEdits) {
    Document doc = doc_of("t.csv", "abc,x\na,y\n");
    auto first = doc.build_table_layout(4);
    EXPECT_EQ(starts(first), (std::vector<uint64_t>{0, 5}));
    EXPECT_EQ(doc.build_table_layout(4), first); // same version and tab width: the cached value

    // Typing into the widest cell updates from its line alone.
    uint64_t scanned = core::table_scan_chars();
    replace(doc, 1, 0, "zz");
    EXPECT_EQ(starts(doc.build_table_layout(4)), (std::vector<uint64_t>{0, 7}));
    EXPECT_LT(core::table_scan_chars() - scanned, 20u);
    EXPECT_EQ(starts(first), (std::vector<uint64_t>{0, 5})); // a handed-out layout stays as it was

    // Deleting from the only widest cell rebuilds in full, to the same answer.
    replace(doc, 0, 4, "");
    EXPECT_EQ(starts(doc.build_table_layout(4)), (std::vector<uint64_t>{0, 3}));
    EXPECT_EQ(doc.table_state->widths, (std::vector<uint64_t>{1, 1}));

    // The read-only accessor answers from the cache, or builds without keeping.
    EXPECT_EQ(doc.table_layout(4), doc.build_table_layout(4));
    Document tabs = doc_of("t.tsv", "a\tb\n\tc");
    auto cached = tabs.build_table_layout(4);
    auto other = tabs.table_layout(8);
    EXPECT_NE(other, cached);
    EXPECT_EQ(*other, *cached); // no tab inside a cell: the same columns
    EXPECT_EQ(tabs.table_layout_cache.tab_width, 4u);

    // Another language drops the state and caches the absence.
    doc.set_language(syntax::language_for_file_name("t.txt"));
    EXPECT_EQ(doc.build_table_layout(4), nullptr);
    EXPECT_FALSE(doc.table_state.has_value());
    EXPECT_TRUE(doc.table_layout_cache.valid);
}

TEST(DocumentTable, RandomEditsMatchAFreshBuild) {
    std::mt19937 rng(2604);
    const char* pieces[] = {"a", "bbb", ",", ",", ";", "\n", "\r\n", "\"", "\t", "cccccc"};
    auto random_text = [&](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += pieces[rng() % std::size(pieces)];
        return s;
    };
    Document doc = doc_of("t.csv", random_text(300));
    for (int edit = 0; edit < 300; ++edit) {
        uint64_t len = doc.text().len_chars();
        uint64_t at = rng() % (len + 1);
        replace(doc, at, std::min<uint64_t>(rng() % 8, len - at), random_text(rng() % 3));
        uint64_t tab = 1 + rng() % 2 * 3;
        auto layout = doc.build_table_layout(tab);
        Document fresh = doc_of("t.csv", doc.text().rope()->to_string());
        ASSERT_EQ(starts(layout), starts(fresh.build_table_layout(tab))) << "edit " << edit;
        ASSERT_EQ(doc.table_state->counts, fresh.table_state->counts) << "edit " << edit;
    }
}

TEST(DocumentTable, MeasuringThroughTheLayout) {
    Document doc = doc_of("t.csv", "abc,x\na,y");
    auto layout = doc.build_table_layout(4);
    EXPECT_EQ(doc.line_prefix_width(layout.get(), 1, 2, 4), 5u); // y starts at column 5
    EXPECT_EQ(doc.line_prefix_width(nullptr, 1, 2, 4), 2u);
    EXPECT_EQ(doc.line_char_at_column(layout.get(), 1, 5, 4), 2u);
    EXPECT_EQ(doc.line_char_at_column(nullptr, 1, 5, 4), 3u);
    EXPECT_EQ(widest_line_addition(layout.get()), 5u);
    EXPECT_EQ(widest_line_addition(nullptr), 0u);

    // Down from x (column 5) lands before y, not at the end of the line.
    doc.set_selection(4, 4);
    doc.move_vertically(1, SelectionExtend::Move, 4);
    EXPECT_EQ(doc.primary(), (Selection{8, 8}));
    doc.move_vertically(-1, SelectionExtend::Move, 4);
    EXPECT_EQ(doc.primary(), (Selection{4, 4}));

    // A table is never soft-wrapped.
    EXPECT_FALSE(doc.refresh_wrap_rows(SoftWrap::On, 2, 4));
    EXPECT_FALSE(doc.rows().has_wrap_table());
    Document plain = doc_of("t.txt", "abc,x\na,y");
    EXPECT_TRUE(plain.refresh_wrap_rows(SoftWrap::On, 2, 4));
}

std::vector<Selection> selections_of(const Document& doc, uint64_t* primary = nullptr) {
    SelectionSet set = doc.selection_snapshot();
    if (primary) *primary = set.primary;
    return set.selections;
}

TEST(DocumentTable, BoxSelectionOverLinesOfDifferentWidths) {
    // Lines 2 to 6 are 3, 10, 0, 8 and 2 columns wide.
    Document doc = doc_of("t.txt", "zero\none\nabc\n0123456789\n\nabcdefgh\nxy\nlast");
    const uint64_t s3 = doc.text().line_to_char(3), s5 = doc.text().line_to_char(5),
                   s6 = doc.text().line_to_char(6);
    doc.box_selection(2, 4, 6, 6, 4);
    uint64_t primary = 0;
    EXPECT_EQ(selections_of(doc, &primary),
              (std::vector<Selection>{{s3 + 4, s3 + 6}, {s5 + 4, s5 + 6}, {s6 + 2, s6 + 2}}));
    EXPECT_EQ(primary, 2u); // the head line's caret, although the line is short
    ASSERT_TRUE(doc.box_selection_state.has_value());
    EXPECT_EQ(doc.box_selection_state->anchor_line, 2u);
    EXPECT_EQ(doc.box_selection_state->head_column, 6u);
    EXPECT_EQ(doc.box_selection_state->primary, (Selection{s6 + 2, s6 + 2}));
    EXPECT_EQ(doc.box_selection_state->version, doc.version());

    // Dragged right to left: the heads come first.
    doc.box_selection(2, 6, 6, 4, 4);
    EXPECT_EQ(selections_of(doc),
              (std::vector<Selection>{{s3 + 6, s3 + 4}, {s5 + 6, s5 + 4}, {s6 + 2, s6 + 2}}));

    // A line that just reaches the left column gets a caret; hidden lines none.
    doc.box_selection(3, 0, 5, 2, 4);
    const uint64_t s4 = doc.text().line_to_char(4);
    EXPECT_EQ(selections_of(doc), (std::vector<Selection>{{s3, s3 + 2}, {s4, s4}, {s5, s5 + 2}}));
    doc.set_folds({{3, 4, s3 + 10, s4}});
    doc.box_selection(3, 0, 5, 2, 4);
    EXPECT_EQ(selections_of(doc), (std::vector<Selection>{{s3, s3 + 2}, {s5, s5 + 2}}));

    // Lines past the end are clamped to the last.
    doc.box_selection(100, 1, 100, 3, 4);
    const uint64_t s7 = doc.text().line_to_char(7);
    EXPECT_EQ(selections_of(doc), (std::vector<Selection>{{s7 + 1, s7 + 3}}));
}

TEST(DocumentTable, BoxSelectionTakesWholeCellsOfATable) {
    Document doc = doc_of("t.csv", "abc,x\na,y");
    doc.box_selection(0, 5, 1, 6, 4);
    EXPECT_EQ(selections_of(doc), (std::vector<Selection>{{4, 5}, {8, 9}}));
}

TEST(DocumentTable, BoxSelectionKeepsTenThousandAroundTheHead) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "abcdef\n";
    Document doc = doc_of("t.txt", text);
    doc.box_selection(0, 1, 19999, 3, 4);
    uint64_t primary = 0;
    std::vector<Selection> got = selections_of(doc, &primary);
    ASSERT_EQ(got.size(), MAX_SELECTIONS);
    EXPECT_EQ(primary, MAX_SELECTIONS - 1);
    const uint64_t head_start = doc.text().line_to_char(19999);
    EXPECT_EQ(got.back(), (Selection{head_start + 1, head_start + 3}));
    EXPECT_EQ(doc.primary(), got.back());
    EXPECT_TRUE(doc.too_many_cursors);

    // Upwards the head line comes first and the box stops below it.
    doc.box_selection(19999, 1, 0, 3, 4);
    got = selections_of(doc, &primary);
    ASSERT_EQ(got.size(), MAX_SELECTIONS);
    EXPECT_EQ(primary, 0u);
    EXPECT_EQ(got.front(), (Selection{1, 3}));
}

} // namespace
} // namespace zand::editor
