// The Git menus' entries, built from what the status and stash listings
// read of real repositories made with git in a temporary folder.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_menu_view.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/operations.h"
#include "zand-app/input/context_menu/menu_builders.h"
#include "zand-app/input/context_menu/menu_entries.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-git/stash.h"
#include "zand-git/status.h"
#include "zand-git/testing/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <string>

using namespace zand;
using namespace zand::app;
using git::test::GitFixture;
using Tag = MenuActionTag;

namespace {

// Entries as one line: "!" disabled, "~" alternate, "|" separator, a
// submenu as title[...] ("*" checked); payloads as tag.byte and tag@index.
std::string shape(std::span<const MenuEntry> entries) {
    std::string out;
    for (const MenuEntry& e : entries) {
        // The space goes before each entry but the first, so the expected strings need no trailing
        // blank.
        if (!out.empty()) out += ' ';
        switch (e.kind) {
        case MenuEntry::Kind::Separator:
            out += '|';
            // Separators and submenus leave the loop here, so the enabled flag of a submenu never
            // shows in the result; a test that cares must look at the entry itself.
            continue;
        case MenuEntry::Kind::Submenu:
        case MenuEntry::Kind::CheckedSubmenu:
            out += (e.kind == MenuEntry::Kind::CheckedSubmenu ? "*" : "") + e.title + "[" +
                   shape(e.children) + "]";
            continue;
        default:
            break;
        }
        if (!e.enabled) out += '!';
        if (e.kind == MenuEntry::Kind::AlternateItem) out += '~';
        const MenuAction& a = e.action;
        // The action appears as its number in the enum, so adding or moving a tag there shifts the
        // numbers in the expected strings of this file.
        out += std::to_string(int(a.tag));
        // Payloads are written for the tags listed here, where they tell entries of one kind
        // apart. For example "68.2@0" is tag 68 with byte 2 and index 0. Another tag's payload
        // stays out of the string and so goes unchecked.
        switch (a.tag) {
        case Tag::GitBranchOp:
        case Tag::StashOp:
            out += fmt::format(".{}@{}", a.byte, a.index);
            break;
        case Tag::GitBranchesHeading:
        case Tag::CommitCheck:
            out += fmt::format(".{}", a.byte);
            break;
        case Tag::OpenRecentFolder:
        case Tag::OpenRecentFolderInNewWindow:
        case Tag::SwitchToWorktree:
        case Tag::OpenWorktreeHere:
        case Tag::RemoveWorktree:
        case Tag::LogBranchFilter:
        case Tag::FormBaseBranch:
        case Tag::LogAuthorFilter:
            out += fmt::format("@{}", a.index);
            break;
        default:
            break;
        }
    }
    return out;
}

std::string repeat(std::string_view text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

// Searches the given level without descending and returns the first exact match. The pointer leads
// into the caller's entries, so it is valid no longer than they are, and a menu that is rebuilt
// needs a new search.
const MenuEntry* submenu(std::span<const MenuEntry> entries, std::string_view title) {
    for (const MenuEntry& e : entries)
        if ((e.kind == MenuEntry::Kind::Submenu || e.kind == MenuEntry::Kind::CheckedSubmenu) &&
            e.title == title)
            return &e;
    return nullptr;
}

// Walks depth first and passes on plain and alternate items at any depth. Separators, headings and
// submenus are not handed to the callback, but the children of a submenu are visited.
void each_item(std::span<const MenuEntry> entries, const std::function<void(const MenuEntry&)>& f) {
    for (const MenuEntry& e : entries) {
        if (e.kind == MenuEntry::Kind::Item || e.kind == MenuEntry::Kind::AlternateItem) f(e);
        each_item(e.children, f);
    }
}

size_t branch_index(const App& app, std::string_view name) {
    const auto& branches = app.git_state().branches;
    for (size_t i = 0; i < branches.size(); ++i)
        if (branches[i].name == name) return i;
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and index 0 is returned; the test goes on but is already marked as failed.
    ADD_FAILURE() << "no branch " << name;
    return 0;
}

// Each test gets a fresh repository and App. Members are built in the order of their declaration,
// so english is in place before the repository is made and outlasts it.
struct GitMenus : ::testing::Test {
    git::test::EnglishMessages english;
    GitFixture repo;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    // The first commit gives main a tip; adding branches, worktrees or stashes needs one to start
    // from.
    GitMenus() {
        repo.write("a.txt", "one\n");
        repo.commit_all("first");
    }

    // The window's Git state as a full refresh and the stash listing read it.
    void load(std::optional<std::string> own = std::nullopt) {
        // The root may be another worktree of the same repository, which lets a test see the menus
        // as a window opened on that worktree would.
        git::GitStatusRequest request;
        request.root = own.value_or(repo.root());
        request.full_listing = true;
        request.slot = repo.slot();
        request.environment = repo.tools();
        git::GitStatusResult result = git::git_status_run(request);
        // A failed assertion in this helper returns from the helper alone; the calling test
        // carries on with whatever state the App had before.
        ASSERT_TRUE(result.outcome) << result.outcome.error().message;
        ASSERT_TRUE(result.refs);
        auto stashes = git::git_stash_list(repo.context(), request.root, nullptr);
        ASSERT_TRUE(stashes) << stashes.error().message;
        // The fields are replaced after all reads have succeeded, so a failure leaves no
        // half-updated state. busy_operation is not among them: it survives a load, and a test
        // that sets it has to reset it.
        GitState& git = app.git;
        git.repository_root = request.root;
        git.status = *result.outcome;
        git.branches = result.refs->branches;
        git.worktrees = result.refs->worktrees.value_or(std::vector<git::GitWorktree>{});
        git.stashes = *stashes;
    }

    std::string menu(MenuKindTag tag) { return shape(git_menu_entries(app, MenuKind::of(tag))); }
};

TEST_F(GitMenus, ASingleCurrentBranchHoldsOnlyNewBranch) {
    load();
    // The star marks main as checked. The current branch cannot be checked out, merged into itself
    // or deleted, so a single item remains in its submenu.
    EXPECT_EQ(menu(MenuKindTag::GitBranchesMenu), "61 !62 63 | 64 27 91 | !67.0 *main[68.2@0]");
}

TEST_F(GitMenus, RemoteBranchesGroupByRemoteAndSkipTheCurrentBranchsWorktreeItem) {
    repo.git({"branch", "other"});
    // The pushes also create the remote-tracking branches, so no fetch is needed for both remotes
    // to show main and other.
    for (std::string remote : {"origin", "backup"}) {
        std::string bare = repo.folder() / (remote + ".git");
        repo.git({"init", "-q", "--bare", bare});
        repo.git({"remote", "add", remote, bare});
        repo.git({"push", "-q", remote, "main", "other"});
    }
    // This sets main's upstream. In the expected menu, main lacks the 68.1 item under both remotes
    // while other has it, so the rule goes by the branch name and not by the upstream.
    repo.git({"branch", "-q", "--set-upstream-to", "origin/main"});
    load();
    // Branches: main, other, backup/main, backup/other, origin/main, origin/other.
    EXPECT_EQ(
        menu(MenuKindTag::GitBranchesMenu),
        "61 62 63 | 64 27 91 | !67.0 *main[68.2@0] other[68.0@1 68.1@1 68.2@1 68.6@1 68.3@1 68.4@1 68.5@1] "
        "| !67.1 backup[main[68.0@2 68.2@2 68.6@2 68.3@2 68.4@2] other[68.0@3 68.1@3 68.2@3 68.6@3 68.3@3 "
        "68.4@3]] origin[main[68.0@4 68.2@4 68.6@4 68.3@4 68.4@4] other[68.0@5 68.1@5 68.2@5 68.6@5 68.3@5 "
        "68.4@5]]");
}

TEST_F(GitMenus, WorktreesWithOneWhoseFolderWasDeleted) {
    std::string kept = repo.folder() / "wt-kept", gone = repo.folder() / "wt-gone";
    // The order matters: both worktrees must exist before one is locked, and the other's folder is
    // then removed without telling git, which therefore still lists it.
    repo.git({"worktree", "add", "-q", "-b", "kept", kept});
    repo.git({"worktree", "add", "-q", "-b", "gone", gone});
    repo.git({"worktree", "lock", kept});
    std::filesystem::remove_all(gone);
    // The repository itself is among the recent folders but is the open one, so the menu offers
    // index 1 alone.
    app.state.recent = {repo.root(), "/elsewhere/src"};
    app.folder = repo.root();
    load();
    // git lists linked worktrees in no promised order.
    const auto& listed = *app.git_state().worktrees;
    ASSERT_EQ(listed.size(), 3u);
    // Index 0 is the main worktree, so the two linked ones share 1 and 2, and g = 3 - k is
    // whichever k is not.
    size_t k = listed[1].path == kept ? 1 : 2, g = 3 - k;
    auto in_order = [&](std::string kept_items) {
        std::string gone_items = fmt::format("!25@{}", g);
        // The entries follow the list order, so the one with the smaller index is written first;
        // the expected string then fits either order git may give.
        return k < g ? kept_items + " " + gone_items : gone_items + " " + kept_items;
    };
    // Removal is listed for the kept worktree alone, and is disabled because it is locked.
    std::string tail = fmt::format("Remove Worktree[!28@{}]", k);
    // The main worktree is the window's own: no alternate and not removable;
    // the locked one is listed but cannot be removed; the missing one is
    // disabled, has no alternate, is not removable and calls for a prune.
    EXPECT_EQ(menu(MenuKindTag::FoldersMenu), "!24 25@0 " + in_order(fmt::format("25@{0} ~26@{0}", k)) +
                                                  " 27 " + tail + " 29 | 20@1 ~21@1 | 22 23");

    // Seen from the linked worktree, the main one opens here and that one
    // is the window's own.
    repo.git({"worktree", "unlock", kept});
    // The removal entry in the tail stays disabled although the lock is gone: kept is now the
    // worktree this window has open. The alternate moves over to the main worktree for the same
    // reason.
    load(kept);
    EXPECT_EQ(menu(MenuKindTag::FoldersMenu), "!24 25@0 ~26@0 " + in_order(fmt::format("25@{}", k)) + " 27 " +
                                                  tail + " 29 | 20@1 ~21@1 | 22 23");

    // While busy the branch menu offers only the check-out of a branch that
    // another existing worktree has: it switches there. A branch of the
    // missing worktree cannot be checked out or deleted.
    load();
    app.git.busy_operation = "fetching";
    std::vector<MenuEntry> entries = git_menu_entries(app, MenuKind::of(MenuKindTag::GitBranchesMenu));
    size_t kept_index = branch_index(app, "kept"), gone_index = branch_index(app, "gone");
    std::vector<std::string> enabled;
    each_item(entries, [&](const MenuEntry& e) {
        // A span of one entry gives its short form without its neighbours.
        if (e.enabled) enabled.push_back(shape({&e, 1}));
    });
    // Comparing the whole list shows that nothing else in the menu is left enabled while the
    // operation runs, at any depth.
    EXPECT_EQ(enabled, std::vector<std::string>{fmt::format("68.0@{}", kept_index)});
    app.git.busy_operation.reset();
    entries = git_menu_entries(app, MenuKind::of(MenuKindTag::GitBranchesMenu));
    // Both submenus lack 68.1, as these branches have a worktree already, and neither branch can
    // be deleted. They differ in 68.0: it is enabled for kept, whose folder exists to switch to,
    // and disabled for gone.
    EXPECT_EQ(shape(submenu(entries, "gone")->children),
              fmt::format("!68.0@{0} 68.2@{0} 68.6@{0} 68.3@{0} 68.4@{0} !68.5@{0}", gone_index));
    EXPECT_EQ(shape(submenu(entries, "kept")->children),
              fmt::format("68.0@{0} 68.2@{0} 68.6@{0} 68.3@{0} 68.4@{0} !68.5@{0}", kept_index));

    // Busy disables the worktree actions but not switching.
    app.git.busy_operation = "fetching";
    // Compared with the idle menu above, just 27 and 29 have gained the mark for disabled.
    EXPECT_EQ(menu(MenuKindTag::FoldersMenu), "!24 25@0 " + in_order(fmt::format("25@{0} ~26@{0}", k)) +
                                                  " !27 " + tail + " !29 | 20@1 ~21@1 | 22 23");
}

TEST_F(GitMenus, OneWorktreeShowsNoWorktreeItemsButNewWorktree) {
    load();
    // No recent folder is offered here and 23 is disabled; with recent folders, further down, it
    // is enabled.
    EXPECT_EQ(menu(MenuKindTag::FoldersMenu), "27 | 22 !23");
    // Without a known status only the folders remain; the open one is not
    // offered again.
    app.git = GitState{};
    app.folder = repo.root();
    // The trailing slash must not make the open folder look like a different one. The remaining
    // entries keep their places in the recent list, 0 and 2, so the chosen index still finds the
    // right folder.
    app.state.recent = {"/a/src", repo.root() + "/", "/b/src"};
    EXPECT_EQ(menu(MenuKindTag::FoldersMenu), "20@0 ~21@0 20@2 ~21@2 | 22 23");
}

TEST_F(GitMenus, TwoStashesAreTitledByTheirShortenedMessages) {
    std::string long_message = "a message that runs well past the forty characters of a title";
    for (std::string message : {std::string("first"), long_message}) {
        // The file has to change before each stash, as git saves nothing when the worktree is
        // clean.
        repo.write("a.txt", message + "\n");
        repo.git({"stash", "push", "-q", "-m", message});
    }
    load();
    std::vector<MenuEntry> entries = git_menu_entries(app, MenuKind::of(MenuKindTag::GitBranchesMenu));
    const MenuEntry* stashes = submenu(entries, "Stashes (2)");
    ASSERT_TRUE(stashes);
    // Git lists the newest stash first, so the long message has index 0 and "first" has index 1.
    // The title keeps 40 characters, the last of them the space after "forty", and then adds the
    // ellipsis.
    EXPECT_EQ(shape(stashes->children), "a message that runs well past the forty …[92.0@0 92.1@0 | 92.2@0] "
                                        "first[92.0@1 92.1@1 | 92.2@1]");
    app.git.busy_operation = "fetching";
    entries = git_menu_entries(app, MenuKind::of(MenuKindTag::GitBranchesMenu));
    EXPECT_EQ(shape(submenu(entries, "Stashes (2)")->children[1].children), "!92.0@1 !92.1@1 | !92.2@1");
}

TEST_F(GitMenus, BranchFiltersIndexTheBranchListTheMenuWasBuiltFrom) {
    repo.git({"branch", "topic"});
    repo.git({"branch", "zeta"});
    load();
    // Index 0 stands for no particular branch, so branch i of the list is carried as i + 1: main,
    // topic and zeta become 1, 2 and 3.
    EXPECT_EQ(menu(MenuKindTag::LogBranchFilterMenu), "75@0 | !67.0 75@1 75@2 75@3");
    // The base-branch menu leaves the current branch out.
    EXPECT_EQ(menu(MenuKindTag::FormBaseBranchMenu), "76@0 | !67.0 76@2 76@3");

    // A refresh that dropped "topic" leaves the kept list naming it where
    // the chosen index points, while the fresh list has moved on.
    std::vector<git::GitBranchRef> kept = app.git_state().branches;
    // kept is a copy, so it still holds topic after the load below replaces the App's list.
    repo.git({"branch", "-q", "-D", "topic"});
    load();
    uint64_t chosen = 2;
    // One is subtracted because of the leading entry with index 0. The same choice read against
    // the fresh list would filter by zeta, a branch the user never picked.
    EXPECT_EQ(kept[chosen - 1].name, "topic");
    EXPECT_EQ(app.git_state().branches[chosen - 1].name, "zeta");
}

TEST_F(GitMenus, CommitMenuDuringAConflictedMergeAndWhileBusy) {
    // Both branches change the same line of a.txt from the same start, so the merge must stop with
    // a conflict.
    repo.git({"checkout", "-q", "-b", "side"});
    repo.write("a.txt", "side\n");
    repo.commit_all("side");
    repo.git({"checkout", "-q", "main"});
    repo.write("a.txt", "main\n");
    repo.commit_all("main");
    // run_git is used here because the command is meant to fail and its exit code is what the test
    // needs.
    EXPECT_NE(repo.run_git({"merge", "-q", "side"}).code, 0);
    load();
    ASSERT_EQ(app.git_state().status->operation, git::GitOperation::Merge);
    std::string reset = "Reset “main” to This Commit";
    // During the merge the entries that would change the repository are disabled, and 87 to 89
    // stay enabled.
    EXPECT_EQ(menu(MenuKindTag::LogCommitMenu),
              "!78 !80 !79 !86 | !81 !82 " + reset + "[!83 !84 | !85] | 87 88 89");
    // The branch menu offers to finish or abort it; committing options wait.
    EXPECT_EQ(menu(MenuKindTag::GitBranchesMenu).substr(0, 9), "65 66 | 6");
    EXPECT_EQ(menu(MenuKindTag::CommitOptionsMenu), "!97 | !98");

    repo.git({"merge", "--abort"});
    load();
    app.git.busy_operation = "fetching";
    // A running operation alone leaves the commit menu fully enabled, in contrast to the
    // unfinished merge above.
    EXPECT_EQ(menu(MenuKindTag::LogCommitMenu), "78 80 79 86 | 81 82 " + reset + "[83 84 | 85] | 87 88 89");
    // Detached, the reset names HEAD.
    repo.git({"checkout", "-q", "--detach"});
    load();
    // The entries are a temporary that dies at the end of this statement, so the pointer is
    // compared with null and not kept.
    EXPECT_EQ(submenu(git_menu_entries(app, MenuKind::of(MenuKindTag::LogCommitMenu)),
                      "Reset “HEAD” to This Commit") != nullptr,
              true);
}

TEST(GitMenuTexts, StashMessageLabels) {
    // The label drops the text up to the first colon and the space after it, so a later colon
    // survives, as in "1234567 fix: the parser". The limit is 40 characters: 40 stay whole, while
    // 41 become 40 and an ellipsis.
    struct Case {
        std::string message, shown;
    } cases[] = {
        {"On main: saved work", "saved work"},
        {"WIP on main: 1234567 fix: the parser", "1234567 fix: the parser"},
        {"no colon here", "no colon here"},
        {"On main: " + std::string(40, 'x'), std::string(40, 'x')},
        {"On main: " + std::string(41, 'x'), std::string(40, 'x') + "…"},
        {"On main: " + std::string(50, 'x'), std::string(40, 'x') + "…"},
        // Characters count, not bytes: 41 two-byte letters cut at 40.
        {"On main: " + repeat("é", 41), repeat("é", 40) + "…"},
        // Invalid UTF-8 is shown replaced, never cut inside a character.
        {"On main: bad \xff\xfe end", "bad \uFFFD\uFFFD end"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string shown = stash_message_label(c.message);
        EXPECT_EQ(shown, c.shown) << c.message;
        // Checked apart from the text itself, so a cut through the middle of a character would be
        // caught for each case.
        EXPECT_TRUE(platform::utf8_is_valid(shown));
    }
}

// No repository is needed here: the test fills in the status and the panel by hand and watches how
// each change shows in the menus.
TEST(GitMenuEntries, CommitPanelChangeListAndHistoryMenus) {
    git::test::EnglishMessages english;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    CommitPanel& panel = app.commit_panel;
    auto menu = [&](MenuKind kind) { return shape(git_menu_entries(app, kind)); };
    auto of = MenuKind::of;

    EXPECT_EQ(menu(of(MenuKindTag::CommitPanelMenu)), "93 | !94 95 | !96");
    // One changed file, unchecked: nothing to roll back.
    app.git.status = git::GitStatus{};
    git::GitStatusEntry changed;
    changed.path = "/r/a.txt";
    changed.worktree = git::GitFileStatus::Modified;
    app.git.status->entries = {changed};
    panel.set_checked(changed.path, false);
    // This group has no entries, yet collapsing it is enough to enable 94, which was disabled
    // before.
    panel.group_collapsed[size_t(ChangeGroup::Conflicts)] = true;
    EXPECT_EQ(menu(of(MenuKindTag::CommitPanelMenu)), "93 | 94 95 | !96");
    panel.set_checked(changed.path, true);
    EXPECT_EQ(menu(of(MenuKindTag::CommitPanelMenu)), "93 | 94 95 | 96");
    panel.group_collapsed[size_t(ChangeGroup::Changes)] = true;
    // Two things change before the next check, the second collapsed group and the busy flag, so it
    // covers them together: 95 and 96 are both disabled, and both return once the two are cleared
    // below.
    panel.busy = true;
    EXPECT_EQ(menu(of(MenuKindTag::CommitPanelMenu)), "93 | 94 !95 | !96");
    EXPECT_EQ(menu(of(MenuKindTag::CommitOptionsMenu)), "!97 | !98");
    panel.busy = false;
    // A collapsed folder alone is something to expand.
    panel.group_collapsed = {};
    panel.collapsed_folders[0].insert("src");
    EXPECT_EQ(menu(of(MenuKindTag::CommitPanelMenu)), "93 | 94 95 | 96");
    // Without a status nothing is known to be under way.
    app.git.status.reset();
    EXPECT_EQ(menu(of(MenuKindTag::CommitOptionsMenu)), "97 | 98");

    zand::test_support::TempFolder folder;
    // The first file is written and the second is just a path, so the menus can be compared for a
    // file that exists and one that does not.
    std::filesystem::path here = folder.write("here.txt", "x"), gone = folder / "gone.txt";
    MenuKind row{.tag = MenuKindTag::ChangeListMenu, .path = here, .text = {}};
    std::vector<MenuEntry> entries = git_menu_entries(app, row);
    // The count is asserted first because the checks below reach into the entries by position.
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(shape(entries).substr(0, 12), "69 70 | 71 |");
    EXPECT_EQ(shape({&entries[6], 1}), "2");
    row.path = gone;
    entries = git_menu_entries(app, row);
    EXPECT_EQ(shape(entries).substr(0, 13), "69 !70 | 71 |");
    // With the file missing, these two entries are disabled along with 70, while 69 and 71 need no
    // file on disk and stay enabled.
    EXPECT_EQ(shape({&entries[5], 2}), "!18 !2");
    // With several files selected the menu takes a different form. The row's own file is still the
    // missing one, so adding here.txt to the selection below shows that one existing file in it is
    // enough to enable 70.
    panel.multi_selection = {gone.string(), folder / "also-gone.txt"};
    EXPECT_EQ(menu(row), "!70 | 72.1 72.0 | 71 | 5 6");
    panel.multi_selection.insert(here.string());
    EXPECT_EQ(menu(row), "70 | 72.1 72.0 | 71 | 5 6");

    MenuKind details{.tag = MenuKindTag::CommitDetailsFileMenu, .path = gone, .text = {}};
    // The cut falls inside the last number, so this checks that the entry is there and disabled
    // but not which one it is.
    EXPECT_EQ(shape(git_menu_entries(app, details)).substr(0, 14), "69 !70 74 | !1");

    EXPECT_EQ(menu(of(MenuKindTag::LogAuthorFilterMenu)), "77@0");
    app.git_log.git_log_author_choices = {"Ann", "Bo"};
    // Authors are counted from 1, as index 0 is the entry for no author filter; the separator
    // appears once there are names to list.
    EXPECT_EQ(menu(of(MenuKindTag::LogAuthorFilterMenu)), "77@0 | 77@1 77@2");
    EXPECT_EQ(menu(of(MenuKindTag::LogBranchFilterMenu)), "75@0");
    // A menu kind that does not belong to Git gives no entries instead of failing.
    EXPECT_TRUE(git_menu_entries(app, of(MenuKindTag::TreeMenu)).empty());
}

TEST(GitMenuEntries, NewWorktreeFolderForDisplay) {
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    // Without a repository there is no folder to propose, and the text is empty.
    EXPECT_EQ(worktree_menu_entries(app, "feature/login"), "");
    zand::test_support::TempFolder folder;
    std::string shop = folder.mkdir("shop");
    folder.mkdir("shop.worktrees/feature-login");
    GitState& git = app.git;
    // The window is on a linked worktree, while shop is first in the list and counts as the main
    // one. The proposal must build on shop, or new folders would nest under the name of the linked
    // one.
    git.repository_root = folder / "shop.worktrees/other";
    git.worktrees = {{shop, {}, false, false}, {*git.repository_root, {}, false, false}};
    // Beside the main worktree, shown from its parent; a taken name gets a number.
    EXPECT_EQ(worktree_menu_entries(app, "feature/login"), "shop.worktrees/feature-login-2");
    // With no branch chosen yet, the ellipsis holds the place of the folder name.
    EXPECT_EQ(worktree_menu_entries(app, std::nullopt), "shop.worktrees/…");
    app.settings.git.worktree_root = "/srv/trees";
    // A configured root replaces the place beside the repository, and the main worktree's name
    // goes between it and the branch.
    EXPECT_EQ(worktree_menu_entries(app, "fix"), "/srv/trees/shop/fix");
}

TEST_F(GitMenus, ThousandsOfBranchesAndUnreadableNames) {
    // Packed refs make 2,000 branches without 2,000 git runs.
    std::string head = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    std::string packed;
    for (int i = 0; i < 2000; ++i)
        packed += fmt::format("{} refs/heads/b{:04}\n", head, i);
    // Two bytes that are not valid UTF-8 stand in the middle of the name, so the title must
    // replace them without losing what follows.
    packed += fmt::format("{} refs/heads/z-bad\xff\xfename\n", head);
    // A name this long is too long for a file name and could not exist as a loose ref; the packed
    // file has no such limit.
    packed += fmt::format("{} refs/heads/z-{}\n", head, std::string(3000, 'n'));
    repo.write(".git/packed-refs", packed);
    load();
    // 2000 numbered branches, the two odd ones and main, which has its own ref file and is not
    // affected by the packed one.
    ASSERT_EQ(app.git_state().branches.size(), 2003u);
    std::vector<MenuEntry> entries = git_menu_entries(app, MenuKind::of(MenuKindTag::GitBranchesMenu));
    size_t branches = 0;
    for (const MenuEntry& e : entries)
        if (e.kind == MenuEntry::Kind::Submenu || e.kind == MenuEntry::Kind::CheckedSubmenu) {
            ++branches;
            EXPECT_TRUE(platform::utf8_is_valid(e.title));
        }
    // Each local branch has its own submenu at the top level, so an equal count shows that a long
    // list is not cut short.
    EXPECT_EQ(branches, 2003u);
    EXPECT_NE(submenu(entries, "z-bad\uFFFD\uFFFDname"), nullptr);

    // Control characters and broken text in a listing do no harm.
    app.git.branches.push_back({"ctl\x01\x1b[31m/x\xc3", "0", std::nullopt, true, false});
    entries = git_menu_entries(app, MenuKind::of(MenuKindTag::GitBranchesMenu));
    // The slash splits the name into remote and branch. The control characters stay in the title
    // as they are, while the incomplete character at the end of the branch part becomes a
    // replacement character.
    const MenuEntry* remote = submenu(entries, "ctl\x01\x1b[31m");
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->children[0].title, "x\uFFFD");
}

} // namespace
