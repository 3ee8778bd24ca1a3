// Find and copy over the Markdown preview's rendered text: the search
// document and its ids, the find bar running over it, copying and
// selecting all of the preview's text.

#include "zand-app/tests/preview_window_fixture.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/layout/state/layout.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"

#include <gtest/gtest.h>

#include <string>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

uint64_t find_count(PreviewWindow& w, std::string_view query) {
    w.app.set_find_query(query);
    w.app.find_in_file_tab();
    return w.app.find.match_count;
}

} // namespace

TEST(PreviewFind, SearchesTheRenderedTextNotTheSource) {
    PreviewWindow w;
    editor::Document& doc = w.open("Some **bold** text and *more* bold\n", PreviewInput::Read);
    w.app.open_find_bar(false);
    EXPECT_TRUE(w.app.find_bar_visible);
    EXPECT_FALSE(w.app.pane.find.replace_shown);
    EXPECT_EQ(find_count(w, "bold"), 2u);
    EXPECT_EQ(find_count(w, "bold text"), 1u);
    EXPECT_EQ(find_count(w, "**"), 0u);
    EXPECT_EQ(find_count(w, "*more*"), 0u);
    // Steps go from match to match in the preview's text; the source keeps
    // its caret and its scroll.
    find_count(w, "bold");
    EXPECT_EQ(w.app.find.current, 0u);
    w.app.find_step(true);
    EXPECT_EQ(w.app.find.current, 1u);
    w.app.find_step(true);
    EXPECT_EQ(w.app.find.current, 0u);
    EXPECT_EQ(doc.primary(), (editor::Selection{0, 0}));
    EXPECT_EQ(w.app.pane.find.search.scan_doc_id, w.app.preview_search_document()->id);

    // The editor's own text is searched again once the source has the keys.
    doc.read_only = false;
    doc.set_preview_mode(editor::PreviewMode::Source);
    w.app.relayout();
    EXPECT_EQ(find_count(w, "**"), 2u);
}

TEST(PreviewFind, TheSearchDocumentIsBuiltOnceAndItsIdsCountDownFromMinusThree) {
    PreviewWindow w;
    w.open("# Title\n\nSome *text*\n", PreviewInput::Read);
    editor::Document* first = w.app.preview_search_document();
    ASSERT_TRUE(first);
    EXPECT_EQ(int64_t(first->id), -3);
    EXPECT_EQ(first->text().slice_string(0, first->text().len_chars()),
              w.md().layout->text_between(0, w.md().layout->text_len));
    EXPECT_NE(first->text().slice_string(0, first->text().len_chars()).find("Some text"), std::string::npos);
    EXPECT_EQ(w.app.preview_search_document(), first);
    EXPECT_EQ(int64_t(first->id), -3);

    w.md().reset(w.doc().id);
    EXPECT_FALSE(w.app.preview_search_document()) << "no layout after a reset";
    w.lay_out();
    editor::Document* second = w.app.preview_search_document();
    ASSERT_TRUE(second);
    EXPECT_EQ(int64_t(second->id), -4);
}

TEST(PreviewCopy, CopiesThePlainTextBetweenTheSelectionsEnds) {
    PreviewWindow w;
    w.open("Some **bold** text\n", PreviewInput::Read);
    w.app.focus = Focus::Editor;
    EXPECT_FALSE(w.app.copy_preview_selection()) << "no selection";
    // Head before anchor: the same text.
    w.md().selection = PreviewTextSelection{9, 5};
    EXPECT_EQ(w.app.copy_preview_selection(), "bold");
    w.app.copy_selection(false);
    ASSERT_TRUE(w.shell.clipboard->content);
    EXPECT_EQ(w.shell.clipboard->content->bytes, "bold");
    EXPECT_EQ(w.app.notices.info.text, i18n::format_message_current("editor-selection-copied"));
    // A bare caret leaves the clipboard alone and says nothing.
    w.app.notices.info.text.reset();
    w.md().selection = PreviewTextSelection{3, 3};
    EXPECT_FALSE(w.app.copy_preview_selection());
    w.app.copy_selection(false);
    EXPECT_EQ(w.shell.clipboard->content->bytes, "bold");
    EXPECT_FALSE(w.app.notices.info.text);

    w.app.preview_select_all();
    EXPECT_EQ(w.app.copy_preview_selection(), "Some bold text\n");
    EXPECT_TRUE(w.app.clear_preview_selection());
    EXPECT_FALSE(w.app.clear_preview_selection());
    EXPECT_FALSE(w.md().selection);
}
