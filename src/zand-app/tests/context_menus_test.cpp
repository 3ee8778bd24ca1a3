// Context menus by kind: which entries each menu holds and when they are
// enabled, what opening keeps, and which menu a secondary press opens.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/paint/status_items.h"
#include "zand-app/git/change_popup_view.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/context_menu/menu_builders.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/settings/state/state.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/markdown_preview_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"
#include "zand-syntax/language.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

// The button number these tests send for a secondary press.
constexpr uint8_t RIGHT = 1;

// Entries as text: action numbers in order, "|" for a separator, "-" after
// a disabled item, a submenu as "[title: …]".
std::string shape(std::span<const MenuEntry> entries) {
    std::string out;
    for (const MenuEntry& e : entries) {
        if (!out.empty()) out += ' ';
        switch (e.kind) {
        case MenuEntry::Kind::Separator:
            out += '|';
            break;
        case MenuEntry::Kind::Submenu:
        case MenuEntry::Kind::CheckedSubmenu:
            // A checked submenu reads the same as a plain one, and a submenu's own enabled state
            // is not shown.
            out += "[" + e.title + ": " + shape(e.children) + "]";
            break;
        default:
            // The number is the enumerator's value, so inserting or reordering action tags changes
            // the expected strings throughout these tests.
            out += std::to_string(int(e.action.tag));
            if (!e.enabled) out += '-';
        }
    }
    return out;
}

// Kinds with payloads beside a document.
MenuKind with(MenuKindTag tag, void (*set)(MenuKind&, uint64_t), uint64_t value) {
    // The setter is a plain function pointer, so its lambda cannot capture. The value travels as
    // 64 bits and the lambda casts it back to the field's type.
    MenuKind kind = MenuKind::of(tag);
    set(kind, value);
    return kind;
}
MenuKind diff(uint64_t document, bool editable_side) {
    MenuKind kind = MenuKind::for_document(MenuKindTag::DiffMenu, document);
    // Tells whether the side under the pointer may be edited; the test expects a much shorter menu
    // when it may not.
    kind.flag = editable_side;
    return kind;
}
MenuKind terminal_tab(uint16_t id) {
    return with(
        MenuKindTag::TerminalTabMenu, [](MenuKind& k, uint64_t v) { k.terminal = uint16_t(v); }, id);
}
MenuKind search_result(bool heading) {
    return with(
        MenuKindTag::SearchResultMenu, [](MenuKind& k, uint64_t v) { k.flag = v != 0; }, heading);
}
MenuKind add_tool_language(uint8_t row_kind) {
    return with(
        MenuKindTag::AddToolLanguageMenu, [](MenuKind& k, uint64_t v) { k.row_kind = uint8_t(v); }, row_kind);
}
MenuKind tool_choice(std::string language) {
    MenuKind kind = MenuKind::of(MenuKindTag::ToolChoiceMenu);
    kind.text = std::move(language);
    return kind;
}

TerminalTab terminal(uint16_t id, bool has_selection) {
    TerminalTab tab;
    tab.id = id;
    tab.rows.resize(2);
    // Without this the tab keeps its default selection, which the terminal menu test relies on
    // being no selection.
    if (has_selection) tab.selection = {0, 0, 0, 4, TerminalSelectionMode::Character};
    return tab;
}

git::GitBranchRef branch(std::string name) {
    git::GitBranchRef b;
    b.name = std::move(name);
    return b;
}

// Describes a tab bar without opening documents: the number of tabs, how many of them the menu
// acts on, and the zero-based places of the first and last of those. Path and repository facts
// keep their defaults until a test sets them.
TabMenuFacts facts(size_t count, size_t applies_to, size_t first, size_t last) {
    TabMenuFacts f;
    f.count = count;
    f.applies_to = applies_to;
    f.first = first;
    f.last = last;
    return f;
}

std::vector<uint64_t> indexes(std::span<const MenuEntry> entries) {
    std::vector<uint64_t> out;
    // Separators and submenus are skipped, so positions in the result are not positions in the
    // menu.
    for (const MenuEntry& e : entries)
        if (e.kind == MenuEntry::Kind::Item) out.push_back(e.action.index);
    return out;
}

struct MenuWindow {
    // Declared before the app so that it is destroyed after it.
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    MenuWindow() { give_window(shell, app); }

    // Opens a menu of `kind` and gives its entries as text; "none" when no
    // menu is open afterwards.
    std::string open(MenuKind kind) {
        // A kind that cannot be opened leaves an earlier menu in place. A test that expects "none"
        // must therefore close the open menu first, or it gets the old menu's entries.
        app.build_context_menu(std::move(kind), 100, 200);
        return app.context_menu ? shape(app.context_menu->entries) : "none";
    }
    std::string open_for(MenuKindTag tag, const editor::Document& doc) {
        return open(MenuKind::for_document(tag, doc.id));
    }
    void press(uint8_t button, float x, float y) {
        // The button event carries no position, so the pointer has to be moved there first.
        app.handle_window_event(shell::PointerMoved{x, y});
        app.handle_window_event(shell::Button{true, button});
    }
};

// A folder with two files and a folder, as the window's tree.
struct TreeWindow : MenuWindow {
    test_support::TempDir dir;
    TreeWindow() {
        std::ofstream(dir.path() / "a.txt") << "a";
        std::ofstream(dir.path() / "b.txt") << "b";
        std::ofstream(dir.path() / "c.txt") << "c";
        std::filesystem::create_directory(dir.path() / "sub");
        app.file_tree = *workspace::FileTree::create(dir.path().string());
        // Taken from the tree's own root, so that the open folder and the tree's rows name the
        // same path.
        app.folder = std::filesystem::path(app.file_tree->root);
        app.sidebar_visible = true;
        app.sidebar.view = SidebarView::Files;
        app.layout.sidebar = {0, 0, 300, 800};
        // The rows start at y 100, the same 100 that row_y below adds. Change both together.
        app.layout.file_tree = {0, 100, 300, 600};
    }
    size_t row(std::string_view name) const {
        for (size_t i = 0; i < app.file_tree->rows.size(); ++i)
            if (app.file_tree->rows[i].entry().name == name) return i;
        // Marks the test as failed but lets it run on with row 0, so later failures in that test
        // may only follow from this one.
        ADD_FAILURE() << name;
        return 0;
    }
    std::filesystem::path path(std::string_view name) const { return app.file_tree->rows[row(name)].path(); }
    void select(std::initializer_list<std::string_view> names) {
        // Adds to the selection and does not replace it. A second call makes the selection larger
        // unless the test clears it in between.
        for (std::string_view name : names)
            platform::path_set_insert(app.file_tree->selection, path(name).native());
    }
    // Five px below the row's top edge, so a press there is inside the row.
    float row_y(std::string_view name) const { return 100 + float(row(name)) * TREE_ROW_HEIGHT + 5; }
};

TEST(ContextMenus, TheTreeMenuOfTheEmptyAreaARowAndASelection) {
    TreeWindow w;
    // No path stands for the empty area below the rows. Entry 32 is listed but disabled until the
    // clipboard holds a file list.
    EXPECT_EQ(w.open(MenuKind::tree(std::nullopt)), "0 1 | 2 3 4 | 32- | 5");
    w.shell.clipboard->file_list = "file:///x";
    EXPECT_EQ(w.open(MenuKind::tree(std::nullopt)), "0 1 | 2 3 4 | 32 | 5");

    w.select({"a.txt", "b.txt", "sub"});
    // The menu is asked for one row, but the row belongs to a selection of three, so the entries
    // for a selection come up. Entry 11 needs exactly two files, and the folder does not count.
    EXPECT_EQ(w.open(MenuKind::tree(w.path("a.txt"))), "10 11 | 30 31 | 5 6 | 9");
    w.select({"c.txt"});
    EXPECT_EQ(w.open(MenuKind::tree(w.path("a.txt"))), "10 | 30 31 | 5 6 | 9")
        << "three files compare nothing";
    w.app.file_tree->selection.clear();
    w.app.file_tree->cursor = w.row("a.txt");
    // Only the start is compared, enough to tell the single-row menu from the selection's, which
    // starts with 10.
    EXPECT_EQ(w.open(MenuKind::tree(w.path("a.txt"))).substr(0, 4), "0 1 ")
        << "one selected row is the row alone";

    struct Case {
        uint8_t type;
        bool repository;
        std::string shape;
    };
    // Entry 4 is missing for type 1, and the repository flag adds 74 for that type alone. Type 2
    // gives the same menu as the empty area even with a repository.
    const Case rows[] = {
        {0, false, "0 1 | 2 3 4 | 30 31 32 | 5 6 | 8 9"},
        {1, false, "0 1 | 2 3 | 30 31 32 | 5 6 | 8 9"},
        {1, true, "0 1 | 2 3 | 30 31 32 | 5 6 | 8 9 | 74"},
        {0, true, "0 1 | 2 3 4 | 30 31 32 | 5 6 | 8 9"},
        {2, true, "0 1 | 2 3 4 | 32 | 5"},
    };
    for (const Case& c : rows)
        EXPECT_EQ(shape(tree_menu_entries(c.type, true, c.repository)), c.shape)
            << int(c.type) << c.repository;
}

TEST(ContextMenus, TheTabMenuEnablesByPositionSelectionAndPath) {
    MenuWindow w;
    for (int i = 0; i < 4; ++i)
        open_document(w.app, "x");
    // A reference to the live list, so the path set near the end of this test is seen through it.
    const auto& docs = w.app.documents.documents;
    // The first tab has none before it, which disables 15; the last has none after it, which
    // disables 14. Without a path, 5, 6, 2 and 18 are off as well.
    EXPECT_EQ(w.open_for(MenuKindTag::TabMenu, docs[0]), "12 13 15- 14 16 17 | 5- 6- | 2- 18-");
    EXPECT_EQ(w.open_for(MenuKindTag::TabMenu, docs[2]), "12 13 15 14 16 17 | 5- 6- | 2- 18-");
    EXPECT_EQ(w.open_for(MenuKindTag::TabMenu, docs[3]), "12 13 15 14- 16 17 | 5- 6- | 2- 18-");

    // Three of four selected, from the second to the last.
    EXPECT_EQ(shape(tab_menu_entries(facts(4, 3, 1, 3))), "12 13 15 14- 16- 17 | 5- 6- | 2- 18-");
    // All of them: no other tab to close.
    TabMenuFacts all = facts(2, 2, 0, 1);
    // Entry 16 follows this fact: it was off in the case above, where the fact keeps its default.
    all.some_tab_saved = true;
    EXPECT_EQ(shape(tab_menu_entries(all)), "12 13- 15- 14- 16 17 | 5- 6- | 2- 18-");
    TabMenuFacts outside = facts(1, 1, 0, 0);
    // A path alone enables 5 and 2. Entries 6 and 18 stay off until the file is also inside the
    // folder and its repository, and 74 is added then too.
    outside.has_path = true;
    EXPECT_EQ(shape(tab_menu_entries(outside)), "12 13- 15- 14- 16- 17 | 5 6- | 2 18-");
    TabMenuFacts inside = outside;
    inside.inside_folder = inside.in_repository = true;
    EXPECT_EQ(shape(tab_menu_entries(inside)), "12 13- 15- 14- 16- 17 | 5 6 | 2 18 | 74");

    w.app.documents.documents.back().path = "/nowhere/x.txt";
    EXPECT_EQ(w.open_for(MenuKindTag::TabMenu, docs[3]), "12 13 15 14- 16 17 | 5 6- | 2 18-");
}

TEST(ContextMenus, TheEditorAndDiffMenusFollowTheDocument) {
    MenuWindow w;
    editor::Document& doc = open_document(w.app, "one\ntwo\n");
    EXPECT_EQ(w.open_for(MenuKindTag::EditorMenu, doc), "33 34 | 35 36- 37 | 38 40 | 30 31 32 7");
    doc.primary_anchor = 0;
    doc.primary_head = 5;
    // With a bookmark in the document entry 39 joins the menu.
    doc.bookmarks = {1};
    EXPECT_EQ(w.open_for(MenuKindTag::EditorMenu, doc), "33 34 | 35- 36 37 | 38 39 40 | 30 31 32 7");
    // Entries 30, 32, 38, 39 and 40 are disabled but stay listed, so the menu keeps its layout.
    doc.read_only = true;
    EXPECT_EQ(w.open_for(MenuKindTag::EditorMenu, doc), "33 34 | 35- 36 37 | 38- 39- 40- | 30- 31 32- 7");
    EXPECT_EQ(shape(editor_menu_entries(true, false, false, true)),
              "33 34 | 35 36- 37 | 38 40 | 30 31 32 7 | 90");

    // A diff of the document against an older text; its caret (on line 1)
    // is in the changed line.
    doc.path = std::filesystem::path("/nowhere/one.txt");
    // Adding the diff changes the active tab, so the file's index is taken before that.
    const size_t file_tab = *w.app.documents.active;
    auto side = [](std::string_view text, const std::optional<std::filesystem::path>& path) {
        return editor::TextSnapshot::new_snapshot("side", text, path, syntax::PLAIN_TEXT);
    };
    editor::DiffView view = editor::DiffView::new_view(side("one\nTWO\n", std::nullopt),
                                                        side("one\ntwo\n", std::filesystem::path("/nowhere/one.txt")));
    // The right side holds the document's current text and its path, so this puts the focus on the
    // side that matches the open file.
    view.right_focused = true;
    const size_t diff_tab = w.app.documents.put_named_document("one.txt · Changes", {std::move(view)});
    const uint64_t id = w.app.documents.documents[diff_tab].id;
    EXPECT_EQ(w.open(diff(id, true)), "30 31 32 | 73");
    // On the side that cannot be edited, the other entries are left out rather than disabled.
    EXPECT_EQ(w.open(diff(id, false)), "31");
    w.app.documents.documents[file_tab].primary_head = 0;
    EXPECT_EQ(w.open(diff(id, true)), "30 31 32 | 73-") << "no change at the caret";
    open_document(w.app, "other");
    // A menu that is refused leaves the previous one open, so without this the result would be the
    // old diff menu and not "none".
    w.app.close_context_menu();
    EXPECT_EQ(w.open(diff(id, true)), "none") << "only while the diff is the active tab";
}

TEST(ContextMenus, AMenuForAClosedDocumentLeavesThePreviousOneOpen) {
    MenuWindow w;
    editor::Document& doc = open_document(w.app, "x");
    const uint64_t id = doc.id;
    ASSERT_NE(w.open_for(MenuKindTag::TabMenu, doc), "none");
    for (MenuKindTag tag :
         {MenuKindTag::EditorMenu, MenuKindTag::TabMenu, MenuKindTag::IndentationMenu,
          MenuKindTag::LineEndingMenu, MenuKindTag::EncodingMenu, MenuKindTag::LanguageMenu}) {
        // Documents get their ids from a running counter, and this one is far beyond the single
        // document opened here.
        w.app.build_context_menu(MenuKind::for_document(tag, id + 40), 1, 2);
        ASSERT_TRUE(w.app.context_menu);
        EXPECT_EQ(w.app.context_menu->kind.tag, MenuKindTag::TabMenu) << int(tag);
    }
    w.app.build_context_menu(terminal_tab(7), 1, 2);
    EXPECT_EQ(w.app.context_menu->kind.tag, MenuKindTag::TabMenu) << "no such terminal";
    // The frame's flag has to agree with the menu that is still open.
    EXPECT_TRUE(w.app.frame.context_menu_open);
}

TEST(ContextMenus, OpeningReplacesTheMenuAndKeepsWhatTheKindNeeds) {
    MenuWindow w;
    editor::Document& doc = open_document(w.app, "x");
    w.app.git.branches = {branch("main"), branch("dev")};
    // A hover left from before the menu. Only the first round of the loop finds it set; later
    // rounds check that it stays empty.
    w.app.frame.hover_target = PointerTarget{PointerTargetKind::StatusItem, 1};

    // For each kind, the way the popup opens from its anchor, whether it lines up with its checked
    // entry, and how many branches the menu keeps a copy of.
    struct Case {
        MenuKind kind;
        bool leftward, align_checked;
        size_t branches;
    };
    const Case cases[] = {
        {MenuKind::for_document(MenuKindTag::IndentationMenu, doc.id), false, true, 0},
        {MenuKind::for_document(MenuKindTag::LineEndingMenu, doc.id), false, true, 0},
        {MenuKind::for_document(MenuKindTag::EncodingMenu, doc.id), false, false, 0},
        {MenuKind::of(MenuKindTag::CommitOptionsMenu), true, false, 0},
        {MenuKind::of(MenuKindTag::TabListMenu), true, false, 0},
        {MenuKind::of(MenuKindTag::GitBranchesMenu), false, false, 2},
        {MenuKind::of(MenuKindTag::LogBranchFilterMenu), false, false, 2},
        {MenuKind::of(MenuKindTag::FormBaseBranchMenu), false, false, 2},
        {MenuKind::of(MenuKindTag::LogAuthorFilterMenu), false, false, 0},
    };
    for (const Case& c : cases) {
        // The menu before is not closed, so from the second round on this also checks that one
        // menu replaces another.
        w.app.build_context_menu(c.kind, 30, 40);
        SCOPED_TRACE(int(c.kind.tag));
        ASSERT_TRUE(w.app.context_menu);
        const OpenMenu& menu = *w.app.context_menu;
        EXPECT_EQ(menu.kind.tag, c.kind.tag);
        EXPECT_EQ(menu.popup.open_leftward, c.leftward);
        EXPECT_EQ(menu.popup.align_checked, c.align_checked);
        EXPECT_EQ(menu.branches.size(), c.branches);
        // A new menu has just its top level: no submenu is open and nothing is highlighted.
        ASSERT_EQ(menu.popup.levels.size(), 1u);
        EXPECT_EQ(menu.popup.levels[0].highlight, std::nullopt);
        EXPECT_EQ(menu.popup.anchor_x, 30);
        EXPECT_EQ(menu.popup.anchor_y, 40);
        EXPECT_TRUE(w.app.frame.context_menu_open);
        EXPECT_TRUE(PointerTarget::eq(w.app.frame.hover_target, PointerTarget{}));
        EXPECT_EQ(w.app.frame.hover_since, std::nullopt);
    }
    // The kept copy stays what the menu showed when the status changes.
    w.app.build_context_menu(MenuKind::of(MenuKindTag::GitBranchesMenu), 0, 0);
    // Empties the app's list while the menu is open. Entries that refer to branches by index need
    // the copy to stay as it was.
    w.app.git.branches.clear();
    EXPECT_EQ(w.app.context_menu->branches.size(), 2u);

    // A diff takes the editor's context, other menus have their own or Other, and the breadcrumb
    // menu has none.
    EXPECT_EQ(menu_shortcut_context(MenuKindTag::TreeMenu), BindingContext::Tree);
    EXPECT_EQ(menu_shortcut_context(MenuKindTag::DiffMenu), BindingContext::Editor);
    EXPECT_EQ(menu_shortcut_context(MenuKindTag::TerminalMenu), BindingContext::Terminal);
    EXPECT_EQ(menu_shortcut_context(MenuKindTag::SearchResultMenu), BindingContext::SearchPanel);
    EXPECT_EQ(menu_shortcut_context(MenuKindTag::TabMenu), BindingContext::Other);
    EXPECT_EQ(menu_shortcut_context(MenuKindTag::BreadcrumbMenu), std::nullopt);
}

TEST(ContextMenus, TheLanguageMenuSortsByNameAfterPlainText) {
    MenuWindow w;
    editor::Document& doc = open_document(w.app, "x");
    w.open_for(MenuKindTag::LanguageMenu, doc);
    // A reference into the open menu, which is gone once the next menu is built. The last check of
    // this test builds one, after the final use.
    const std::vector<MenuEntry>& untitled = w.app.context_menu->entries;
    ASSERT_EQ(untitled.size(), 1 + syntax::LANGUAGE_COUNT);
    EXPECT_EQ(untitled[0].action.tag, MenuActionTag::SetPlainText);
    std::vector<std::string_view> names;
    // Entries hold an index into the language table, not a name. The expected order ignores case:
    // by bytes "CMake" would come before "Clojure", because "M" sorts before "l".
    for (size_t i = 1; i <= 12; ++i)
        names.push_back(syntax::LANGUAGES[untitled[i].action.index].name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"Batch", "C", "C#", "C++", "Clojure", "CMake", "CSS",
                                                    "CSV", "Dart", "Diff", "Dockerfile", "Dotenv"}));
    std::vector<uint64_t> all = indexes(std::span(untitled).subspan(1));
    std::ranges::sort(all);
    // After sorting, equal indexes would be neighbours. Finding none, together with the size
    // checked above, leaves no room for a duplicate or a gap.
    EXPECT_EQ(std::ranges::adjacent_find(all), all.end()) << "every language once";

    // With a file path the menu gains entry 60 and a separator in front. The eight characters
    // compared are just "60 | 59 ".
    doc.path = "/p/x.py";
    EXPECT_EQ(w.open_for(MenuKindTag::LanguageMenu, doc).substr(0, 8), "60 | 59 ");
}

TEST(ContextMenus, LineEndingIndentationAndEncodingMenusFollowTheDocument) {
    MenuWindow w;
    editor::Document& doc = open_document(w.app, "a\r\nb\r\n", "/p/a.txt");
    doc.line_ending = core::LineEnding::CrLf;
    w.open_for(MenuKindTag::LineEndingMenu, doc);
    ASSERT_EQ(shape(w.app.context_menu->entries), "55 55");
    // The third ending is offered to a document that uses it; the CrLf document above got two
    // entries.
    doc.line_ending = core::LineEnding::Cr;
    w.open_for(MenuKindTag::LineEndingMenu, doc);
    std::vector<uint8_t> bytes;
    for (const MenuEntry& e : w.app.context_menu->entries)
        bytes.push_back(e.action.byte);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 1, 2}));

    const std::string sizes = "51 51 51 51 51 51 51 51";
    EXPECT_EQ(w.open_for(MenuKindTag::IndentationMenu, doc),
              "49 50 | [Indent Size: " + sizes + "] | 52 53 | 54");
    // The submenu's title follows the indentation in use: "Indent Size" before and "Tab Size" with
    // tabs.
    doc.indent_override = editor::Indentation::tabs();
    // Read-only disables 52, 53 and the line endings, while 49, 50, 54 and the sizes stay enabled.
    doc.read_only = true;
    EXPECT_EQ(w.open_for(MenuKindTag::IndentationMenu, doc),
              "49 50 | [Tab Size: " + sizes + "] | 52- 53- | 54");
    // Entry 3 is the submenu, after 49, 50 and the first separator.
    EXPECT_EQ(indexes(w.app.context_menu->entries[3].children),
              (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(w.open_for(MenuKindTag::LineEndingMenu, doc), "55- 55- 55-");

    // Which of the 22 reopen and save items are enabled, by encoding.
    auto enabled = [&](size_t submenu) {
        std::string out;
        // Writes one digit per item in menu order, so a failure shows which encoding is wrong.
        // Submenu 0 reopens and submenu 1 saves.
        for (const MenuEntry& e : w.app.context_menu->entries[submenu].children)
            out += e.enabled ? '1' : '0';
        return out;
    };
    // The parentheses matter: with braces each string would hold two characters instead of 22.
    const std::string all(22, '1'), none(22, '0');
    struct Case {
        editor::TextEncodingTag tag;
        bool read_only;
        bool path;
        std::string reopen, save;
    };
    // Reopening needs a file path and is refused for binary content. Saving depends on read-only
    // and works without a path.
    const Case cases[] = {
        {editor::TextEncodingTag::Utf8, false, true, all, all},
        {editor::TextEncodingTag::Utf8, false, false, none, all},
        {editor::TextEncodingTag::Lossy, true, true, all, none},
        {editor::TextEncodingTag::Binary, true, true, none, none},
        {editor::TextEncodingTag::Utf16Le, true, true, all, none},
    };
    for (const Case& c : cases) {
        doc.encoding = editor::TextEncoding::of(c.tag);
        doc.read_only = c.read_only;
        // Set in each round, so a case without a path does not inherit the one before.
        doc.path = c.path ? std::optional<std::filesystem::path>("/p/a.txt") : std::nullopt;
        w.open_for(MenuKindTag::EncodingMenu, doc);
        SCOPED_TRACE(int(c.tag));
        ASSERT_EQ(w.app.context_menu->entries.size(), 2u);
        EXPECT_EQ(w.app.context_menu->entries[0].title, "Reopen with Encoding");
        EXPECT_EQ(enabled(0), c.reopen);
        EXPECT_EQ(enabled(1), c.save);
    }

    // A large document saves only as UTF-8, reopens nothing, converts nothing.
    test_support::TempDir dir;
    const std::filesystem::path big = dir.path() / "big.log";
    editor::test::write_file(big, "one\ntwo\n");
    // The document is added to the list by hand, so it takes the next id from the list's own
    // counter. Menus look documents up by id, and a repeated one could find the wrong document.
    editor::Document large = editor::Document::new_document(
        ++w.app.documents.last_id, editor::DocumentText(editor::test::open_large(big)));
    large.path = big;
    w.app.documents.documents.push_back(std::move(large));
    const editor::Document& l = w.app.documents.documents.back();
    // Checks the setup: if the text were not held as a large one, the expectations below would
    // test an ordinary document.
    ASSERT_TRUE(l.text().is_large());
    w.open_for(MenuKindTag::EncodingMenu, l);
    EXPECT_EQ(enabled(0), none);
    std::string utf8_only;
    // The expected digits come from the same table, so its order may change without changing this
    // test.
    for (const editor::EncodingRow& row : editor::encoding_rows())
        utf8_only += row.tag == editor::TextEncodingTag::Utf8 || row.tag == editor::TextEncodingTag::Utf8Bom
                         ? '1'
                         : '0';
    EXPECT_EQ(enabled(1), utf8_only);
    // Guards the built string, which would otherwise agree with a menu that enables nothing if the
    // table lost its UTF-8 rows.
    EXPECT_EQ(std::ranges::count(utf8_only, '1'), 2);
    // Disabled although the document is not marked read-only.
    EXPECT_EQ(w.open_for(MenuKindTag::LineEndingMenu, l), "55- 55-");
}

TEST(ContextMenus, TreeToolsTabListTerminalAndSearchResultMenus) {
    MenuWindow w;
    auto tools = [&](size_t shown) {
        // One hit rectangle for each tool button that was painted. The menu holds the tools that
        // found no room: with 2 of 5 shown it starts at the third.
        w.app.hits.tree_tools.assign(shown, HitRect{});
        return w.open(MenuKind::of(MenuKindTag::TreeToolsMenu));
    };
    // An open menu without entries, which is different from "none".
    EXPECT_EQ(tools(5), "");
    EXPECT_EQ(tools(2), "99 100 101");
    EXPECT_EQ(tools(0), "0 1 99 100 101");

    for (int i = 0; i < 3; ++i)
        open_document(w.app, "x");
    EXPECT_EQ(w.open(MenuKind::of(MenuKindTag::TabListMenu)), "19 19 19");
    EXPECT_EQ(indexes(w.app.context_menu->entries), (std::vector<uint64_t>{0, 1, 2}));
    EXPECT_EQ(w.open(MenuKind::of(MenuKindTag::UiLanguageMenu)), "43 43 43");

    // The next check expects "none", and the language menu would otherwise still be open.
    w.app.close_context_menu();
    EXPECT_EQ(w.open(MenuKind::of(MenuKindTag::TerminalMenu)), "none") << "no terminal";
    w.app.terminal.tabs = {terminal(3, false), terminal(9, true)};
    // This is a position in the list, not an id: it selects the terminal with id 9, which has the
    // selection. The tab menu below looks up its terminal by id.
    w.app.terminal.active = 1;
    EXPECT_EQ(w.open(terminal_tab(3)), "108 | 109");
    EXPECT_EQ(w.open(MenuKind::of(MenuKindTag::TerminalMenu)), "31 32 102 | 104 105 | 106 | 107 109");
    // Entries 32 and 105 are disabled; copying the selection with 31 still works on the text that
    // is there.
    w.app.terminal.helper_exited = true;
    EXPECT_EQ(w.open(MenuKind::of(MenuKindTag::TerminalMenu)), "31 32- 102 | 104 105- | 106 | 107 109");

    auto result = [&](bool heading) { return w.open(search_result(heading)); };
    EXPECT_EQ(result(true), "10 | 5 6 | 18 | 114");
    EXPECT_EQ(result(false), "10 | 31 | 114");
    // Entry 113 joins in front of 114 while the replace field is shown.
    w.app.search_panel.replace_shown = true;
    EXPECT_EQ(result(true), "10 | 5 6 | 18 | 113 114");
    // Separators count as entries, so 113 is at index 7 here and at index 4 in the shorter menu.
    // Its byte tells the two cases apart: 1 under a file heading, 0 for a single match.
    EXPECT_EQ(w.app.context_menu->entries[7].action.byte, 1) << "the whole file";
    EXPECT_EQ(result(false), "10 | 31 | 113 114");
    EXPECT_EQ(w.app.context_menu->entries[4].action.byte, 0);
}

TEST(ContextMenus, ThePreviewMenuByItsKind) {
    MenuWindow w;
    editor::Document& doc = open_document(w.app, "| a |\n");
    EXPECT_EQ(w.open(MenuKind::of(MenuKindTag::PreviewMenu)), "31- 102 | 103-");
    // Position 0 is a real place in the source, so it has to enable 103 just like a later one.
    w.app.previews->markdown_preview.source_jump = 0;
    EXPECT_EQ(w.open(MenuKind::of(MenuKindTag::PreviewMenu)), "31- 102 | 103");
    // Copy with a selection of the laid-out preview's text.
    render::FontSetRef fonts = half_em_fonts();
    // The selection set next refers to laid-out text, so the layout has to exist first.
    lay_out_preview(w.app, *fonts, {0, 0, 400, 300});
    w.app.previews->markdown_preview.selection = PreviewTextSelection{0, 1};
    EXPECT_EQ(w.open(MenuKind::of(MenuKindTag::PreviewMenu)), "31 102 | 103");
    // Shown as edited, the preview's menu gains 30 and 32. Entry 31 is off again, so the selection
    // made above no longer counts.
    show_markdown_preview(w.app, doc, PreviewInput::Edited);
    EXPECT_EQ(w.open(MenuKind::of(MenuKindTag::PreviewMenu)), "30- 31- 32 | 102 | 103");
}

TEST(ContextMenus, TheFormatterSettingsMenus) {
    MenuWindow w;
    w.app.settings_page.formatter_rows.format_languages = {"python", "json"};
    std::vector<uint64_t> listed = [&] {
        // Opens the menu and collects its language indexes in one step. A wrong count stops the
        // test before they are used.
        w.open(MenuKind::of(MenuKindTag::ToolLanguagesMenu));
        return indexes(w.app.context_menu->entries);
    }();
    ASSERT_EQ(listed.size(), 2u);
    // The indexes must rise, whatever order the setting names the languages in.
    EXPECT_LT(listed[0], listed[1]) << "table order";
    for (uint64_t i : listed)
        EXPECT_TRUE(syntax::LANGUAGES[i].id == "python" || syntax::LANGUAGES[i].id == "json");

    w.open(add_tool_language(0));
    std::vector<uint64_t> offered = indexes(w.app.context_menu->entries);
    EXPECT_EQ(offered.size(), syntax::LANGUAGE_COUNT - 2) << "those already listed are not offered";
    for (uint64_t i : listed)
        EXPECT_EQ(std::ranges::count(offered, i), 0);

    // Described rows may be removed; those missing a tool link its hints.
    for (const char* language : {"xml", "json"}) {
        tools::FormatterRowInfo row;
        row.language = language;
        row.missing_tools = {"xmllint"};
        w.app.settings_page.formatter_rows.rows.push_back(row);
    }
    auto tool_menu = [&](const char* language) { return w.open(tool_choice(language)); };
    // xmllint is never chosen by itself; Prettier and Biome may be, and
    // Auto leads the presets it chooses among.
    EXPECT_EQ(tool_menu("xml"), "45 | 46 | 47 | 48");
    EXPECT_EQ(tool_menu("json"), "44 45 45 45 | 46 | 47 | 48");
    // Languages that some preset serves come first.
    w.open(add_tool_language(1));
    const std::string fix = shape(w.app.context_menu->entries);
    // The separator divides the languages with a preset from the rest, so the first entry has to
    // come from the first group.
    EXPECT_NE(fix.find('|'), std::string::npos);
    const std::string_view first = syntax::LANGUAGES[w.app.context_menu->entries[0].action.index].id;
    EXPECT_TRUE(first == "python" || first == "javascript" || first == "typescript" || first == "vue" ||
                first == "css")
        << first;
    EXPECT_EQ(tool_menu("text"), "46");
    // With no tool missing, 47 goes and 48 stays, because the row itself is still there.
    w.app.settings_page.formatter_rows.rows[1].missing_tools.clear();
    EXPECT_EQ(tool_menu("json"), "44 45 45 45 | 46 | 48");
}

TEST(ContextMenus, TheSidebarButtonsOpenBelowThemAndMarkTheOpener) {
    MenuWindow w;
    w.app.hits.sidebar_title = {10, 50, 100, 20};
    w.app.hits.branch_pill = {120, 50, 60, 20};
    w.app.open_sidebar_menu_primary();
    ASSERT_TRUE(w.app.context_menu);
    EXPECT_EQ(w.app.context_menu->kind.tag, MenuKindTag::FoldersMenu);
    EXPECT_EQ(w.app.context_menu->popup.anchor_x, 10);
    // The button's top, its height and a gap of 9 px, so the menu opens at y 79.
    EXPECT_EQ(w.app.context_menu->popup.anchor_y, 50 + 20 + 9);
    EXPECT_EQ(w.app.sidebar.menu_opener, MENU_OPENER_TITLE);
    // The first menu is still open. The second replaces it and has to move the opener mark as
    // well, or the title would stay marked.
    w.app.open_sidebar_menu_secondary();
    EXPECT_EQ(w.app.context_menu->kind.tag, MenuKindTag::GitBranchesMenu);
    EXPECT_EQ(w.app.context_menu->popup.anchor_x, 120);
    EXPECT_EQ(w.app.sidebar.menu_opener, MENU_OPENER_BRANCH);
}

TEST(ContextMenus, ASecondaryPressOnATabOpensItsMenu) {
    MenuWindow w;
    open_document(w.app, "a");
    open_document(w.app, "b");
    // Makes the press hit the first tab although the second was opened last, so a menu for the
    // active tab would be caught.
    paint_tab_everywhere(w.app, 0);
    w.press(RIGHT, 300, 10);
    ASSERT_TRUE(w.app.context_menu);
    EXPECT_EQ(w.app.context_menu->kind.tag, MenuKindTag::TabMenu);
    EXPECT_EQ(w.app.context_menu->kind.document, w.app.documents.documents[0].id);
    EXPECT_EQ(w.app.context_menu->popup.anchor_x, 300);
    EXPECT_EQ(w.app.context_menu->popup.anchor_y, 10);
}

TEST(ContextMenus, ASecondaryPressInTheTreeSelectsTheRowOrClearsTheCursor) {
    TreeWindow w;
    w.app.focus = Focus::Editor;
    // Calls the handler directly, without a pointer or button event.
    w.app.open_context_menu_at_pointer(50, w.row_y("b.txt"));
    ASSERT_TRUE(w.app.context_menu);
    EXPECT_EQ(w.app.context_menu->kind.tag, MenuKindTag::TreeMenu);
    EXPECT_EQ(w.app.context_menu->kind.path, w.path("b.txt"));
    EXPECT_EQ(w.app.file_tree->cursor, w.row("b.txt"));
    EXPECT_EQ(w.app.focus, Focus::FileTree);
    EXPECT_EQ(w.app.tree_context_menu_row(), w.row("b.txt")) << "the row is drawn as the menu's";

    // A row inside the multi-selection keeps the selection.
    w.select({"a.txt", "c.txt"});
    w.app.open_context_menu_at_pointer(50, w.row_y("c.txt"));
    EXPECT_EQ(w.app.file_tree->selection.size(), 2u);
    EXPECT_EQ(w.app.context_menu->kind.path, w.path("c.txt"));
    EXPECT_EQ(shape(w.app.context_menu->entries).substr(0, 5), "10 11");

    // Inside the tree's area, which ends at y 700, but below its last row.
    w.app.open_context_menu_at_pointer(50, 650);
    ASSERT_TRUE(w.app.context_menu);
    EXPECT_EQ(w.app.context_menu->kind.path, std::nullopt);
    EXPECT_EQ(w.app.file_tree->cursor, std::nullopt);
    EXPECT_TRUE(w.app.file_tree->selection.empty());
    EXPECT_EQ(w.app.tree_context_menu_row(), std::nullopt);

    // A name being edited is committed first.
    w.app.close_context_menu();
    // An edit field open on row 0 for a new entry. The press has to end it and still open the menu
    // it asked for.
    w.app.tree_view.name_edit = TextField{};
    w.app.tree_view.new_entry_row = 0;
    w.app.open_context_menu_at_pointer(50, w.row_y("c.txt"));
    EXPECT_FALSE(w.app.tree_view.name_edit);
    EXPECT_TRUE(w.app.context_menu);
}

TEST(ContextMenus, ASecondaryPressInTextMovesTheCaretOnlyOutsideTheSelection) {
    MenuWindow w;
    editor::Document& doc = open_document(w.app, "hello world\n");
    w.app.layout.editor_area = {300, 40, 900, 700};
    // Text begins at 340 + 8 = 348, which the presses below use as the left edge of column 0.
    w.app.layout.text_area = {340, 40, 860, 700};
    // Rows of 20 px and columns of 10 px from 8 px right of the text's edge.
    w.app.fonts.editor_line_height = 20;
    w.app.editor_char_width = 10;
    doc.primary_anchor = 2;
    doc.primary_head = 6;
    w.app.focus = Focus::FileTree;
    // Unfinished input from an input method, which must not stay behind when the press moves to
    // the text.
    w.app.input_state.preedit_editor = "ni";

    struct Case {
        uint64_t at;
        uint64_t anchor, head;
    };
    // The press offset, then the expected anchor and head. The selection is 2 to 6 and its end
    // counts as inside, so 4 and 6 leave it alone. Offsets 9 and 1 collapse it to a caret at the
    // press.
    const Case cases[] = {{4, 2, 6}, {6, 2, 6}, {9, 9, 9}, {1, 1, 1}};
    for (const Case& c : cases) {
        // One px into the column, so the position rounds to the wanted offset: offset 4 gives 389.
        // A y of 50 is the middle of the first row.
        w.press(RIGHT, 348 + 10 * float(c.at) + 1, 50);
        SCOPED_TRACE(c.at);
        ASSERT_TRUE(w.app.context_menu);
        EXPECT_EQ(w.app.context_menu->kind.tag, MenuKindTag::EditorMenu);
        EXPECT_EQ(w.app.context_menu->kind.document, doc.id);
        EXPECT_EQ(doc.primary_anchor, c.anchor);
        EXPECT_EQ(doc.primary_head, c.head);
        EXPECT_EQ(w.app.focus, Focus::Editor);
        EXPECT_TRUE(w.app.input_state.preedit_editor.empty());
        w.app.close_context_menu();
        // The last two cases replace the selection, so it is restored for the next round. Focus
        // and the unfinished input are not, so the first round alone shows them changing.
        doc.primary_anchor = 2;
        doc.primary_head = 6;
    }
}

TEST(ContextMenus, NothingOpensUnderCoveringLayersOrTheFindBar) {
    struct Case {
        const char* name;
        // Puts one covering layer over the editor by setting just the state that the handler looks
        // at.
        void (*cover)(App&);
    };
    const Case cases[] = {
        {"settings page", [](App& a) { a.frame.settings_page_open = true; }},
        {"quick open", [](App& a) { a.quick_open.visible = true; }},
        {"places", [](App& a) { a.quick_open.places_anchor = 0; }},
        {"find bar",
         [](App& a) {
             // Spans x 400 to 900 and y 40 to 80, so the press at (700, 60) falls on it. The
             // change popup below covers that point too.
             a.layout.find_bar = {400, 40, 500, 40};
         }},
        {"prompt", [](App& a) { a.prompt_field = TextField{}; }},
        {"change popup",
         [](App& a) {
             a.change_popup_view.shown = true;
             a.change_popup_view.rect = {400, 40, 500, 200};
         }},
    };
    for (const Case& c : cases) {
        // A new window for each case, so that one layer cannot hide the effect of the next.
        MenuWindow w;
        editor::Document& doc = open_document(w.app, "hello\n");
        w.app.layout.editor_area = {300, 40, 900, 700};
        w.app.layout.text_area = {340, 40, 860, 700};
        w.app.fonts.editor_line_height = 20;
        w.app.editor_char_width = 10;
        c.cover(w.app);
        w.app.open_context_menu_at_pointer(700, 60);
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(w.app.context_menu);
        // The point lies on the second row, after "hello" and its line end. A press that got
        // through to the text would have moved the caret away from 0.
        EXPECT_EQ(doc.primary_head, 0u);
    }
}

} // namespace
