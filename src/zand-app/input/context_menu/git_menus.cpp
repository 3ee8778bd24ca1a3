// The Git menus' entries: folders and worktrees, branches and stashes, the
// commit panel's menus, change-list rows, history filters and commits.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/git_menu_view.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/operations.h"
#include "zand-app/input/context_menu/menu_builders.h"
#include "zand-app/input/context_menu/menu_entries.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/internal.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/open_folder.h"
#include "zand-platform/path_display.h"
#include "zand-platform/utf8.h"
#include "zand-workspace/worktree_paths.h"

#include <algorithm>
#include <system_error>

namespace zand::app {

namespace {

using Tag = MenuActionTag;
using GitMenuState = GitMenuView;

// The error_code overload reports a failed lookup by returning false instead of throwing, so a
// folder that cannot be examined counts as missing. A plain file at the path also passes, since
// only existence is tested.
bool folder_exists(std::string_view path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path), error);
}

// Like folder_exists, a failed lookup reads as false and never throws into the menu builder. A
// directory passes too.
bool file_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Two spellings of one folder: by components, a trailing "/" ignored.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
    // lexically_normal keeps a trailing separator, which leaves the filename empty: "/work/a/"
    // becomes "/work/a" through parent_path, while the root "/" stays as it is. The disk is not
    // consulted, so a symbolic link and its target compare as different folders.
    auto trimmed = [](const std::filesystem::path& p) {
        std::filesystem::path normal = p.lexically_normal();
        return normal.has_filename() || normal == normal.root_path() ? normal : normal.parent_path();
    };
    return trimmed(a) == trimmed(b);
}

// Without an open repository no worktree counts as the window's own.
bool is_own_worktree(const GitMenuState& git, const git::GitWorktree& worktree) {
    return git.repository && same_folder(worktree.path, *git.repository);
}

// The worktree list with each entry's facts, looked up once per menu: a
// menu of thousands of branches asks about the same few folders.
struct WorktreeFacts {
    // Points into the list held by git.worktrees, so the facts must not outlive that list or a
    // change to it. The builders here use them only within one call.
    const git::GitWorktree* worktree = nullptr;
    bool missing = false;
    bool own = false;
};

// The result has the same order and length as git.worktrees, so position i here can be put
// straight into a menu action as the worktree's index. Without a worktree list the result is
// empty.
std::vector<WorktreeFacts> worktree_facts(const GitMenuState& git) {
    std::vector<WorktreeFacts> facts;
    if (!git.worktrees) return facts;
    facts.reserve(git.worktrees->size());
    for (const git::GitWorktree& worktree : *git.worktrees)
        facts.push_back({&worktree, !folder_exists(worktree.path), is_own_worktree(git, worktree)});
    return facts;
}

// Another worktree than the window's own has `branch` checked out, in an
// existing folder (`in_other`) or a missing one (`in_stale`).
struct BranchPlaces {
    bool in_other = false;
    bool in_stale = false;
};

// The own worktree is skipped, so a branch checked out only in this window sets neither flag. Both
// flags can be set at once, when one worktree with an existing folder and another with a missing
// one name the same branch.
BranchPlaces branch_places(std::span<const WorktreeFacts> facts, std::string_view branch) {
    BranchPlaces places;
    for (const WorktreeFacts& f : facts) {
        // The head's kind is tested as well as its name, so a head that is not on a branch never
        // counts as a checkout, even if its name text matches.
        if (f.own || f.worktree->head.kind != git::GitHead::Kind::Branch || f.worktree->head.name != branch)
            continue;
        (f.missing ? places.in_stale : places.in_other) = true;
    }
    return places;
}

// The pointer goes into git.branches and is valid only while that list is unchanged. It is null
// when no listed branch is marked current, so callers must test it before use.
const git::GitBranchRef* current_branch(const GitMenuState& git) {
    for (const git::GitBranchRef& branch : git.branches)
        if (branch.is_current) return &branch;
    return nullptr;
}

// A missing status counts as no operation.
bool operation_in_progress(const GitMenuState& git) {
    return git.status && git.status->operation.has_value();
}

// A remote branch's name without its remote; a local one's whole name.
std::string_view local_name(const git::GitBranchRef& branch) {
    if (!branch.is_remote) return branch.name;
    // Only the first slash separates the remote, so "origin/feature/x" gives "feature/x". The
    // result is a view into the branch's own name and must not outlive it.
    size_t slash = branch.name.find('/');
    return slash == std::string::npos ? std::string_view(branch.name)
                                      : std::string_view(branch.name).substr(slash + 1);
}

// A heading is an item that is disabled, so it can be read but not chosen. The byte selects the
// wording where a tag has two: for GitBranchesHeading 0 is local and 1 is remote.
MenuEntry heading(Tag tag, uint8_t byte = 0) {
    return MenuEntry::item(MenuAction::with_byte(tag, byte), false);
}

// Kind 5.
std::vector<MenuEntry> folders_menu(const App& app) {
    const GitMenuState& git = app.git_state();
    bool busy = git.busy;
    std::vector<MenuEntry> entries;
    // Without a Git status the whole worktree part is left out, and the menu holds only recent
    // folders and the open and close items.
    if (git.status) {
        std::vector<WorktreeFacts> facts = worktree_facts(git);
        // With a single worktree there is nothing to switch to, so the heading and list are
        // dropped. The entry for making a new worktree below stays.
        if (facts.size() >= 2) {
            entries.push_back(heading(Tag::WorktreesHeading));
            // Unwanted entries are skipped inside the loop rather than filtered out beforehand,
            // because i must remain the position in git.worktrees that the action carries.
            for (size_t i = 0; i < facts.size(); ++i) {
                const WorktreeFacts& f = facts[i];
                // A bare entry has no head and nothing to open.
                if (f.worktree->head.kind == git::GitHead::Kind::Unknown) continue;
                // Switching depends only on the folder being there. A running Git operation does
                // not disable it, unlike creating, removing and pruning below.
                entries.push_back(
                    MenuEntry::item(MenuAction::with_index(Tag::SwitchToWorktree, i), !f.missing));
                if (!f.missing && !f.own)
                    entries.push_back(MenuEntry::alternate(MenuAction::with_index(Tag::OpenWorktreeHere, i)));
            }
        }
        entries.push_back(MenuEntry::item(MenuAction::of(Tag::NewWorktree), !busy));
        std::vector<MenuEntry> removable;
        // The loop starts at 1 because git lists the main worktree first, and that one cannot be
        // removed.
        for (size_t i = 1; i < facts.size(); ++i) {
            const WorktreeFacts& f = facts[i];
            // A worktree whose folder is gone is handled by the prune entry below instead of by
            // removal.
            if (f.missing) continue;
            // The window's own worktree and locked ones stay in the submenu but disabled, so the
            // user can see that they exist.
            removable.push_back(MenuEntry::item(MenuAction::with_index(Tag::RemoveWorktree, i),
                                                !busy && !f.own && !f.worktree->locked));
        }
        if (!removable.empty())
            entries.push_back(MenuEntry::submenu(i18n::format_message_current("git-worktree-remove-menu"),
                                                 std::move(removable)));
        // This looks at all facts, entry 0 included, so a missing folder that the removal loop
        // passed over still brings up the prune entry.
        bool some_missing =
            std::any_of(facts.begin(), facts.end(), [](const WorktreeFacts& f) { return f.missing; });
        if (some_missing) entries.push_back(MenuEntry::item(MenuAction::of(Tag::PruneWorktrees), !busy));
    }
    std::vector<MenuEntry> recent;
    std::span<const std::filesystem::path> folders = recent_folders(app);
    for (size_t i = 0; i < folders.size(); ++i) {
        // The folder already open is left out by same_folder, so a differing trailing slash does
        // not let it through. The loop index stays the position in the recent list, gaps included.
        if (app.folder && same_folder(folders[i], *app.folder)) continue;
        recent.push_back(MenuEntry::item(MenuAction::with_index(Tag::OpenRecentFolder, i)));
        recent.push_back(MenuEntry::alternate(MenuAction::with_index(Tag::OpenRecentFolderInNewWindow, i)));
    }
    append_menu_group(entries, std::move(recent));
    append_menu_group(entries, {MenuEntry::item(MenuAction::of(Tag::OpenFolder)),
                                MenuEntry::item(MenuAction::of(Tag::CloseFolder), app.folder.has_value())});
    return entries;
}

// One branch's operations in the branch menu.
std::vector<MenuEntry> branch_operations(const GitMenuState& git, std::span<const WorktreeFacts> facts,
                                         const git::GitBranchRef* current, size_t index) {
    // The index is used unchecked and must lie within git.branches. It also goes into each action,
    // so the action refers to the list as it was when the menu was built.
    const git::GitBranchRef& branch = git.branches[index];
    bool busy = git.busy;
    auto op = [&](BranchOp code, bool enabled) {
        return MenuEntry::item(MenuAction::branch_op(code, index), enabled);
    };
    // Checking out, merging, rebasing onto, comparing with or deleting the current branch makes no
    // sense from itself, so only branching off it remains.
    if (branch.is_current) return {op(BranchOp::NewBranch, !busy)};
    // A remote branch is judged by the local name it would get: "origin/dev" counts as checked out
    // elsewhere when another worktree is on "dev".
    std::string_view name = local_name(branch);
    BranchPlaces places = branch_places(facts, name);
    // A branch open in another existing worktree keeps its checkout item enabled even while Git is
    // busy. If only a missing folder claims the branch, the item is disabled even when idle, since
    // git refuses to check out a branch that a worktree still holds. Otherwise it depends on busy
    // alone.
    bool checkout_enabled = places.in_other || (!places.in_stale && !busy);
    std::vector<MenuEntry> ops;
    // Seven is the largest count: a local branch that is neither current nor checked out elsewhere
    // gets all of the operations below.
    ops.reserve(7);
    ops.push_back(op(BranchOp::Checkout, checkout_enabled));
    bool checked_out_elsewhere = places.in_other || places.in_stale;
    // Git allows a branch in one worktree at a time, so the item is left out when the name is
    // taken elsewhere or is the current branch. On "main", the remote branch "origin/main"
    // therefore does not get it either.
    if (!checked_out_elsewhere && !(current && current->name == name))
        ops.push_back(op(BranchOp::CheckoutInNewWorktree, !busy));
    ops.push_back(op(BranchOp::NewBranch, !busy));
    ops.push_back(op(BranchOp::Compare, !busy));
    ops.push_back(op(BranchOp::Merge, !busy));
    ops.push_back(op(BranchOp::Rebase, !busy));
    // Git refuses to delete a branch that a worktree has checked out, and a worktree with a
    // missing folder counts until it is pruned. Remote branches get no delete item at all.
    if (!branch.is_remote) ops.push_back(op(BranchOp::Delete, !busy && !checked_out_elsewhere));
    return ops;
}

// Kind 14.
std::vector<MenuEntry> branches_menu(const App& app) {
    const GitMenuState& git = app.git_state();
    bool busy = git.busy;
    const git::GitBranchRef* current = current_branch(git);
    std::vector<MenuEntry> entries;
    // Continue and abort come first and appear only while an operation is unfinished, that is,
    // when the status names one.
    if (operation_in_progress(git)) {
        entries.push_back(MenuEntry::item(MenuAction::of(Tag::GitContinue), !busy));
        entries.push_back(MenuEntry::item(MenuAction::of(Tag::GitAbort), !busy));
        entries.push_back(MenuEntry::separator());
    }
    // Pulling needs an upstream to pull from, so no current branch, or one without an upstream,
    // disables it. Push stays enabled in both cases.
    bool has_upstream = current && current->upstream.has_value();
    entries.push_back(MenuEntry::item(MenuAction::of(Tag::GitFetch), !busy));
    entries.push_back(MenuEntry::item(MenuAction::of(Tag::GitPull), has_upstream && !busy));
    entries.push_back(MenuEntry::item(MenuAction::of(Tag::GitPush), !busy));
    entries.push_back(MenuEntry::separator());
    entries.push_back(MenuEntry::item(MenuAction::of(Tag::GitNewBranch), !busy));
    entries.push_back(MenuEntry::item(MenuAction::of(Tag::NewWorktree), !busy));
    entries.push_back(MenuEntry::item(MenuAction::of(Tag::StashChanges), !busy));

    if (!git.stashes.empty()) {
        std::vector<MenuEntry> stashes;
        stashes.reserve(git.stashes.size());
        for (size_t i = 0; i < git.stashes.size(); ++i)
            stashes.push_back(stash_submenu(git.stashes[i], i, busy));
        i18n::MessageArgs args;
        args.set("count", uint64_t(git.stashes.size()));
        entries.push_back(
            MenuEntry::submenu(i18n::format_message_current("git-stash-menu", args), std::move(stashes)));
    }

    std::vector<WorktreeFacts> facts = worktree_facts(git);
    // The heading waits for the first local branch, so a repository without one shows neither an
    // extra separator nor an empty section.
    bool heading_shown = false;
    for (size_t i = 0; i < git.branches.size(); ++i) {
        const git::GitBranchRef& branch = git.branches[i];
        if (branch.is_remote) continue;
        if (!heading_shown) {
            entries.push_back(MenuEntry::separator());
            entries.push_back(heading(Tag::GitBranchesHeading, 0));
            heading_shown = true;
        }
        // Only the label goes through the lossy conversion. The operations carry index i, so a
        // branch whose name is not valid UTF-8 is still identified exactly.
        entries.push_back(MenuEntry::submenu(platform::utf8_lossy(branch.name),
                                             branch_operations(git, facts, current, i), branch.is_current));
    }
    // Remote branches: one submenu per remote, in order of first appearance.
    struct RemoteGroup {
        // A view into a name in git.branches, which stays unchanged while the menu is built.
        std::string_view remote;
        std::vector<MenuEntry> branches;
    };
    std::vector<RemoteGroup> remotes;
    for (size_t i = 0; i < git.branches.size(); ++i) {
        const git::GitBranchRef& branch = git.branches[i];
        if (!branch.is_remote) continue;
        std::string_view name = branch.name;
        // "origin/feature/x" goes into the group "origin" with the label "feature/x". A name
        // without a slash serves as both its group and its label.
        size_t slash = name.find('/');
        std::string_view remote = slash == std::string_view::npos ? name : name.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? name : name.substr(slash + 1);
        // Branches of one remote come together in the sorted list: the last
        // group is nearly always the one.
        RemoteGroup* group = nullptr;
        if (!remotes.empty() && remotes.back().remote == remote) group = &remotes.back();
        // Runs only if the last group did not match, and ends as soon as a group is found. It
        // keeps one submenu per remote even if the branches are not sorted.
        for (size_t r = 0; !group && r < remotes.size(); ++r)
            if (remotes[r].remote == remote) group = &remotes[r];
        // emplace_back may move the existing groups, so `group` is used at once and looked up
        // afresh for the next branch.
        if (!group) group = &remotes.emplace_back(RemoteGroup{remote, {}});
        group->branches.push_back(
            MenuEntry::submenu(platform::utf8_lossy(rest), branch_operations(git, facts, current, i)));
    }
    if (!remotes.empty()) {
        entries.push_back(MenuEntry::separator());
        entries.push_back(heading(Tag::GitBranchesHeading, 1));
        for (RemoteGroup& group : remotes)
            entries.push_back(
                MenuEntry::submenu(platform::utf8_lossy(group.remote), std::move(group.branches)));
    }
    return entries;
}

// Kinds 20 and 21: the first item, then the local and the remote group,
// each with its heading, of branches the list shows.
std::vector<MenuEntry> branch_choice_menu(const App& app, Tag tag, bool skip_current) {
    const GitMenuState& git = app.git_state();
    // Index 0 is the fixed first choice, and the branch at position i gets i + 1. The branch at
    // position 3 thus carries 4, and whoever runs the action must subtract one.
    std::vector<MenuEntry> entries{MenuEntry::item(MenuAction::with_index(tag, 0))};
    // Two passes over the same list put local branches before remote ones whatever their order in
    // git.branches.
    for (bool remote : {false, true}) {
        std::vector<MenuEntry> group;
        for (size_t i = 0; i < git.branches.size(); ++i) {
            const git::GitBranchRef& branch = git.branches[i];
            // The base branch menu skips the current branch because its first item already stands
            // for it. The history filter keeps it, since there the first item means all branches.
            if (branch.is_remote != remote || (skip_current && branch.is_current)) continue;
            // The heading enters with the first matching branch, so a group without branches stays
            // empty instead of holding a lone heading.
            if (group.empty()) group.push_back(heading(Tag::GitBranchesHeading, remote ? 1 : 0));
            group.push_back(MenuEntry::item(MenuAction::with_index(tag, i + 1)));
        }
        append_menu_group(entries, std::move(group));
    }
    return entries;
}

// Kinds 19 (one row) and 24: the file's diff, opening it, and where it is.
std::vector<MenuEntry> file_menu(const App& app, const std::filesystem::path& path, bool rollback,
                                 bool history) {
    // A changed file may have been deleted. Its diff and its paths remain available, while opening
    // and revealing it need the file on disk.
    bool exists = file_exists(path);
    // The file tree and relative paths need a path inside the workspace. A file outside it can
    // still be opened and shown in its folder.
    bool inside = app.has_workspace_relative_path(path);
    std::vector<MenuEntry> entries{MenuEntry::item(MenuAction::of(Tag::GitShowDiff)),
                                   MenuEntry::item(MenuAction::of(Tag::GitOpenFile), exists)};
    if (history) entries.push_back(MenuEntry::item(MenuAction::of(Tag::GitFileHistory)));
    if (rollback) append_menu_group(entries, {MenuEntry::item(MenuAction::of(Tag::GitRollBack))});
    append_menu_group(entries, {MenuEntry::item(MenuAction::of(Tag::RevealInTree), exists && inside),
                                MenuEntry::item(MenuAction::of(Tag::RevealInFolder), exists)});
    append_menu_group(entries, {MenuEntry::item(MenuAction::of(Tag::CopyPath)),
                                MenuEntry::item(MenuAction::of(Tag::CopyRelativePath), inside)});
    return entries;
}

// Kind 23. A running operation leaves the items enabled (starting another
// reports that one runs); only a merge, rebase, cherry-pick or revert under
// way disables them.
std::vector<MenuEntry> log_commit_menu(const App& app) {
    const GitMenuState& git = app.git_state();
    bool enabled = !operation_in_progress(git);
    auto item = [&](Tag tag) { return MenuEntry::item(MenuAction::of(tag), enabled); };
    const git::GitBranchRef* current = current_branch(git);
    i18n::MessageArgs args;
    // Without a current branch, as with a detached head, the reset submenu names "HEAD" instead.
    args.set("branch", current ? platform::utf8_lossy(current->name) : std::string("HEAD"));
    std::vector<MenuEntry> entries{item(Tag::LogCheckout), item(Tag::LogNewWorktree), item(Tag::LogNewBranch),
                                   item(Tag::LogNewTag)};
    append_menu_group(entries,
                      {item(Tag::LogCherryPick), item(Tag::LogRevert),
                       MenuEntry::submenu(i18n::format_message_current("menu-log-reset-branch", args),
                                          {item(Tag::LogResetSoft), item(Tag::LogResetMixed),
                                           MenuEntry::separator(), item(Tag::LogResetHard)})});
    // These are built without the `item` helper so that copying stays enabled during a merge or
    // rebase, when the entries above are disabled.
    append_menu_group(entries, {MenuEntry::item(MenuAction::of(Tag::LogCopyOid)),
                                MenuEntry::item(MenuAction::of(Tag::LogCopyShortOid)),
                                MenuEntry::item(MenuAction::of(Tag::LogCopyMessage))});
    return entries;
}

} // namespace

// Returns an empty list for menu kinds that have no entries here, and also when a file menu is
// requested without a path.
std::vector<MenuEntry> git_menu_entries(const App& app, const MenuKind& kind) {
    const GitMenuState& git = app.git_state();
    switch (kind.tag) {
    case MenuKindTag::FoldersMenu:
        return folders_menu(app);
    case MenuKindTag::GitBranchesMenu:
        return branches_menu(app);
    case MenuKindTag::CommitPanelMenu: {
        bool both_collapsed = git.conflicts_collapsed && git.changes_collapsed;
        // Expand is offered when anything is folded, collapse until both groups are folded. With
        // only the conflicts group folded both items are enabled; with both groups folded only
        // expand is.
        bool some_collapsed = git.conflicts_collapsed || git.changes_collapsed || git.some_folder_collapsed;
        return {MenuEntry::item(MenuAction::of(Tag::CommitRefresh)),
                MenuEntry::separator(),
                MenuEntry::item(MenuAction::of(Tag::CommitExpandAll), some_collapsed),
                MenuEntry::item(MenuAction::of(Tag::CommitCollapseAll), !both_collapsed),
                MenuEntry::separator(),
                MenuEntry::item(MenuAction::of(Tag::CommitRollBack),
                                git.some_change_checked() && !git.panel_running)};
    }
    case MenuKindTag::CommitOptionsMenu: {
        // Committing is blocked both by a running panel task and by an unfinished merge or similar
        // operation.
        bool enabled = !git.panel_running && !operation_in_progress(git);
        return {MenuEntry::item(MenuAction::of(Tag::CommitAndPush), enabled), MenuEntry::separator(),
                MenuEntry::item(MenuAction::of(Tag::CommitAmend), enabled)};
    }
    case MenuKindTag::ChangeListMenu:
        // Two or more selected rows get the selection's menu and kind.path is ignored. With fewer,
        // the path decides which file the menu is about.
        if (git.selected_rows >= 2) return change_list_selection_menu_entries(git.selection_can_open());
        if (!kind.path) return {};
        return file_menu(app, *kind.path, true, false);
    case MenuKindTag::LogBranchFilterMenu:
        return branch_choice_menu(app, Tag::LogBranchFilter, false);
    case MenuKindTag::FormBaseBranchMenu:
        return branch_choice_menu(app, Tag::FormBaseBranch, true);
    case MenuKindTag::LogAuthorFilterMenu: {
        // Same numbering as the branch choices: 0 is the fixed first item, and the author at
        // position i gets i + 1.
        std::vector<MenuEntry> entries{MenuEntry::item(MenuAction::with_index(Tag::LogAuthorFilter, 0))};
        std::vector<MenuEntry> authors;
        authors.reserve(git.authors.size());
        for (size_t i = 0; i < git.authors.size(); ++i)
            authors.push_back(MenuEntry::item(MenuAction::with_index(Tag::LogAuthorFilter, i + 1)));
        append_menu_group(entries, std::move(authors));
        return entries;
    }
    case MenuKindTag::LogCommitMenu:
        return log_commit_menu(app);
    case MenuKindTag::CommitDetailsFileMenu:
        if (!kind.path) return {};
        // Commit details show history but no rollback, the reverse of the change list's flags
        // above.
        return file_menu(app, *kind.path, false, true);
    default:
        return {};
    }
}

// Only opening can be disabled here. The two CommitCheck items differ by their byte, 1 to check
// the selected rows and 0 to uncheck them.
std::vector<MenuEntry> change_list_selection_menu_entries(bool can_open) {
    return {MenuEntry::item(MenuAction::of(Tag::GitOpenFile), can_open),
            MenuEntry::separator(),
            MenuEntry::item(MenuAction::with_byte(Tag::CommitCheck, 1)),
            MenuEntry::item(MenuAction::with_byte(Tag::CommitCheck, 0)),
            MenuEntry::separator(),
            MenuEntry::item(MenuAction::of(Tag::GitRollBack)),
            MenuEntry::separator(),
            MenuEntry::item(MenuAction::of(Tag::CopyPath)),
            MenuEntry::item(MenuAction::of(Tag::CopyRelativePath))};
}

// Returns the text of one label, not a list of entries. An absent name is passed on as an empty
// one, so the two cannot be told apart afterwards.
std::string worktree_menu_entries(const App& app, std::optional<std::string_view> name) {
    return app.worktree_location_label(name.value_or(std::string_view()));
}

// The index is the stash's position in the list, and git renumbers stashes when one is dropped.
// The actions therefore fit only the list the menu was built from.
MenuEntry stash_submenu(const git::GitStash& stash, uint64_t index, bool busy) {
    return MenuEntry::submenu(stash_message_label(stash.message),
                              {MenuEntry::item(MenuAction::stash_op(StashOpCode::Apply, index), !busy),
                               MenuEntry::item(MenuAction::stash_op(StashOpCode::Pop, index), !busy),
                               MenuEntry::separator(),
                               MenuEntry::item(MenuAction::stash_op(StashOpCode::Drop, index), !busy)});
}

} // namespace zand::app
