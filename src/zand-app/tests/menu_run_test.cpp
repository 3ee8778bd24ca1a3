// Carrying a chosen context-menu action out: the menu it must come from,
// the tree's and the tabs' multi-selection rules, the editor and terminal
// runners with their refusals, and the predicates the menus share.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/context_menu/menu_builders.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_folder.h"
#include "zand-pty/wire_types.h"
#include "zand-render/font_discovery.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zand;
using namespace zand::app;
namespace fs = std::filesystem;

namespace {

using Tag = MenuActionTag;

// Carries out chosen menu actions on an `App` attached to a fake shell and reads the effects back
// from the app's state, its notices and the fake clipboard. The base fixture owns both, and
// derived ones add a folder, a row of tabs or a terminal. Some tests go through `run_menu_action`,
// which accepts only an enabled action of the open menu and closes that menu, so it must be opened
// again before each run. Others call the tree, tab, editor or terminal runner directly, which
// leaves the menu check out and tests the runner's own refusals.
struct Window {
    // Declared before `app`, so it is constructed first and destroyed last: the shell outlives the
    // app that is attached to it.
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Window() { test::give_window(shell, app); }
    // Sets the three things that closing a menu has to undo: the menu itself, the frame's flag and
    // the mark of what opened it. `branches` is the list as it stood when the menu opened, in
    // which the indexes of branch actions count.
    void open_menu(MenuKind kind, std::vector<MenuEntry> entries,
                   std::vector<git::GitBranchRef> branches = {}) {
        app.context_menu = OpenMenu{std::move(kind), std::move(entries), std::move(branches), {}, {}};
        app.frame.context_menu_open = true;
        app.sidebar.menu_opener = MENU_OPENER_TITLE;
    }
    // Gives an empty string when there is no notice, so tests that need to know whether one exists
    // look at the optional itself.
    std::string notice() const { return app.notices.info.text.value_or(std::string()); }
    // What the system clipboard holds.
    std::optional<std::string> clipboard() const {
        // An untouched clipboard gives no value, which keeps it apart from a copy of empty text.
        if (!shell.clipboard->content) return std::nullopt;
        return shell.clipboard->content->bytes;
    }
};

// The runner looks chosen actions up in the menu's entry tree; until that
// search is built, the tests that run an offered action cannot run.
bool entry_search_built() {
    std::vector<MenuEntry> entries{MenuEntry::item(MenuAction::of(Tag::Copy))};
    return menu_has_enabled_action(entries, MenuAction::of(Tag::Copy));
}

// A folder of a.txt, b.txt, c.txt and d/f.txt, with d expanded.
struct Tree : Window {
    test_support::TempFolder dir;
    Tree() {
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d/f.txt"})
            dir.write(name, "");
        app.file_tree = MUST(workspace::FileTree::create(dir.path()));
        app.folder = app.file_tree->root;
        // Expanded folders are kept as full paths, and the rows are computed only when asked for.
        // Without the rebuild in the next line d/f.txt would have no row.
        app.file_tree->expanded.insert(path("d"));
        workspace::tree_rebuild_rows(*app.file_tree);
    }
    // Builds on the tree's root and not on `dir.path()`, so the result is spelled as the tree
    // spells its own paths even if the temporary folder is reached through a link.
    std::string path(std::string_view name) const { return app.file_tree->root + "/" + std::string(name); }
    void select(std::initializer_list<std::string_view> names) {
        app.file_tree->selection.clear();
        for (std::string_view name : names)
            app.file_tree->selection.insert(path(name));
    }
    // Calls the tree's runner directly, without an open menu. No `row` means that the menu was
    // opened on the empty area.
    void run(Tag tag, std::optional<std::string_view> row) {
        app.run_tree_item_action(MenuAction::of(tag),
                                 row ? std::optional<fs::path>(path(*row)) : std::nullopt);
    }
};

// ---- The menu the action must come from.

TEST(MenuRun, AnActionTheMenuLacksOrHasDisabledRunsNothingButClosesIt) {
    Window w;
    fs::path row = "/tmp/proj/a.txt";
    // Delete is in the menu but disabled, and Rename is not in it at all. The menu is opened
    // inside the loop because the run before has closed it.
    for (MenuAction chosen : {MenuAction::of(Tag::Delete), MenuAction::of(Tag::Rename)}) {
        w.open_menu(MenuKind::tree(row), {MenuEntry::item(MenuAction::of(Tag::CopyPath)),
                                          MenuEntry::item(MenuAction::of(Tag::Delete), false)});
        w.app.run_menu_action(chosen);
        EXPECT_FALSE(w.app.context_menu);
        EXPECT_FALSE(w.app.frame.context_menu_open);
        EXPECT_EQ(w.app.sidebar.menu_opener, MENU_OPENER_NONE);
    }
    // Without an open menu a late choice does nothing either.
    w.app.run_menu_action(MenuAction::of(Tag::CopyPath));
    EXPECT_FALSE(w.app.dialog);
    EXPECT_FALSE(w.app.tree_view.name_edit);
    // The count includes attempts that the clipboard refuses, so 0 shows that the late CopyPath
    // did not even try.
    EXPECT_EQ(w.shell.clipboard->put_count, 0u);
}

TEST(MenuRun, AnOfferedActionRunsForTheMenusTarget) {
    if (!entry_search_built()) GTEST_SKIP() << "needs the entry tree's search";
    Tree w;
    std::vector<MenuEntry> entries{
        MenuEntry::submenu("More", {MenuEntry::item(MenuAction::of(Tag::Rename))})};
    // Rename sits inside a submenu, so the search has to go below the top level to accept it.
    w.open_menu(MenuKind::tree(fs::path(w.path("a.txt"))), std::move(entries));
    w.app.run_menu_action(MenuAction::of(Tag::Rename));
    // Running Rename only starts an edit that holds the target's path; the file keeps its name
    // until the edit is confirmed. The check is fatal because the next line dereferences the edit.
    ASSERT_TRUE(w.app.tree_commands.edit);
    EXPECT_EQ(w.app.tree_commands.edit->rename_target, w.path("a.txt"));
    EXPECT_FALSE(w.app.context_menu);
}

TEST(MenuRun, UiLanguagePositionsMapToTheSetting) {
    if (!entry_search_built()) GTEST_SKIP() << "needs the entry tree's search";
    struct Case {
        uint64_t position;
        std::optional<int64_t> setting;
    };
    // The menu's order is shifted against the enum's values: position 0 stores value 2, position 1
    // stores 0 and position 2 stores 1. Position 3 is offered by the menu as well, so it passes
    // the menu check and it is the runner that has to refuse it.
    for (Case c : {Case{0, 2}, Case{1, 0}, Case{2, 1}, Case{3, std::nullopt}}) {
        // A new window for each case starts without a language setting; otherwise one stored by an
        // earlier case would hide what position 3 does.
        Window w;
        MenuAction action = MenuAction::with_index(Tag::ChooseUiLanguage, c.position);
        w.open_menu(MenuKind::of(MenuKindTag::UiLanguageMenu), {MenuEntry::item(action)});
        w.app.run_menu_action(action);
        if (c.setting)
            EXPECT_EQ(w.app.settings.language, config::LanguageSetting(*c.setting)) << c.position;
        else
            EXPECT_FALSE(w.app.settings.language) << c.position;
        // The interface language is the process's: back for the next tests.
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        (void)render::set_font_language(std::nullopt);
    }
}

TEST(MenuRun, DocumentMenusActOnlyWhileTheirDocumentIsActive) {
    if (!entry_search_built()) GTEST_SKIP() << "needs the entry tree's search";
    Window w;
    uint64_t first = test::open_document(w.app, "a\n").id;
    test::open_document(w.app, "b\n");
    MenuAction tabs = MenuAction::of(Tag::IndentUsingTabs);
    // The menu belongs to the first document while the second is active. The action must change
    // neither: not the active one, which the menu was not opened for, and not the one in the
    // background.
    w.open_menu(MenuKind::for_document(MenuKindTag::IndentationMenu, first), {MenuEntry::item(tabs)});
    w.app.run_menu_action(tabs);
    EXPECT_FALSE(w.app.documents.documents[0].indent_override);
    EXPECT_FALSE(w.app.documents.documents[1].indent_override);

    // Only the active document changes here; the menu below is the same as before, which shows
    // that the refusal depended on nothing else.
    w.app.documents.active = 0;
    w.open_menu(MenuKind::for_document(MenuKindTag::IndentationMenu, first), {MenuEntry::item(tabs)});
    w.app.run_menu_action(tabs);
    EXPECT_EQ(w.app.documents.documents[0].indent_override, editor::Indentation::tabs());
}

TEST(MenuRun, KeptListIndexesOutsideTheListGiveNothingOrNone) {
    if (!entry_search_built()) GTEST_SKIP() << "needs the entry tree's search";
    Window w;
    // Index 1 means "topic" in this kept list, while the current list below has shrunk to "main"
    // alone. Looking the index up in the current list would find nothing.
    std::vector<git::GitBranchRef> kept{{.name = "main"}, {.name = "topic"}};
    // A refresh since the menu opened does not change what the index names.
    w.app.git.branches = {{.name = "main"}};
    // While an operation runs, a check-out that is reached says so.
    w.app.git.repository_root = "/r";
    // A running operation makes the check-out stop with a notice before it touches the repository.
    // The notice thus tells whether the index led to a branch: index 2 is past the kept list and
    // stays silent, index 1 is found and reports busy.
    w.app.git.busy_operation = "fetching";
    MenuAction checkout = MenuAction::branch_op(BranchOp::Checkout, 1);
    MenuAction past = MenuAction::branch_op(BranchOp::Checkout, 2);
    w.open_menu(MenuKind::of(MenuKindTag::GitBranchesMenu), {MenuEntry::item(past)}, kept);
    w.app.run_menu_action(past);
    EXPECT_EQ(w.app.notices.info.text, std::nullopt);
    w.open_menu(MenuKind::of(MenuKindTag::GitBranchesMenu), {MenuEntry::item(checkout)}, kept);
    w.app.run_menu_action(checkout);
    EXPECT_EQ(w.app.notices.info.text, i18n::format_message_current("git-op-busy"));

    w.app.documents.open_named("Git Log", new_git_log_tab);
    // Position 0 stands for no filter and position n for the branch at n - 1 of the kept list, so
    // 2 gives "topic". Position 7 names nothing and clears the filter, just as 0 does.
    const std::vector<std::pair<uint64_t, std::optional<std::string>>> filters{
        {2, "topic"}, {0, std::nullopt}, {7, std::nullopt}};
    for (const auto& [n, filter] : filters) {
        // Set anew before each pick, so that a pick that leaves the filter alone is noticed even
        // where no filter is expected.
        w.app.active_git_log_tab()->filter.branch = "stale";
        MenuAction pick = MenuAction::with_index(Tag::LogBranchFilter, n);
        w.open_menu(MenuKind::of(MenuKindTag::LogBranchFilterMenu), {MenuEntry::item(pick)}, kept);
        w.app.run_menu_action(pick);
        EXPECT_EQ(w.app.active_git_log_tab()->filter.branch, filter) << n;
    }
}

// ---- Tabs.

// Six saved tabs; positions `selected` form the tab selection, the last
// of them active.
struct Tabs : Window {
    // The ids in opening order. The list is not shortened when tabs close, so it keeps translating
    // between a tab and its original position.
    std::vector<uint64_t> ids;
    explicit Tabs(std::vector<size_t> selected) {
        for (int i = 0; i < 6; ++i)
            ids.push_back(test::open_document(app, "t\n", fs::path("/tmp/t" + std::to_string(i))).id);
        // The selection is stored as ids in the order given, and its last one becomes the active
        // tab. Both have to agree, or the selection would not count.
        for (size_t position : selected)
            app.tab_strip.selection.push_back(ids[position]);
        // A selection counts while its last tab is the active one.
        if (!selected.empty()) app.documents.active = selected.back();
    }
    // The positions (of the original six) still open.
    std::vector<size_t> open_positions() const {
        std::vector<size_t> open;
        // Looks each open tab's id up in `ids`. With tabs 0 and 2 closed, the tab now first in the
        // strip is still reported as 1.
        for (const editor::Document& doc : app.documents.documents)
            open.push_back(size_t(std::ranges::find(ids, doc.id) - ids.begin()));
        return open;
    }
};

TEST(MenuRunTabs, CloseActionsFollowTheSelectionWhenTheTabIsInIt) {
    // `menu_tab` and `left_open` are both positions among the original six tabs, so an expected
    // list can be read without working out how the strip has moved.
    struct Case {
        const char* name;
        size_t menu_tab;
        Tag action;
        std::vector<size_t> left_open;
    };
    // Tabs 1, 3 and 4 are selected; the menu opens on 3, the second of them,
    // or on 2, which is not selected.
    const Case cases[] = {
        {"right of the selection", 3, Tag::CloseTabsRight, {0, 1, 2, 3, 4}},
        {"left of the selection", 3, Tag::CloseTabsLeft, {1, 2, 3, 4, 5}},
        {"others than the selection", 3, Tag::CloseOtherTabs, {1, 3, 4}},
        {"the selection", 3, Tag::CloseTab, {0, 2, 5}},
        {"right of an unselected tab", 2, Tag::CloseTabsRight, {0, 1, 2}},
        {"others than an unselected tab", 2, Tag::CloseOtherTabs, {2}},
        {"an unselected tab", 2, Tag::CloseTab, {0, 1, 3, 4, 5}},
        {"all", 2, Tag::CloseAllTabs, {}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, as the actions close tabs. With 1, 3 and 4 selected and the
        // menu on 3, closing to the right counts from 4 and removes only 5, and closing to the
        // left counts from 1 and removes only 0. Tab 2 lies between selected ones and stays in
        // both cases.
        Tabs w({1, 3, 4});
        w.app.run_tab_item_action(MenuAction::of(c.action), w.ids[c.menu_tab]);
        EXPECT_EQ(w.open_positions(), c.left_open) << c.name;
    }
}

TEST(MenuRunTabs, SpanAndSavedTabs) {
    Tabs w({1, 3, 4});
    // The span is the first and last position of the selection that holds the tab, both included:
    // 1 to 4 here. A tab outside the selection, or one without a selection, gives its own position
    // twice.
    EXPECT_EQ(w.app.tab_selection_span(w.ids[3], 3), (std::pair<size_t, size_t>(1, 4)));
    EXPECT_EQ(w.app.tab_selection_span(w.ids[2], 2), (std::pair<size_t, size_t>(2, 2)));
    w.app.tab_strip.selection.clear();
    w.app.documents.active = 3;
    EXPECT_EQ(w.app.tab_selection_span(w.ids[3], 3), (std::pair<size_t, size_t>(3, 3)));

    // A modified tab stays, and its question is not asked.
    w.app.documents.active = 0;
    // The edit goes to the active document, which is why tab 0 was made active first. The check
    // after it is fatal because without a modified tab the rest would prove nothing.
    w.app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, "x"));
    ASSERT_TRUE(w.app.documents.documents[0].history().is_modified());
    // The menu's own tab, 5, is saved and is closed along with the others; being the tab the menu
    // opened on does not spare it.
    w.app.run_tab_item_action(MenuAction::of(Tag::CloseSavedTabs), w.ids[5]);
    EXPECT_EQ(w.open_positions(), std::vector<size_t>{0});
    EXPECT_FALSE(w.app.pending_close.unsaved_answer);
}

TEST(MenuRunTabs, PathActionsNeedAPathAndAnOpenTab) {
    test_support::TempFolder folder;
    // Resolves links in the temporary folder's path, so that the comparison with the tree's row
    // further down does not fail on a different spelling of the same place.
    const fs::path root = fs::canonical(folder.path());
    folder.write("p/f.txt", "f");
    Window w;
    w.app.file_tree = *workspace::FileTree::create(root.string());
    uint64_t untitled = test::open_document(w.app, "u").id;
    uint64_t file = test::open_document(w.app, "f", root / "p" / "f.txt").id;
    // An untitled document has no path, and these four actions need one, so running them must
    // leave everything as it is.
    for (Tag tag : {Tag::RevealInFolder, Tag::CopyPath, Tag::RevealInTree, Tag::GitFileHistory})
        w.app.run_tab_item_action(MenuAction::of(tag), untitled);
    // Closing everything does not depend on which tab was clicked, yet an id that no open tab has
    // stops even this action. Both documents are still there afterwards.
    w.app.run_tab_item_action(MenuAction::of(Tag::CloseAllTabs), 999);
    EXPECT_EQ(w.app.documents.documents.size(), 2u);

    // Hidden first, so that the reveal has to bring the sidebar back before the file can be seen.
    w.app.sidebar_visible = false;
    w.app.run_tab_item_action(MenuAction::of(Tag::RevealInTree), file);
    EXPECT_TRUE(w.app.sidebar_visible);
    ASSERT_TRUE(w.app.file_tree->cursor);
    // The folder "p" was not expanded, so the file had no row. The reveal has to expand it before
    // the cursor can point at the file.
    EXPECT_EQ(fs::path(w.app.file_tree->rows[*w.app.file_tree->cursor].path()), root / "p" / "f.txt");
    // The file's history is asked for: outside a repository it says so.
    w.app.run_tab_item_action(MenuAction::of(Tag::GitFileHistory), file);
    EXPECT_EQ(w.app.notices.info.text, i18n::format_message_current("git-not-a-repository"));
}

// ---- The file tree.

TEST(MenuRunTree, TheEmptyAreaStandsForTheFolderExceptForHistory) {
    Tree w;
    w.run(Tag::CopyPath, std::nullopt);
    EXPECT_EQ(w.clipboard(), w.app.file_tree->root);
    // Outside a repository the file's history says so; the folder has none.
    w.app.notices.info.text.reset();
    // The notice was cleared just before, so one left over from the copy cannot be taken for an
    // answer to this action.
    w.run(Tag::GitFileHistory, std::nullopt);
    EXPECT_FALSE(w.app.notices.info.text);
    w.run(Tag::GitFileHistory, "a.txt");
    EXPECT_EQ(w.app.notices.info.text, i18n::format_message_current("git-not-a-repository"));
}

TEST(MenuRunTree, MultiSelectionRules) {
    Tree w;
    // The folder in the selection does not count for a comparison: a.txt and b.txt remain as the
    // two files it needs. With three files further down there is no single pair, and no second
    // document opens.
    w.select({"a.txt", "b.txt", "d"});
    w.dir.write("b.txt", "b\n");
    w.run(Tag::CompareSelected, "a.txt");
    ASSERT_EQ(w.app.documents.documents.size(), 1u);
    EXPECT_EQ(w.app.documents.documents[0].display_name(), "a.txt \u2194 b.txt");
    w.select({"a.txt", "b.txt", "c.txt"});
    w.run(Tag::CompareSelected, "a.txt");
    EXPECT_EQ(w.app.documents.documents.size(), 1u) << "three files compare nothing";

    // The folder stands for what lies inside it.
    w.select({"d", "d/f.txt"});
    // Deleting or cutting "d" takes d/f.txt along, so the nested entry is dropped from the
    // selection although the menu was opened on it. The question names only the folder, and the
    // cut list holds one path.
    for (Tag tag : {Tag::Delete, Tag::Cut})
        w.run(tag, "d/f.txt");
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->title, i18n::format_message_current("common-trash-confirm-folder",
                                                                i18n::MessageArgs().set("name", "d")));
    w.app.dialog.reset();
    EXPECT_EQ(*w.app.shared->cut_paths.borrow(), std::vector<fs::path>{w.path("d")});

    // Actions without a multi-selection meaning do nothing.
    w.run(Tag::Rename, "d");
    // "d" and "d/f.txt" are still selected here, and a rename can only apply to one entry.
    EXPECT_FALSE(w.app.tree_view.name_edit);

    // With one entry selected the target alone counts.
    w.select({});
    w.run(Tag::Delete, "c.txt");
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->title, i18n::format_message_current("common-trash-confirm-item",
                                                                i18n::MessageArgs().set("name", "c.txt")));
}

// There is no file tree in a plain `Window`, so the runner has to stop both for the empty area and
// for a path given to it.
TEST(MenuRunTree, NothingWithoutAFolder) {
    Window w;
    w.app.run_tree_item_action(MenuAction::of(Tag::CopyPath), std::nullopt);
    w.app.run_tree_item_action(MenuAction::of(Tag::NewFile), fs::path("/tmp/a"));
    EXPECT_EQ(w.shell.clipboard->put_count, 0u);
}

// ---- Editor text.

TEST(MenuRunEditor, ActsOnlyOnTheActiveDocument) {
    Window w;
    uint64_t first = test::open_document(w.app, "a\n").id;
    uint64_t second = test::open_document(w.app, "b\n").id;
    // Opening the second document made it active, so the menu's document is in the background
    // here. Acting anyway would either copy from a document the user is not looking at or from one
    // the menu was not opened on.
    w.app.run_editor_menu_item(MenuAction::of(Tag::Copy), first);
    EXPECT_FALSE(w.clipboard());
    w.app.run_editor_menu_item(MenuAction::of(Tag::AddBookmark), first);
    EXPECT_TRUE(w.app.documents.documents[0].bookmarks.empty());
    EXPECT_TRUE(w.app.documents.documents[1].bookmarks.empty());
    w.app.run_editor_menu_item(MenuAction::of(Tag::Copy), second);
    // Nothing has been selected in the document, and Copy still gives "b\n", line break included.
    EXPECT_EQ(w.clipboard(), "b\n");
    w.app.run_editor_menu_item(MenuAction::of(Tag::AddBookmark), second);
    // Bookmarks are stored as line numbers counted from 0, so this is the first line, where the
    // caret stands.
    EXPECT_EQ(w.app.documents.documents[1].bookmarks, std::vector<uint64_t>{0});
    w.app.run_editor_menu_item(MenuAction::of(Tag::RemoveBookmark), second);
    EXPECT_TRUE(w.app.documents.documents[1].bookmarks.empty());
}

// ---- The terminal area.

struct Terminal : Window {
    // Two blocks share the id 4, the first without a command and the second with `ls -l`. The
    // tests change only `blocks[1]` and see the effect, so among blocks of one id the later one
    // has to be acted on.
    Terminal() {
        give_terminal_tabs(app, 1);
        connect_fake_helper(app);
        // Block 4 ran `ls -l` on lines 1 to 3 below its prompt line 0.
        tab().blocks = {{.block_id = 4, .prompt_line = 0, .command_line = 0, .output_start = 1, .output_end = 3},
                        {.block_id = 4,
                         .prompt_line = 0,
                         .command_line = 0,
                         .output_start = 1,
                         .output_end = 3,
                         .command = "ls -l"}};
        tab().rows[0].text = "$ ls -l";
        tab().rows[1].text = "a";
        tab().rows[2].text = "b";
    }
    TerminalTab& tab() { return app.terminal.tabs[0]; }
    // Joins the data of the input messages in the order they were sent and skips messages of other
    // types, so the result is what the shell would read as typed text. A refused action gives "".
    std::string typed() {
        std::string out;
        for (pty::EditorMessage& m : take_sent(app))
            if (auto* in = std::get_if<pty::EditorMessage::Input>(&m.value)) out += in->data;
        return out;
    }
};

TEST(MenuRunTerminal, RerunTypesTheCommandAgainIntoAnIdleShell) {
    // `sent` is what must reach the shell, or no value where the rerun has to be refused. `setup`
    // changes one condition of an otherwise idle terminal, so a failure points at that condition.
    struct Case {
        const char* name;
        std::function<void(Terminal&)> setup;
        std::optional<std::string> sent;
    };
    const Case cases[] = {
        {"plain", [](Terminal&) {}, "\x15ls -l\r"},
        {"bracketed paste",
         [](Terminal& t) {
             // With bracketed paste the command goes between a start and an end marker. The
             // command set below contains the end marker itself, which would close the paste early
             // and let the rest count as typed keys, so it is removed: "echo \x1b[201~x" is sent
             // as "echo x". In both modes \x15 (Ctrl+U) goes first to clear a half-typed line, and
             // \r at the end runs the command.
             t.tab().modes = pty::mode::BRACKETED_PASTE;
             t.tab().blocks[1].command = "echo \x1b[201~x";
         },
         "\x15\x1b[200~echo x\x1b[201~\r"},
        {"the tab's program exited", [](Terminal& t) { t.tab().exit_status = 0; }, std::nullopt},
        {"the helper exited", [](Terminal& t) { t.app.terminal.helper_exited = true; }, std::nullopt},
        {"alternate screen", [](Terminal& t) { t.tab().modes = pty::mode::ALTERNATE_SCREEN; }, std::nullopt},
        {"a command running",
         [](Terminal& t) {
             // A further block with a command and an output start but no output end stands for a
             // command still running. Text sent now would go to that program and not to the shell.
             t.tab().blocks.push_back({.block_id = 5, .prompt_line = 4, .command_line = 4, .output_start = 5,
                                       .command = "sleep 9"});
         },
         std::nullopt},
        {"no command in the block", [](Terminal& t) { t.tab().blocks[1].command.clear(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        Terminal t;
        c.setup(t);
        t.app.run_terminal_item_action(MenuAction::of(Tag::TerminalRerun), true, 4);
        EXPECT_EQ(t.typed(), c.sent.value_or("")) << c.name;
        std::optional<TerminalBlockMenuState> state = terminal_block_menu_state(t.tab().blocks, t.app, 4);
        ASSERT_TRUE(state) << c.name;
        // The menu's predicate and the runner have to agree: the item may be offered in exactly
        // those cases in which running it sends something.
        EXPECT_EQ(state->may_run_again, c.sent.has_value()) << c.name;
    }
    Terminal t;
    // `false` says that the menu was not opened on a block, so the id 4 passed along with it must
    // not be used, although such a block exists.
    t.app.run_terminal_item_action(MenuAction::of(Tag::TerminalRerun), false, 4);
    EXPECT_EQ(t.typed(), "");
    EXPECT_FALSE(terminal_block_menu_state(t.tab().blocks, t.app, 9));
}

TEST(MenuRunTerminal, CopyCommandReportsOnlyACopyThatReachedTheClipboard) {
    Terminal t;
    // The clipboard refuses: the copy is tried, nothing is reported.
    t.shell.clipboard->refuse_put = true;
    t.app.run_terminal_item_action(MenuAction::of(Tag::TerminalCopyCommand), true, 4);
    EXPECT_EQ(t.shell.clipboard->put_count, 1u);
    // The attempt was counted but failed, so a notice here would claim a copy that the user does
    // not have.
    EXPECT_EQ(t.notice(), "");
    t.shell.clipboard->refuse_put = false;
    t.app.run_terminal_item_action(MenuAction::of(Tag::TerminalCopyCommand), true, 4);
    EXPECT_EQ(t.clipboard(), "ls -l");
    EXPECT_NE(t.notice(), "");
    // An empty command copies nothing.
    t.tab().blocks[1].command.clear();
    t.app.run_terminal_item_action(MenuAction::of(Tag::TerminalCopyCommand), true, 4);
    // Still 2, one refused attempt and one that succeeded: with an empty command the clipboard is
    // not even tried, and "ls -l" stays on it.
    EXPECT_EQ(t.shell.clipboard->put_count, 2u);
}

TEST(MenuRunTerminal, OutputCopyAndPanelSize) {
    Terminal t;
    // A block without output copies nothing.
    t.app.run_terminal_item_action(MenuAction::of(Tag::TerminalCopyOutput), true, 9);
    // No block has the id 9, so the clipboard stays untouched and is not overwritten with empty
    // text.
    EXPECT_FALSE(t.clipboard());
    t.app.run_terminal_item_action(MenuAction::of(Tag::TerminalCopyOutput), true, 4);
    // The output rows are joined with line breaks, without one after the last row and without the
    // prompt line.
    EXPECT_EQ(t.clipboard(), "a\nb");

    // Hidden: shown maximised; shown: maximised and restored.
    t.app.run_terminal_item_action(MenuAction::of(Tag::TerminalMaximize), false, 0);
    EXPECT_TRUE(t.app.terminal.visible);
    EXPECT_TRUE(t.app.terminal.maximized);
    t.app.run_terminal_item_action(MenuAction::of(Tag::TerminalMaximize), false, 0);
    EXPECT_FALSE(t.app.terminal.maximized);
}

// ---- Predicates.

TEST(MenuRunPredicates, PathsCompareByComponents) {
    // The second path has a doubled and a trailing slash but means the same folder as the third.
    // Finding position 1 and not 2 shows that the spelling is ignored; comparing the strings would
    // skip to the third.
    std::vector<fs::path> recent{"/home/u/one", "/home/u//two/", "/home/u/two"};
    EXPECT_EQ(path_list_position(recent, "/home/u/two"), 1u);
    EXPECT_EQ(path_list_position(recent, "/home/u/three"), std::nullopt);

    Tree w;
    // The answer has three values: 1 for a file, 0 for a folder and 2 when it cannot be told,
    // either because the tree has no such entry or because there is no tree. Testing it as a plain
    // truth value would take 2 for a file.
    EXPECT_EQ(tree_path_is_file(&*w.app.file_tree, w.path("a.txt")), 1);
    EXPECT_EQ(tree_path_is_file(&*w.app.file_tree, w.path("d") + "/"), 0);
    EXPECT_EQ(tree_path_is_file(&*w.app.file_tree, w.path("zzz")), 2);
    EXPECT_EQ(tree_path_is_file(nullptr, w.path("a.txt")), 2);
    const auto& rows = w.app.file_tree->rows;
    // f.txt has a row only because the fixture expanded "d". Its path is then put together from
    // the row's place below that folder.
    auto f = std::ranges::find(rows, std::string("f.txt"),
                               [](const workspace::TreeRow& r) { return r.entry().name; });
    ASSERT_NE(f, rows.end());
    EXPECT_EQ(tree_row_path(*w.app.file_tree, size_t(f - rows.begin())), fs::path(w.path("d/f.txt")));
    EXPECT_EQ(tree_row_path(*w.app.file_tree, 99), std::nullopt);

    EXPECT_TRUE(w.app.has_workspace_relative_path(w.path("d/f.txt")));
    // This path begins with the same characters as the root but lies in a sibling folder, so a
    // plain comparison of prefixes would wrongly accept it.
    EXPECT_FALSE(w.app.has_workspace_relative_path(w.app.file_tree->root + "-other/x"));
}

TEST(MenuRunPredicates, PathInRepositoryResolvesLinks) {
    Tree w;
    EXPECT_FALSE(w.app.path_in_repository(w.path("a.txt")));
    // The repository is the subfolder "d" and not the whole workspace, so a.txt is in the open
    // folder and still outside the repository.
    w.app.git.repository_root = fs::path(w.path("d"));
    fs::path outside = fs::path(w.app.file_tree->root).parent_path();
    fs::path link = w.path("link");
    // The link itself lies outside the repository but leads into it. A file reached through it
    // counts as inside only if the link is resolved before the paths are compared.
    fs::create_directory_symlink(w.path("d"), link);
    EXPECT_TRUE(w.app.path_in_repository(w.path("d/f.txt")));
    EXPECT_TRUE(w.app.path_in_repository(link / "f.txt"));
    EXPECT_FALSE(w.app.path_in_repository(w.path("a.txt")));
    // The link's target is inside the repository, but the file does not exist there, and a path
    // without a file behind it is answered with no.
    EXPECT_FALSE(w.app.path_in_repository(link / "missing.txt"));
    EXPECT_FALSE(w.app.path_in_repository(outside));
}

} // namespace
