// Go to Definition and Find References: the name at the caret, the nearest
// definition in the document, a local binding's usages, the jumps into
// loading tabs, and the folder-wide search through the real project search
// and usages worker, ending in a hint, an opened place or the places popup.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/definition/place_search.h"
#include "zand-app/editor/definition/places_popup.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
namespace fs = std::filesystem;

namespace {

// Tests how the name at the caret leads to a jump, a list of places, a filled search panel or a
// hint. Tests on PaneWindow work on text in the window, mostly without a folder, and see their
// results at once. Tests on FolderWindow write real files, and go_to_definition starts a place
// search on another thread that posts its results to a queue; nothing reaches the window until the
// test drains that queue. The order there is to write files, open one with the caret set, start
// the search, call finish_search and then compare.
const syntax::Language& lang(std::string_view id) {
    const syntax::Language* language = syntax::Language::by_name(id);
    ZAND_INVARIANT(language, "known language");
    return *language;
}

// The text comes without a file name, so the language has to be set by hand before a definition
// can be looked up. The returned document belongs to the window.
editor::Document& open_in(PaneWindow& w, std::string_view text, std::string_view language) {
    editor::Document& doc = w.open(text);
    doc.set_language(lang(language));
    return doc;
}

// Line and column count from 0, in characters. Anchor and head are the same, so nothing is
// selected; a column past the line's end would land on a following line.
void caret_to(editor::Document& doc, uint64_t line, uint64_t column) {
    const uint64_t at = doc.text().line_to_char(line) + column;
    doc.set_selection(at, at);
}

// The selection as (line, first column, last column).
struct Selected {
    uint64_t line, start, end;
    bool operator==(const Selected&) const = default;
};
// Both columns are measured from the start of the first selected line, so a selection running into
// the next line shows an end beyond that line's length.
Selected selected(const editor::Document& doc) {
    const core::Selection s = doc.primary();
    const uint64_t line = doc.text().char_to_line(s.start());
    const uint64_t start = doc.text().line_to_char(line);
    return {line, s.start() - start, s.end() - start};
}

// No hint reads as empty text, which lets the tables compare both cases in the same way.
std::string hint(const App& app) {
    return app.notices.hint.text.value_or("");
}

// A window with a folder on disk and an event loop whose posted events the
// test delivers.
struct FolderWindow {
    // Members are built in this order: the root needs the folder, and the app needs the queue.
    test_support::TempDir dir;
    // Made canonical because a temporary folder may be reached through a symbolic link, and the
    // names compared later are relative to this path.
    fs::path root = fs::canonical(dir.path());
    // Shared with the app's loop proxy: the app and its workers post into it, and the test takes
    // events out.
    std::shared_ptr<shell::detail::ProxyQueue> queue = std::make_shared<shell::detail::ProxyQueue>();
    shell::FakeShell shell;
    App app = App::create(shell::LoopProxy(queue), BenchRun{}, config::Settings{});

    FolderWindow() {
        give_window(shell, app);
        // No frame is laid out here, so the areas are given by hand: a gutter of 50 and a text
        // area of 950 fill the width of 1000.
        app.layout.editor_area = {0, PaneWindow::TOP, 1000, 500};
        app.layout.gutter = {0, PaneWindow::TOP, 50, 500};
        app.layout.text_area = {50, PaneWindow::TOP, 950, 500};
        app.fonts.editor_line_height = PaneWindow::ROW;
        app.editor_char_width = PaneWindow::COLUMN;
        // An open folder is what lets a lookup go on into other files.
        app.folder = root;
    }
    // Runs before any member is destroyed. The mutex is needed because a worker may be posting at
    // this moment.
    ~FolderWindow() {
        std::lock_guard lock(queue->mutex);
        queue->closed = true;
    }
    fs::path write(const std::string& name, std::string_view text) {
        fs::path path = root / name;
        // Lets a test pass names such as `src/geom.c` without making the folder first.
        fs::create_directories(path.parent_path());
        editor::test::write_file(path, text);
        return path;
    }
    editor::Document& open(const fs::path& path, uint64_t line, uint64_t column) {
        app.open_path(path);
        // The file is read on the pool.
        drain_until([&] { return !app.active_document()->pending; });
        // Fetched after the load has ended: before that there is no text in which a line and
        // column could be found.
        editor::Document& doc = *app.active_document();
        caret_to(doc, line, column);
        return doc;
    }
    // Hands the posted events to the window until `done`.
    void drain_until(const std::function<bool()>& done) {
        // An idle round sleeps 1 ms, so 20000 of them wait for 20 seconds or more. Running out is
        // not reported here; the caller has to check its condition.
        for (int round = 0; round < 20000 && !done(); ++round) {
            std::deque<std::unique_ptr<shell::UserPayload>> taken;
            {
                std::lock_guard lock(queue->mutex);
                // The events are moved out under the lock and handled after it is released. A
                // handler may post again, and would block on the mutex if it were still held.
                taken.swap(queue->queue);
            }
            // Payloads of another type are dropped along with the batch.
            for (auto& payload : taken)
                if (auto* event = dynamic_cast<UserEvent*>(payload.get())) app.handle_user_event(*event);
            // Sleeps only when nothing came, so a row of events is handled without delay.
            if (taken.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Hands the posted events to the window until its place search is over
    // and the file it opened is read.
    void finish_search() {
        // The end of the search alone is not enough, since it may have opened a file that is still
        // being read. A window without a document has nothing to wait for.
        drain_until([&] {
            const editor::Document* doc = app.active_document();
            return !app.place_search && (!doc || !doc->pending);
        });
        // Ends only this method, not the test that called it; the test goes on with the failure
        // recorded.
        ASSERT_FALSE(app.place_search) << "the search never ended";
    }
    // Relative to the root, as in `src/main.c`; empty when there is no document or it has no path.
    std::string active_name() const {
        const editor::Document* doc = app.active_document();
        return doc && doc->path ? doc->path->lexically_relative(root).string() : std::string();
    }
    // One text for each row, as path:line/highlights with lines from 0: `util.c:0/2` is a row for
    // the first line with two hits in it.
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        if (!app.places_popup) return out;
        for (const navigation::Place& p : app.places_popup->items)
            out.push_back(p.shown_path + ":" + std::to_string(p.line) + "/" +
                          std::to_string(p.highlights.size()));
        return out;
    }
};

} // namespace

TEST(IdentifierAtCaret, WordsSigilsSuffixesAndSelections) {
    struct Case {
        const char* text;
        const char* language;
        // Equal values are a caret. In the `$count` row the caret at 7 stands on the `u`, and the
        // name reaches back to the `$` at 4.
        uint64_t anchor, head;
        const char* name; // empty: none, with the hint
    } cases[] = {
        {"foo bar", "python", 3, 3, "foo"},         // just after the word
        {"foo bar", "python", 0, 0, "foo"},         // on its first char
        {"a + b", "python", 2, 2, ""},              // between two non-word chars
        {"x = $count + 1", "ruby", 7, 7, "$count"}, // the sigil comes along
        {"save!! now", "ruby", 2, 2, "save!"},      // one suffix char at most
        {"foo bar", "python", 4, 7, "bar"},         // a selection as it is
        {"foo bar", "python", 0, 7, ""},            // a selection with a space
        {"1ab", "python", 0, 3, ""},                // one starting with a digit
    };
    for (const Case& c : cases) {
        // Each case gets its own window, so a hint shown by an earlier one can't be mistaken for
        // its own.
        PaneWindow w;
        editor::Document& doc = open_in(w, c.text, c.language);
        doc.set_selection(c.anchor, c.head);
        EXPECT_EQ(w.app.identifier_at_caret().value_or(""), c.name) << c.text << " " << c.anchor;
        // A name that is found must leave no hint behind.
        EXPECT_EQ(hint(w.app), *c.name ? "" : "No name to look up at the cursor") << c.text;
    }
}

TEST(GoToDefinition, TakesTheNearestDefinitionOutsideCommentsAndLiterals) {
    struct Case {
        const char* name;
        const char* text;
        const char* language;
        uint64_t line, column;
        std::optional<Selected> jump; // none: the hint
        const char* hint;
    } cases[] = {
        {"later on the caret's line beats an earlier line",
         "function run() {}\n\n\ngo(run); function run() {}\n", "javascript", 3, 4, Selected{3, 18, 21}, ""},
        {"none above: the first below", "go(run);\n\nfunction run() {}\n\nfunction run() {}\n", "javascript",
         0, 4, Selected{2, 9, 12}, ""},
        {"an assignment at the caret with one above goes up", "count = 0\ndef f():\n    pass\ncount = 5\n",
         "python", 3, 2, Selected{0, 0, 5}, ""},
        {"comments and literals hold none",
         "// struct area is gone\nconst char *s = \"struct area\";\nint x = area(2);\n", "c", 2, 9,
         std::nullopt, "No definition of “area” found"},
        {"the only definition is the caret's", "int area(int w) { return w; }\n", "c", 0, 5, std::nullopt,
         "The cursor is already at the definition of “area”"},
    };
    for (const Case& c : cases) {
        PaneWindow w;
        editor::Document& doc = open_in(w, c.text, c.language);
        caret_to(doc, c.line, c.column);
        // Kept to show that a lookup ending in a hint leaves the caret where it was.
        const core::Selection before = doc.primary();
        w.app.go_to_definition();
        if (c.jump) {
            EXPECT_EQ(selected(doc), *c.jump) << c.name;
        } else {
            EXPECT_EQ(doc.primary(), before) << c.name;
        }
        EXPECT_EQ(hint(w.app), c.hint) << c.name;
        // No folder is open, so a lookup that fails in the document must not leave a search
        // running.
        EXPECT_FALSE(w.app.place_search) << c.name;
    }
}

TEST(GoToDefinition, ALocalBindingListsItsUsagesWithinItsFunction) {
    PaneWindow w;
    editor::Document& doc = open_in(w,
                                    "function f() {\n"
                                    "    let total = 1;\n"
                                    "    total += 2;\n"
                                    "    return total;\n"
                                    "}\n"
                                    "function g() { return total; }\n",
                                    "javascript");
    // Column 9 is inside `total`, which starts at 8; the popup is anchored to the start of the
    // name, not to the caret.
    caret_to(doc, 1, 9);
    w.app.go_to_definition();
    ASSERT_TRUE(w.app.quick_open.places_open());
    ASSERT_TRUE(w.app.places_popup);
    EXPECT_EQ(w.app.places_popup->kind, navigation::PlaceKind::Usages);
    std::vector<uint64_t> lines;
    for (const navigation::Place& p : w.app.places_popup->items)
        lines.push_back(p.line);
    EXPECT_EQ(lines, (std::vector<uint64_t>{2, 3}));
    EXPECT_EQ(w.app.focus, Focus::QuickOpen);
    // The popup sits at the name, its list filtered by the query.
    EXPECT_EQ(w.app.quick_open.places_anchor, doc.text().line_to_char(1) + 8);
    EXPECT_EQ(w.app.quick_open.result_count, 2u);

    // Accepting a row goes there with the name selected.
    w.app.quick_open_move(1);
    w.app.quick_open_accept();
    EXPECT_FALSE(w.app.quick_open.visible);
    EXPECT_EQ(selected(doc), (Selected{3, 11, 16}));

    // A binding nobody uses says so.
    PaneWindow lone;
    editor::Document& alone = open_in(lone, "function f() {\n    let unused = 1;\n}\n", "javascript");
    // The declaration is the only place with this name, so there is no list to open and a hint
    // takes its place.
    caret_to(alone, 1, 9);
    lone.app.go_to_definition();
    EXPECT_FALSE(lone.app.quick_open.places_open());
    EXPECT_EQ(hint(lone.app), "No other usages of “unused” found");
}

TEST(GoToDefinition, AJumpIntoALoadingTabWaitsForItsTextAndDiesWithTheTab) {
    test_support::TempDir dir;
    const fs::path file = fs::canonical(dir.path()) / "a.c";
    editor::test::write_file(file, "int a;\nint b;\nint area(int w);\n");
    // Covers both ends of the wait: the text arrives, or the tab is closed first.
    for (bool close_first : {false, true}) {
        PaneWindow w;
        // A pending document has a path but no text yet. It takes a new id, and the waiting jump
        // must stay tied to this tab.
        w.app.documents.documents.push_back(editor::Document::new_pending(++w.app.documents.last_id, file));
        w.app.documents.active = w.app.documents.documents.size() - 1;
        w.app.go_to_location(2, 4, 4);
        EXPECT_EQ(w.app.after_load_actions.size(), 1u);
        if (close_first) {
            w.app.documents.documents.pop_back();
            // Another tab takes the closed one's place. The jump has to be thrown away and not
            // applied here, which the caret at 0 confirms.
            w.open("other");
            w.app.apply_pending_locations();
            EXPECT_TRUE(w.app.after_load_actions.empty());
            EXPECT_EQ(w.app.active_document()->primary_head, 0u);
            continue;
        }
        // Loading the tab also carries out the jump that waited for it.
        w.app.load_active_tab_if_pending();
        EXPECT_TRUE(w.app.after_load_actions.empty());
        EXPECT_EQ(selected(*w.app.active_document()), (Selected{2, 4, 8}));
    }
}

TEST(GoToDefinition, ALargeDocumentGoesToTheFolderSearch) {
    // Declared before the window, so the file is deleted only after the document that reads it is
    // gone.
    test_support::TempDir dir;
    const fs::path big = dir.path() / "big.c";
    editor::test::write_file(big, "int area(int w);\nint x = area(2);\n");
    PaneWindow w;
    // Built on a large text by hand, as the window's own open would give an ordinary document.
    w.app.documents.documents.push_back(editor::Document::new_document(
        ++w.app.documents.last_id, editor::DocumentText(editor::test::open_large(big))));
    w.app.documents.active = w.app.documents.documents.size() - 1;
    w.app.active_document()->set_language(lang("c"));
    // The definition stands one line above the caret, so a scan of this document would have found
    // it.
    caret_to(*w.app.active_document(), 1, 9);
    w.app.go_to_definition();
    // Not scanned, so not found in it; without a folder that is all.
    EXPECT_EQ(hint(w.app), "No definition of “area” found");
}

TEST(FindReferences, NeedsAFolderThenFillsTheSearchPanelThread) {
    PaneWindow none;
    caret_to(open_in(none, "int area;\n", "c"), 0, 5);
    none.app.find_references();
    EXPECT_EQ(none.app.notices.info.text.value_or(""), "Open a folder first");
    // The search did not start: no query was handed to the results.
    EXPECT_FALSE(none.app.search_panel.results->query);

    PaneWindow w;
    // The test looks at the query and the panel's state, not at any hits, so this folder need not
    // exist.
    w.app.folder = "/srv/project";
    caret_to(open_in(w, "int area;\n", "c"), 0, 5);
    // An old query and the regex switch are set first, to show that both are replaced.
    w.app.search_fields.query.set_text("older");
    w.app.search_panel.regex = true;
    w.app.find_references();
    EXPECT_TRUE(w.app.search_panel.case_sensitive);
    EXPECT_TRUE(w.app.search_panel.whole_word);
    // The name is searched as plain text: as a pattern, the `$` of a name like `$count` would mean
    // something else.
    EXPECT_FALSE(w.app.search_panel.regex);
    EXPECT_EQ(w.app.search_fields.query.text, "area");
    // The query that was there moves into the history, so it can be brought back.
    EXPECT_EQ(w.app.search_fields.query.history.entries, (std::vector<std::string>{"older"}));
    EXPECT_EQ(w.app.sidebar.view, SidebarView::Search);
    ASSERT_TRUE(w.app.search_panel.results->query);
    EXPECT_EQ(w.app.search_panel.results->query->text, "area");
    EXPECT_TRUE(w.app.search_panel.results->query->whole_word);
    // The query is already complete, so the focus goes to the results and not to the field.
    EXPECT_EQ(w.app.focus, Focus::SearchResults);
}

TEST(PlaceSearch, ADefinitionInAnotherFileOpensItWithTheNameSelected) {
    FolderWindow w;
    w.write("geom.c", "int area(int w) { return w * w; }\n");
    const fs::path main_c = w.write("main.c", "int main(void) { return area(3); }\n");
    // Column 25 is inside the call to `area`, which starts at 24. main.c has no definition of it,
    // so the lookup goes on to the folder.
    w.open(main_c, 0, 25);
    w.app.go_to_definition();
    w.finish_search();
    EXPECT_EQ(w.active_name(), "geom.c");
    EXPECT_EQ(selected(*w.app.active_document()), (Selected{0, 4, 8}));
    // With a single definition there is nothing to choose, so it opens without a list.
    EXPECT_FALSE(w.app.quick_open.places_open());
}

TEST(PlaceSearch, DefinitionsInRelatedLanguagesComeFirstFromTheOriginsFolder) {
    {
        FolderWindow w;
        w.write("b/geom.c", "int area(int w) { return w * w; }\n");
        w.write("src/geom.c", "static int area(int w) { return w; }\n");
        // The same name in Python, which is left out as long as definitions in C are found.
        w.write("a/area.py", "def area(w):\n    return w\n");
        const fs::path main_c = w.write("src/main.c", "int main(void) { return area(3); }\n");
        w.open(main_c, 0, 25);
        w.app.go_to_definition();
        w.finish_search();
        // Two candidates are left, so the window stays where it is until one is picked.
        EXPECT_EQ(w.active_name(), "src/main.c");
        // By path alone `b` would come before `src`; the file next to the caller goes first.
        EXPECT_EQ(w.listed(), (std::vector<std::string>{"src/geom.c:0/1", "b/geom.c:0/1"}));
        EXPECT_EQ(w.app.places_popup->kind, navigation::PlaceKind::Definitions);
        EXPECT_EQ(w.app.places_popup->document_title, "src/main.c");
    }
    // None related: all are listed.
    FolderWindow w;
    w.write("a/area.py", "def area(w):\n    return w\n");
    w.write("b/area.py", "def area(w):\n    return 2 * w\n");
    const fs::path main_c = w.write("main.c", "int main(void) { return area(3); }\n");
    w.open(main_c, 0, 25);
    w.app.go_to_definition();
    w.finish_search();
    // Leaving Python out here would leave nothing, so the language no longer filters.
    EXPECT_EQ(w.listed(), (std::vector<std::string>{"a/area.py:0/1", "b/area.py:0/1"}));
}

TEST(PlaceSearch, UsagesListTheOriginFirstWithoutTheDefinitionAndOneRowPerLine) {
    FolderWindow w;
    const fs::path geom =
        w.write("geom.c", "int area(int w) { return w * w; }\nint sq2(void) { return area(2); }\n");
    w.write("util.c", "int twice(int x) { return area(x) + area(x); }\n");
    w.write("main.c", "int main(void) { return area(3); }\n");
    // A mention in a comment is not a usage, so this file must not show up in the list.
    w.write("notes.c", "// area is documented here\n");
    // The caret is on the definition itself, which turns the lookup into one for usages.
    w.open(geom, 0, 5);
    w.app.go_to_definition();
    w.finish_search();
    EXPECT_EQ(w.listed(), (std::vector<std::string>{"geom.c:1/1", "main.c:0/1", "util.c:0/2"}));
    EXPECT_EQ(w.app.quick_open.result_count, 3u);

    // Typing filters the rows; Enter opens the one left at the usage.
    send_input(w.app, text("util"));
    EXPECT_EQ(w.app.quick_open.result_count, 1u);
    send_input(w.app, key(shell::NamedKey::Enter));
    EXPECT_EQ(w.active_name(), "util.c");
    // The usage is selected once the file is read.
    w.drain_until([&] { return !w.app.active_document()->pending; });
    // The line has two calls, and the first one, at columns 26 to 30, is selected.
    EXPECT_EQ(selected(*w.app.active_document()), (Selected{0, 26, 30}));
}

TEST(PlaceSearch, AnUnsavedEditIsSearchedInsteadOfItsFile) {
    FolderWindow w;
    const fs::path geom = w.write("geom.c", "int area(int w) { return w * w; }\n");
    const fs::path util = w.write("util.c", "int twice(int x) { return area(x); }\n");
    w.write("main.c", "int main(void) { return area(3); }\n");
    w.open(util, 0, 0);
    // Selects the whole text, so the insertion below replaces it. The tab then has no call to
    // `area`, while the file on disk still does.
    w.app.active_document()->set_selection(0, w.app.active_document()->text().len_chars());
    w.app.apply_edit_action(
        editor::EditAction::with_text(editor::EditActionKind::InsertText, "int twice;\n"));
    // util.c stays open behind this tab with its edit unsaved. Searching its file instead would
    // give two usages, and with them a list.
    w.open(geom, 0, 5);
    w.app.go_to_definition();
    w.finish_search();
    // One usage left: it opens at once.
    EXPECT_EQ(w.active_name(), "main.c");
    EXPECT_EQ(selected(*w.app.active_document()), (Selected{0, 24, 28}));
}

TEST(PlaceSearch, AMovedCaretOrANewerSearchDropsTheResult) {
    {
        FolderWindow w;
        w.write("geom.c", "int area(int w) { return w * w; }\n");
        const fs::path main_c = w.write("main.c", "int main(void) { return area(3); }\n");
        editor::Document& doc = w.open(main_c, 0, 25);
        w.app.go_to_definition();
        // Moved before any event is drained, so the result can't have been shown yet however fast
        // the worker is.
        caret_to(doc, 0, 2);
        w.finish_search();
        EXPECT_EQ(w.active_name(), "main.c");
        // The dropped search says nothing at all, not even that it ended.
        EXPECT_EQ(hint(w.app), "");
        EXPECT_FALSE(w.app.quick_open.visible);
    }
    FolderWindow w;
    w.write("geom.c", "int area(int w) { return w * w; }\nint zone(int w) { return w; }\n");
    const fs::path main_c = w.write("main.c", "int main(void) { return area(3) + zone(1); }\n");
    editor::Document& doc = w.open(main_c, 0, 25);
    w.app.go_to_definition();
    // A weak pointer, so the test does not keep the first search alive and can see when the window
    // lets go of it.
    std::weak_ptr<PlaceSearch> first = w.app.place_search;
    ASSERT_FALSE(first.expired());
    // The flag is held on its own, because it has to be read after the search object is gone.
    const std::shared_ptr<std::atomic<bool>> stop = first.lock()->stop;
    // Column 36 is inside `zone`, which starts at 34; the new lookup is for another name, so the
    // two results can't be confused.
    caret_to(doc, 0, 36);
    w.app.go_to_definition();
    // The first one is gone, its worker told to stop; only the second shows.
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(stop->load());
    w.finish_search();
    EXPECT_EQ(w.active_name(), "geom.c");
    EXPECT_EQ(selected(*w.app.active_document()), (Selected{1, 4, 8}));
}

TEST(PlaceSearch, NothingFoundGivesTheHintsAndTheTitleFollowsTheFolder) {
    FolderWindow w;
    const fs::path main_c = w.write("main.c", "int main(void) { return nowhere(3); }\n");
    // The name is called but defined nowhere in the folder, so the search ends with no place to
    // show.
    w.open(main_c, 0, 25);
    w.app.go_to_definition();
    w.finish_search();
    EXPECT_EQ(hint(w.app), "No definition of “nowhere” found");

    // A definition nobody calls.
    FolderWindow lone;
    const fs::path geom = lone.write("geom.c", "int area(int w) { return w * w; }\n");
    lone.open(geom, 0, 5);
    lone.app.go_to_definition();
    lone.finish_search();
    // The search started on the definition, so the hint speaks of usages and not of a missing
    // definition.
    EXPECT_EQ(hint(lone.app), "No other usages of “area” found");

    EXPECT_EQ(lone.app.active_document_title(), "geom.c");
    // The file now lies outside the open folder, so the title needs the full path to tell where it
    // is.
    lone.app.folder = "/elsewhere";
    EXPECT_EQ(lone.app.active_document_title(), geom.string());
    // With no folder to compare with, the file name alone is enough.
    lone.app.folder.reset();
    EXPECT_EQ(lone.app.active_document_title(), "geom.c");
}
