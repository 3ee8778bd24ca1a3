#include "zand-editor/text_columns.h"

#include "zand-editor/testing/large_text_fixture.h"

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
        auto path = dir / "t.txt";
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
    // A base char with 100 combining marks: one cluster of 101 chars, walked
    // 64 chars at a time.
    std::string marks = "x";
    for (int i = 0; i < 100; ++i)
        marks += "\u0301";
    marks += "y\r\nz";
    struct Case {
        std::string text;
        uint64_t offset, before, after, snap;
    } cases[] = {
        {"ab\r\ncd", 4, 2, 5, 4}, // back over CR LF in one step
        {"ab\r\ncd", 2, 1, 4, 2}, // forward over CR LF in one step
        {"ab\r\ncd", 3, 1, 4, 1}, // between CR and LF: no boundary
        {"ab\r\ncd", 0, 0, 1, 0},
        {"ab\r\ncd", 6, 5, 6, 6},
        {"e\u0301x\n\U0001F1E9\U0001F1EA", 0, 0, 2, 0},
        {"e\u0301x\n\U0001F1E9\U0001F1EA", 1, 0, 2, 0},
        {"e\u0301x\n\U0001F1E9\U0001F1EA", 3, 2, 4, 3},
        {"e\u0301x\n\U0001F1E9\U0001F1EA", 4, 3, 6, 4}, // a flag is one step
        {marks, 101, 101 - 64, 102, 101},               // window steps count as boundaries
        {marks, 0, 0, 64, 0},
        {marks, 64, 0, 101, 64},
        {marks, 102, 101, 104, 102},
    };
    for (auto& c : cases) {
        BothForms t(c.text);
        for (auto& text : t.texts) {
            SCOPED_TRACE(::testing::Message() << (text.is_large() ? "large " : "rope ") << c.offset);
            EXPECT_EQ(grapheme_start_before(text, c.offset), c.before);
            EXPECT_EQ(next_grapheme_boundary(text, c.offset), c.after);
            EXPECT_EQ(snap_to_grapheme_boundary(text, c.offset), c.snap);
        }
    }
}
