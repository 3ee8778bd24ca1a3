// Bookmarks of the active document: toggling with its notices, the wrapping
// steps to the next and previous one, the places they list as, and clearing.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/navigation/bookmarks.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using W = PaneWindow;
using Op = App::BookmarkOp;

namespace {

std::string notice(const W& w) {
    return w.app.notices.info.text.value_or("");
}

void caret_to_line(editor::Document& doc, uint64_t line) {
    uint64_t at = doc.text().line_to_char(line);
    doc.set_selection(at, at);
}

uint64_t caret_line(const editor::Document& doc) {
    return doc.text().char_to_line(doc.primary_head);
}

} // namespace

TEST(Bookmarks, TogglingTwiceAddsThenRemovesWithANoticeEachTime) {
    W w;
    editor::Document& doc = w.open_lines(20);
    caret_to_line(doc, 7);
    w.app.toggle_bookmark();
    EXPECT_EQ(doc.bookmarks, std::vector<uint64_t>{7});
    EXPECT_EQ(notice(w), "Bookmark added");
    w.app.toggle_bookmark();
    EXPECT_TRUE(doc.bookmarks.empty());
    EXPECT_EQ(notice(w), "Bookmark removed");
}

TEST(Bookmarks, TheMenusAddAndRemoveActOnlyWhenTheyChangeSomething) {
    struct Case {
        Op op;
        std::vector<uint64_t> before, after;
        const char* notice;
    } cases[] = {
        {Op::Add, {2}, {2}, ""},
        {Op::Remove, {}, {}, ""},
        {Op::Add, {}, {2}, "Bookmark added"},
        {Op::Remove, {1, 2}, {1}, "Bookmark removed"},
    };
    for (const Case& c : cases) {
        W w;
        editor::Document& doc = w.open_lines(5);
        caret_to_line(doc, 2);
        doc.bookmarks = c.before;
        w.app.toggle_bookmark(c.op);
        EXPECT_EQ(doc.bookmarks, c.after);
        EXPECT_EQ(notice(w), c.notice);
    }
}

TEST(Bookmarks, ATabThatDoesNotShowItsTextTakesNone) {
    W w;
    editor::Document& doc = w.open("# title\n");
    doc.markdown_preview_only = true;
    w.app.toggle_bookmark();
    EXPECT_TRUE(doc.bookmarks.empty());
    EXPECT_EQ(notice(w), "");
}

TEST(Bookmarks, StepsWrapAroundTheEnds) {
    struct Case {
        std::vector<uint64_t> marks;
        uint64_t from;
        bool next;
        uint64_t to;
    } cases[] = {
        {{3, 10}, 10, true, 3},  {{3, 10}, 10, false, 3}, {{3, 10}, 5, true, 10}, {{3, 10}, 5, false, 3},
        {{3, 10}, 0, false, 10}, {{3, 10}, 19, true, 3},  {{4}, 4, true, 4},      {{4}, 4, false, 4},
    };
    for (const Case& c : cases) {
        W w;
        editor::Document& doc = w.open_lines(20);
        doc.bookmarks = c.marks;
        caret_to_line(doc, c.from);
        // Mid-line: the step lands at the line's start.
        doc.set_selection(doc.primary_head + 2, doc.primary_head + 2);
        w.app.jump_to_bookmark(c.next);
        EXPECT_EQ(doc.primary(),
                  (editor::Selection{doc.text().line_to_char(c.to), doc.text().line_to_char(c.to)}))
            << c.from << (c.next ? " next" : " previous");
    }
}

TEST(Bookmarks, WithoutAnyEveryOperationSaysSo) {
    W w;
    editor::Document& doc = w.open_lines(5);
    caret_to_line(doc, 2);
    const std::string none = "No bookmarks in this file";
    for (auto run : {+[](App& a) { a.jump_to_bookmark(true); }, +[](App& a) { a.jump_to_bookmark(false); },
                     +[](App& a) { a.list_bookmarks(); }, +[](App& a) { a.clear_bookmarks(); }}) {
        w.app.notices.info.text.reset();
        run(w.app);
        EXPECT_EQ(notice(w), none);
        EXPECT_EQ(caret_line(doc), 2u);
    }
    // Without a document: nothing at all.
    w.app.documents.active.reset();
    w.app.notices.info.text.reset();
    w.app.jump_to_bookmark(true);
    w.app.list_bookmarks();
    w.app.clear_bookmarks();
    w.app.toggle_bookmark();
    EXPECT_EQ(notice(w), "");
}

TEST(Bookmarks, ListedPlacesCarryTheLineWithoutIndentationCutTo160Chars) {
    W w;
    std::string long_line = " \t" + std::string(150, 'a') + std::string(50, 'b');
    editor::Document& doc = w.open("first\n" + long_line + "\n    \n\u3000é" + std::string(159, 'c'));
    doc.path = "/tmp/notes.txt";
    doc.bookmarks = {0, 1, 2, 3, 9};
    std::vector<navigation::Place> places = bookmark_places(doc);
    ASSERT_EQ(places.size(), 5u);
    EXPECT_EQ(places[0], (navigation::Place{std::nullopt, "/tmp/notes.txt", "notes.txt", "first", {}, 0}));
    EXPECT_EQ(places[1].preview, std::string(150, 'a') + std::string(10, 'b') + "…");
    EXPECT_EQ(places[1].line, 1u);
    // An indented blank line, and a line of exactly 160 chars after its
    // (ideographic) indentation.
    EXPECT_EQ(places[2].preview, "");
    EXPECT_EQ(places[3].preview, "é" + std::string(159, 'c'));
    // A bookmark past the end of the text lists with an empty preview.
    EXPECT_EQ(places[4].preview, "");
    EXPECT_EQ(places[4].line, 9u);
}

TEST(Bookmarks, ClearingCountsWhatItRemoved) {
    struct Case {
        std::vector<uint64_t> marks;
        const char* notice;
    } cases[] = {{{4}, "Cleared 1 bookmark"}, {{0, 1, 4}, "Cleared 3 bookmarks"}};
    for (const Case& c : cases) {
        W w;
        editor::Document& doc = w.open_lines(5);
        doc.bookmarks = c.marks;
        w.app.clear_bookmarks();
        EXPECT_TRUE(doc.bookmarks.empty());
        EXPECT_EQ(notice(w), c.notice);
    }
}
