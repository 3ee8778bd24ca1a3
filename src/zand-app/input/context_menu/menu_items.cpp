// Built menu items: numbering, shortcuts, icons, check marks and the texts
// that depend on the window's state; and the entry-tree helpers.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/paint/tab_suffix.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/state/git_menu_view.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/context_menu/menu_entries.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/internal.h"
#include "zand-app/settings/state/state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-editor/files/text_encoding.h"
#include "zand-git/repository.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_display.h"
#include "zand-syntax/language.h"
#include "zand-tools/formatter_presets.h"
#include "zand-workspace/worktree_paths.h"

#include <algorithm>
#include <system_error>

namespace zand::app {

namespace {

using T = MenuActionTag;
namespace fs = std::filesystem;

// Turns a tree of menu entries into the items a menu shows, with texts, icons, check marks and
// shortcuts read from the window's state. Building goes from the entry list through a recursive
// walk to one item per action, where the text dispatcher picks a helper by action tag. Items carry
// depth-first numbers, and the lookup by number walks the same entries in the same order, so both
// walks must count alike. Indexes in actions refer to lists in the app's state and are checked
// against them on use. Facts that many items share are cached for one build.
std::string msg(std::string_view id, const i18n::MessageArgs& args = {}) {
    return i18n::format_message_current(id, args);
}

// ---- shortcuts

// The contexts a binding scope admits, one bit per context.
constexpr uint8_t context_bit(BindingContext context) {
    // Each context has a bit of its own, so a scope can be tested against a context with a single
    // AND.
    switch (context) {
    case BindingContext::Editor:
        return 1;
    case BindingContext::FindBar:
        return 2;
    case BindingContext::SearchPanel:
        return 4;
    case BindingContext::Tree:
        return 8;
    case BindingContext::Other:
        return 16;
    case BindingContext::ReplaceField:
        return 32;
    case BindingContext::KeysPage:
        return 64;
    case BindingContext::Terminal:
        return 128;
    }
    // Reached only by a value outside the enumerators; zero matches no scope, so such a context
    // shows no shortcut.
    return 0;
}

// Each mask is the sum of the context bits a scope covers and must be kept in step with
// context_bit. Editor, find bar and replace field give 1 + 2 + 32 = 35; search panel, tree and
// other give 4 + 8 + 16 = 28.
constexpr uint8_t scope_mask(BindingWhen when) {
    switch (when) {
    case BindingWhen::Anywhere:
    case BindingWhen::Everywhere:
        // 255 without the 64 of the keys page: even the widest scopes leave that context out, so
        // there only bindings scoped to KeysPage match.
        return 191;
    case BindingWhen::Editor:
        return 1;
    case BindingWhen::EditorOrFind:
        return 35;
    case BindingWhen::ReplaceField:
        return 32;
    case BindingWhen::SearchPanel:
        return 4;
    case BindingWhen::Tree:
        return 8;
    case BindingWhen::KeysPage:
        return 64;
    case BindingWhen::OutsideEditor:
        return 28;
    case BindingWhen::Terminal:
        return 128;
    }
    return 0;
}

// ---- the window's state as the texts read it

const editor::Document* menu_document(const App& app) {
    // Id 0 means the open menu belongs to no document. Callers have to handle null for that, for
    // no open menu and for an id that is not found.
    if (!app.context_menu || app.context_menu->kind.document == 0) return nullptr;
    return app.documents.find_by_id(app.context_menu->kind.document);
}

// Null when no listed branch is marked current, so callers need a fallback. The pointer refers
// into the app's branch list and must not be kept across a change of that list.
const git::GitBranchRef* current_branch(const App& app) {
    for (const git::GitBranchRef& branch : app.git_state().branches)
        if (branch.is_current) return &branch;
    return nullptr;
}

// Falls back to a translated phrase, so that messages with a branch argument still read well when
// no branch is current.
std::string current_branch_name(const App& app) {
    const git::GitBranchRef* branch = current_branch(app);
    return branch ? branch->name : msg("menu-git-current-branch");
}

// What many items of one menu read, looked up once per build: a branch menu
// has an item for each operation on each of thousands of branches.
struct MenuFacts {
    // Unset until the first item needs it. It must not outlive one build, because nothing here
    // refreshes it when the current branch changes.
    std::optional<std::string> current_branch_name;
};

// The call with one argument picks the overload that scans the branches; later calls return the
// stored text. The reference points into `facts` and is valid as long as that is.
const std::string& current_branch_name(const App& app, MenuFacts& facts) {
    if (!facts.current_branch_name) facts.current_branch_name = current_branch_name(app);
    return *facts.current_branch_name;
}

// An index at or past the end gives null instead of reading outside the list, which covers an
// action made when the list was longer.
const git::GitBranchRef* branch_at(const App& app, uint64_t index) {
    const auto& branches = app.git_state().branches;
    return index < branches.size() ? &branches[index] : nullptr;
}

const std::string* author_at(const App& app, uint64_t index) {
    const auto& authors = app.git_state().authors;
    return index < authors.size() ? &authors[index] : nullptr;
}

// The list itself may be absent, so its presence is tested before its size.
const git::GitWorktree* worktree_at(const App& app, uint64_t index) {
    const auto& worktrees = app.git_state().worktrees;
    return worktrees && index < worktrees->size() ? &(*worktrees)[index] : nullptr;
}

// The error_code overload reports failure without throwing. A path that cannot be queried
// therefore counts as missing, and so does one that names a file.
bool folder_missing(const std::string& path) {
    std::error_code error;
    return !fs::is_directory(path, error);
}

// The paths are compared by their components without asking the file system, so a symbolic link to
// the same folder does not match. Without a repository no worktree is the window's own.
bool is_own_worktree(const App& app, const git::GitWorktree& worktree) {
    const auto& repository = app.git_state().repository;
    return repository && fs::path(worktree.path) == *repository;
}

// The local name of a branch: a remote branch without its remote.
std::string_view local_name(const git::GitBranchRef& branch) {
    // The result is a view into `branch.name` and must not outlive the branch. Only the part up to
    // the first slash is cut: a remote "origin/feature/x" gives "feature/x", while a local
    // "feature/x" stays whole.
    std::string_view name = branch.name;
    if (!branch.is_remote) return name;
    size_t slash = name.find('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// An unknown head gives an empty text; worktree_texts passes it through non_empty where the head
// stands alone, so that no description is set.
std::string worktree_head_text(const git::GitWorktree& worktree) {
    switch (worktree.head.kind) {
    case git::GitHead::Kind::Branch:
        return worktree.head.name;
    case git::GitHead::Kind::Detached:
        return msg("git-worktree-detached", i18n::MessageArgs().set("oid", worktree.head.name));
    case git::GitHead::Kind::Unknown:
        break;
    }
    return {};
}

// Separates "no description" from an empty one, so that an item does not carry a blank second
// text.
std::optional<std::string> non_empty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// The formatter row a tool menu is about: its language and task.
struct FormatterRow {
    // A view of the text in the open menu's kind, so a row must not be kept after that menu is
    // replaced or closed.
    std::string_view language;
    tools::FormatTask task = tools::FormatTask::Format;
};

// Gives no row unless a tool choice menu is open. A `row_kind` of 1 selects the fix task and any
// other value the format task.
std::optional<FormatterRow> formatter_row(const App& app) {
    if (!app.context_menu || app.context_menu->kind.tag != MenuKindTag::ToolChoiceMenu) return std::nullopt;
    const MenuKind& kind = app.context_menu->kind;
    return FormatterRow{kind.text, kind.row_kind == 1 ? tools::FormatTask::Fix : tools::FormatTask::Format};
}

// The command the settings give the row's language for its task.
const std::string* formatter_row_tool(const App& app, const FormatterRow& row) {
    // Fix and format commands lie in separate maps, so the same language can have a different tool
    // for each task.
    const auto& map =
        row.task == tools::FormatTask::Fix ? app.settings.format.fix_commands : app.settings.format.commands;
    auto it = map.find(std::string(row.language));
    // An empty command counts as no command, which makes the automatic choice the checked one. The
    // pointer refers into the settings map.
    return it == map.end() || it->second.empty() ? nullptr : &it->second;
}

// The first local branch that decorates the commit the history menu is
// open on, as the active history tab has loaded it.
std::optional<std::string> log_menu_branch(const App& app) {
    // The kind's text is read as a commit id only under this tag; other kinds use the same field
    // differently, the tool menu for a language.
    if (!app.context_menu || app.context_menu->kind.tag != MenuKindTag::LogCommitMenu) return std::nullopt;
    return app.git_state().commit_local_branch(app.context_menu->kind.text);
}

// A setting that was never chosen counts as Auto, so choice 0 is checked then. Choices above 2
// match nothing.
bool ui_language_is(const App& app, uint64_t choice) {
    using config::LanguageSetting;
    LanguageSetting setting = app.settings.language.value_or(LanguageSetting::Auto);
    switch (choice) {
    case 0:
        return setting == LanguageSetting::Auto;
    case 1:
        return setting == LanguageSetting::ZhCN;
    case 2:
        return setting == LanguageSetting::EnUS;
    }
    return false;
}

// With space indentation the document's own width counts, otherwise its tab width. Clamping to
// 1..8 means a width of 12 checks the entry for 8, and 0 the one for 1.
uint64_t effective_indent_width(const App& app, const editor::Document& doc) {
    editor::Indentation indentation = doc.indentation();
    uint64_t width =
        indentation.kind == editor::IndentKind::Spaces ? indentation.width : app.document_tab_width(doc);
    return std::clamp<uint64_t>(width, 1, 8);
}

// Works in two passes: the first switch answers from the window's state, and tags it does not know
// go on to the second, which needs the menu's document. A document action without a document is
// unchecked.
bool menu_item_checked(const App& app, const MenuAction& action) {
    const auto& git = app.git_state();
    switch (action.tag) {
    case T::ShowTab:
        return app.documents.active == action.index;
    case T::SwitchToWorktree: {
        const git::GitWorktree* worktree = worktree_at(app, action.index);
        return worktree && is_own_worktree(app, *worktree);
    }
    // Reads the active document, not the one the menu was opened on, so the mark follows the tab
    // in front.
    case T::GitBlame: {
        const editor::Document* active = app.active_document();
        return active && app.blame.shown.contains(active->id);
    }
    case T::CommitAmend:
        return git.amend;
    case T::TerminalMaximize:
        return app.terminal.maximized;
    case T::LogBranchFilter: {
        if (!git.history_tab) return false;
        const auto& filter = git.history_tab->filter.branch;
        // Index 0 is the entry for no filter, so branches are shifted by one: index 3 stands for
        // branches[2]. The same shift applies in item_texts and has to change there too.
        if (action.index == 0) return !filter;
        const git::GitBranchRef* branch = branch_at(app, action.index - 1);
        return filter && branch && *filter == branch->name;
    }
    case T::LogAuthorFilter: {
        if (!git.history_tab) return false;
        const auto& filter = git.history_tab->filter.author;
        if (action.index == 0) return !filter;
        // Safe to subtract because index 0 has returned above; otherwise the unsigned value would
        // wrap around.
        const std::string* author = author_at(app, action.index - 1);
        return filter && author && *filter == *author;
    }
    case T::FormBaseBranch: {
        if (!git.form) return false;
        const auto& base = git.form->base_branch;
        // Index 0 stands for no chosen base, which starts from the current branch or commit, as
        // its label in item_texts says.
        if (action.index == 0) return !base;
        const git::GitBranchRef* branch = branch_at(app, action.index - 1);
        return base && branch && *base == branch->name;
    }
    // Checked while format on save skips the language.
    case T::ToolLanguage:
        // The bound is tested first, since the language table is indexed in the same expression.
        return action.index < syntax::LANGUAGE_COUNT &&
               std::ranges::find(app.settings.format.on_save_exclude, syntax::LANGUAGES[action.index].id) !=
                   app.settings.format.on_save_exclude.end();
    case T::ChooseUiLanguage:
        return ui_language_is(app, action.index);
    case T::ToolAuto:
    case T::ToolPreset:
    case T::ToolCustomCommand: {
        // These three tags share one setting: no command checks the automatic entry, a command
        // equal to a preset's checks that preset, and any other command checks the custom entry.
        std::optional<FormatterRow> row = formatter_row(app);
        if (!row) return false;
        const std::string* tool = formatter_row_tool(app, *row);
        if (action.tag == T::ToolAuto) return !tool;
        if (!tool) return false;
        if (action.tag == T::ToolPreset)
            return action.index < tools::FORMATTER_PRESET_COUNT &&
                   *tool == tools::FORMATTER_PRESETS[action.index].command;
        // Matches whole command texts, so a preset's command with one extra argument already
        // counts as custom.
        return std::ranges::none_of(tools::FORMATTER_PRESETS,
                                    [&](const tools::FormatterPreset& p) { return *tool == p.command; });
    }
    default:
        break;
    }
    // From here on the answers depend on the document the menu was opened on, which need not be
    // the active one.
    const editor::Document* doc = menu_document(app);
    if (!doc) return false;
    switch (action.tag) {
    case T::IndentUsingSpaces:
        return doc->indentation().kind == editor::IndentKind::Spaces;
    case T::IndentUsingTabs:
        return doc->indentation().kind == editor::IndentKind::Tabs;
    case T::TabSize:
        return action.index == effective_indent_width(app, *doc);
    case T::SetLineEnding:
        // The action carries the line ending as the numeric value of its enumerator, so
        // renumbering that enumeration affects the actions too.
        return action.byte == uint8_t(doc->line_ending);
    case T::ReopenWithEncoding:
    case T::SaveWithEncoding: {
        // The action's index is a position in this table, so the menu's entries must be made in
        // the order of encoding_rows.
        auto rows = editor::encoding_rows();
        return action.index < rows.size() && rows[action.index].text_encoding() == doc->encoding;
    }
    case T::SetLanguage:
        return action.index < syntax::LANGUAGE_COUNT &&
               doc->language().id == syntax::LANGUAGES[action.index].id;
    case T::SetPlainText:
        return doc->language().id == "text";
    default:
        return false;
    }
}

MenuIcon menu_item_icon(const App& app, const MenuAction& action) {
    switch (action.tag) {
    case T::ShowTab:
        // An index past the open tabs gets no icon. action_item relies on this: it copies the tab
        // index into the item only when the tab icon was chosen.
        return action.index < app.documents.documents.size() ? MenuIcon::OpenTabIcon : MenuIcon::NoIcon;
    case T::OpenRecentFolder:
    case T::OpenRecentFolderInNewWindow:
        return MenuIcon::FolderIcon;
    case T::SwitchToWorktree:
    case T::OpenWorktreeHere:
        return MenuIcon::WorktreeIcon;
    default:
        return MenuIcon::NoIcon;
    }
}

MenuItemTexts tab_texts(const App& app, uint64_t index) {
    const auto& docs = app.documents.documents;
    if (index >= docs.size()) return {};
    const editor::Document& doc = docs[index];
    MenuItemTexts texts = plain_menu_label(doc.display_name());
    // Meant for tabs whose names alone do not tell them apart; it is worked out from all open
    // documents, not just this one.
    texts.description = tab_distinguishing_suffix(docs, index);
    // A document without a path has no detail, as there is no location to show.
    if (doc.path) texts.detail = platform::path_for_display(*doc.path);
    return texts;
}

MenuItemTexts worktree_texts(const App& app, const MenuAction& action) {
    const git::GitWorktree* worktree = worktree_at(app, action.index);
    if (!worktree) return plain_menu_label({});
    std::string name = workspace::repo_name_from_path(worktree->path);
    // Asks the disk on each call, so a folder deleted since the worktree list was loaded is shown
    // as missing.
    bool missing = folder_missing(worktree->path);
    std::string head = worktree_head_text(*worktree);
    MenuItemTexts texts;
    texts.detail = platform::path_for_display(worktree->path);
    // The removal list words its descriptions differently: after a missing folder it names what
    // stands in the way, first being open in this window, then a lock. Only a worktree with none
    // of these shows its head.
    if (action.tag == T::RemoveWorktree) {
        texts.label = name;
        if (missing)
            texts.description = msg("git-worktree-missing");
        else if (is_own_worktree(app, *worktree))
            texts.description = msg("git-worktree-open-here");
        else if (worktree->locked)
            texts.description = msg("git-worktree-locked-unremovable");
        else
            texts.description = non_empty(head);
        return texts;
    }
    texts.label = action.tag == T::OpenWorktreeHere
                      ? msg("git-worktree-open-in-current", i18n::MessageArgs().set("name", name))
                      : name;
    // A missing folder outranks a lock, so a worktree that is both is described as missing. The
    // lock text still includes the head, since the description has room for one message.
    if (missing)
        texts.description = msg("git-worktree-missing");
    else if (worktree->locked)
        texts.description = msg("git-worktree-locked", i18n::MessageArgs().set("head", head));
    else
        texts.description = non_empty(head);
    return texts;
}

MenuItemTexts branch_op_texts(const App& app, const MenuAction& action, MenuFacts& facts) {
    const git::GitBranchRef* branch = branch_at(app, action.index);
    // A stale index falls back to the fixed label of the action, so the item still has a name.
    if (!branch) return plain_menu_label(menu_action_label(action));
    // Worktree heads are compared by local name, so a remote branch has to lose its remote first:
    // "origin/fix" is looked up as "fix".
    std::string_view local = local_name(*branch);
    MenuItemTexts texts;
    switch (BranchOp(action.byte)) {
    case BranchOp::CheckoutInNewWorktree:
        texts.label = msg("menu-git-checkout-in-new-worktree");
        // Shows the folder that would be created for the local name; without a repository that
        // text is empty and the description is left out.
        texts.description = non_empty(worktree_menu_entries(app, local));
        return texts;
    case BranchOp::NewBranch:
        texts.label = msg("menu-git-new-branch-from", i18n::MessageArgs().set("branch", branch->name));
        return texts;
    case BranchOp::Merge:
        texts.label = msg(
            "menu-git-merge-into",
            i18n::MessageArgs().set("branch", branch->name).set("target", current_branch_name(app, facts)));
        return texts;
    case BranchOp::Rebase:
        texts.label = msg(
            "menu-git-rebase-onto",
            i18n::MessageArgs().set("current", current_branch_name(app, facts)).set("branch", branch->name));
        return texts;
    case BranchOp::Delete:
        texts.label = msg("menu-git-delete");
        return texts;
    case BranchOp::Compare:
        texts.label =
            msg("menu-git-compare-with", i18n::MessageArgs().set("branch", current_branch_name(app, facts)));
        return texts;
    case BranchOp::Checkout:
    default:
        break;
    }
    // Check-out, also for codes past the last, as their label reads.
    if (std::optional<size_t> other = worktree_index_with_branch(app, local)) {
        // The list can be dereferenced without a test because an index was found in it just
        // before.
        std::string name = workspace::repo_name_from_path((*app.git_state().worktrees)[*other].path);
        texts.label = msg("menu-git-switch-to-worktree", i18n::MessageArgs().set("name", name));
    } else {
        texts.label = msg("menu-git-checkout");
    }
    // Tested apart from the label: a worktree whose folder is gone can still hold the branch, and
    // the item says so whichever label was chosen.
    if (worktree_has_stale_branch(app, local)) texts.description = msg("menu-git-checkout-stale-worktree");
    return texts;
}

// Empty without a loaded status or an operation in progress; git_texts tests both before it asks
// for this label.
std::string operation_label(const App& app) {
    const auto& status = app.git_state().status;
    return status && status->operation ? std::string(git::git_operation_label(*status->operation))
                                       : std::string();
}

MenuItemTexts git_texts(const App& app, const MenuAction& action) {
    const auto& git = app.git_state();
    const git::GitBranchRef* current = current_branch(app);
    // Two levels of absence: a null pointer means no current branch, an empty optional a branch
    // without an upstream. The cases below test both before they use the name.
    const std::optional<std::string>* upstream = current ? &current->upstream : nullptr;
    MenuItemTexts texts = plain_menu_label(menu_action_label(action));
    switch (action.tag) {
    case T::GitFetch:
        texts.description = msg("menu-git-fetch-desc");
        break;
    case T::GitPull: {
        // Without a loaded status the count is 0, so the item names the upstream without a number.
        // With 3 commits behind "origin/main", the message gets count 3 and that name.
        uint32_t behind = git.status ? git.status->behind : 0;
        if (!upstream || !*upstream)
            texts.description = msg("menu-git-pull-no-upstream");
        else if (behind > 0)
            texts.description = msg("menu-git-pull-behind",
                                    i18n::MessageArgs().set("count", behind).set("upstream", **upstream));
        else
            texts.description = msg("menu-git-pull-from", i18n::MessageArgs().set("upstream", **upstream));
        break;
    }
    case T::GitPush: {
        uint32_t ahead = git.status ? git.status->ahead : 0;
        // With no upstream the text names the branch that would get one, or the translated phrase
        // when no branch is current.
        if (!upstream || !*upstream)
            texts.description = msg("menu-git-push-set-upstream",
                                    i18n::MessageArgs().set("branch", current_branch_name(app)));
        else if (ahead > 0)
            texts.description = msg("menu-git-push-ahead",
                                    i18n::MessageArgs().set("count", ahead).set("upstream", **upstream));
        else
            texts.description =
                msg("menu-git-push-up-to-date", i18n::MessageArgs().set("upstream", **upstream));
        break;
    }
    case T::GitContinue: {
        // Without an operation in progress the item keeps its plain label.
        if (git.status && git.status->operation) {
            // A merge gets the "finish" wording, every other operation the "continue" wording,
            // each with the operation's name.
            bool merge = *git.status->operation == git::GitOperation::Merge;
            texts.label = msg(merge ? "menu-git-finish-operation" : "menu-git-continue-operation",
                              i18n::MessageArgs().set("operation", operation_label(app)));
        }
        texts.description = msg("menu-git-continue-desc");
        break;
    }
    case T::GitAbort:
        // Only the label depends on an operation; the description is set either way.
        if (git.status && git.status->operation)
            texts.label =
                msg("menu-git-abort-operation", i18n::MessageArgs().set("operation", operation_label(app)));
        texts.description = msg("menu-git-abort-desc");
        break;
    default:
        break;
    }
    return texts;
}

// Starts from the fixed labels, so each case replaces only what the open commit menu can make more
// exact.
MenuItemTexts log_texts(const App& app, const MenuAction& action) {
    MenuItemTexts texts = plain_menu_label(menu_action_label(action));
    std::optional<std::string> branch = log_menu_branch(app);
    switch (action.tag) {
    case T::LogCheckout:
        // The branch is named only when a local branch was found on the commit; otherwise the
        // plain label stands.
        if (branch) texts.label = msg("menu-log-checkout-branch", i18n::MessageArgs().set("branch", *branch));
        break;
    case T::LogNewWorktree: {
        // The branch goes into the new worktree only when it can be checked
        // out there; otherwise the commit does, detached, named by its short id.
        std::optional<git::GitBranchRef> plan;
        if (branch) plan = app.local_branch_for_new_worktree(*branch);
        if (plan)
            texts.label = msg("menu-log-new-worktree-branch", i18n::MessageArgs().set("branch", plan->name));
        // A text shorter than 7 characters is kept whole. The short id lives in a local because
        // the call below takes a view of it.
        std::string commit = app.context_menu ? app.context_menu->kind.text.substr(0, 7) : std::string();
        texts.description = non_empty(
            worktree_menu_entries(app, plan ? std::string_view(plan->name) : std::string_view(commit)));
        break;
    }
    case T::LogCherryPick: {
        // Outside the commit menu the plain label stands.
        if (!app.context_menu || app.context_menu->kind.tag != MenuKindTag::LogCommitMenu) break;
        const git::GitBranchRef* current = current_branch(app);
        texts.label = msg("menu-log-cherry-pick-onto",
                          i18n::MessageArgs().set("branch", current ? current->name : std::string("HEAD")));
        break;
    }
    case T::LogResetSoft:
        texts.description = msg("menu-log-reset-soft-desc");
        break;
    case T::LogResetMixed:
        texts.description = msg("menu-log-reset-mixed-desc");
        break;
    case T::LogResetHard:
        texts.description = msg("menu-log-reset-hard-desc");
        break;
    default:
        break;
    }
    return texts;
}

// What the settings page last said of the menu's row; none before it did.
const tools::FormatterRowInfo* described_row(const App& app, const std::optional<FormatterRow>& row) {
    // Both the task and the language must match, since one language can have a row for each task.
    // Null means callers use their general wording.
    if (!row) return nullptr;
    for (const tools::FormatterRowInfo& info : app.settings_page.formatter_rows.rows)
        if (info.row_kind == row->task && info.language == row->language) return &info;
    return nullptr;
}

MenuItemTexts tool_texts(const App& app, const MenuAction& action) {
    std::optional<FormatterRow> row = formatter_row(app);
    // Without a row the flag stays false, so the automatic entry gets the description for
    // formatting.
    bool fix = row && row->task == tools::FormatTask::Fix;
    const tools::FormatterRowInfo* described = described_row(app, row);
    if (action.tag == T::ToolAuto) {
        MenuItemTexts texts = plain_menu_label(menu_action_label(action));
        // The settings page's own text for this row is preferred; the general sentence stands in
        // while there is none.
        if (described && described->automatic)
            texts.description = *described->automatic;
        else
            texts.description = msg(fix ? "menu-tool-auto-fix-desc" : "menu-tool-auto-format-desc");
        return texts;
    }
    if (action.index >= tools::FORMATTER_PRESET_COUNT) return plain_menu_label({});
    const tools::FormatterPreset& preset = tools::FORMATTER_PRESETS[action.index];
    // A preset is called not installed only if the described row lists its program as missing.
    // While the page has said nothing, the plain name is shown.
    bool missing = described && std::ranges::find(described->missing_tools, tools::preset_program(preset)) !=
                                    described->missing_tools.end();
    MenuItemTexts texts = plain_menu_label(
        missing ? msg("menu-tool-not-installed", i18n::MessageArgs().set("name", preset.name))
                : std::string(preset.name));
    texts.description = std::string(preset.command);
    return texts;
}

// Declared ahead because action_item needs it before its definition further down; build_items is
// declared for the same reason, for build_menu_items.
MenuItemTexts item_texts(const App& app, const MenuAction& action, MenuFacts& facts);
std::vector<MenuItem> build_items(const App& app, std::span<const MenuEntry> entries, BindingContext context,
                                  uint64_t& counter, MenuFacts& facts);

MenuItem action_item(const App& app, const MenuEntry& entry, BindingContext context, uint64_t number,
                     MenuFacts& facts) {
    MenuItemTexts texts = item_texts(app, entry.action, facts);
    MenuItem::Action item;
    item.icon = menu_item_icon(app, entry.action);
    // Set only for an open tab, following the icon, so an item with a stale index carries no tab
    // index.
    if (item.icon == MenuIcon::OpenTabIcon) item.tab_index = entry.action.index;
    item.label = std::move(texts.label);
    item.description = std::move(texts.description);
    item.detail = std::move(texts.detail);
    // Depends on the context the menu was opened in, so the same action can show a key in one
    // place and none in another.
    item.shortcut = menu_item_shortcut(entry.action, context);
    item.number = number;
    item.enabled = entry.enabled;
    item.checked = menu_item_checked(app, entry.action);
    item.action = entry.action;
    return MenuItem{std::move(item)};
}

// Walks the tree in numbering order; true when `visit` stopped it.
template <class Visit>
bool walk_numbered(std::span<const MenuEntry> entries, uint64_t& counter, Visit&& visit) {
    // Items and alternate items take a number, submenus and separators do not. For A, a submenu
    // with B and C, then D, the numbers are 1, 2, 3 and 4. build_items has to count in the same
    // way.
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::Item:
        case MenuEntry::Kind::AlternateItem:
            // Disabled entries are counted too, so enabling or disabling one does not shift the
            // numbers after it.
            if (visit(entry, ++counter)) return true;
            break;
        case MenuEntry::Kind::Submenu:
        case MenuEntry::Kind::CheckedSubmenu:
            // Passes a stop from inside a submenu outwards, so the walk does not go on in the
            // outer list.
            if (walk_numbered(entry.children, counter, visit)) return true;
            break;
        case MenuEntry::Kind::Separator:
            break;
        }
    }
    return false;
}

} // namespace

std::vector<MenuEntry> clone_menu_entries(std::span<const MenuEntry> entries) {
    return {entries.begin(), entries.end()};
}

// Makes fresh facts for each build and counts on from the caller's value. Starting at anything but
// 0 would make the shown numbers disagree with menu_find_nth_entry, which counts from 0 itself.
std::vector<MenuItem> build_menu_items(const App& app, std::span<const MenuEntry> entries,
                                       BindingContext context, uint64_t& counter) {
    MenuFacts facts;
    return build_items(app, entries, context, counter, facts);
}

namespace {

std::vector<MenuItem> build_items(const App& app, std::span<const MenuEntry> entries, BindingContext context,
                                  uint64_t& counter, MenuFacts& facts) {
    std::vector<MenuItem> items;
    // Looks at the built items, not the entries, so separators around a hidden alternate item
    // collapse into one.
    auto ends_with_separator = [&] {
        return !items.empty() && std::holds_alternative<MenuItem::Separator>(items.back().kind);
    };
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::Item:
            ++counter;
            items.push_back(action_item(app, entry, context, counter, facts));
            break;
        case MenuEntry::Kind::AlternateItem:
            // Numbered so that the shown numbers still find their entries.
            ++counter;
            break;
        case MenuEntry::Kind::Separator:
            // Drops separators at the start and doubled ones. Separator, A, separator, an
            // alternate, separator, B, separator becomes A, separator, B, with A numbered 1 and B
            // numbered 3.
            if (!items.empty() && !ends_with_separator()) items.push_back(MenuItem{MenuItem::Separator{}});
            break;
        case MenuEntry::Kind::Submenu:
        case MenuEntry::Kind::CheckedSubmenu:
            // The children share the counter and the facts, so numbering runs on through the
            // submenu. A submenu without shown items is still added.
            items.push_back(MenuItem{
                MenuItem::Submenu{entry.title, build_items(app, entry.children, context, counter, facts),
                                  entry.kind == MenuEntry::Kind::CheckedSubmenu}});
            break;
        }
    }
    // The loop can leave at most one separator at the end, so a single removal is enough.
    if (ends_with_separator()) items.pop_back();
    return items;
}

} // namespace

std::string menu_item_shortcut(const MenuAction& action, BindingContext context) {
    // The tree's New File item is a dialog of its own; its key belongs to
    // the editor's untitled file.
    if (action.tag == T::NewFile) return {};
    // An action without a command has no key to show.
    std::optional<Command> command = menu_item_command(action.tag);
    if (!command) return {};
    std::span<const KeyBinding> table = key_bindings();
    uint8_t bit = context_bit(context);
    // Takes the first binding in table order that runs the command, is a single key and admits
    // this context. Two-key bindings are passed over, since the check below looks up one key
    // alone.
    auto suitable = std::ranges::find_if(table, [&](const KeyBinding& b) {
        return b.command == *command && !b.is_two_key() && (scope_mask(b.when) & bit) != 0;
    });
    if (suitable == table.end()) return {};
    // Shown only when pressing the key would really run this command here.
    KeyLookup lookup = lookup_key_binding(table, suitable->key, KeyChord::none(), context);
    // The key may be bound to several commands. The label is shown only if this command comes
    // first in the lookup for this context; otherwise the item would promise a key that does
    // something else.
    if (lookup.kind != KeyLookup::Kind::Commands || lookup.count == 0 || lookup.commands[0] != *command)
        return {};
    return suitable->key.label();
}

// For a single item outside a build. Its facts last for this call alone, so the text reflects the
// present state.
MenuItemTexts menu_item_texts(const App& app, const MenuAction& action) {
    MenuFacts facts;
    return item_texts(app, action, facts);
}

namespace {

// Sends each tag whose text depends on state to its helper; a `break` leads to the fixed label at
// the end.
MenuItemTexts item_texts(const App& app, const MenuAction& action, MenuFacts& facts) {
    switch (action.tag) {
    case T::ShowTab:
        return tab_texts(app, action.index);
    case T::OpenRecentFolder:
        return app.recent_folder_menu_item(action.index);
    case T::OpenRecentFolderInNewWindow: {
        MenuItemTexts texts = app.recent_folder_menu_item(action.index);
        // The recent folder's label becomes an argument of the longer one, while its description
        // and detail stay as they are.
        texts.label = msg("menu-open-recent-in-new-window", i18n::MessageArgs().set("name", texts.label));
        return texts;
    }
    case T::SwitchToWorktree:
    case T::OpenWorktreeHere:
    case T::RemoveWorktree:
        return worktree_texts(app, action);
    case T::ToolAuto:
    case T::ToolPreset:
        return tool_texts(app, action);
    case T::GitFetch:
    case T::GitPull:
    case T::GitPush:
    case T::GitContinue:
    case T::GitAbort:
        return git_texts(app, action);
    case T::GitBranchOp:
        return branch_op_texts(app, action, facts);
    case T::LogBranchFilter:
        // Index 0 is the entry for no filter and keeps its fixed label; the author filter below
        // does the same.
        if (action.index == 0) break;
        {
            const git::GitBranchRef* branch = branch_at(app, action.index - 1);
            // The branch was removed since the entry was made, or the index is wrong: the label is
            // then empty. Names are data and are shown untranslated.
            return plain_menu_label(branch ? branch->name : std::string());
        }
    case T::FormBaseBranch:
        if (action.index == 0) {
            const git::GitBranchRef* current = current_branch(app);
            // Index 0 names what a new branch would start from: the current branch, or the current
            // commit when there is none.
            return plain_menu_label(current ? msg("menu-form-base-current-branch",
                                                  i18n::MessageArgs().set("branch", current->name))
                                            : msg("menu-form-base-current-commit"));
        } else {
            const git::GitBranchRef* branch = branch_at(app, action.index - 1);
            return plain_menu_label(branch ? branch->name : std::string());
        }
    case T::LogAuthorFilter:
        if (action.index == 0) break;
        {
            const std::string* author = author_at(app, action.index - 1);
            return plain_menu_label(author ? *author : std::string());
        }
    case T::LogCheckout:
    case T::LogNewWorktree:
    case T::LogCherryPick:
    case T::LogResetSoft:
    case T::LogResetMixed:
    case T::LogResetHard:
        return log_texts(app, action);
    default:
        break;
    }
    return plain_menu_label(menu_action_label(action));
}

} // namespace

// Leaves the description and the detail unset, so callers can fill in just what they have.
MenuItemTexts plain_menu_label(std::string label) {
    return {std::move(label), std::nullopt, std::nullopt};
}

std::optional<size_t> worktree_index_with_branch(const App& app, std::string_view branch) {
    const auto& worktrees = app.git_state().worktrees;
    if (!worktrees) return std::nullopt;
    for (size_t i = 0; i < worktrees->size(); ++i) {
        // Skips the window's own worktree, detached or unknown heads and other branches before the
        // folder is tested, so the disk is asked only about a real match.
        const git::GitWorktree& w = (*worktrees)[i];
        if (is_own_worktree(app, w) || w.head.kind != git::GitHead::Kind::Branch || w.head.name != branch)
            continue;
        // A match with a missing folder does not end the search; a later worktree with an existing
        // folder can still be returned.
        if (!folder_missing(w.path)) return i;
    }
    return std::nullopt;
}

bool worktree_has_stale_branch(const App& app, std::string_view branch) {
    const auto& worktrees = app.git_state().worktrees;
    if (!worktrees) return false;
    // The counterpart of the search above: the same conditions on owner and branch, but the folder
    // must be missing. That test comes last, as it asks the disk.
    return std::ranges::any_of(*worktrees, [&](const git::GitWorktree& w) {
        return !is_own_worktree(app, w) && w.head.kind == git::GitHead::Kind::Branch &&
               w.head.name == branch && folder_missing(w.path);
    });
}

// Puts a separator only between two non-empty groups: adding C to A, B gives A, B, separator, C,
// and adding to an empty list gives just C.
void append_menu_group(std::vector<MenuEntry>& entries, std::vector<MenuEntry> group) {
    if (group.empty()) return;
    if (!entries.empty()) entries.push_back(MenuEntry::separator());
    for (MenuEntry& e : group)
        entries.push_back(std::move(e));
}

// Turns a shown number back into its action, so `entries` must be the list the menu was built
// from, in the same order. Numbers start at 1; 0 or a number past the last gives nothing.
std::optional<MenuAction> menu_find_nth_entry(std::span<const MenuEntry> entries, uint64_t n) {
    if (n == 0) return std::nullopt;
    std::optional<MenuAction> found;
    uint64_t counter = 0;
    walk_numbered(entries, counter, [&](const MenuEntry& entry, uint64_t number) {
        // Returning false keeps the walk going; true ends it at the wanted entry.
        if (number != n) return false;
        found = entry.action;
        return true;
    });
    return found;
}

// Looks inside submenus and at alternate items as well, so an action can count as present without
// being shown. The counter only serves the walk.
bool menu_has_enabled_action(std::span<const MenuEntry> entries, const MenuAction& action) {
    uint64_t counter = 0;
    return walk_numbered(entries, counter, [&](const MenuEntry& entry, uint64_t) {
        return entry.enabled && entry.action.eq(action);
    });
}

// A view of the app's own list; it must not be kept across a change of that list.
std::span<const std::filesystem::path> recent_folders(const App& app) {
    return app.state.recent;
}

MenuItemTexts App::recent_folder_menu_item(uint64_t index) const {
    std::span<const fs::path> recent = recent_folders(*this);
    // A stale index gives entirely empty texts.
    if (index >= recent.size()) return {};
    const fs::path& recent_folder = recent[index];
    // A trailing "/" leaves an empty file name; the name is the last folder.
    auto last_component = [](const fs::path& path) {
        // Without this step "/a/proj/" would have an empty name; its parent path is "/a/proj",
        // whose file name is "proj".
        fs::path trimmed = path.has_filename() ? path : path.parent_path();
        return trimmed.filename();
    };
    fs::path name = last_component(recent_folder);
    MenuItemTexts texts;
    texts.label = platform::path_file_name_lossy(recent_folder);
    // The name is still empty for a root such as "/", which therefore gets no description.
    if (!name.empty()) {
        // The count includes the folder itself, so only a value above 1 means another one shares
        // its name.
        size_t same =
            std::ranges::count_if(recent, [&](const fs::path& p) { return last_component(p) == name; });
        if (same > 1) {
            // Drops the trailing slash first, then the last folder: "/a/proj/" gives "/a". With
            // "/a/proj" and "/b/proj" both listed, the two are described by "/a" and "/b".
            fs::path parent =
                (recent_folder.has_filename() ? recent_folder : recent_folder.parent_path()).parent_path();
            texts.description = platform::path_for_display(parent);
        }
    }
    texts.detail = platform::path_for_display(recent_folder);
    return texts;
}

} // namespace zand::app
