// Built menu items: numbering and separators, shortcuts, check marks and
// the texts that depend on the window's state.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/context_menu/menu_entries.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/settings/state/state.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/path_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using namespace zand;
using namespace zand::app;
using T = MenuActionTag;

namespace {

namespace fs = std::filesystem;

// Compares built menu items with what the window's state should make them show. A test fills in
// the `App`, describes a menu as `MenuEntry` values and passes them through `build`, which numbers
// the actions and works out their texts, shortcuts, icons and check marks. Since the state is read
// at build time, it has to be set before the build, and several tests build the same entries again
// after changing it. Long lists are compared as short strings. Expected texts come from the
// message catalogue through the same formatter, so rewording a message does not break a test.
std::string msg(std::string_view id, const i18n::MessageArgs& args = {}) {
    return i18n::format_message_current(id, args);
}

class MenuItems : public ::testing::Test {
  protected:
    // The interface language belongs to the whole process, so it is pinned to English here and put
    // back in `TearDown`. `app` is a member and already constructed at this point, so `saved`
    // holds the language as it stands after `App::create`.
    void SetUp() override {
        saved = i18n::current_ui_language();
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    }
    void TearDown() override { i18n::set_current_ui_language(saved); }

    std::vector<MenuItem> build(const std::vector<MenuEntry>& entries,
                                BindingContext context = BindingContext::Other) {
        // A fresh counter per call makes the first action number 1. Numbers from two separate
        // builds therefore say nothing about each other.
        uint64_t counter = 0;
        return build_menu_items(app, entries, context, counter);
    }
    // The result refers into the member `built`, because a reference into a local list would
    // dangle. The next call replaces that list, so copy what is needed before calling again. An
    // empty list or an entry that is not an action fails the test by exception in `at` or
    // `std::get`.
    const MenuItem::Action& only_item(const std::vector<MenuEntry>& entries) {
        built = build(entries);
        EXPECT_EQ(built.size(), 1u);
        return std::get<MenuItem::Action>(built.at(0).kind);
    }
    // Only the kind is filled in; the entries, the kept lists and the popup stay empty. That is
    // enough for texts and checks that depend on which menu is open, but not for running an
    // action.
    void open_menu(MenuKind kind) { app.context_menu = OpenMenu{std::move(kind), {}, {}, {}, {}}; }
    GitState& git() { return app.git; }
    // An empty history tab, made active.
    GitLogTab& history_tab() {
        // The dereference in the next line relies on `open_named` leaving the new tab active,
        // since it asks for the active history tab and not for this one by name.
        app.documents.open_named("Git Log", new_git_log_tab);
        return *app.active_git_log_tab();
    }

    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    std::vector<MenuItem> built;
    i18n::UiLanguage saved{};
};

MenuEntry item(T tag, bool enabled = true) {
    return MenuEntry::item(MenuAction::of(tag), enabled);
}
// `row_kind` and `language` together name one row of the formatter settings, so the same language
// under row kinds 0 and 1 means two different rows with separate choices.
MenuKind tool_row(uint8_t row_kind, std::string language) {
    MenuKind kind = MenuKind::of(MenuKindTag::ToolChoiceMenu);
    kind.row_kind = row_kind;
    kind.text = std::move(language);
    return kind;
}
MenuEntry sep() {
    return MenuEntry::separator();
}

// The shape of a built list: "-" a separator, ">" a submenu, else the
// item's number.
std::string shape(const std::vector<MenuItem>& items) {
    // Submenus recurse, and their children stand in parentheses: Cut followed by a submenu holding
    // Copy gives "1 >(2)". An empty list gives "", while an empty submenu still gives ">()", so
    // the two can be told apart.
    std::string out;
    for (const MenuItem& it : items) {
        if (!out.empty()) out += ' ';
        if (std::holds_alternative<MenuItem::Separator>(it.kind))
            out += '-';
        else if (auto* sub = std::get_if<MenuItem::Submenu>(&it.kind))
            out += ">(" + shape(sub->children) + ")";
        else
            out += std::to_string(std::get<MenuItem::Action>(it.kind).number);
    }
    return out;
}

TEST_F(MenuItems, SeparatorsOnlyBetweenItemsAndNumbersDepthFirst) {
    // Separators take no number. They vanish at either end of a list and a run of them shrinks to
    // one, so the six entries of the third case leave only "1 - 2". The same holds inside a
    // submenu and around a hidden alternate: two separators with only an alternate between them
    // become one.
    const struct {
        std::vector<MenuEntry> entries;
        std::string shape;
    } CASES[] = {
        {{sep(), sep(), sep()}, ""},
        {{}, ""},
        {{sep(), item(T::Cut), sep(), sep(), item(T::Copy), sep()}, "1 - 2"},
        // An alternate item is numbered but not shown, and its neighbours'
        // numbers differ by 2.
        {{item(T::Cut), MenuEntry::alternate(MenuAction::of(T::Paste)), item(T::Copy)}, "1 3"},
        {{item(T::Cut), sep(), MenuEntry::alternate(MenuAction::of(T::Paste)), sep(), item(T::Copy)},
         "1 - 3"},
        // Submenus share the counter, in depth-first order.
        {{item(T::Cut),
          MenuEntry::submenu("s", {item(T::Copy), sep(), MenuEntry::submenu("t", {item(T::Paste)})}),
          item(T::Rename)},
         "1 >(2 - >(3)) 4"},
        // A submenu of alternate items is still shown.
        {{MenuEntry::submenu("s", {MenuEntry::alternate(MenuAction::of(T::Copy))}), item(T::Cut)}, ">() 2"},
        {{MenuEntry::submenu("s", {sep(), sep()})}, ">()"},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(shape(build(c.entries)), c.shape);
}

// A shown item is tied to its entry by its number alone, so `build_menu_items` and
// `menu_find_nth_entry` have to count alike. If one of them skipped alternates or submenus and the
// other did not, choosing an item would run its neighbour's action.
TEST_F(MenuItems, NumbersFindTheirEntries) {
    // The numbers come out as Cut 1, Paste 2 though it is hidden, Delete 3 inside the submenu and
    // Copy 4. The submenu and its separator take none.
    std::vector<MenuEntry> entries = {
        item(T::Cut),
        MenuEntry::alternate(MenuAction::of(T::Paste)),
        MenuEntry::submenu("s", {sep(), item(T::Delete, false)}, true),
        item(T::Copy),
    };
    std::vector<MenuItem> items = build(entries);
    // Stops the test on a mismatch, because the lines below index straight into this shape: the
    // submenu at position 1, Copy at position 2.
    ASSERT_EQ(shape(items), "1 >(3) 4");
    auto* sub = std::get_if<MenuItem::Submenu>(&items[1].kind);
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->checked);
    EXPECT_EQ(sub->title, "s");
    // Child 0 is Delete and not the separator, because the separator that opens the submenu is
    // dropped in building. A disabled action is still shown and still numbered.
    EXPECT_FALSE(std::get<MenuItem::Action>(sub->children[0].kind).enabled);
    // Choosing the item after the alternate runs its own action.
    const auto& copy = std::get<MenuItem::Action>(items[2].kind);
    ASSERT_TRUE(menu_find_nth_entry(entries, copy.number));
    EXPECT_EQ(menu_find_nth_entry(entries, copy.number)->tag, T::Copy);
    EXPECT_EQ(menu_find_nth_entry(entries, 2)->tag, T::Paste);
    EXPECT_EQ(menu_find_nth_entry(entries, 3)->tag, T::Delete);
    // Numbers run from 1 to 4 here, so 0 and 5 fall just outside on either side and find nothing.
    EXPECT_FALSE(menu_find_nth_entry(entries, 0));
    EXPECT_FALSE(menu_find_nth_entry(entries, 5));

    // The search covers alternates, which count as enabled although no item shows them, and it
    // goes down into submenus. It returns false both for an entry that is present but disabled,
    // like Delete, and for one that is absent, like Rename.
    EXPECT_TRUE(menu_has_enabled_action(entries, MenuAction::of(T::Paste)));
    EXPECT_FALSE(menu_has_enabled_action(entries, MenuAction::of(T::Delete)));
    EXPECT_FALSE(menu_has_enabled_action(entries, MenuAction::of(T::Rename)));
    std::vector<MenuEntry> nested = {MenuEntry::submenu("s", {item(T::Rename)})};
    EXPECT_TRUE(menu_has_enabled_action(nested, MenuAction::of(T::Rename)));

    // The copy is of the entries, not of the built items: its submenu keeps both children,
    // including the leading separator that a build would drop.
    std::vector<MenuEntry> copy_of = clone_menu_entries(entries);
    ASSERT_EQ(copy_of.size(), entries.size());
    EXPECT_EQ(copy_of[2].title, "s");
    EXPECT_EQ(copy_of[2].children.size(), 2u);
}

TEST_F(MenuItems, ShortcutsShowTheKeyThatRunsTheCommandThere) {
    // The context is part of each case because one action can have different keys in different
    // places: Copy shows Ctrl+C in the tree but Ctrl+Shift+C in the terminal, where Ctrl+C has its
    // own meaning as the interrupt key.
    const struct {
        T tag;
        BindingContext context;
        std::string shortcut;
    } CASES[] = {
        {T::Copy, BindingContext::Tree, "Ctrl+C"},
        {T::Rename, BindingContext::Tree, "F2"},
        {T::Delete, BindingContext::Tree, "Delete"},
        {T::RevealInFolder, BindingContext::Tree, "Ctrl+Alt+R"},
        // Its command has a key, but the item shows none.
        {T::NewFile, BindingContext::Tree, ""},
        {T::NewFolder, BindingContext::Tree, ""},
        {T::Cut, BindingContext::Editor, "Ctrl+X"},
        {T::Paste, BindingContext::Editor, "Ctrl+V"},
        // Its only binding takes two keys.
        {T::FormatSelection, BindingContext::Editor, ""},
        {T::CloseTab, BindingContext::Other, "Ctrl+W"},
        {T::CopyPath, BindingContext::Other, "Ctrl+Alt+C"},
        {T::Copy, BindingContext::Terminal, "Ctrl+Shift+C"},
        {T::Paste, BindingContext::Terminal, "Ctrl+Shift+V"},
        {T::TerminalNew, BindingContext::Terminal, "Ctrl+Shift+T"},
        {T::TerminalCopyCommand, BindingContext::Terminal, ""},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(menu_item_shortcut(MenuAction::of(c.tag), c.context), c.shortcut) << int(c.tag);
    // The built item carries it.
    EXPECT_EQ(only_item({item(T::Rename)}).shortcut, "");
    // `only_item` builds for the context `Other`, in which Rename shows no key. The build for the
    // tree is therefore written out, with a counter of its own.
    uint64_t counter = 0;
    auto items = build_menu_items(app, std::vector{item(T::Rename)}, BindingContext::Tree, counter);
    EXPECT_EQ(std::get<MenuItem::Action>(items.at(0).kind).shortcut, "F2");
}

TEST_F(MenuItems, RecentFoldersOfTheSameNameShowTheirParents) {
    // The first two folders share the name "src", the second despite its trailing slash, so both
    // need their parent as a description. "docs" is unique and gets none, and the root folder has
    // no last component, so its label is the whole path "/".
    app.state.recent = {"/work/a/src", "/work/b/src/", "/work/c/docs", "/"};
    MenuItemTexts first = app.recent_folder_menu_item(0);
    EXPECT_EQ(first.label, "src");
    EXPECT_EQ(first.description, platform::path_for_display("/work/a"));
    EXPECT_EQ(first.detail, platform::path_for_display("/work/a/src"));
    EXPECT_EQ(app.recent_folder_menu_item(1).label, "src");
    EXPECT_EQ(app.recent_folder_menu_item(1).description, platform::path_for_display("/work/b"));
    EXPECT_EQ(app.recent_folder_menu_item(2).label, "docs");
    EXPECT_EQ(app.recent_folder_menu_item(2).description, std::nullopt);
    EXPECT_EQ(app.recent_folder_menu_item(3).label, "/");
    // Position 4 is one past the four folders and gives texts that equal a default-made value.
    EXPECT_EQ(app.recent_folder_menu_item(4), MenuItemTexts{});

    // Index 2 counts in the recent list, so this item stands for "/work/c/docs" and its label
    // contains just the folder's name.
    const auto& in_new_window =
        only_item({MenuEntry::item(MenuAction::with_index(T::OpenRecentFolderInNewWindow, 2))});
    EXPECT_EQ(in_new_window.label,
              msg("menu-open-recent-in-new-window", i18n::MessageArgs().set("name", "docs")));
    EXPECT_EQ(in_new_window.icon, MenuIcon::FolderIcon);

    // The home folder is shortened in the detail.
    if (const char* home = std::getenv("HOME"); home && *home && fs::path(home) != "/") {
        // Runs only where HOME is set, not empty and not the root folder, so the test does not
        // depend on the environment it is started in.
        app.state.recent = {fs::path(home) / "proj"};
        EXPECT_EQ(app.recent_folder_menu_item(0).detail, "~/proj");
    }
}

TEST_F(MenuItems, PullAndPushDescribeTheUpstream) {
    git().status = git::GitStatus{};
    // Behind and ahead differ, 3 and 2, so that a text taking the wrong one of the two counts
    // fails.
    git().status->behind = 3;
    git().status->ahead = 2;
    // The third field is the upstream and the last one marks the current branch. Pull and push
    // take their counts from the status but the upstream's name from this entry, so both have to
    // be filled in.
    git().branches = {{"main", "abc", "origin/main", false, true}};
    auto description = [&](T tag) { return menu_item_texts(app, MenuAction::of(tag)).description; };
    EXPECT_EQ(
        description(T::GitPull),
        msg("menu-git-pull-behind", i18n::MessageArgs().set("count", 3).set("upstream", "origin/main")));
    EXPECT_EQ(description(T::GitPush),
              msg("menu-git-push-ahead", i18n::MessageArgs().set("count", 2).set("upstream", "origin/main")));
    // With both counts at 0 the two actions part ways: pull still names the branch it would take
    // from, while push says that there is nothing to send.
    git().status->behind = 0;
    git().status->ahead = 0;
    EXPECT_EQ(description(T::GitPull),
              msg("menu-git-pull-from", i18n::MessageArgs().set("upstream", "origin/main")));
    EXPECT_EQ(description(T::GitPush),
              msg("menu-git-push-up-to-date", i18n::MessageArgs().set("upstream", "origin/main")));
    // The upstream is missing now while the counts stay at 0. Pull reports the lack, whereas push
    // describes setting an upstream for the current branch, so the branch's own name goes into its
    // text.
    git().branches[0].upstream.reset();
    EXPECT_EQ(description(T::GitPull), msg("menu-git-pull-no-upstream"));
    EXPECT_EQ(description(T::GitPush),
              msg("menu-git-push-set-upstream", i18n::MessageArgs().set("branch", "main")));
    EXPECT_EQ(description(T::GitFetch), msg("menu-git-fetch-desc"));
}

TEST_F(MenuItems, OperationTextsNameTheOperation) {
    git().status = git::GitStatus{};
    git().status->operation = git::GitOperation::Merge;
    // The lambda reads `app` when it is called, so the same tag gives a different label after each
    // change to the Git state below.
    auto label = [&](T tag) { return menu_item_texts(app, MenuAction::of(tag)).label; };
    i18n::MessageArgs merge =
        i18n::MessageArgs().set("operation", git::git_operation_label(git::GitOperation::Merge));
    EXPECT_EQ(label(T::GitContinue), msg("menu-git-finish-operation", merge));
    EXPECT_EQ(label(T::GitAbort), msg("menu-git-abort-operation", merge));
    // A merge is finished and a rebase is continued: the same action takes its label from a
    // different message depending on the operation, beyond the name that is filled in.
    git().status->operation = git::GitOperation::Rebase;
    i18n::MessageArgs rebase =
        i18n::MessageArgs().set("operation", git::git_operation_label(git::GitOperation::Rebase));
    EXPECT_EQ(label(T::GitContinue), msg("menu-git-continue-operation", rebase));
    EXPECT_EQ(menu_item_texts(app, MenuAction::of(T::GitContinue)).description,
              msg("menu-git-continue-desc"));

    // In the commit menu cherry-pick names the current branch, or HEAD
    // without one.
    open_menu(MenuKind::of(MenuKindTag::LogCommitMenu));
    // The branch list is still empty here, so no branch is marked as current and the text falls
    // back to HEAD.
    EXPECT_EQ(label(T::LogCherryPick),
              msg("menu-log-cherry-pick-onto", i18n::MessageArgs().set("branch", "HEAD")));
    git().branches = {{"feature", "abc", std::nullopt, false, true}};
    EXPECT_EQ(label(T::LogCherryPick),
              msg("menu-log-cherry-pick-onto", i18n::MessageArgs().set("branch", "feature")));
}

TEST_F(MenuItems, BranchOperationTextsOfTheKeptBranch) {
    // The operations below use index 1, the remote branch "origin/topic", while "main" at index 0
    // is current. Merge and rebase name both branches, so mixing up the chosen and the current one
    // would show.
    git().branches = {{"main", "a", std::nullopt, false, true},
                      {"origin/topic", "b", std::nullopt, true, false}};
    auto texts = [&](BranchOp op) { return menu_item_texts(app, MenuAction::branch_op(op, 1)); };
    EXPECT_EQ(texts(BranchOp::Checkout).label, msg("menu-git-checkout"));
    EXPECT_EQ(texts(BranchOp::Checkout).description, std::nullopt);
    EXPECT_EQ(
        texts(BranchOp::Merge).label,
        msg("menu-git-merge-into", i18n::MessageArgs().set("branch", "origin/topic").set("target", "main")));
    EXPECT_EQ(texts(BranchOp::Rebase).label,
              msg("menu-git-rebase-onto",
                  i18n::MessageArgs().set("current", "main").set("branch", "origin/topic")));

    // A worktree elsewhere has the remote branch's local name checked out;
    // a stale one (its folder gone) has another.
    fs::path base = fs::temp_directory_path() / ("zand-menu-items-" + std::to_string(::getpid()));
    // Two of the three folders are made; "gone" is left out on purpose. The process id in the base
    // folder's name keeps test runs that overlap from sharing it.
    fs::create_directories(base / "app-topic");
    fs::create_directories(base / "app");
    git().repository_root = base / "app";
    // Entry 0 is the window's own worktree, as its path equals `repository_root`. Entries 1 and 2
    // both have "topic" checked out, but the last field marks entry 1 as gone.
    git().worktrees = std::vector<git::GitWorktree>{
        {(base / "app").string(), {git::GitHead::Kind::Branch, "main"}, false, false},
        {(base / "gone").string(), {git::GitHead::Kind::Branch, "topic"}, false, true},
        {(base / "app-topic").string(), {git::GitHead::Kind::Branch, "topic"}, false, false},
    };
    // The answer is 2 and not 1, because the search passes over the gone worktree, which is
    // reported separately by the next call.
    EXPECT_EQ(worktree_index_with_branch(app, "topic"), 2u);
    EXPECT_TRUE(worktree_has_stale_branch(app, "topic"));
    // The window's own worktree never counts.
    EXPECT_EQ(worktree_index_with_branch(app, "main"), std::nullopt);
    EXPECT_FALSE(worktree_has_stale_branch(app, "main"));
    // The same call gave the plain check-out label before the worktrees were filled in.
    // "origin/topic" is matched to them by its local name "topic", and the text then offers the
    // worktree that has it.
    EXPECT_EQ(texts(BranchOp::Checkout).label,
              msg("menu-git-switch-to-worktree", i18n::MessageArgs().set("name", "app-topic")));
    EXPECT_EQ(texts(BranchOp::Checkout).description, msg("menu-git-checkout-stale-worktree"));

    // Worktree items: the gone one says so; the window's own is checked.
    auto worktree = [&](T tag, uint64_t i) { return menu_item_texts(app, MenuAction::with_index(tag, i)); };
    EXPECT_EQ(worktree(T::SwitchToWorktree, 1).description, msg("git-worktree-missing"));
    EXPECT_EQ(worktree(T::SwitchToWorktree, 2).label, "app-topic");
    EXPECT_EQ(worktree(T::SwitchToWorktree, 2).description, "topic");
    EXPECT_EQ(worktree(T::RemoveWorktree, 0).description, msg("git-worktree-open-here"));
    EXPECT_EQ(worktree(T::OpenWorktreeHere, 2).label,
              msg("git-worktree-open-in-current", i18n::MessageArgs().set("name", "app-topic")));
    // The index in an action is a position among the worktrees, not in the menu: the second item
    // here stands for worktree 2.
    auto items = build({MenuEntry::item(MenuAction::with_index(T::SwitchToWorktree, 0)),
                        MenuEntry::item(MenuAction::with_index(T::SwitchToWorktree, 2))});
    EXPECT_TRUE(std::get<MenuItem::Action>(items[0].kind).checked);
    EXPECT_FALSE(std::get<MenuItem::Action>(items[1].kind).checked);
    EXPECT_EQ(std::get<MenuItem::Action>(items[1].kind).icon, MenuIcon::WorktreeIcon);
    fs::remove_all(base);
}

TEST_F(MenuItems, FilterChecksOnlyOnAHistoryTab) {
    git().branches = {{"main", "a", std::nullopt, false, true}, {"dev", "b", std::nullopt, false, false}};
    // Position 0 stands for no branch filter and position n for `branches[n - 1]`, so 1 is "main"
    // and 2 is "dev".
    std::vector<MenuEntry> entries = {MenuEntry::item(MenuAction::with_index(T::LogBranchFilter, 0)),
                                      MenuEntry::item(MenuAction::with_index(T::LogBranchFilter, 1)),
                                      MenuEntry::item(MenuAction::with_index(T::LogBranchFilter, 2))};
    // Writes one character per item, 'x' for checked and '.' for not, from a fresh build.
    // Comparing the whole string also catches a second item that is checked by mistake.
    auto checked = [&] {
        std::string out;
        for (const MenuItem& it : build(entries))
            out += std::get<MenuItem::Action>(it.kind).checked ? 'x' : '.';
        return out;
    };
    // No history tab is open yet, so there is no filter to compare with and even the entry for no
    // filter stays unchecked.
    EXPECT_EQ(checked(), "...");
    GitLogTab& tab = history_tab();
    EXPECT_EQ(checked(), "x..");
    tab.filter.branch = "dev";
    EXPECT_EQ(checked(), "..x");
    EXPECT_EQ(std::get<MenuItem::Action>(build(entries)[2].kind).label, "dev");
}

// The base-branch menu checks what the open form has chosen: the current
// branch until another is picked.
TEST_F(MenuItems, BaseBranchChecksTheFormsChoice) {
    git().branches = {{"main", "a", std::nullopt, false, true}, {"dev", "b", std::nullopt, false, false}};
    git().status = git::GitStatus{};
    // Position 0 stands for the current branch, whichever that is; positions 1 and 2 name "main"
    // and "dev" from the list.
    std::vector<MenuEntry> entries = {MenuEntry::item(MenuAction::with_index(T::FormBaseBranch, 0)),
                                      MenuEntry::item(MenuAction::with_index(T::FormBaseBranch, 1)),
                                      MenuEntry::item(MenuAction::with_index(T::FormBaseBranch, 2))};
    auto checked = [&] {
        std::string out;
        for (const MenuItem& it : build(entries))
            out += std::get<MenuItem::Action>(it.kind).checked ? 'x' : '.';
        return out;
    };
    EXPECT_EQ(checked(), "...") << "no form open";
    app.open_git_form(GitFormKind::NewBranch);
    ASSERT_TRUE(app.git_form);
    EXPECT_EQ(checked(), "x..");
    app.git_form->base_branch = "dev";
    EXPECT_EQ(checked(), "..x");
    // Closing first makes the next form start from its own argument, so that "dev" picked above
    // cannot carry over.
    app.close_git_form();
    app.open_git_form(GitFormKind::NewBranch, "main");
    // Naming "main" checks its own entry and not position 0, although "main" is also the current
    // branch: a base given by name is kept apart from the default.
    EXPECT_EQ(checked(), ".x.");
}

TEST_F(MenuItems, UiLanguageChecksTheSetting) {
    std::vector<MenuEntry> entries;
    for (uint64_t i = 0; i < 3; ++i)
        entries.push_back(MenuEntry::item(MenuAction::with_index(T::ChooseUiLanguage, i)));
    auto checked = [&] {
        std::string out;
        for (const MenuItem& it : build(entries))
            out += std::get<MenuItem::Action>(it.kind).checked ? 'x' : '.';
        return out;
    };
    // Default-made settings check position 0. The other two positions follow the menu's order,
    // Chinese and then English.
    EXPECT_EQ(checked(), "x..");
    app.settings.language = config::LanguageSetting::ZhCN;
    EXPECT_EQ(checked(), ".x.");
    app.settings.language = config::LanguageSetting::EnUS;
    EXPECT_EQ(checked(), "..x");
}

TEST_F(MenuItems, DocumentChecksReadTheMenusDocument) {
    editor::Document& doc = test::open_document(app, "a\r\nb\r\n", fs::path("/p/a.txt"));
    doc.line_ending = core::LineEnding::CrLf;
    // The menu refers to its document by this id. Opening the second document makes that one
    // active, so the checks below can only be right if they follow the id and not the active tab.
    uint64_t id = doc.id;
    test::open_document(app, "other");
    open_menu(MenuKind::for_document(MenuKindTag::LineEndingMenu, id));
    auto items = build({MenuEntry::item(MenuAction::with_byte(T::SetLineEnding, 0)),
                        MenuEntry::item(MenuAction::with_byte(T::SetLineEnding, 1)),
                        MenuEntry::item(MenuAction::with_index(T::ReopenWithEncoding, 0)),
                        MenuEntry::item(MenuAction::with_index(T::ReopenWithEncoding, 1)),
                        MenuEntry::item(MenuAction::of(T::SetPlainText))});
    std::string checked;
    for (const MenuItem& it : items)
        checked += std::get<MenuItem::Action>(it.kind).checked ? 'x' : '.';
    // The first two marks are the line endings, of which 1 is the CRLF set above. Then come two
    // encodings, with the document's own at position 0, and last the plain text entry, checked
    // because the file has no language.
    EXPECT_EQ(checked, ".xx.x");
    // A menu for a document that is gone checks nothing.
    open_menu(MenuKind::for_document(MenuKindTag::LineEndingMenu, 999));
    EXPECT_FALSE(only_item({MenuEntry::item(MenuAction::with_byte(T::SetLineEnding, 0))}).checked);

    // Tab items: the active tab is checked and carries its icon and path.
    auto tabs = build({MenuEntry::item(MenuAction::with_index(T::ShowTab, 0)),
                       MenuEntry::item(MenuAction::with_index(T::ShowTab, 1)),
                       MenuEntry::item(MenuAction::with_index(T::ShowTab, 7))});
    // Position 0 is the first document, which is no longer active and so unchecked; its tooltip
    // path and its label come from the same file path.
    const auto& first = std::get<MenuItem::Action>(tabs[0].kind);
    EXPECT_EQ(first.label, "a.txt");
    EXPECT_EQ(first.detail, "/p/a.txt");
    EXPECT_EQ(first.icon, MenuIcon::OpenTabIcon);
    EXPECT_FALSE(first.checked);
    EXPECT_TRUE(std::get<MenuItem::Action>(tabs[1].kind).checked);
    // Position 7 lies past the two open tabs. The item is still built, with an empty label and no
    // icon, so one that outlives its tab does no harm to the rest of the list.
    const auto& gone = std::get<MenuItem::Action>(tabs[2].kind);
    EXPECT_EQ(gone.label, "");
    EXPECT_EQ(gone.icon, MenuIcon::NoIcon);
}

TEST_F(MenuItems, SkippedLanguagesAreCheckedNotTheListedOnes) {
    open_menu(MenuKind::of(MenuKindTag::ToolLanguagesMenu));
    app.settings_page.formatter_rows.format_languages = {"python", "rust"};
    // A check mark here means that the language is in this exclusion list. Both languages belong
    // to the row, and only "rust", the one skipped on save, is checked.
    app.settings.format.on_save_exclude = {"rust"};
    std::vector<MenuEntry> entries;
    // `with_index` takes a position in `syntax::LANGUAGES`, so the positions are looked up by id
    // and survive changes to that table. The outer loop fixes the order: python first, then rust.
    for (std::string_view id : {"python", "rust"})
        for (uint64_t i = 0; i < syntax::LANGUAGE_COUNT; ++i)
            if (syntax::LANGUAGES[i].id == id)
                entries.push_back(MenuEntry::item(MenuAction::with_index(T::ToolLanguage, i)));
    std::vector<MenuItem> items = build(entries);
    // Also proves that both ids were found in the table, which the two indexes below depend on.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(std::get<MenuItem::Action>(items[0].kind).checked);
    EXPECT_TRUE(std::get<MenuItem::Action>(items[1].kind).checked);
}

TEST_F(MenuItems, FormatterRowToolChecksAndTexts) {
    open_menu(tool_row(0, "rust"));
    std::vector<MenuEntry> entries = {item(T::ToolAuto),
                                      MenuEntry::item(MenuAction::with_index(T::ToolPreset, 0)),
                                      item(T::ToolCustomCommand)};
    auto checked = [&] {
        std::string out;
        for (const MenuItem& it : build(entries))
            out += std::get<MenuItem::Action>(it.kind).checked ? 'x' : '.';
        return out;
    };
    EXPECT_EQ(checked(), "x..");
    // The stored command equals the preset's own text, so the preset is recognised and checked.
    // Any other text, such as "my-rustfmt" below, counts as a custom command.
    app.settings.format.commands["rust"] = "rustfmt --edition {rust-edition}";
    EXPECT_EQ(checked(), ".x.");
    app.settings.format.commands["rust"] = "my-rustfmt";
    EXPECT_EQ(checked(), "..x");
    // The fix list is another row.
    open_menu(tool_row(1, "rust"));
    // "my-rustfmt" is still stored for rust, but under the formatting row. Row kind 1 has a choice
    // of its own, nothing is set there, and so the automatic entry is checked.
    EXPECT_EQ(checked(), "x..");
    EXPECT_EQ(menu_item_texts(app, MenuAction::of(T::ToolAuto)).description, msg("menu-tool-auto-fix-desc"));

    MenuItemTexts preset = menu_item_texts(app, MenuAction::with_index(T::ToolPreset, 0));
    EXPECT_EQ(preset.label, "rustfmt");
    EXPECT_EQ(preset.description, "rustfmt --edition {rust-edition}");
    // Describes the same row as the open menu, by kind and language. Its `automatic` text then
    // replaces the general description of the automatic entry, and a tool named in `missing_tools`
    // has its preset labelled as not installed.
    tools::FormatterRowInfo described;
    described.row_kind = tools::FormatTask::Fix;
    described.language = "rust";
    described.missing_tools = {"rustfmt"};
    described.automatic = "rustfmt (Cargo.toml)";
    app.settings_page.formatter_rows.rows.push_back(described);
    EXPECT_EQ(menu_item_texts(app, MenuAction::of(T::ToolAuto)).description, "rustfmt (Cargo.toml)");
    EXPECT_EQ(menu_item_texts(app, MenuAction::with_index(T::ToolPreset, 0)).label,
              msg("menu-tool-not-installed", i18n::MessageArgs().set("name", "rustfmt")));
}

TEST_F(MenuItems, HostileNamesAreKeptAsData) {
    // The name is 5003 bytes long and ends in a control character and two bytes that cannot occur
    // in UTF-8. It has to pass through text building without being rejected or emptied.
    std::string name(5000, 'x');
    name += "\x01\xff\xfe";
    git().branches = {{name, "a", std::nullopt, false, true}};
    history_tab();
    EXPECT_FALSE(menu_item_texts(app, MenuAction::with_index(T::LogBranchFilter, 1)).label.empty());
    // Out of range indexes give empty texts, never a crash.
    EXPECT_EQ(menu_item_texts(app, MenuAction::with_index(T::LogBranchFilter, 9)).label, "");
    EXPECT_EQ(menu_item_texts(app, MenuAction::with_index(T::LogAuthorFilter, 9)).label, "");
    EXPECT_EQ(menu_item_texts(app, MenuAction::with_index(T::RemoveWorktree, 9)).label, "");
    // A branch operation past the end of the list does not become empty like the texts above; it
    // falls back to the label that `branch_menu_label` gives.
    EXPECT_EQ(menu_item_texts(app, MenuAction::branch_op(BranchOp::Merge, 9)).label, branch_menu_label(3));
}

} // namespace
