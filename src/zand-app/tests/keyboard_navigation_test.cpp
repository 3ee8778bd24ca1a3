// The focused element's own keys on the in-memory shell: the file tree's
// cursor, type-ahead and scrolling over a real folder, quick open's keys,
// and the editor area's keys through the views that may take them first.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/keyboard_navigation.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/tests/markdown_preview_fixture.h"
#include "zand-app/tests/preview_window_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-git/change_markers.h"
#include "zand-platform/testing/temp_folder.h"
#include "zand-preview/table/delimited_table.h"
#include "zand-preview/table/table_sheet.h"
#include "zand-pty/wire_types.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zand;
using namespace zand::app;
using namespace zand::shell;
using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

namespace {

// Drives the app's key handlers for the file tree, quick open and the editor area directly, past
// the window's event routing, and checks what each key left behind: cursor, selection, scroll,
// focus, caret or text. Most cases build a fresh window, tree and folder, so that typed-ahead text
// and scroll do not carry over. The handlers read the held modifiers from the app's input state,
// so these must be set before the key is sent. Time moves only when a test advances the fake
// clock, which makes pauses exact to the millisecond. The last two tests call the tree's prefix
// match and the path-tail comparison as plain functions.
constexpr uint8_t C = 1, S = 2, A = 4;

KeyEvent named(NamedKey k) {
    return KeyEvent{KeyEvent::Kind::Named, k, {}, KeyLocation::Standard};
}
// The kind decides which field counts: Escape only fills the named slot of a character key and
// must not be acted on.
KeyEvent text_key(std::string t) {
    return KeyEvent{KeyEvent::Kind::Character, NamedKey::Escape, std::move(t), KeyLocation::Standard};
}

// A window of 1280 × 820 on the fake shell, with a folder of
// alpha/beta/gamma/f01..f12.txt, docs/ (empty), src/main.c and five files
// at the top.
struct Nav {
    // Declared before the app, so it is built first and destroyed last; the app is tied to it by
    // give_window.
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    test_support::TempFolder dir;

    Nav() {
        test::give_window(shell, app);
        // The leading zero keeps the names in number order under a plain name comparison: without
        // it f10 would come before f2, and the row tables below count on f01 to f12 standing in
        // sequence.
        for (int i = 1; i <= 12; ++i)
            dir.write("alpha/beta/gamma/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt", "");
        dir.mkdir("docs");
        dir.write("src/main.c", "");
        for (const char* name : {"extra.txt", "Makefile", "notes.txt", "readme.md", "rebuild.sh", "zeta.txt"})
            dir.write(name, "");
        // Created after the files are written, so that its listing can include them.
        app.file_tree = MUST(workspace::FileTree::create(dir.path()));
        app.focus = Focus::FileTree;
    }
    workspace::FileTree& tree() { return *app.file_tree; }
    // Opens a folder behind the key handler's back. The set holds full paths, and the rows only
    // follow after the rebuild, so a row index taken before this call may point to another row
    // afterwards.
    void expand(const std::string& folder) {
        tree().expanded.insert(dir / folder);
        workspace::tree_rebuild_rows(tree());
    }
    // Leaves src collapsed on purpose: one case below needs a folder that Right can still expand.
    // The result is 23 rows, from alpha at 0 to zeta.txt at 22.
    void expand_all() {
        for (const char* folder : {"alpha", "alpha/beta", "alpha/beta/gamma", "docs"})
            expand(folder);
    }
    // Looks a row up by its bare name, which works because no two entries of the fixture share
    // one. A missing name marks the test as failed but does not stop it: the case goes on with row
    // 0, so later mismatches may only be follow-ups.
    size_t row(const std::string& name) {
        for (size_t i = 0; i < tree().rows.size(); ++i)
            if (tree().rows[i].entry().name == name) return i;
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    // A missing cursor becomes a text no entry has, so losing the cursor shows up as an ordinary
    // mismatch instead of a bad dereference.
    std::string cursor_name() { return tree().cursor ? tree().rows[*tree().cursor].entry().name : "(none)"; }
    // Replaces all three modifiers at once, so 0 releases whatever an earlier key held.
    void hold(uint8_t mods) {
        app.input_state.modifiers = Modifiers{bool(mods & S), bool(mods & C), bool(mods & A)};
    }
    void tree_key(NamedKey k, uint8_t mods = 0) {
        hold(mods);
        app.tree_handle_key(named(k));
    }
    // Sends the text as a key press, not as committed text, because type-ahead is fed by the
    // tree's key handler. Shift does not change the letter: the caller passes "R" together with S.
    void type(std::string t, uint8_t mods = 0) {
        hold(mods);
        app.tree_handle_key(text_key(std::move(t)));
    }
    // Appends a document with the next free id and makes it the active tab before the relayout, so
    // that the layout is worked out for the new tab.
    editor::Document& open(std::string content) {
        app.documents.documents.push_back(
            editor::Document::new_document(++app.documents.last_id, platform::Rope(content)));
        app.documents.active = app.documents.documents.size() - 1;
        app.relayout();
        return app.documents.documents.back();
    }
    // Ctrl travels twice, in the held modifiers and as the handler's own argument; both come from
    // the same bits so that they cannot disagree.
    void editor_key(NamedKey k, uint8_t mods = 0) {
        hold(mods);
        app.editor_tab_handle_key(named(k), mods & C);
    }
};

} // namespace

// Letters less than 0.8 s apart build one prefix, and the search for it starts at the cursor's own
// row: "r" finds readme.md and "re" still fits it. After a pause the text starts anew and the
// search begins one row further on, so a second "r" reaches rebuild.sh.
TEST(TreeKeys, TypeAheadFindsTheNextRowByItsNameStart) {
    // The pause in after passes before this step's key, so on a first step it would have no
    // earlier key to be measured from.
    struct Step {
        std::string text;
        uint8_t mods = 0;
        std::chrono::milliseconds after{0};
    };
    struct Case {
        const char* what;
        std::string cursor;
        std::vector<Step> steps;
        std::string expect;
    };
    // Several cases tell two behaviours apart by where the cursor ends. With "q" kept, "qr"
    // matches nothing and the cursor stays on notes.txt; had it been dropped, "r" would reach
    // readme.md. Likewise an ignored Ctrl+R leaves "e" alone, which finds extra.txt, while "re"
    // would find readme.md.
    const Case cases[] = {
        {"r then e at once", "alpha", {{"r"}, {"e"}}, "readme.md"},
        {"r, then e a second later looks for e after readme, wrapping",
         "alpha",
         {{"r"}, {"e", 0, 1000ms}},
         "extra.txt"},
        {"just under 0.8 s continues", "alpha", {{"r"}, {"e", 0, 799ms}}, "readme.md"},
        {"0.8 s starts over", "alpha", {{"r"}, {"e", 0, 800ms}}, "extra.txt"},
        {"a repeated letter refines and does not cycle", "alpha", {{"r"}, {"r"}}, "readme.md"},
        {"a repeated letter after a pause moves on", "alpha", {{"r"}, {"r", 0, 1000ms}}, "rebuild.sh"},
        {"a longer prefix moves on from a match that no longer fits",
         "alpha",
         {{"r"}, {"e"}, {"b"}},
         "rebuild.sh"},
        {"wraps from the last row to row 0", "zeta.txt", {{"a"}}, "alpha"},
        {"names are compared lower-cased", "alpha", {{"m"}, {"a"}, {"k"}}, "Makefile"},
        {"Ctrl letters never start it", "alpha", {{"r", C}, {"e"}}, "extra.txt"},
        {"Alt letters never start it", "alpha", {{"r", A}, {"e"}}, "extra.txt"},
        {"Shift letters do, lower-cased", "alpha", {{"R", S}, {"E", S}}, "readme.md"},
        {"an unmatched text is kept and the cursor stays", "notes.txt", {{"q"}, {"r"}}, "notes.txt"},
        {"a control char does nothing", "alpha", {{"r"}, {"\x7f"}, {"e"}}, "readme.md"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Nav n;
        workspace::tree_set_cursor(n.tree(), n.row(c.cursor));
        for (const Step& step : c.steps) {
            n.shell.clock->advance(step.after);
            n.type(step.text, step.mods);
        }
        EXPECT_EQ(n.cursor_name(), c.expect);
    }

    // A found row clears the multi-selection and is scrolled into view.
    Nav n;
    // Room for two rows of 24, so that the last row starts out of view.
    n.app.layout.file_tree.height = 48;
    // Fills the selection first; otherwise the check that it is empty afterwards would prove
    // nothing.
    workspace::tree_select_all(n.tree());
    n.type("z");
    EXPECT_EQ(n.cursor_name(), "zeta.txt");
    EXPECT_TRUE(n.tree().selection.empty());
    // The found row ends flush with the bottom of the list: its lower edge less the height. For
    // row 8 that is 24 × 9 − 48 = 168.
    EXPECT_EQ(n.app.tree_view.scroll_y, 24.0f * float(n.row("zeta.txt") + 1) - 48);
}

// With pages of 4 rows, Page Down takes f01.txt at row 3 to f05.txt at row 7, and Page Up from
// gamma at row 2 stops at 0 instead of going below it.
TEST(TreeKeys, NamedKeysMoveTheCursorAndExpandFolders) {
    struct Case {
        const char* what;
        std::optional<std::string> cursor;
        NamedKey key;
        uint8_t mods;
        std::string expect;
        // The size of the multi-selection, which counts the anchor's row too: Shift+Page Down from
        // row 3 to row 7 selects 5. A move without Shift leaves it empty, not at one.
        size_t selected = 0;
        // The cursor's folder afterwards: expanded or not.
        std::optional<bool> expanded = {};
    };
    using enum NamedKey;
    // Rows: alpha, beta, gamma, f01..f12, docs (expanded, empty), src,
    // extra.txt, Makefile, notes.txt, readme.md, rebuild.sh, zeta.txt. The
    // list is 5 rows high: a page is 4 rows.
    const Case cases[] = {
        {"down", "f01.txt", ArrowDown, 0, "f02.txt"},
        {"down on the last row stays", "zeta.txt", ArrowDown, 0, "zeta.txt"},
        {"up on row 0 stays", "alpha", ArrowUp, 0, "alpha"},
        {"up without a cursor takes row 0", std::nullopt, ArrowUp, 0, "alpha"},
        {"down without a cursor takes row 0", std::nullopt, ArrowDown, 0, "alpha"},
        {"page down is the list less one row", "f01.txt", PageDown, 0, "f05.txt"},
        {"page up stops at row 0", "gamma", PageUp, 0, "alpha"},
        {"page down stops at the last row", "rebuild.sh", PageDown, 0, "zeta.txt"},
        {"end", "alpha", End, 0, "zeta.txt"},
        {"home", "notes.txt", Home, 0, "alpha"},
        {"home without a cursor", std::nullopt, Home, 0, "alpha"},
        {"shift down extends from the anchor", "f01.txt", ArrowDown, S, "f02.txt", 2},
        {"shift page down", "f01.txt", PageDown, S, "f05.txt", 5},
        {"ctrl down moves", "f01.txt", ArrowDown, C, "f02.txt"},
        {"left on an expanded folder collapses it", "beta", ArrowLeft, 0, "beta", 0, false},
        {"left in a folder goes to its folder", "f05.txt", ArrowLeft, 0, "gamma"},
        {"left on a file at depth 0 does nothing", "extra.txt", ArrowLeft, 0, "extra.txt"},
        {"right on a file does nothing", "f01.txt", ArrowRight, 0, "f01.txt"},
        {"right on a file at depth 0 does nothing", "zeta.txt", ArrowRight, 0, "zeta.txt"},
        {"right on an expanded folder goes to its first child", "gamma", ArrowRight, 0, "f01.txt"},
        {"right on an expanded empty folder stays", "docs", ArrowRight, 0, "docs"},
        {"right on a collapsed folder expands it", "src", ArrowRight, 0, "src", 0, true},
        {"other keys do nothing", "notes.txt", F5, 0, "notes.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Nav n;
        n.expand_all();
        // Five rows of 24, which gives the page of 4 rows the table expects.
        n.app.layout.file_tree.height = 120;
        // The name is turned into an index only now, as expanding the folders has shifted the
        // rows.
        workspace::tree_set_cursor(n.tree(), c.cursor ? std::optional(n.row(*c.cursor)) : std::nullopt);
        n.tree_key(c.key, c.mods);
        EXPECT_EQ(n.cursor_name(), c.expect);
        EXPECT_EQ(n.tree().selection.size(), c.selected);
        // The row is looked up again because collapsing or expanding changes the list under it.
        if (c.expanded) { EXPECT_EQ(n.tree().rows[n.row(c.expect)].expanded, *c.expanded); }
    }
}

// A row revealed below pinned ancestors keeps one row of room per level of
// depth above it.
TEST(TreeKeys, RevealingARowLeavesRoomForItsPinnedFolders) {
    // The target is the row the key moves to, not the one named in cursor. Up from f12.txt lands
    // on row 13, whose top is 312; less 72 for alpha, beta and gamma the list scrolls to 240. Down
    // from f08.txt lands on row 11, whose lower edge at 288 less the height of 240 gives 48.
    struct Case {
        const char* what;
        std::string cursor;
        float scroll;
        NamedKey key;
        float expect;
        // The index at which the inline row is inserted. Up from src lands on row 15, so an inline
        // row at 0 or 15 moves it down to 24 × 16, while one at 16 comes after it and leaves 24 ×
        // 15.
        std::optional<size_t> new_entry_row = std::nullopt;
    };
    using enum NamedKey;
    // A list of 10 rows; rows 3 to 14 are f01..f12 at depth 3, then docs
    // and src at depth 0.
    const Case cases[] = {
        {"a row at depth 3 above the view keeps three rows above it", "f12.txt", 400, ArrowUp, 24 * 13 - 72},
        {"a row at depth 0 may sit at the top", "src", 500, ArrowUp, 24 * 15},
        {"a row in view stays", "f05.txt", 0, ArrowDown, 0},
        {"a row under the pinned folders scrolls down to them", "f03.txt", 48, ArrowUp, 24 * 4 - 72},
        {"a row below the view comes to the bottom", "f08.txt", 0, ArrowDown, 24 * 12 - 240},
        {"the inline row of a new entry above pushes the row down", "src", 500, ArrowUp, 24 * 16, 0},
        {"the inline row of a new entry at the row pushes it down", "src", 500, ArrowUp, 24 * 16, 15},
        {"the inline row of a new entry below changes nothing", "src", 500, ArrowUp, 24 * 15, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Nav n;
        n.expand_all();
        n.app.layout.file_tree.height = 240;
        if (c.new_entry_row) {
            n.app.tree_view.name_edit.emplace();
            n.app.tree_view.new_entry_row = c.new_entry_row;
        }
        workspace::tree_set_cursor(n.tree(), n.row(c.cursor));
        n.app.tree_view.scroll_y = c.scroll;
        // Cleared so that the check below sees the key's own request. It holds even where the
        // scroll stays, since the cursor still moved.
        n.app.needs_redraw = false;
        n.tree_key(c.key);
        EXPECT_EQ(n.app.tree_view.scroll_y, c.expect);
        EXPECT_TRUE(n.app.needs_redraw);
    }
}

// Escape takes one step at a time: the first press drops the selection but keeps cursor and focus,
// and only a press with nothing selected moves the focus to the editor.
TEST(TreeKeys, EscapeFirstReducesTheSelectionThenLeavesForTheEditor) {
    Nav n;
    n.open("text");
    workspace::tree_set_cursor(n.tree(), n.row("extra.txt"));
    n.tree_key(NamedKey::ArrowDown, S);
    n.tree_key(NamedKey::ArrowDown, S);
    // Two Shift+Down presses from extra.txt select it, Makefile and notes.txt. Without this the
    // first Escape could skip straight to the second step.
    ASSERT_EQ(n.tree().selection.size(), 3u);
    n.tree_key(NamedKey::Escape);
    EXPECT_TRUE(n.tree().selection.empty());
    EXPECT_EQ(n.cursor_name(), "notes.txt");
    EXPECT_EQ(n.app.focus, Focus::FileTree);
    n.tree_key(NamedKey::Escape);
    EXPECT_EQ(n.app.focus, Focus::Editor);

    // Without a tab there is no editor to go to.
    Nav empty;
    empty.tree_key(NamedKey::Escape);
    EXPECT_EQ(empty.app.focus, Focus::FileTree);
    // Without a tree the keys go to the editor.
    empty.app.file_tree.reset();
    // Here a plain letter is enough to move the focus, and it does so although no tab is open,
    // unlike Escape with a tree present.
    empty.type("a");
    EXPECT_EQ(empty.app.focus, Focus::Editor);
}

TEST(QuickOpenKeys, EnterArrowsAndEscapeActOnTheListOtherKeysOnTheQuery) {
    struct Case {
        NamedKey key;
        size_t selected;
        bool stays_open;
        Calls calls;
    };
    using enum NamedKey;
    const Case cases[] = {
        {Enter, 0, false, {}}, // runs the chosen command
        {ArrowDown, 1, true, {}}, {ArrowUp, 0, true, {}}, {Escape, 0, false, {}}, {PageDown, 0, true, {}},
        {PageUp, 0, true, {}},    {Home, 0, true, {}},    {End, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key));
        Nav n;
        test::open_document(n.app, "x\n");
        n.app.open_command_palette();
        ASSERT_TRUE(n.app.quick_open.query.set_text(">go to line"));
        // The query is set on the field itself, not typed, so the result list has to be refreshed
        // by hand; otherwise the keys would act on rows of the earlier query.
        n.app.update_quick_open_results();
        // Down needs a second row to move to, or its expected index of 1 could not be reached.
        ASSERT_GE(n.app.quick_open.command_rows.size(), 2u);
        n.app.quick_open_handle_key(named(c.key), "", false);
        EXPECT_EQ(n.app.quick_open.visible, c.stays_open);
        // Enter ran the chosen command, which opened its prompt.
        EXPECT_EQ(n.app.prompt_field.has_value(), c.key == Enter);
        // The selected row is only compared while the list is open; Enter and Escape have closed
        // it.
        if (c.stays_open) { EXPECT_EQ(n.app.quick_open.selected, c.selected); }
        // Home and End move the query's caret; the page keys do nothing.
        if (c.stays_open && c.key != ArrowDown && c.key != ArrowUp) {
            // The query has 11 characters and its caret starts at the end, so End and the page
            // keys leave it at 11 and only Home brings it to 0.
            EXPECT_EQ(n.app.quick_open.query.caret, c.key == Home ? 0u : 11u);
        }
    }
}

TEST(EditorAreaKeys, ModifiersShapeTheEdit) {
    struct Case {
        const char* what;
        std::string text;
        // Character offsets that count line breaks, so 4 in "ab\ncd" lies between c and d. Equal
        // values mean a bare caret.
        uint64_t anchor, head;
        NamedKey key;
        uint8_t mods;
        std::string expect;
        uint64_t expect_anchor, expect_head;
    };
    using enum NamedKey;
    // Extending keeps the anchor and moves the head, as in 7 to 4 over "two". Outdenting removes
    // four of the eight spaces and carries the caret along, from 9 to 5. The Alt+Up and Alt+Down
    // cases check that the text is left alone as well as the caret.
    const Case cases[] = {
        {"ctrl shift left extends by a word", "one two", 7, 7, ArrowLeft, C | S, "one two", 7, 4},
        {"alt up moves no caret", "ab\ncd", 4, 4, ArrowUp, A, "ab\ncd", 4, 4},
        {"alt shift down moves no caret", "ab\ncd", 1, 1, ArrowDown, A | S, "ab\ncd", 1, 1},
        {"alt left still moves", "abc", 3, 3, ArrowLeft, A, "abc", 2, 2},
        {"shift tab outdents", "        x", 9, 9, Tab, S, "    x", 5, 5},
        {"ctrl shift backspace deletes a word", "one two", 7, 7, Backspace, C | S, "one ", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Nav n;
        editor::Document& doc = n.open(c.text);
        doc.set_selection(c.anchor, c.head);
        n.editor_key(c.key, c.mods);
        EXPECT_EQ(doc.text().slice_string(0, doc.text().len_chars()), c.expect);
        EXPECT_EQ(doc.primary_anchor, c.expect_anchor);
        EXPECT_EQ(doc.primary_head, c.expect_head);
    }
}

// The views a tab may show take the keys before its text, in a fixed order.
TEST(EditorAreaKeys, ViewsOfTheTabTakeKeysBeforeTheText) {
    struct Case {
        const char* what;
        std::function<void(App&, editor::Document&)> shown;
        NamedKey key;
        uint8_t mods;
        Calls calls;
        // The caret after the key, from 3 in "abc".
        uint64_t head;
        // The tab shows a table preview of this CSV text.
        const char* table = nullptr;
        // A change popup is open on the tab; the key must close it.
        bool popup = false;
        // The tab is a history tab.
        bool log = false;
        // The tab is a diff tab.
        bool diff = false;
    };
    using enum NamedKey;
    // A setup that does nothing, so the loop can call shown for every case without testing for an
    // empty function.
    auto none = [](App&, editor::Document&) {};
    // For Left the caret tells who got the key: 2 means it reached the text, 3 that a view in
    // front kept it. Escape would leave the caret at 3 either way, so those cases rely on the
    // popup being closed.
    const Case cases[] = {
        {"a table preview uses the key", none, ArrowLeft, C, {}, 3, "1,2\n3,4\n"},
        // An empty sheet has no cell to move to: Esc goes on to the popup.
        {"a key the table preview declines goes on",
         none,
         Escape,
         0,
         {},
         3,
         "",
         true},
        {"no table preview, no call", none, ArrowLeft, 0, {}, 2},
        {"a table preview comes before the history log", none, ArrowLeft, 0, {}, 3, "1,2\n", false, true},
        // The history tab takes it (nothing to move to): the caret stays.
        {"the history log has a key the table preview declines",
         none,
         ArrowLeft,
         0,
         {},
         3,
         "",
         false,
         true},
        // It scrolls sideways; the caret stays.
        {"a diff view",
         none,
         ArrowLeft,
         0,
         {},
         3,
         nullptr,
         false,
         false,
         true},
        {"escape without a preview selection closes the change popup",
         [](App& a, editor::Document& d) { test::show_markdown_preview(a, d, test::PreviewInput::Read); },
         Escape,
         0,
         {},
         3,
         nullptr,
         true},
        {"left goes past a preview to the text",
         [](App& a, editor::Document& d) { test::show_markdown_preview(a, d, test::PreviewInput::Read); },
         ArrowLeft,
         0,
         {},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Nav n;
        editor::Document& doc = n.open("abc");
        doc.set_selection(3, 3);
        // Tests the pointer, not the text: "" still installs a sheet, one without cells, which is
        // how the cases make the table preview decline a key.
        if (c.table) {
            doc.path = "/tmp/table.csv";
            doc.set_preview_mode(editor::PreviewMode::Preview);
            // The sheet is put in as already loaded, so nothing has to be read from the path. The
            // preview is dereferenced here, hence the path and the mode are set first.
            doc.table_preview->source = editor::TableLoaded{std::make_shared<const preview::TableWorkbook>(
                preview::parse_delimited_table(c.table, doc.path))};
        }
        c.shown(n.app, doc);
        if (c.log) doc.log_tab = std::make_unique<GitLogTab>();
        if (c.diff) doc.diff_tab = std::make_unique<editor::DiffTabState>();
        // Carries the document's id, which ties the popup to this tab.
        if (c.popup) n.app.change_markers.popup = git::ChangePopup{0, 1, doc.id, 0};
        n.app.focus = Focus::Editor;
        n.editor_key(c.key, c.mods);
        if (c.popup) {
            EXPECT_FALSE(n.app.change_markers.popup);
        }
        EXPECT_EQ(doc.primary_head, c.head);
        EXPECT_EQ(doc.text().slice_string(0, doc.text().len_chars()), "abc");
    }
}

// A preview that takes the keys scrolls with them; the text stays.
TEST(EditorAreaKeys, APreviewThatTakesTheKeysScrollsWithThem) {
    struct Case {
        const char* what;
        NamedKey key;
        uint8_t mods;
        float from;
        // The scroll after the key: a number, or one of the marks below.
        float to;
    };
    // Marks for targets that depend on the viewport and content heights, known only once the
    // window is laid out. They are negative so as not to be mistaken for a scroll position.
    constexpr float PAGE_ON = -1, TO_END = -2, PAGE_BACK = -3;
    // One line is 1.5 times the font size, so an arrow key scrolls by three font sizes.
    const float line = test::PREVIEW_FONT * 1.5f;
    const Case cases[] = {
        {"page down by 90 % of the view", NamedKey::PageDown, 0, 100, PAGE_ON},
        {"up by two lines", NamedKey::ArrowUp, 0, 100, 100 - 2 * line},
        {"down by two lines", NamedKey::ArrowDown, 0, 100, 100 + 2 * line},
        {"ctrl down to the end", NamedKey::ArrowDown, C, 100, TO_END},
        {"home to the top", NamedKey::Home, 0, 100, 0},
        {"end to the end", NamedKey::End, 0, 100, TO_END},
        {"shift space back a page", NamedKey::Space, S, 1000, PAGE_BACK},
    };
    // Long enough that a page forward from 100 is not cut short by the end of the content, which
    // would hide a wrong page size.
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + "\n\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PreviewWindow w;
        editor::Document& doc = w.open(text, test::PreviewInput::Read);
        w.app.scroll_markdown_preview(c.from);
        w.app.input_state.modifiers = Modifiers{bool(c.mods & S), bool(c.mods & C), false};
        w.app.editor_tab_handle_key(named(c.key), c.mods & C);
        // The furthest scroll puts the last of the content at the bottom of the view, so it is the
        // content's height less the view's.
        const float view = w.md().viewport.height, end = w.md().content_height - view;
        const float expected = c.to == PAGE_ON     ? c.from + 0.9f * view
                               : c.to == TO_END    ? end
                               : c.to == PAGE_BACK ? c.from - 0.9f * view
                                                   : c.to;
        EXPECT_FLOAT_EQ(w.md().shown_scroll(), expected);
        // The caret never left the start, so a key such as Down scrolled the preview without also
        // moving in the text.
        EXPECT_EQ(doc.primary(), (editor::Selection{0, 0}));
    }
}

// Only the name is lower-cased, so the caller must pass a prefix already in lower case: "Make"
// does not match Makefile. A prefix longer than the name does not match either.
TEST(TreeRowMatchesPrefix, TakesTheIndexModuloTheRowsAndLowerCasesTheName) {
    Nav n;
    // A view into the tree's own rows, valid only while nothing rebuilds them.
    std::span<const workspace::TreeRow> rows = n.tree().rows;
    size_t makefile = n.row("Makefile");
    // The wrap lets a search count on past the last row and still get a real row back: with 9 rows
    // and Makefile at 4, index 22 gives row 4.
    RowPrefixMatch match = tree_row_matches_prefix(rows, makefile + 2 * rows.size(), "make");
    EXPECT_TRUE(match.matches);
    EXPECT_EQ(match.row, makefile);
    EXPECT_FALSE(tree_row_matches_prefix(rows, makefile, "Make").matches);
    EXPECT_FALSE(tree_row_matches_prefix(rows, makefile, "makefile.").matches);
}

// A tail is unique when none of the other paths ends in the same k components. Against
// a/src/main.c, the path b/src/main.c shares main.c at k = 1 and src/main.c at k = 2, and differs
// first at k = 3.
TEST(PathTailIsUnique, ComparesTheLastKComponents) {
    using Path = std::vector<std::string>;
    struct Case {
        std::vector<Path> paths;
        Path path;
        size_t k;
        bool unique;
    };
    // When k exceeds a path's length, src/main.c and b/src/main.c still differ because one has a
    // component more. With no other paths the tail is unique even at k = 0.
    const Case cases[] = {
        {{{"a", "src", "main.c"}}, {"b", "src", "main.c"}, 1, false},
        {{{"a", "src", "main.c"}}, {"b", "src", "main.c"}, 2, false},
        {{{"a", "src", "main.c"}}, {"b", "src", "main.c"}, 3, true},
        // Beyond a path's length the whole path counts.
        {{{"src", "main.c"}}, {"b", "src", "main.c"}, 7, true},
        {{{"src", "main.c"}}, {"src", "main.c"}, 7, false},
        {{{"x", "y"}, {"q", "main.c"}}, {"src", "main.c"}, 1, false},
        {{}, {"src", "main.c"}, 1, true},
        {{}, {"src", "main.c"}, 0, true},
    };
    for (const Case& c : cases) {
        PathTailTest result = path_tail_is_unique(c.paths, c.path, c.k);
        EXPECT_EQ(result.unique, c.unique) << c.path.front() << " k=" << c.k;
        // The result hands back the k it was asked about unchanged, even where it is larger than
        // the path.
        EXPECT_EQ(result.k, c.k);
    }
}
