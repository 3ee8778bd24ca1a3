#include "zand-editor/text_columns.h"

#include "large_text_fixture.h"

#include <gtest/gtest.h>

using namespace zand::editor;
using zand::core::LineCol;

namespace {

// The same text in both document forms.
struct BothForms {
    test::TempDir dir;
    std::vector<DocumentText> texts;

    explicit BothForms(std::string_view utf8) {
        texts.emplace_back(Rope(utf8));
        auto path = dir.file("t.txt");
        test::write_file(path, utf8);
        texts.emplace_back(test::open_large(path));
    }
};

} // namespace

TEST(TextColumns, LineAndColumnInBothForms) {
    BothForms t("ab\r\ncd\n\u4E2D\tx");
    for (auto& text : t.texts) {
        SCOPED_TRACE(text.is_large() ? "large" : "rope");
        EXPECT_EQ(char_to_line_col(text, 0), (LineCol{0, 0}));
        EXPECT_EQ(char_to_line_col(text, 3), (LineCol{0, 2})); // between CR and LF
        EXPECT_EQ(char_to_line_col(text, 4), (LineCol{1, 0}));
        EXPECT_EQ(char_to_line_col(text, 7), (LineCol{2, 0}));
        EXPECT_EQ(char_to_line_col(text, 99), (LineCol{2, 3}));
        EXPECT_EQ(line_prefix_width(text, 2, 2, 4), 4u);
        EXPECT_EQ(line_prefix_width(text, 2, 3, 4), 5u);
        EXPECT_EQ(line_char_at_column(text, 2, 1, 4), 0u);
        EXPECT_EQ(line_char_at_column(text, 2, 3, 4), 1u);
        EXPECT_EQ(line_char_at_column(text, 2, 4, 4), 2u);
    }
}

TEST(TextColumns, GraphemeStepsInBothForms) {
    BothForms t("ab\r\ncd");
    for (auto& text : t.texts) {
        SCOPED_TRACE(text.is_large() ? "large" : "rope");
        EXPECT_EQ(grapheme_start_before(text, 4), 2u);
        EXPECT_EQ(next_grapheme_boundary(text, 2), 4u);
        EXPECT_EQ(snap_to_grapheme_boundary(text, 3), 1u);
        EXPECT_EQ(snap_to_grapheme_boundary(text, 4), 4u);
        EXPECT_EQ(grapheme_start_before(text, 0), 0u);
        EXPECT_EQ(next_grapheme_boundary(text, 6), 6u);
    }
    BothForms marks("e\u0301x\n\U0001F1E9\U0001F1EA");
    for (auto& text : marks.texts) {
        SCOPED_TRACE(text.is_large() ? "large" : "rope");
        EXPECT_EQ(next_grapheme_boundary(text, 0), 2u);
        EXPECT_EQ(grapheme_start_before(text, 3), 2u);
        EXPECT_EQ(snap_to_grapheme_boundary(text, 1), 0u);
        EXPECT_EQ(next_grapheme_boundary(text, 4), 6u);
    }
}
