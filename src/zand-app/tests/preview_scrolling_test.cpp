// Scrolling the Markdown preview: the source beside it follows into the
// rows of a soft-wrapped line and stops at its own maximum, Preview mode
// leaves the editor alone, and editing keys go back to the source beside
// it.

#include "zand-app/tests/preview_window_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using shell::NamedKey;

namespace {

// A paragraph, a line long enough to wrap many times, and many short
// paragraphs after it.
std::string wrapped_document() {
    std::string text = "intro\n\n";
    for (int i = 0; i < 120; ++i)
        text += "word ";
    text += "\n\n";
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\n\n";
    return text;
}

} // namespace

TEST(PreviewScrolling, BesideTheSourceTheEditorFollowsIntoTheRowsOfAWrappedLine) {
    PreviewWindow w;
    w.app.settings.editor.word_wrap = true;
    editor::Document& doc = w.open(wrapped_document(), PreviewInput::Beside);
    w.app.relayout();
    ASSERT_TRUE(doc.rows().has_wrap_table());
    const uint64_t rows_of_line = 1 + doc.rows().extra_rows_of(2);
    ASSERT_GT(rows_of_line, 2u);
    const PreviewLayout& layout = *w.md().layout;
    ASSERT_EQ(layout.block_lines.at(1), 2u);
    // A quarter of the way from the long line's block to the next one:
    // half way through the long line.
    const float from = layout.top_inset + layout.block_tops[1], to = layout.top_inset + layout.block_tops[2];
    w.app.scroll_markdown_preview(from + (to - from) / 4);
    const float line = layout.source_line_at_y(doc.text().len_lines(), w.md().shown_scroll());
    ASSERT_GT(line, 2);
    ASSERT_LT(line, 3);
    const float first_row = float(doc.rows().row_of_line(2));
    EXPECT_FLOAT_EQ(doc.scroll_y, first_row + (line - 2) * float(rows_of_line));
    EXPECT_GT(doc.scroll_y, first_row + 1);
    EXPECT_LT(doc.scroll_y, first_row + float(rows_of_line) - 1);
    ASSERT_TRUE(w.md().source_sync);
    EXPECT_EQ(w.md().source_sync->document, doc.id);
    EXPECT_FLOAT_EQ(w.md().source_sync->scroll_rows, doc.scroll_y);
    EXPECT_FLOAT_EQ(w.md().source_sync->stamp, layout.content_height + 2 * layout.top_inset);

    // Past the end the last row stops at 60 % of the editor's height.
    w.app.scroll_markdown_preview(1e9f);
    const float line_height = w.app.fonts.editor_line_height;
    EXPECT_FLOAT_EQ(doc.scroll_y, w.app.max_scroll_rows());
    EXPECT_NEAR((float(doc.visual_row_count()) - doc.scroll_y) * line_height,
                0.6f * w.app.layout.editor_area.height, 0.01f);
}

TEST(PreviewScrolling, APreviewAloneScrollsWithoutTheEditor) {
    PreviewWindow w;
    editor::Document& doc = w.open(wrapped_document(), PreviewInput::Read);
    w.app.scroll_markdown_preview(400);
    EXPECT_FLOAT_EQ(w.md().shown_scroll(), 400);
    EXPECT_FLOAT_EQ(doc.scroll_y, 0);
    EXPECT_FALSE(w.md().source_sync);
    // The wheel's delta: positive scrolls up.
    w.app.scroll_preview_by(30);
    EXPECT_FLOAT_EQ(w.md().shown_scroll(), 370);
    w.app.scroll_preview_by(-1e9f);
    EXPECT_FLOAT_EQ(w.md().shown_scroll(), w.md().content_height - w.md().viewport.height);
}

// Beside the source, editing keys and typed text give the keys back to
// the source and go on to it; a space still scrolls.
TEST(PreviewKeys, EditingKeysBesideTheSourceGoOnToIt) {
    struct Case {
        const char* what;
        std::vector<In> inputs;
        std::string text;
        bool focused;
    };
    const Case cases[] = {
        {"typed text", {text("a")}, "a# T\n\nbody\n", false},
        {"enter", {key(NamedKey::Enter)}, "\n# T\n\nbody\n", false},
        {"delete", {key(NamedKey::Delete)}, " T\n\nbody\n", false},
        {"a space scrolls", {key(NamedKey::Space), text(" ")}, "# T\n\nbody\n", true},
        {"right moves the caret only", {key(NamedKey::ArrowRight)}, "# T\n\nbody\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewWindow w;
        editor::Document& doc = w.open("# T\n\nbody\n", PreviewInput::Beside);
        w.app.focus = Focus::Editor;
        w.md().selection = PreviewTextSelection{0, 1};
        for (const In& in : c.inputs)
            send_input(w.app, in);
        EXPECT_EQ(w.content(), c.text);
        EXPECT_EQ(w.md().focused, c.focused);
        EXPECT_EQ(w.md().selection.has_value(), c.focused);
        (void)doc;
    }
}
