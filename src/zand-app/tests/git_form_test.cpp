// The Git create form: what it shows for each kind and name, its keys and
// presses, and what Create does on real repositories (branches, worktrees,
// failures kept in the form); the stash and tag prompts.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/jobs.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_form_target.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/git_window.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-workspace/file_tree.h"
#include "zand-workspace/project_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using git::test::GitFixture;
using shell::NamedKey;
namespace fs = std::filesystem;

namespace {

// The flags are set apart from the name, so a remote entry needs both the prefixed name, such as
// "origin/feature", and remote = true; the slash alone does not mark it as remote.
git::GitBranchRef branch(std::string name, bool remote = false, bool current = false) {
    git::GitBranchRef b;
    b.name = std::move(name);
    b.is_remote = remote;
    b.is_current = current;
    return b;
}

// The aggregate is filled by position, so the values here must follow the field order of
// GitWorktree. The last one is the prunable flag, which makes the form treat the worktree as
// stale.
git::GitWorktree worktree(std::string path, std::string branch, bool prunable = false) {
    return {std::move(path), {git::GitHead::Kind::Branch, std::move(branch)}, false, prunable};
}

// A window on <tmp>/src/shop at main, without git: the lists as a status
// would have brought them.
struct FormWindow {
    // Members are built from top to bottom and destroyed in reverse. app must stay below shell,
    // because the constructor joins the two and app has to be gone before shell is; the temporary
    // folder outlives both.
    git::test::EnglishMessages english;
    test_support::TempFolder tmp;
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    std::string shop, held;

    // Sets by hand the state that open_git_form and the view read: a status, without which the
    // form does not open, the root, and the two lists. On disk just the shop folder is created;
    // the paths of the other two worktrees are plain strings.
    FormWindow() {
        give_window(shell, app);
        shop = tmp.path() + "/src/shop";
        held = tmp.path() + "/src/held";
        fs::create_directories(shop);
        app.git.repository_root = shop;
        app.git.status = git::GitStatus{};
        // The position matters: a test below clears the current flag through branches[2], which
        // has to stay "main". "feature" exists solely as a remote entry, while "main" is there
        // both as a local and as a remote one.
        app.git.branches = {branch("dev"), branch("held"), branch("main", false, true), branch("origin/feature", true),
                            branch("origin/main", true)};
        // One worktree for each case the form tells apart: this window's own, a live one elsewhere
        // and a stale one. "gone" has no entry in the branch list, so the form can learn of that
        // branch only from here.
        app.git.worktrees = {worktree(shop, "main"), worktree(held, "held"), worktree(tmp.path() + "/gone", "gone", true)};
    }
    // The reset comes first because a request is dropped while a form is open. The name is stored
    // directly, past the typing filter, so a test can start with blanks around it. The returned
    // reference is good until the form closes or is opened again.
    GitForm& open(GitFormKind kind, std::string name = {}) {
        app.git_form.reset();
        app.open_git_form(kind, std::nullopt, "abcdef1234567890");
        app.git_form->name.text = std::move(name);
        return *app.git_form;
    }
    // Worked out anew from the window rectangle and the form's present kind, so a test sets
    // app.layout.window first. A form must be open, since git_form is dereferenced unchecked.
    GitFormLayout layout() const {
        return git_form_layout(app.layout.window, app.git_form->kind == GitFormKind::NewWorktree,
                               git_form_option_rows(app.git_form->kind, false));
    }
};

} // namespace

TEST(GitForm, TheNameFieldRefusesBlanksAndRefNameCharacters) {
    // The last three are blanks outside ASCII: no-break space, line separator and ideographic
    // space. A filter that knew just the ASCII blanks would fail on them.
    for (char32_t c : {U' ', U'\t', U'\n', U'~', U'^', U':', U'?', U'*', U'[', U'\\', U'\u00A0', U'\u2028', U'\u3000'})
        EXPECT_FALSE(ref_name_char_allowed(c)) << uint32_t(c);
    // The slash has to pass for names such as "feature/login", and letters beyond ASCII (é and 漢
    // here) pass as well.
    for (char32_t c : {U'/', U'.', U'-', U'a', U'\u00E9', U'\u6F22'})
        EXPECT_TRUE(ref_name_char_allowed(c)) << uint32_t(c);

    // Typed and pasted text loses only what the filter refuses, line breaks
    // included.
    FormWindow w;
    GitForm& form = w.open(GitFormKind::NewBranch);
    send_input(w.app, text("fix bug"));
    EXPECT_EQ(form.name.text, "fixbug");
    form.name.set_text("");
    // The blanks at both ends, the tab, the inner space, the line break and the "~" drop out, and
    // the rest closes up to "feature/login2". The call goes straight to the field, so the filter
    // is shown to work there and not just on key input.
    EXPECT_TRUE(form.name.insert_text(" feature/\tlo gin\n~2 "));
    EXPECT_EQ(form.name.text, "feature/login2");
}

TEST(GitForm, TheViewFollowsTheKindAndWhatTheNameStandsFor) {
    FormWindow w;
    // The default place for new worktrees is a folder beside the repository, named after it:
    // ".../src/shop" gives ".../src/shop.worktrees/".
    const std::string worktrees = w.tmp.path() + "/src/shop.worktrees/";
    // One case: the kind and name put into the form, then the values expected in the view. An
    // empty location or error means that the view must hold none, not that the check is skipped.
    struct Row {
        const char* what;
        GitFormKind kind;
        std::string name;
        std::string base;
        bool base_selectable;
        std::optional<std::string> location;
        std::string button;
        std::optional<std::string> error;
        bool can_submit;
    };
    using K = GitFormKind;
    const std::optional<std::string> none;
    // The name is looked up without its outer blanks, so " dev " clashes with "dev". An empty name
    // blocks Create but gives no error. For a worktree the folder comes from the branch name:
    // "feature/login" becomes "feature-login", and "origin/feature" loses its remote and becomes
    // "feature". A branch held by a live worktree shows that worktree's real path and turns the
    // button into "Open".
    const Row rows[] = {
        {"branch, empty", K::NewBranch, "", "main (current branch)", true, none, "Create", none, false},
        {"branch, leading dash", K::NewBranch, "-x", "main (current branch)", true, none, "Create",
         "Branch names can’t start with “-”", false},
        {"branch, existing local", K::NewBranch, " dev ", "main (current branch)", true, none, "Create",
         "A branch with this name already exists", false},
        {"branch, a remote branch's name", K::NewBranch, "origin/feature", "main (current branch)", true, none,
         "Create", none, true},
        {"branch at a commit", K::BranchAtCommit, "fix", "Commit abcdef1", false, none, "Create", none, true},
        {"worktree, empty", K::NewWorktree, "", "main (current branch)", true, worktrees + "…", "Create", none,
         false},
        {"worktree, leading dash", K::NewWorktree, "-x", "main (current branch)", true, none, "Create",
         "Branch names can’t start with “-”", false},
        {"worktree, new branch", K::NewWorktree, "feature/login", "main (current branch)", true,
         worktrees + "feature-login", "Create", none, true},
        {"worktree, existing local", K::NewWorktree, "dev", "Existing branch", false, worktrees + "dev", "Create",
         none, true},
        {"worktree, remote by its full name", K::NewWorktree, "origin/feature", "origin/feature", false,
         worktrees + "feature", "Create", none, true},
        {"worktree, remote by its local name", K::NewWorktree, "feature", "origin/feature", false,
         worktrees + "feature", "Create", none, true},
        {"worktree, held by a live worktree", K::NewWorktree, "held", "Existing branch", false, w.held, "Open", none,
         true},
        {"worktree, held by a stale worktree", K::NewWorktree, "gone", "Existing branch", false, none, "Create",
         "Checked out by a stale worktree; prune it first", false},
        {"worktree, this window's branch", K::NewWorktree, "main", "Current branch", false, none, "Create",
         "The current branch can’t be checked out in another worktree", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Opening afresh for each row keeps a base, folder or error from one case out of the next.
        w.open(r.kind, r.name);
        const GitFormView v = w.app.git_form_view();
        EXPECT_EQ(v.base_label, r.base);
        EXPECT_EQ(v.base_selectable, r.base_selectable);
        EXPECT_EQ(v.location, r.location);
        EXPECT_EQ(v.button_label, r.button);
        EXPECT_EQ(v.error, r.error);
        EXPECT_EQ(v.can_submit, r.can_submit);
    }

    // A chosen base and a chosen folder; without a branch checked out the
    // base is the current commit.
    GitForm& form = w.open(K::NewWorktree, "topic");
    w.app.set_git_form_base_branch("dev");
    // The chosen folder is the parent, not the worktree itself: the view adds the name, so
    // "elsewhere" with "topic" gives "elsewhere/topic".
    form.location = w.tmp.path() + "/elsewhere";
    EXPECT_EQ(w.app.git_form_view().base_label, "dev");
    EXPECT_EQ(w.app.git_form_view().location, w.tmp.path() + "/elsewhere/topic");
    // Entry 2 is "main", the one branch marked current. The chosen base has to be dropped too, on
    // the next line, or the label would still be "dev".
    w.app.git.branches[2].is_current = false;
    w.app.set_git_form_base_branch(std::nullopt);
    EXPECT_EQ(w.app.git_form_view().base_label, "Current commit");
}

TEST(GitForm, OpeningNeedsAStatusAndClosingGivesTheFocusBack) {
    FormWindow w;
    w.app.git.status.reset();
    // Called directly and not through FormWindow::open, which dereferences the form and so cannot
    // be used where none is expected.
    w.app.open_git_form(GitFormKind::NewBranch);
    EXPECT_FALSE(w.app.git_form);
    EXPECT_EQ(w.app.notices.info.text, "The current folder isn’t a Git repository");

    w.app.git.status = git::GitStatus{};
    w.app.focus = Focus::FileTree;
    w.app.open_git_form(GitFormKind::NewBranch, "dev");
    ASSERT_TRUE(w.app.git_form);
    EXPECT_EQ(w.app.focus, Focus::GitCreateForm);
    EXPECT_EQ(w.app.git_form->base_branch, "dev");
    // A second request is dropped.
    w.app.open_git_form(GitFormKind::NewWorktree);
    EXPECT_EQ(w.app.git_form->kind, GitFormKind::NewBranch);
    send_input(w.app, key(NamedKey::Escape));
    EXPECT_FALSE(w.app.git_form);
    EXPECT_EQ(w.app.focus, Focus::FileTree);

    // A focus the form does not return to becomes the editor's; Ctrl+W
    // closes too.
    w.app.focus = Focus::SearchQuery;
    w.open(GitFormKind::NewBranch);
    send_input(w.app, chr('w', C));
    EXPECT_FALSE(w.app.git_form);
    EXPECT_EQ(w.app.focus, Focus::Editor);
}

TEST(GitForm, TabWalksTheShownElementsAndSpaceOrEnterActsOnThem) {
    FormWindow w;
    // Shift+Tab from the name: Create when it is enabled, else Cancel.
    GitForm& form = w.open(GitFormKind::NewBranch);
    // The name is still empty, so Create is disabled and the backward step from the first element
    // lands on Cancel.
    send_input(w.app, key(NamedKey::Tab, S));
    EXPECT_EQ(form.focused, GitFormTarget::Cancel);
    // Typing reaches the name only while it has the focus, so the focus is put back before the
    // text is sent.
    form.focused = GitFormTarget::Name;
    send_input(w.app, text("topic"));
    send_input(w.app, key(NamedKey::Tab, S));
    EXPECT_EQ(form.focused, GitFormTarget::Create);
    // Forward it wraps to the name.
    send_input(w.app, key(NamedKey::Tab));
    EXPECT_EQ(form.focused, GitFormTarget::Name);
    std::vector<GitFormTarget> order;
    // Five steps make one full lap from the name: the four other elements, then the name again.
    // Create is among them because "topic" can be submitted.
    for (int i = 0; i < 5; ++i) {
        send_input(w.app, key(NamedKey::Tab));
        order.push_back(form.focused);
    }
    EXPECT_EQ(order, (std::vector<GitFormTarget>{GitFormTarget::Base, GitFormTarget::CheckoutAfterCreate,
                                                 GitFormTarget::Cancel, GitFormTarget::Create,
                                                 GitFormTarget::Name}));
    // Off the name, letters go nowhere; Space toggles the focused option.
    send_input(w.app, key(NamedKey::Tab));
    send_input(w.app, key(NamedKey::Tab));
    ASSERT_EQ(form.focused, GitFormTarget::CheckoutAfterCreate);
    // The option starts switched on, so a single Space leaves it false.
    send_input(w.app, key(NamedKey::Space));
    send_input(w.app, text("x"));
    EXPECT_FALSE(form.checkout_after_create);
    EXPECT_EQ(form.name.text, "topic");
    // Enter on Cancel closes.
    send_input(w.app, key(NamedKey::Tab));
    // Enter acts on the focused element. With the valid name "topic" in the field, a form that
    // submitted regardless of focus would start an operation here.
    send_input(w.app, key(NamedKey::Enter));
    EXPECT_FALSE(w.app.git_form);

    // The worktree form has the browse button and no base field for an
    // existing branch.
    GitForm& tree = w.open(GitFormKind::NewWorktree, "dev");
    order.clear();
    for (int i = 0; i < 5; ++i) {
        send_input(w.app, key(NamedKey::Tab));
        order.push_back(tree.focused);
    }
    // Base is missing from the lap because "dev" already exists, which makes the base not
    // selectable in the view.
    EXPECT_EQ(order, (std::vector<GitFormTarget>{GitFormTarget::Location, GitFormTarget::OpenInNewWindow,
                                                 GitFormTarget::Cancel, GitFormTarget::Create,
                                                 GitFormTarget::Name}));
}

TEST(GitForm, PressesHitTheElementsTheViewEnables) {
    FormWindow w;
    // Must come before layout() is called and before any press, as the positions are derived from
    // this rectangle.
    w.app.layout.window = {0, 0, 524, 700};
    GitForm& form = w.open(GitFormKind::NewBranch);
    const GitFormLayout l = w.layout();
    // From 524 px the card is 460 wide, Create 24 px from its right edge and
    // Cancel 8 px left of Create.
    EXPECT_EQ(l.dialog.width, 460);
    EXPECT_EQ(l.dialog.x + l.dialog.width - (l.create.x + l.create.width), 24);
    EXPECT_EQ(l.create.x - (l.cancel.x + l.cancel.width), 8);
    auto centre = [](const Rect& r) { return std::pair{r.x + r.width / 2, r.y + r.height / 2}; };

    // Create and the base field count only when the view enables them.
    auto [cx, cy] = centre(l.create);
    EXPECT_EQ(w.app.git_form_target_at(cx, cy), GitFormTarget::Nothing) << "no name yet";
    form.name.text = "topic";
    EXPECT_EQ(w.app.git_form_target_at(cx, cy), GitFormTarget::Create);
    // The kind is switched on the open form to get a fixed base, which makes the field dead to
    // presses, and is put back because the steps below need the base to open its menu.
    form.kind = GitFormKind::BranchAtCommit;
    EXPECT_EQ(w.app.git_form_target_at(centre(l.base).first, centre(l.base).second), GitFormTarget::Nothing);
    form.kind = GitFormKind::NewBranch;

    // The option row toggles; the name field takes the focus; a press
    // outside the card closes the form.
    const Rect& row = l.options[0].second;
    // A point 5 px inside the row's corner is enough: the row as a whole takes the press, not just
    // its middle.
    w.app.git_form_pointer(row.x + 5, row.y + 5);
    EXPECT_FALSE(form.checkout_after_create);
    // Moved off the name first, so that the check after the press proves a change of focus.
    form.focused = GitFormTarget::Cancel;
    w.app.git_form_pointer(centre(l.name).first, centre(l.name).second);
    EXPECT_EQ(form.focused, GitFormTarget::Name);
    EXPECT_EQ(w.app.focus, Focus::GitCreateForm);
    w.app.git_form_pointer(centre(l.base).first, centre(l.base).second);
    ASSERT_TRUE(w.app.context_menu);
    EXPECT_EQ(w.app.context_menu->kind.tag, MenuKindTag::FormBaseBranchMenu);
    w.app.close_context_menu();
    // One pixel left of the card's edge is already outside it.
    w.app.git_form_pointer(l.dialog.x - 1, l.dialog.y);
    EXPECT_FALSE(w.app.git_form);
}

TEST(GitFormThread, CreateMakesTheBranchAndClosesTheForm) {
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("first");
    GitWindow w;
    w.use(repo);
    w.app.open_git_form(GitFormKind::NewBranch);
    send_input(w.app, text("topic"));
    send_input(w.app, key(NamedKey::Enter));
    ASSERT_TRUE(w.app.git_form);
    // These checks have to stand before finish(): until then the form is kept open and marked as
    // creating.
    EXPECT_TRUE(w.app.git_form->creating);
    EXPECT_EQ(w.app.git_form_view().button_label, "Creating…");
    // Further submits are ignored while it runs.
    w.app.submit_git_form();
    // The counter still stands at 1 after two submits, which shows that the second one started
    // nothing.
    EXPECT_EQ(w.app.git.operation_counter, 1u);
    w.finish();
    EXPECT_FALSE(w.app.git_form) << w.error();
    // The option to check out the new branch was left at its default, so the repository is now on
    // "topic".
    EXPECT_EQ(repo.git({"branch", "--show-current"}), "topic\n");
}

TEST(GitFormThread, AFailureStaysInTheFormUntilTyping) {
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("first");
    GitWindow w;
    w.use(repo);
    // "a..b" passes the filter, git refuses it.
    w.app.open_git_form(GitFormKind::NewBranch);
    send_input(w.app, text("a..b"));
    send_input(w.app, key(NamedKey::Enter));
    w.finish();
    ASSERT_TRUE(w.app.git_form);
    EXPECT_FALSE(w.app.git_form->creating);
    ASSERT_TRUE(w.app.git_form->error);
    // The text of the error is matched just by the refused name, which leaves the rest of the
    // wording free.
    EXPECT_NE(w.app.git_form->error->find("a..b"), std::string::npos) << *w.app.git_form->error;
    EXPECT_EQ(w.error(), "") << "no notice besides the form";
    EXPECT_EQ(w.app.git_form->focused, GitFormTarget::Name);
    // Leaves "a.." in the field. Any edit of the name is enough to clear the error, even if the
    // result is no better.
    send_input(w.app, key(NamedKey::Backspace));
    EXPECT_FALSE(w.app.git_form->error);

    // Another operation running: refused with a notice, editable again.
    w.app.git.busy_operation = "pulling";
    send_input(w.app, key(NamedKey::Enter));
    EXPECT_EQ(w.info(), "The previous Git operation hasn’t finished yet");
    EXPECT_FALSE(w.app.git_form->creating);
}

TEST(GitFormThread, TheWorktreeFormChecksOutARemoteBranchOrOpensAHeldOne) {
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("first");
    const std::string bare = repo.folder().path() + "/remote.git";
    repo.git({"init", "-q", "--bare", "-b", "main", bare});
    repo.git({"remote", "add", "origin", bare});
    // Pushes the local main under another name, so "feature" exists on the remote and has no local
    // branch. That is what makes the form resolve the short name to "origin/feature".
    repo.git({"push", "-q", "origin", "main:feature"});
    repo.git({"fetch", "-q", "origin"});
    const std::string held = repo.folder().path() + "/held";
    repo.git({"worktree", "add", "-q", "-b", "held", held});
    GitWindow w;
    // Comes after the whole setup because it reads the status, from which the form gets its
    // branches and worktrees.
    w.use(repo);

    // A branch another worktree holds opens that worktree without git.
    w.app.open_git_form(GitFormKind::NewWorktree);
    send_input(w.app, text("held"));
    EXPECT_EQ(w.app.git_form_view().button_label, "Open");
    // The status read of `use` starts a look-up of the last commit (`git
    // log`) on a thread of its own: it ends before the calls are counted.
    wait_for_blocking_jobs();
    repo.clear_calls();
    send_input(w.app, key(NamedKey::Enter));
    EXPECT_FALSE(w.app.git_form);
    EXPECT_EQ(w.new_windows(), std::vector<fs::path>{held});
    EXPECT_EQ(repo.subcommands(), std::vector<std::string>{});
    EXPECT_FALSE(w.app.git.busy_operation);

    // The remote branch by its local name: a worktree tracking it, in the
    // folder the form showed, opened in a new window.
    w.app.open_git_form(GitFormKind::NewWorktree);
    send_input(w.app, text("feature"));
    const GitFormView view = w.app.git_form_view();
    EXPECT_EQ(view.base_label, "origin/feature");
    ASSERT_TRUE(view.location);
    EXPECT_EQ(*view.location, repo.root() + ".worktrees/feature");
    send_input(w.app, key(NamedKey::Enter));
    w.finish();
    EXPECT_FALSE(w.app.git_form) << w.error();
    // The list still holds the window opened for "held", so the new one is looked for at the end.
    EXPECT_EQ(w.new_windows().back(), fs::path(*view.location));
    EXPECT_EQ(repo.run_git({"branch", "--show-current"}, {}, *view.location).out, "feature\n");
    EXPECT_EQ(repo.run_git({"rev-parse", "--abbrev-ref", "feature@{upstream}"}).out, "origin/feature\n");
}

TEST(GitFormThread, StashAndTagPromptsRunTheirOperations) {
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("first");
    // git ends its output with a line break; the first 40 characters are the hash alone, fit to be
    // passed on as the commit to tag.
    const std::string head = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    // Written after the commit, so this untracked file is the sole change. A stash without
    // untracked files would have nothing to save.
    repo.write("new.txt", "untracked\n");
    GitWindow w;
    w.use(repo);

    // An empty stash message stashes untracked files too, without a message.
    w.app.open_prompt_overlay(PromptKind{PromptKind::Tag::StashMessage, {}, 0, {}}, TextField{});
    // The focus is set by hand so that the Enter below goes to the prompt.
    w.app.focus = Focus::Prompt;
    repo.clear_calls();
    send_input(w.app, key(NamedKey::Enter));
    EXPECT_EQ(w.app.git.busy_operation, "stashing changes");
    w.finish();
    // Guards the loop: with no stash call recorded, the checks inside it would not run and the
    // test would pass on nothing.
    bool stashed = false;
    for (const git::test::GitCall& call : repo.calls())
        if (call.subcommand() == "stash") {
            stashed = true;
            EXPECT_TRUE(call.has_arg("push") && call.has_arg("--include-untracked"));
            EXPECT_FALSE(call.has_arg("--message") || call.has_arg("-m"));
        }
    EXPECT_TRUE(stashed);
    // The stash takes the file out of the working folder, so its absence shows that the untracked
    // file went along.
    EXPECT_FALSE(fs::exists(repo.path("new.txt")));

    // An empty tag name starts nothing; a name makes the tag at the commit.
    for (std::string typed : {"  ", " v1.0 "}) {
        w.app.open_prompt_overlay(PromptKind{PromptKind::Tag::NewTag, head, 0, {}}, TextField{});
        w.app.focus = Focus::Prompt;
        w.app.prompt_field->text = typed;
        const uint64_t before = w.app.git.operation_counter;
        send_input(w.app, key(NamedKey::Enter));
        EXPECT_EQ(w.app.git.operation_counter, before + (typed == "  " ? 0 : 1));
        w.finish();
    }
    // The ^{commit} suffix follows a tag to its commit, so the comparison holds for an annotated
    // tag as well as for a lightweight one.
    EXPECT_EQ(repo.git({"rev-parse", "v1.0^{commit}"}).substr(0, 40), head);
}
