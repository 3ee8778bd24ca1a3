// The project search panel of a window on the in-memory shell, over a real
// temporary folder: opening it with a seed, searching, the result list's
// selection as results arrive and change, stepping through matches,
// copying a match's line, and the keys of its fields and of its list.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/tests/document_typing.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/search_panel_ops.h"
#include "zand-app/workspace/state/search_restart.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace zand::shell;
namespace fs = std::filesystem;
using workspace::FileMatches;
using workspace::SearchMatch;

namespace {

// A match of `needle` in line `line` of a file whose lines are `text`.
SearchMatch match_at(std::string_view text, uint64_t line, std::string_view needle) {
    // The needle's byte range serves both as the columns and as the highlight, because the preview
    // stands for the whole line: the x of "two x" is at 4, so both ranges are 4 to 5.
    SearchMatch m;
    m.preview = std::string(text);
    m.line = line;
    const size_t at = text.find(needle);
    m.start_column = at;
    m.end_column = at + needle.size();
    m.highlight_start = at;
    m.highlight_end = at + needle.size();
    return m;
}

// Members are destroyed in reverse order: the folder goes before the app, and the app before the
// shell it was given, so keep the shell declared first. A test that starts a search over the disk
// should run it to its end with finish_search before the fixture and its folder go.
struct Panel {
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    test_support::TempDir dir;
    // Read when the members are initialised, before the constructor's body switches the language.
    // With two fixtures alive the inner one saves the English the outer one set, and as it is
    // destroyed first, the outer one still puts back the language from before both.
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    Panel() {
        // Notices, errors and dialog titles are compared with their English texts, so the language
        // must be set before an app call makes one.
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        app.folder = dir.path();
        // The view is shown by plain assignment and not by open_search_panel, so a test starts
        // with no seed taken and no search run.
        app.sidebar.view = SidebarView::Search;
        app.sidebar_visible = true;
        // A list from y 134 (no replace row or filters, a summary line)
        // down to 734: 600 px.
        app.layout.sidebar = {0, 0, 300, 734};
    }
    ~Panel() { i18n::set_current_ui_language(saved_language); }

    // Makes the name's folders first, so names such as src/lib/a.c work. Binary mode keeps the
    // line breaks as given, which the copy test's \r\n case needs. The temporary stream is closed
    // at the end of its statement, so the content is in the file before the path is returned.
    fs::path write(const std::string& name, std::string_view content) {
        fs::path path = dir / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    workspace::SearchResults& results() { return *app.search_panel.results; }
    // Lists groups as a finished search for the query in the fields would.
    void list(std::vector<FileMatches> files, std::string query = "x") {
        // The text goes into the field before the snapshot is taken, so the stored query is the
        // one in the fields, with the panel's options of this moment.
        app.search_fields.query.text = query;
        workspace::SearchResults& r = results();
        r.root = dir.path().string();
        r.query = snapshot_search_query(app.search_panel, app.search_fields);
        r.total = 0;
        for (const FileMatches& f : files)
            r.total += f.matches.size();
        // The total is summed before this move, as the argument no longer holds the groups
        // afterwards.
        r.files = std::move(files);
        // Raised before the rebuild, since the rows take over the revision they were built from.
        // In the other order they would count as built from older results.
        ++r.revision;
        rebuild_search_rows(app.search_panel);
    }
    // The path is absolute and the name serves as the label. match_of and file_of join the same
    // folder and name, so they find this group again.
    FileMatches group(const std::string& name, std::vector<SearchMatch> matches) {
        return FileMatches{(dir / name).string(), name, std::move(matches), false};
    }
    // Runs the search the panel started until it is done.
    void finish_search() {
        // This thread has to poll, or the results stay in the channel. Up to 20000 rounds of at
        // least 1 ms give a search some 20 seconds. The assertion below leaves just this function,
        // so a test that runs out of time is marked failed yet carries on with its next line.
        for (int i = 0; i < 20000 && app.global_search_running(); ++i) {
            app.poll_global_search();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(app.global_search_running());
    }
    std::optional<SearchSelection> selected() const { return app.search_panel.selection; }
    // The number counts matches within the file, not rows: row 4 of list_two_files is match 0 of
    // b.txt.
    SearchSelection match_of(const std::string& name, size_t match) const {
        return {(dir / name).string(), SearchRowKind::Match, match};
    }
    SearchSelection file_of(const std::string& name) const {
        return {(dir / name).string(), SearchRowKind::File, 0};
    }
    void press(const In& in) { (void)send_input(app, in); }
    // Empty both without an open document and for one without a path, so a comparison with a path
    // fails instead of reading a missing value.
    std::string active_path() const {
        const editor::Document* doc = app.active_document();
        return doc && doc->path ? doc->path->string() : std::string();
    }
    // The active document's selected text.
    std::string active_selection() const {
        // The anchor lies after the head when a selection was made backwards, so the two are put
        // in order before slicing. A bare caret gives an empty string.
        const editor::Document* doc = app.active_document();
        if (!doc) return {};
        const uint64_t a = doc->primary_anchor, h = doc->primary_head;
        return doc->text().slice_string(std::min(a, h), std::max(a, h));
    }
};

// Two files, "a.txt" with two matches and "b.txt" with one, on disk too.
void list_two_files(Panel& p) {
    // The rows are 0 for a.txt, 1 and 2 for its matches, 3 for b.txt and 4 for its match; the
    // tests below name rows by these numbers. The listed matches agree with the files on disk, so
    // opening or replacing one finds the x where the list says, and a real search for x gives the
    // same three.
    p.write("a.txt", "one x\ntwo x\n");
    p.write("b.txt", "three x\n");
    p.list({p.group("a.txt", {match_at("one x", 0, "x"), match_at("two x", 1, "x")}),
            p.group("b.txt", {match_at("three x", 0, "x")})});
}

} // namespace

// ---- Opening the panel and starting the search.

TEST(SearchPanelThread, OpeningSeedsTheQueryFromTheEditorAndSearchesTheFolder) {
    Panel p;
    p.write("src/main.c", "int needle = 1;\nreturn needle;\n");
    p.write("notes.txt", "no match here\n");
    p.write("other.txt", "a needle\n");
    editor::Document& doc = open_document(p.app, "needle\n", p.dir / "seed.txt");
    doc.set_selection(0, 6);
    p.app.search_fields.query.text = "older";
    // Starts from the file view, so that the check below sees opening switch the view and not the
    // fixture's preset.
    p.app.sidebar.view = SidebarView::Files;

    p.app.open_search_panel(false);
    EXPECT_EQ(p.app.sidebar.view, SidebarView::Search);
    EXPECT_EQ(p.app.focus, Focus::SearchQuery);
    EXPECT_EQ(p.app.search_fields.query.text, "needle");
    EXPECT_EQ(p.app.search_fields.query.history.entries, std::vector<std::string>{"older"});
    // The seed is one undoable edit.
    EXPECT_EQ(p.app.search_fields.query.undo_stack.size(), 1u);
    p.finish_search();
    // Each file's row and its matches; seed.txt is on disk empty.
    std::vector<std::string> labels;
    for (const FileMatches& f : p.results().files)
        labels.push_back(f.label + " " + std::to_string(f.matches.size()));
    // The groups come in path order, not in the order the files were written. main.c has a needle
    // on both of its lines; notes.txt has none and gets no group. That makes 2 + 3 rows: other.txt
    // and its match are rows 0 and 1, so row 2 is the file row of group 1.
    EXPECT_EQ(labels, (std::vector<std::string>{"other.txt 1", "src/main.c 2"}));
    ASSERT_EQ(p.app.search_panel.rows.size(), 5u);
    EXPECT_EQ(p.app.search_panel.rows[2], (SearchRow{SearchRowKind::File, 1, 0}));
    EXPECT_FALSE(search_query_changed(p.app));

    // The same seed again only selects the query: the results stay.
    const uint64_t revision = p.results().revision;
    // Collapsing the selection first shows that the second opening selects the query anew, rather
    // than finding it still selected.
    p.app.search_fields.query.caret = p.app.search_fields.query.anchor = 0;
    p.app.open_search_panel(true);
    EXPECT_EQ(p.results().revision, revision);
    EXPECT_EQ(p.app.search_fields.query.selected_text(), "needle");
    // With replace, the replace field takes the focus since there is a query.
    EXPECT_TRUE(p.app.search_panel.replace_shown);
    EXPECT_EQ(p.app.focus, Focus::SearchReplace);

    Panel none;
    none.app.folder.reset();
    none.app.open_search_panel(false);
    EXPECT_EQ(none.app.notices.info.text.value_or(""), "Open a folder first");
    EXPECT_EQ(none.app.focus, Focus::Editor);
}

// The word at the caret fills the query selected, as the find bar leaves
// its seed: typing replaces it instead of adding to it.
TEST(SearchPanelThread, TypingReplacesTheQueryTheCaretWordFilled) {
    Panel p;
    p.write("a.txt", "items total\n");
    editor::Document& doc = open_document(p.app, "items\n", p.dir / "seed.txt");
    // A caret without a selection, two characters into the word: the seed is the whole word, not
    // the part after the caret.
    doc.set_selection(2, 2);
    p.app.search_fields.query.text = "older";
    p.app.open_search_panel(false);
    EXPECT_EQ(p.app.search_fields.query.selected_text(), "items");
    // The typed text goes to the focused query field and takes the place of the selected word.
    // Added at the end it would read itemstotal.
    p.press(text("total"));
    EXPECT_EQ(p.app.search_fields.query.text, "total");
    // Opening already started a search in the folder, so it is run to its end before the fixture
    // removes that folder.
    p.finish_search();
}

// The cases run in order on one panel, so a later one starts from what the one before it left: the
// two rows of the literal x( are what the refused include pattern after it has to clear.
TEST(SearchPanelThread, ABadQueryShowsItsErrorAndAnEmptyQueryClearsTheList) {
    Panel p;
    p.write("a.txt", "x(\n");
    struct Case {
        std::string query, include;
        bool regex;
        std::optional<workspace::SearchErrorKind> error;
        std::string error_start;
        size_t rows;
    };
    // As a regular expression x( has an unclosed group; as plain text it is found once, which
    // gives a file row and a match row. [a is an include pattern with an unclosed bracket. The
    // last case empties the include field again, so it tests the empty query alone.
    const Case cases[] = {
        {"x(", "", true, workspace::SearchErrorKind::Regex, "Invalid regular expression: ", 0},
        {"x(", "", false, std::nullopt, "", 2},
        {"x", "[a", false, workspace::SearchErrorKind::Pattern, "Invalid include pattern", 0},
        {"", "", false, std::nullopt, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query + " " + c.include);
        p.app.search_fields.query.text = c.query;
        p.app.search_fields.include.text = c.include;
        p.app.search_panel.regex = c.regex;
        // A restart that is already due. Starting a search directly must drop it, or the same
        // search would be started a second time.
        p.app.search_restart.search_deadline = monotonic_now();
        p.app.start_global_search();
        EXPECT_FALSE(p.app.search_restart.search_deadline);
        p.finish_search();
        EXPECT_EQ(p.results().error.has_value(), c.error.has_value());
        if (c.error) {
            EXPECT_EQ(p.results().error->kind, *c.error);
            EXPECT_TRUE(p.results().error->text.starts_with(c.error_start)) << p.results().error->text;
        }
        EXPECT_EQ(p.app.search_panel.rows.size(), c.rows);
        // The query is stored with the results even when it was refused or empty, so they can
        // still be compared with what the fields hold.
        EXPECT_EQ(p.results().query->text, c.query);
    }
    // Without a folder nothing changes but the restart.
    p.app.folder.reset();
    const uint64_t revision = p.results().revision;
    p.app.search_restart.search_deadline = monotonic_now();
    p.app.start_global_search();
    EXPECT_FALSE(p.app.search_restart.search_deadline);
    EXPECT_EQ(p.results().revision, revision);
}

// ---- The selection as results arrive and change.

TEST(SearchPanel, ASelectedMatchStaysSelectedWhileGroupsArriveBeforeIt) {
    Panel p;
    // The test plays the searching side itself: it keeps the sender and gives the panel the
    // receiver, so groups arrive at exact moments and no search has to run.
    auto [sender, receiver] = platform::make_channel<workspace::SearchMessage>();
    workspace::SearchResults& r = p.results();
    r.root = p.dir.path().string();
    // The last argument is the scope of a refresh. With none, the arriving groups simply join the
    // list; the next test passes one to stand for a search limited to one file.
    r.search.emplace(std::move(receiver), std::make_shared<std::atomic<bool>>(false),
                     std::make_shared<std::atomic<bool>>(false), std::nullopt);
    // Sends one group and then hands the app the progress event, on which it takes what the
    // channel holds. The matches differ in their line, so they can be told apart.
    auto arrive = [&](const std::string& name, size_t matches) {
        std::vector<SearchMatch> found;
        for (size_t i = 0; i < matches; ++i)
            found.push_back(match_at("x", i, "x"));
        ASSERT_TRUE(sender.send(workspace::SearchMessage(p.group(name, std::move(found)))));
        // The search's wake reaches the window as this event.
        UserEvent progress(EventTarget::of(1), UserEvent::GlobalSearchProgress{});
        p.app.handle_user_event(progress);
    };
    arrive("m.txt", 3);
    // m.txt is still alone with its file row at 0, so row 2 is its second match, index 1.
    select_search_row(p.app, 2);
    EXPECT_EQ(p.selected(), p.match_of("m.txt", 1));
    arrive("c.txt", 2);
    arrive("a.txt", 1);
    arrive("z.txt", 1);
    // a, c before m: 2 + 3 rows more above it.
    EXPECT_EQ(p.app.search_panel.row_target(), 7u);
    EXPECT_EQ(p.selected(), p.match_of("m.txt", 1));

    // Folding its file moves it to the file row; dismissing a row selects
    // the one now at its place.
    p.app.search_panel_command(SearchPanelControl::ExpandCollapseAll);
    EXPECT_EQ(p.selected(), p.file_of("m.txt"));
    // There are 4 files with 7 matches in all, so folding leaves 4 rows and unfolding gives 11. A
    // folded match has no row to be selected on, which is why its file row takes over and row 7 is
    // selected anew below.
    EXPECT_EQ(p.app.search_panel.rows.size(), 4u);
    p.app.search_panel_command(SearchPanelControl::ExpandCollapseAll);
    EXPECT_EQ(p.app.search_panel.rows.size(), 11u);
    select_search_row(p.app, 7);
    // Row 7 is match 1 of m.txt. With it gone the former match 2 becomes match 1 and moves up to
    // row 7, so the selection reads the same though it names another match. The total drops from 7
    // to 6.
    p.app.dismiss_search_result(7);
    EXPECT_EQ(p.selected(), p.match_of("m.txt", 1)) << "the match after it moved up";
    EXPECT_EQ(r.total, 6u);
    // Row 5 is m.txt's file row, so the whole group goes: the file row and the two matches left in
    // it. 10 rows become 7, and z.txt's file row moves up to row 5.
    p.app.dismiss_search_result(5);
    EXPECT_EQ(p.selected(), p.file_of("z.txt"));
    EXPECT_EQ(p.app.search_panel.rows.size(), 7u);
}

TEST(SearchPanel, WhenTheSelectedMatchGoesTheRowAtItsPlaceTakesTheSelection) {
    Panel p;
    p.list({p.group("a.txt", {match_at("x", 0, "x")}),
            p.group("m.txt", {match_at("x", 0, "x"), match_at("x", 1, "x"), match_at("x", 2, "x")}),
            p.group("z.txt", {match_at("x", 0, "x")})});
    // Rows 0 and 1 belong to a.txt, 2 to 5 to m.txt, and 6 and 7 to z.txt, so row 4 is match 1 of
    // m.txt.
    select_search_row(p.app, 4);
    ASSERT_EQ(p.selected(), p.match_of("m.txt", 1));
    // A refresh of m.txt finds it without matches now.
    auto [sender, receiver] = platform::make_channel<workspace::SearchMessage>();
    // The scope names m.txt alone, so a.txt and z.txt keep their groups. The search ends without
    // having sent a group for m.txt, which means that the file has no matches any more, and its
    // old group is taken out.
    workspace::RefreshScope refresh;
    platform::path_set_insert(refresh.paths, (p.dir / "m.txt").string());
    p.results().search.emplace(std::move(receiver), std::make_shared<std::atomic<bool>>(false),
                               std::make_shared<std::atomic<bool>>(false), std::move(refresh));
    ASSERT_TRUE(sender.send(workspace::SearchMessage(workspace::SearchDone{})));
    // Far beyond the end of the rows, so that the poll has to correct it. The 4 rows left fit into
    // the 600 px list, which leaves nothing to scroll.
    p.app.search_panel.scroll = 1000;
    p.app.poll_global_search();
    ASSERT_EQ(p.app.search_panel.rows.size(), 4u);
    EXPECT_EQ(p.selected(), p.match_of("z.txt", 0)) << "the last row, as row 4 is gone";
    EXPECT_EQ(p.app.search_panel.scroll, 0) << "clamped to what the rows allow";
}

TEST(SearchPanel, FocusNextWrapsToTheFirstMatchUnfoldingAllAndSkippingFileRows) {
    Panel p;
    list_two_files(p);
    // With a.txt folded the rows are its file row, b.txt and b.txt's match. Row 2 is therefore the
    // last match, the next step has to wrap, and the match it must reach is hidden by the fold.
    set_result_file_collapsed(p.app, 0, true);
    ASSERT_EQ(p.app.search_panel.rows.size(), 3u);
    select_search_row(p.app, 2);
    ASSERT_EQ(p.selected(), p.match_of("b.txt", 0));
    p.app.focus = Focus::Editor;

    ASSERT_TRUE(p.app.run_command(Command::FocusNextSearchResult));
    EXPECT_TRUE(p.app.search_panel.collapsed.empty());
    EXPECT_EQ(p.selected(), p.match_of("a.txt", 0));
    EXPECT_EQ(p.active_path(), (p.dir / "a.txt").string());
    EXPECT_EQ(p.active_selection(), "x");
    // The head stands at the end of the match: x is byte 4 of the first line, so the selection
    // runs from 4 to 5.
    EXPECT_EQ(p.app.active_document()->primary_head, 5u);
    EXPECT_EQ(p.app.focus, Focus::SearchResults);

    // Backwards from the first match: over its file row to the last match.
    ASSERT_TRUE(p.app.run_command(Command::FocusPreviousSearchResult));
    EXPECT_EQ(p.selected(), p.match_of("b.txt", 0));
    EXPECT_EQ(p.active_path(), (p.dir / "b.txt").string());
    // Forwards from b's match wraps past a's file row.
    p.app.step_search_result(true);
    p.app.step_search_result(true);
    EXPECT_EQ(p.selected(), p.match_of("a.txt", 1));
    // The line "two x" starts at byte 6 of the document, so its x spans 10 to 11 and the head
    // stands at 11.
    EXPECT_EQ(p.app.active_document()->primary_head, 11u);
}

TEST(SearchPanel, PressesFoldFilesAndOpenMatchesWithTheListKeepingTheFocus) {
    Panel p;
    list_two_files(p);
    // Row 0 is a.txt's file row, so a press toggles its fold instead of opening anything. The rows
    // shrink from 5 to 3 at once, while the animation keeps the former 5 to draw the 2 matches on
    // their way out.
    p.app.click_result_row(0);
    EXPECT_EQ(p.app.focus, Focus::SearchResults);
    EXPECT_EQ(p.app.search_panel.rows.size(), 3u);
    ASSERT_TRUE(p.app.search_panel.collapse_animation);
    EXPECT_FALSE(p.app.search_panel.collapse_animation->opening);
    EXPECT_EQ(p.app.search_panel.collapse_animation->rows.size(), 5u)
        << "the rows that still show the matches";
    EXPECT_EQ(p.app.search_panel.collapse_animation->matches, 2u);
    p.app.click_result_row(0);
    EXPECT_EQ(p.app.search_panel.rows.size(), 5u);
    EXPECT_TRUE(p.app.search_panel.collapse_animation->opening);

    p.app.click_result_row(4);
    EXPECT_EQ(p.active_path(), (p.dir / "b.txt").string());
    EXPECT_EQ(p.active_selection(), "x");
    EXPECT_EQ(p.app.focus, Focus::SearchResults);
    // Past the last row: nothing selected, nothing opened.
    p.app.click_result_row(9);
    EXPECT_FALSE(p.selected());
    // The one document is b.txt, still open from the press before.
    EXPECT_EQ(p.app.documents.documents.size(), 1u);
}

// ---- Copying a match's line.

TEST(SearchPanel, CopyTakesTheEditorsLineOfAnOpenFileElseTheDisksElseThePreview) {
    struct Case {
        std::string name;
        std::string disk;
        std::optional<std::string> editor; // open and modified to this
        uint64_t line;
        std::string copied;
    };
    const Case cases[] = {
        {"modified open file", "a x\nb x\n", "a x\nb x edited\n", 1, "b x edited"},
        {"closed file", "a x\r\nb x\r\n", std::nullopt, 1, "b x"},
        {"closed file, last line without a break", "a x\nb x", std::nullopt, 1, "b x"},
        {"line past the end of the editor's text", "a x\nb x\n", "a x\n", 5, "preview"},
        {"file gone from disk", "", std::nullopt, 0, "preview"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Panel p;
        fs::path path = p.write("f.txt", c.disk);
        if (c.name == "file gone from disk") fs::remove(path);
        if (c.editor) {
            editor::Document& doc = open_document(p.app, c.disk, path);
            // The edit stays in the document and is not saved, so the editor and the disk now
            // disagree about the file.
            type_text(doc, *c.editor);
            ASSERT_TRUE(doc.history().is_modified());
        }
        SearchMatch m = match_at("preview", c.line, "x");
        p.list({p.group("f.txt", {m})});
        run_search_result_menu_action(p.app, MenuAction::of(MenuActionTag::Copy), p.match_of("f.txt", 0));
        ASSERT_TRUE(p.shell.clipboard->content);
        EXPECT_EQ(p.shell.clipboard->content->bytes, c.copied);
        EXPECT_EQ(p.app.notices.info.text.value_or(""), "Line copied");
    }

    // On a file row Copy does nothing; a target without a row only selects.
    Panel p;
    list_two_files(p);
    // The target is named by path, kind and index, not by a row number. The action selects it
    // first, even when it then has nothing to do.
    run_search_result_menu_action(p.app, MenuAction::of(MenuActionTag::Copy), p.file_of("a.txt"));
    EXPECT_FALSE(p.shell.clipboard->content);
    EXPECT_EQ(p.selected(), p.file_of("a.txt"));
    // b.txt has a single match, so match 4 has no row and the total stays at 3. Dismissing match 0
    // after it takes the last match of b.txt, and a group left without matches goes too.
    run_search_result_menu_action(p.app, MenuAction::of(MenuActionTag::SearchResultDismiss),
                                  p.match_of("b.txt", 4));
    EXPECT_EQ(p.results().total, 3u);
    run_search_result_menu_action(p.app, MenuAction::of(MenuActionTag::SearchResultDismiss),
                                  p.match_of("b.txt", 0));
    EXPECT_EQ(p.results().files.size(), 1u);
    // The menu opened on a row acts on what the row shows.
    p.app.search_result_menu_action(MenuAction::of(MenuActionTag::OpenSelected), 2, false);
    // With b.txt's group gone, row 2 is the second match of a.txt. Unlike a press on the row,
    // opening from the menu gives the editor the focus.
    EXPECT_EQ(p.active_path(), (p.dir / "a.txt").string());
    EXPECT_EQ(p.active_selection(), "x");
    EXPECT_EQ(p.app.focus, Focus::Editor);
}

// ---- Keys of the fields and of the list.

TEST(SearchPanelKeysThread, EnterSearchesWhileTheRestartIsPendingElseGoesToTheNextMatch) {
    Panel p;
    list_two_files(p);
    p.app.focus = Focus::SearchQuery;
    // A selection to lose: the search that Enter starts must clear it, not step on from it.
    select_search_row(p.app, 1);

    // A deadline still ahead means that a search is waiting for its delay to pass. Enter does not
    // wait: it starts the search now, drops the deadline and puts the query into the history.
    p.app.search_restart.search_deadline = monotonic_now() + SearchRestart::DELAY;
    p.press(key(NamedKey::Enter));
    EXPECT_FALSE(p.app.search_restart.search_deadline);
    EXPECT_EQ(p.app.search_fields.query.history.entries, std::vector<std::string>{"x"});
    EXPECT_FALSE(p.selected()) << "a new search";
    EXPECT_TRUE(p.app.documents.documents.empty());
    p.finish_search();
    EXPECT_EQ(p.results().total, 3u);
    EXPECT_FALSE(search_query_changed(p.app));

    // Fresh results: Enter opens the next match, Shift+Enter the previous,
    // and the focus stays in the field.
    p.press(key(NamedKey::Enter));
    EXPECT_EQ(p.selected(), p.match_of("a.txt", 0));
    EXPECT_EQ(p.active_path(), (p.dir / "a.txt").string());
    EXPECT_EQ(p.app.focus, Focus::SearchQuery);
    // From the first match the step back passes a.txt's file row and wraps to the last match, the
    // one in b.txt.
    p.press(key(NamedKey::Enter, S));
    EXPECT_EQ(p.selected(), p.match_of("b.txt", 0));
    EXPECT_EQ(p.app.focus, Focus::SearchQuery);

    // A changed option makes the results stale again.
    p.app.search_panel.case_sensitive = true;
    EXPECT_TRUE(search_query_changed(p.app));
}

TEST(SearchPanelKeys, EnterInTheReplaceFieldReplacesTheSelectedMatchAndShowsTheNext) {
    Panel p;
    list_two_files(p);
    p.app.search_panel.replace_shown = true;
    p.app.focus = Focus::SearchReplace;
    // Row 1 is the match in "one x". The replace field was left empty, so replacing this match
    // deletes it.
    select_search_row(p.app, 1);
    p.press(key(NamedKey::Enter));
    // The empty replacement took the first "x" out of the file on disk.
    EXPECT_EQ(test_support::slurp(p.dir / "a.txt"), "one \ntwo x\n");
    // The row at the replaced one's place is opened, the focus stays.
    EXPECT_EQ(p.active_path(), (p.dir / "a.txt").string());
    // The match in "two x" moved up from row 2 to row 1, and its index from 1 to 0. The selection
    // reads like the one before the replacement, yet it names the other match.
    EXPECT_EQ(p.selected(), p.match_of("a.txt", 0));
    EXPECT_EQ(p.app.focus, Focus::SearchReplace);

    // On a file row nothing is replaced: the next match opens. The replaced
    // match left the list, so b.txt's row is the third now.
    select_search_row(p.app, 2);
    ASSERT_EQ(p.selected(), p.file_of("b.txt"));
    p.press(key(NamedKey::Enter));
    EXPECT_EQ(test_support::slurp(p.dir / "b.txt"), "three x\n");
    EXPECT_EQ(p.selected(), p.match_of("b.txt", 0));
    EXPECT_EQ(p.active_path(), (p.dir / "b.txt").string());
}

TEST(SearchPanelKeys, TabCyclesThroughTheShownPartsAndUpDownWalkTheHistory) {
    Panel p;
    // Starts from the part that has the focus, so a run of calls walks the cycle and their order
    // matters.
    auto cycle = [&](bool backwards) {
        p.press(key(NamedKey::Tab, backwards ? S : 0));
        return p.app.focus;
    };
    p.app.focus = Focus::SearchQuery;
    // Only the query field: Tab stays there.
    EXPECT_EQ(cycle(false), Focus::SearchQuery);
    // The results join the cycle once there are rows, and the filter fields once they are shown.
    // The order is query, include, exclude, results and back to the query; a shown replace field
    // comes right after the query.
    list_two_files(p);
    p.app.search_panel.filters_shown = true;
    EXPECT_EQ(cycle(false), Focus::SearchInclude);
    EXPECT_EQ(cycle(false), Focus::SearchExclude);
    EXPECT_EQ(cycle(false), Focus::SearchResults);
    EXPECT_EQ(p.selected(), p.file_of("a.txt")) << "the list's first row";
    EXPECT_EQ(cycle(false), Focus::SearchQuery);
    EXPECT_EQ(cycle(true), Focus::SearchResults);
    p.app.search_panel.replace_shown = true;
    p.app.focus = Focus::SearchQuery;
    EXPECT_EQ(cycle(false), Focus::SearchReplace);

    // Up recalls older texts of the field, Down comes back; the query's
    // change waits for the restart.
    p.app.focus = Focus::SearchQuery;
    p.app.search_fields.query.history.entries = {"old", "older"};
    // The last history entry is the newest, so one step up gives older and not old. The x that was
    // in the field has to be kept during the walk, as Down brings it back.
    p.press(key(NamedKey::ArrowUp));
    EXPECT_EQ(p.app.search_fields.query.text, "older");
    EXPECT_TRUE(p.app.search_restart.search_deadline);
    p.press(key(NamedKey::ArrowDown));
    EXPECT_EQ(p.app.search_fields.query.text, "x");

    // Escape goes to the editor when a tab is open, else to the query.
    p.app.focus = Focus::SearchInclude;
    p.press(key(NamedKey::Escape));
    EXPECT_EQ(p.app.focus, Focus::SearchQuery);
    open_document(p.app, "a\n");
    p.press(key(NamedKey::Escape));
    EXPECT_EQ(p.app.focus, Focus::Editor);
}

TEST(SearchPanelKeys, PageKeysMoveByTheRowsThatFitLessOne) {
    // page is how many rows a page key moves: the whole rows that fit, less one, but at least 1.
    // 100 px hold 4 rows of 24 px, giving 3; 72 px hold 3, giving 2; 48 px hold 2, giving 1. 47 px
    // and 0 px would give 0 or less and are raised to 1.
    struct Case {
        float list_height;
        size_t page;
    };
    // The list starts at y 134.
    const Case cases[] = {{100, 3}, {47, 1}, {48, 1}, {72, 2}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list_height);
        Panel p;
        p.app.layout.sidebar = {0, 0, 300, 134 + c.list_height};
        std::vector<SearchMatch> many;
        for (uint64_t i = 0; i < 10; ++i)
            many.push_back(match_at("x", i, "x"));
        p.list({p.group("a.txt", many)});
        ASSERT_EQ(p.app.search_results_layout().list.height, c.list_height);
        p.app.focus = Focus::SearchResults;
        p.press(key(NamedKey::PageDown));
        EXPECT_EQ(p.app.search_panel.row_target(), 0u) << "without a selection: the first row";
        p.press(key(NamedKey::PageDown));
        EXPECT_EQ(p.app.search_panel.row_target(), c.page);
        p.press(key(NamedKey::PageUp));
        EXPECT_EQ(p.app.search_panel.row_target(), 0u);
        // The file row and 10 matches make 11 rows, so the last is row 10. A further page down
        // stays there and does not wrap, unlike the arrow keys.
        p.press(key(NamedKey::End));
        p.press(key(NamedKey::PageDown));
        EXPECT_EQ(p.app.search_panel.row_target(), 10u) << "at most the last row";
        // The selected row is in view.
        const float top = 10 * SEARCH_ROW_PITCH - p.app.search_panel.scroll;
        // top is row 10's distance from the list's upper edge after scrolling. Its lower edge is
        // checked just where a whole row fits, as a list of 0 px cannot hold one.
        EXPECT_GE(top, 0);
        if (c.list_height >= SEARCH_ROW_PITCH) {
            EXPECT_LE(top + SEARCH_ROW_PITCH, c.list_height);
        }
    }
}

TEST(SearchPanelKeys, TheListsKeysMoveFoldOpenAndDismiss) {
    Panel p;
    list_two_files(p);
    p.app.focus = Focus::SearchResults;
    auto at = [&] { return p.app.search_panel.row_target(); };
    p.press(key(NamedKey::ArrowUp));
    EXPECT_EQ(at(), 4u) << "from no selection Up takes the last row";
    p.press(key(NamedKey::ArrowDown));
    EXPECT_EQ(at(), 0u) << "and Down wraps around";
    p.press(key(NamedKey::ArrowLeft));
    EXPECT_EQ(p.app.search_panel.rows.size(), 3u) << "Left folds a file";
    p.press(key(NamedKey::ArrowRight));
    EXPECT_EQ(p.app.search_panel.rows.size(), 5u);
    p.press(key(NamedKey::ArrowDown));
    p.press(key(NamedKey::ArrowDown));
    // Two steps down from the file row led to row 2, the second match of a.txt. Left on a match
    // moves to the file row without folding it; folding takes another key on that row.
    p.press(key(NamedKey::ArrowLeft));
    EXPECT_EQ(p.selected(), p.file_of("a.txt")) << "Left on a match selects its file";
    p.press(key(NamedKey::Space));
    EXPECT_EQ(p.app.search_panel.rows.size(), 3u) << "Space folds a file";
    // With a.txt folded, the last of the three rows is b.txt's match. Space opens a match but
    // leaves the focus in the list, so the keys can go on from there.
    p.press(key(NamedKey::End));
    p.press(key(NamedKey::Space));
    EXPECT_EQ(p.active_path(), (p.dir / "b.txt").string());
    EXPECT_EQ(p.app.focus, Focus::SearchResults);
    p.press(key(NamedKey::Enter));
    EXPECT_EQ(p.app.focus, Focus::Editor) << "Enter gives the editor the focus";
    p.app.focus = Focus::SearchResults;
    // This takes b.txt's one match off the list, and the group goes with it. The folded row of
    // a.txt is the one row left and takes the selection.
    p.press(key(NamedKey::Delete));
    EXPECT_EQ(p.results().files.size(), 1u);
    EXPECT_EQ(p.selected(), p.file_of("a.txt"));
    // From the list Escape goes to the query even though b.txt is open; from a field with a tab
    // open it goes to the editor.
    p.press(key(NamedKey::Escape));
    EXPECT_EQ(p.app.focus, Focus::SearchQuery);
}

// ---- Panel commands, the sidebar's views and searching in a folder.

TEST(SearchPanel, CommandsToggleOptionsAndRowsAndMoveTheFocus) {
    Panel p;
    list_two_files(p);
    p.app.focus = Focus::SearchResults;
    p.app.search_panel_command(SearchPanelControl::ReplaceToggle);
    EXPECT_TRUE(p.app.search_panel.replace_shown);
    EXPECT_EQ(p.app.focus, Focus::SearchReplace);
    p.app.search_panel_command(SearchPanelControl::ReplaceToggle);
    EXPECT_EQ(p.app.focus, Focus::SearchQuery);
    p.app.search_panel_command(SearchPanelControl::Filters);
    EXPECT_EQ(p.app.focus, Focus::SearchInclude);
    p.app.search_panel_command(SearchPanelControl::Filters);
    EXPECT_EQ(p.app.focus, Focus::SearchQuery) << "no keys into a hidden field";
    p.app.search_panel_command(SearchPanelControl::ReplaceAll);
    ASSERT_TRUE(p.app.dialog) << "Replace All asks first";
    // The replace field is empty, so the title speaks of deleting.
    EXPECT_EQ(p.app.dialog->title, "Delete 3 matches in 2 files?");
    // Dropped without an answer, so nothing is replaced and the list is still whole for the steps
    // below.
    p.app.dialog.reset();

    // Fold all, unfold all; both back at the top.
    p.app.search_panel.scroll = 20;
    p.app.search_panel_command(SearchPanelControl::ExpandCollapseAll);
    EXPECT_TRUE(all_result_files_collapsed(p.app.search_panel));
    EXPECT_EQ(p.app.search_panel.scroll, 0);
    p.app.search_panel_command(SearchPanelControl::ExpandCollapseAll);
    EXPECT_TRUE(p.app.search_panel.collapsed.empty());

    // Clear empties the query into its history and the list.
    select_search_row(p.app, 1);
    p.app.search_restart.search_deadline = monotonic_now();
    p.app.search_panel_command(SearchPanelControl::Clear);
    EXPECT_EQ(p.app.search_fields.query.text, "");
    // One undo brings the query back, so clearing is an edit of the field like typing. The text is
    // therefore x again and has to be emptied before the options are toggled.
    EXPECT_TRUE(p.app.search_fields.query.undo());
    EXPECT_EQ(p.app.search_fields.query.text, "x");
    EXPECT_EQ(p.app.search_fields.query.history.entries, std::vector<std::string>{"x"});
    EXPECT_TRUE(p.app.search_panel.rows.empty());
    EXPECT_FALSE(p.selected());
    EXPECT_FALSE(p.app.search_restart.search_deadline);

    // An option toggled searches again at once (an empty query: no search).
    p.app.search_fields.query.text = "";
    for (SearchPanelControl c :
         {SearchPanelControl::MatchCase, SearchPanelControl::WholeWord, SearchPanelControl::Regex}) {
        // Read anew for each option, so that each toggle has to raise the revision itself.
        const uint64_t revision = p.results().revision;
        p.app.search_panel_command(c);
        EXPECT_GT(p.results().revision, revision);
    }
    EXPECT_TRUE(p.app.search_panel.case_sensitive && p.app.search_panel.whole_word &&
                p.app.search_panel.regex);
}

TEST(SearchPanel, TheSidebarSwitchesViewsAndRevealsAResultInTheTree) {
    Panel p;
    list_two_files(p);
    p.app.sidebar_visible = false;
    run_search_result_menu_action(p.app, MenuAction::of(MenuActionTag::RevealInTree), p.match_of("b.txt", 0));
    EXPECT_EQ(p.app.sidebar.view, SidebarView::Files);
    EXPECT_EQ(p.app.sidebar.previous_view, SidebarView::Search);
    EXPECT_TRUE(p.app.sidebar.view_switch.running());
    EXPECT_TRUE(p.app.sidebar_visible);
    EXPECT_EQ(p.app.focus, Focus::FileTree);

    // The same view again starts nothing.
    p.app.sidebar.view_switch = {};
    // The switch was just reset to one that does not run, so a running one after this call could
    // only have been started by it.
    p.app.set_sidebar_search_shown(SidebarView::Files);
    EXPECT_FALSE(p.app.sidebar.view_switch.running());

    // Goes back to the search view and hides the sidebar again, so that show_files_view has both
    // to change.
    p.app.open_search_panel(false);
    p.app.sidebar_visible = false;
    p.app.show_files_view();
    EXPECT_EQ(p.app.sidebar.view, SidebarView::Files);
    EXPECT_TRUE(p.app.sidebar_visible);
    EXPECT_EQ(p.app.focus, Focus::FileTree);
}

TEST(SearchPanelThread, SearchingInAFolderFiltersByItsPathUnderTheTree) {
    Panel p;
    p.write("src/lib/a.c", "x\n");
    p.write("b.c", "x\n");
    // The include pattern is made from the path below the tree's root, so the tree must exist
    // before search_in_folder is called.
    p.app.file_tree.emplace(*workspace::FileTree::create(p.dir.path().string()));
    p.app.search_fields.query.text = "x";
    // Given a file, the search takes the folder it is in. b.c holds the same x but lies outside
    // that folder, so one group is left.
    p.app.search_in_folder(p.dir / "src/lib/a.c");
    EXPECT_EQ(p.app.search_fields.include.text, "./src/lib");
    EXPECT_TRUE(p.app.search_panel.filters_shown);
    EXPECT_EQ(p.app.focus, Focus::SearchQuery);
    p.finish_search();
    ASSERT_EQ(p.results().files.size(), 1u);
    EXPECT_EQ(p.results().files[0].label, "src/lib/a.c");

    // The root itself searches everything.
    p.app.search_in_folder(p.dir.path());
    // The root has no path below itself, so the filter set by the call before is emptied. Left in
    // place it would still keep b.c out.
    EXPECT_EQ(p.app.search_fields.include.text, "");
    p.finish_search();
    EXPECT_EQ(p.results().files.size(), 2u);
}

TEST(SearchPanel, ClosingTheFolderForgetsItsResultsAndAWaitingRestart) {
    Panel p;
    list_two_files(p);
    select_search_row(p.app, 1);
    // A restart that outlived the folder would start a search with no folder to look in.
    p.app.search_restart.search_deadline = monotonic_now() + SearchRestart::DELAY;
    p.app.clear_folder_state();
    EXPECT_TRUE(p.results().files.empty());
    EXPECT_TRUE(p.app.search_panel.rows.empty());
    EXPECT_FALSE(p.selected());
    EXPECT_FALSE(p.app.search_restart.search_deadline);
    // The fields stay for the next folder.
    EXPECT_EQ(p.app.search_fields.query.text, "x");
}
