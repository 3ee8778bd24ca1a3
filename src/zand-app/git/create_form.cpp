// The create form: a new branch (from the current head, a chosen branch or a
// commit) or a new worktree, whose one name field stands for a new branch or
// an existing one. What the form shows is derived on every use from its
// state and the window's Git lists; Create starts one operation and the
// form waits for its result.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/desktop/state/file_dialog.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/internal.h"
#include "zand-app/git/operations.h"
#include "zand-app/git/state/git_form_target.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-config/app_state.h"
#include "zand-git/operations.h"
#include "zand-git/worktrees.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <utility>

namespace zand::app {

namespace {

using git::OperationRequest;
using Match = WorktreeNameMatch::Kind;

// The base menu opens this far below the base field.
constexpr float BASE_MENU_GAP = 4 + 5;
// The name a location is shown for while the name is empty.
constexpr std::string_view NO_NAME = "…";

} // namespace

// Trims whole code points from both ends, the front going forwards and the end backwards. The
// result is a view into the caller's bytes, so it is valid as long as they are. Text of nothing
// but white space gives an empty view, as `from` has then reached `to`.
std::string_view trim_unicode_space(std::string_view text) {
    size_t from = 0, to = text.size();
    while (from < to) {
        platform::Utf8Step step = platform::utf8_decode(text, from);
        if (!platform::is_white_space(step.cp)) break;
        from += step.len;
    }
    while (to > from) {
        // UTF-8 can't be decoded backwards, so this steps back over continuation bytes (10xxxxxx)
        // to the lead byte and decodes from there. For a trailing U+3000, bytes E3 80 80, `start`
        // goes from the last 80 to E3 and the three bytes are dropped together. The bound at
        // `from` keeps the walk out of the part already trimmed.
        size_t start = to - 1;
        while (start > from && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        if (!platform::is_white_space(platform::utf8_decode(text, start).cp)) break;
        to = start;
    }
    return text.substr(from, to - from);
}

namespace {

std::string message(std::string_view id) {
    return i18n::format_message_current(id);
}

std::string message_named(std::string_view id, std::string_view name) {
    return i18n::format_message_current(id, i18n::MessageArgs().set("name", platform::utf8_lossy(name)));
}

// Computed anew from the window's size, the form's kind and the number of option rows. Hit
// testing, the Tab order and the base menu's position go through here, so they agree on where
// things are. Whether any copy patterns are set has a say in the option rows.
GitFormLayout form_layout(const App& app, const GitForm& form) {
    return git_form_layout(app.layout.window, form.kind == GitFormKind::NewWorktree,
                           git_form_option_rows(form.kind, !app.settings.git.worktree_copy.empty()));
}

// The branch forms' check of a name: none when it may be created.
std::optional<std::string> branch_name_error(const GitState& git, std::string_view name) {
    // Git refuses a branch name with a leading dash, which its command line would take for an
    // option.
    if (name.starts_with('-')) return message("git-form-name-leading-dash");
    // Remote branches don't count: with "origin/fix" in the list, "fix" may still be created as a
    // local branch.
    const bool exists = std::ranges::any_of(
        git.branches, [&](const git::GitBranchRef& b) { return !b.is_remote && b.name == name; });
    if (exists) return message("git-form-name-exists");
    return std::nullopt;
}

std::optional<std::string> as_text(const std::optional<std::filesystem::path>& path) {
    if (!path) return std::nullopt;
    return platform::utf8_lossy(path->native());
}

// The local name a branch checks out as: a remote branch's part after its
// first "/" ("…" when that is empty).
std::string_view local_name_of(const git::GitBranchRef& branch) {
    std::string_view name = ref_short_name(branch);
    return name.empty() ? NO_NAME : name;
}

// The copy patterns a new worktree gets.
std::vector<std::string> copy_patterns(const App& app, const GitForm& form) {
    if (!form.copy_ignored) return {};
    return app.settings.git.worktree_copy;
}

} // namespace

// The same filter the form's name field gets in `open_git_form`, so both accept the same
// characters.
bool ref_name_char_allowed(char32_t c) {
    return char_filter_accepts(CharFilter::RefName, c);
}

// Three steps: the chosen base by its own name, else the current local branch, else the label for
// a commit. The last case arises when no local branch is marked current, as with a detached head.
std::string git_form_current_base_label(std::span<const git::GitBranchRef> branches,
                                        const std::optional<std::string>& base_branch) {
    if (base_branch) return *base_branch;
    auto current = std::ranges::find_if(
        branches, [](const git::GitBranchRef& b) { return !b.is_remote && b.is_current; });
    if (current == branches.end()) return message("git-form-base-current-commit");
    return i18n::format_message_current("git-form-base-current-branch",
                                        i18n::MessageArgs().set("name", current->name));
}

// Needs a loaded Git status, and tells the user when there is none. Whatever holds the keyboard is
// closed before the form is built, because the focus to return to is read after that.
void App::open_git_form(GitFormKind kind, std::optional<std::string> base_branch, std::string commit) {
    if (!git.status) {
        show_notice(message("git-not-a-repository"));
        return;
    }
    // A form that is already open stays as it is, with the name typed so far.
    if (git_form) return;
    // The form goes over everything that takes keys or text.
    if (quick_open.visible) close_quick_open();
    // An open prompt is dropped without being submitted, along with any unfinished input method
    // text.
    if (prompt_field) {
        prompt_field.reset();
        prompt_kind = PromptKind{};
        input_state.preedit_field.clear();
        relayout();
    }
    // A rename or new entry in the tree is committed first. If the edit is still there afterwards,
    // the commit did not go through, and its state is cleared by hand so that no second text field
    // stays active behind the form.
    if (tree_view.name_edit) {
        commit_tree_edit();
        if (tree_view.name_edit) {
            tree_view.name_edit.reset();
            tree_view.name_error.clear();
            tree_view.new_entry_row.reset();
            tree_commands.edit.reset();
            if (focus == Focus::Prompt) focus = Focus::FileTree;
        }
    }
    if (frame.settings_page_open) close_settings_page();

    GitForm form;
    form.name.char_filter = CharFilter::RefName;
    form.base_branch = std::move(base_branch);
    form.kind = kind;
    form.commit = std::move(commit);
    // Three places besides the editor are remembered. Any other focus, such as a prompt's, falls
    // back to the editor, so closing the form can't send keys to something that is gone.
    form.restore_focus =
        focus == Focus::FileTree || focus == Focus::Terminal || focus == Focus::GitChangeList ? focus : Focus::Editor;
    git_form = std::move(form);
    focus = Focus::GitCreateForm;
    // Nothing behind the form keeps a hover effect while it is open.
    set_pointer_target({});
    needs_redraw = true;
}

// Does nothing when no form is open, so callers needn't check. It removes the form's state but
// cancels no operation that was already started.
void App::close_git_form() {
    if (!git_form) return;
    // Read before the reset, which destroys the form holding it. The focus is handed back further
    // down only if the form still has it, so a focus that has since moved elsewhere is kept.
    const Focus restore = git_form->restore_focus;
    git_form.reset();
    input_state.preedit_field.clear();
    if (focus == Focus::GitCreateForm) focus = restore;
    apply_cursor_icon();
    needs_redraw = true;
}

// An empty `branch` means no chosen base, which the label shows as the current branch or commit.
// Without a form the choice is dropped.
void App::set_git_form_base_branch(std::optional<std::string> branch) {
    if (!git_form) return;
    git_form->base_branch = std::move(branch);
    needs_redraw = true;
}

// The first match wins, and the order matters: a branch checked out in a worktree is in the branch
// list too, so the worktrees come first. A name found nowhere keeps the default kind, which
// callers treat as a new branch. `index` refers to the window's worktree list as it is now and
// must be used before that list changes.
WorktreeNameMatch classify_worktree_name(const App& app, std::string_view name) {
    name = trim_unicode_space(name);
    WorktreeNameMatch match;
    // A worktree with a detached head holds no branch and so matches no name.
    auto held = [&](const git::GitWorktree& w) {
        return w.head.kind == git::GitHead::Kind::Branch && w.head.name == name;
    };
    // The window's own worktree is left out of both passes below. Its branch is found through
    // `is_current` in the branch list and reported as the current branch instead.
    auto own = [&](const git::GitWorktree& w) {
        return app.git.repository_root && platform::paths_equal(w.path, app.git.repository_root->native());
    };
    // A pass of its own, so that a usable worktree wins wherever it stands in the list. With a
    // prunable entry for "fix" at 0 and a usable one at 1, the answer is `OpenWorktree` with index
    // 1.
    for (size_t i = 0; i < app.git.worktrees.size(); ++i) {
        const git::GitWorktree& w = app.git.worktrees[i];
        if (!own(w) && !w.prunable && held(w)) {
            match.kind = Match::OpenWorktree;
            match.index = i;
            return match;
        }
    }
    for (const git::GitWorktree& w : app.git.worktrees)
        if (!own(w) && w.prunable && held(w)) {
            match.kind = Match::StaleWorktree;
            return match;
        }
    // Local branches are searched first, so "fix" means the local branch even when "origin/fix" is
    // listed earlier.
    auto local = std::ranges::find_if(
        app.git.branches, [&](const git::GitBranchRef& b) { return !b.is_remote && b.name == name; });
    if (local == app.git.branches.end())
        local = std::ranges::find_if(app.git.branches, [&](const git::GitBranchRef& b) {
            if (!b.is_remote) return false;
            if (b.name == name) return true;
            // Cut at the first slash, as branch names may hold more of them: "origin/feature/x"
            // matches "feature/x" but not "x". When two remotes have the name, the one listed
            // first is taken.
            const size_t slash = b.name.find('/');
            return slash != std::string::npos && std::string_view(b.name).substr(slash + 1) == name;
        });
    if (local == app.git.branches.end()) return match;
    // Git by default won't check out a branch in a second worktree while this one has it, so this
    // is kept apart from an ordinary existing branch.
    if (local->is_current) {
        match.kind = Match::CurrentBranch;
        return match;
    }
    match.kind = Match::ExistingBranch;
    match.branch = *local;
    return match;
}

// Works out label, location, error and whether Create may run, without changing anything. Hit
// testing, the Tab order and `submit_git_form` ask the same view, so a button that is off can't be
// triggered by Enter either.
GitFormView App::git_form_view() const {
    GitFormView view;
    if (!git_form) return view;
    const GitForm& form = *git_form;
    const std::string_view name = trim_unicode_space(form.name.text);
    view.button_label = message(form.creating ? "common-dialog-creating" : "git-form-create");
    auto folder_for = [&](std::string_view branch) { return as_text(new_worktree_folder(branch, form.location)); };
    // An empty name shows no error, as the user may not have typed yet; `can_submit` is then left
    // at its default.
    auto checked_name = [&] {
        if (name.empty()) return;
        view.error = branch_name_error(git, name);
        view.can_submit = !view.error;
    };
    switch (form.kind) {
    case GitFormKind::NewBranch:
        view.base_label = git_form_current_base_label(git.branches, form.base_branch);
        view.base_selectable = true;
        checked_name();
        return view;
    case GitFormKind::BranchAtCommit:
        view.base_label = i18n::format_message_current("git-form-base-commit",
                                                       i18n::MessageArgs().set("commit", short_oid(form.commit)));
        checked_name();
        return view;
    case GitFormKind::NewWorktree:
        break;
    }
    // With no name to classify, the base can still be chosen, and the location shows where the
    // folder would go with a placeholder for its last part.
    if (name.empty()) {
        view.base_label = git_form_current_base_label(git.branches, form.base_branch);
        view.base_selectable = true;
        view.location = folder_for(NO_NAME);
        return view;
    }
    const WorktreeNameMatch match = classify_worktree_name(*this, name);
    switch (match.kind) {
    case Match::NewBranchName:
        view.base_label = git_form_current_base_label(git.branches, form.base_branch);
        view.base_selectable = true;
        // Checked for new names alone, since the other kinds refer to something that exists. The
        // view returns without a location or permission to submit.
        if (name.starts_with('-')) {
            view.error = message("git-form-name-leading-dash");
            return view;
        }
        view.location = folder_for(name);
        view.can_submit = true;
        return view;
    case Match::ExistingBranch:
        view.base_label =
            match.branch.is_remote ? match.branch.name : message("git-form-base-existing-branch");
        // The folder follows the branch's local name and not the typed text: both "fix" and
        // "origin/fix" lead to a folder for "fix" when they match that remote branch.
        view.location = folder_for(local_name_of(match.branch));
        view.can_submit = true;
        return view;
    case Match::OpenWorktree:
        view.base_label = message("git-form-base-existing-branch");
        // The folder the worktree already has; the location picked in the form plays no part, as
        // nothing is created.
        view.location = platform::utf8_lossy(git.worktrees[match.index].path);
        view.button_label = message(form.creating ? "common-dialog-creating" : "git-form-open");
        view.can_submit = true;
        return view;
    case Match::StaleWorktree:
        view.base_label = message("git-form-base-existing-branch");
        view.error = message("git-form-stale-worktree");
        return view;
    case Match::CurrentBranch:
        view.base_label = message("git-form-base-current");
        view.error = message("git-form-current-branch-held");
        return view;
    }
    return view;
}

// Tests the rectangles in a fixed order and takes the first that holds the point.
GitFormTarget App::git_form_target_at(float x, float y) const {
    if (!git_form) return GitFormTarget::Nothing;
    const GitFormLayout l = form_layout(*this, *git_form);
    GitFormTarget hit = GitFormTarget::Nothing;
    if (l.has_location && rect_holds(l.browse, x, y))
        hit = GitFormTarget::Location;
    else if (rect_holds(l.close, x, y))
        hit = GitFormTarget::Close;
    else if (rect_holds(l.cancel, x, y))
        hit = GitFormTarget::Cancel;
    else if (rect_holds(l.create, x, y))
        hit = GitFormTarget::Create;
    else if (rect_holds(l.name, x, y))
        hit = GitFormTarget::Name;
    else if (rect_holds(l.base, x, y))
        hit = GitFormTarget::Base;
    else
        for (const auto& [code, row] : l.options)
            if (rect_holds(row, x, y)) {
                hit = code;
                break;
            }
    // Create and the base field are drawn even when they can't be used, so the view is asked for
    // these two. An unusable one counts as nothing, and a click on it has no effect.
    if (hit == GitFormTarget::Create || hit == GitFormTarget::Base) {
        const GitFormView view = git_form_view();
        if (hit == GitFormTarget::Create && (!view.can_submit || git_form->creating))
            return GitFormTarget::Nothing;
        if (hit == GitFormTarget::Base && !view.base_selectable) return GitFormTarget::Nothing;
    }
    return hit;
}

// Shared by pointer and keyboard. The form may be gone by the time this runs, so the cases that
// touch its state check for it first.
void git_form_activate(App& app, GitFormTarget element) {
    app.needs_redraw = true;
    switch (element) {
    case GitFormTarget::Close:
    case GitFormTarget::Cancel:
        app.close_git_form();
        return;
    case GitFormTarget::Create:
    case GitFormTarget::Name:
        app.submit_git_form();
        return;
    case GitFormTarget::Base: {
        if (!app.git_form) return;
        // The menu hangs from the field's lower left corner. A field at y 100 with height 30 puts
        // it at 100 + 30 + 9 = 139.
        const Rect base = form_layout(app, *app.git_form).base;
        app.build_context_menu(MenuKind::of(MenuKindTag::FormBaseBranchMenu), base.x,
                               base.y + base.height + BASE_MENU_GAP);
        return;
    }
    case GitFormTarget::Location:
        if (app.git_form) app.show_file_dialog(FileDialogKind::GitFolder, std::nullopt);
        return;
    case GitFormTarget::CopyIgnored:
        if (app.git_form) app.git_form->copy_ignored = !app.git_form->copy_ignored;
        return;
    case GitFormTarget::OpenInNewWindow:
        if (app.git_form) app.git_form->open_in_new_window = !app.git_form->open_in_new_window;
        return;
    case GitFormTarget::CheckoutAfterCreate:
        if (app.git_form) app.git_form->checkout_after_create = !app.git_form->checkout_after_create;
        return;
    default:
        return;
    }
}

void App::git_form_pointer(float x, float y) {
    if (!git_form) return;
    needs_redraw = true;
    // A press outside the dialog dismisses the form. Inside it, a press on empty space or an
    // unusable element leaves the form open.
    if (!rect_holds(form_layout(*this, *git_form).dialog, x, y)) {
        close_git_form();
        return;
    }
    const GitFormTarget hit = git_form_target_at(x, y);
    if (hit == GitFormTarget::Name) {
        focus = Focus::GitCreateForm;
        git_form->focused = GitFormTarget::Name;
        TextField::click_at(*this, x, y);
    } else if (hit != GitFormTarget::Nothing) {
        git_form_activate(*this, hit);
    }
}

// Tab, Escape, Ctrl+W and Enter are handled before the name field sees the key, so they work from
// whichever element is focused.
void App::git_form_key(const shell::KeyEvent& key, std::string_view text, bool ctrl) {
    using shell::KeyEvent;
    using shell::NamedKey;
    const bool named = key.kind == KeyEvent::Kind::Named;
    auto is = [&](NamedKey k) { return named && key.named == k; };
    // Both cases are compared, because Shift or Caps Lock makes the text a capital.
    const bool letter_w = key.kind == KeyEvent::Kind::Character && (text == "w" || text == "W");
    const bool letter_v = key.kind == KeyEvent::Kind::Character && (text == "v" || text == "V");
    needs_redraw = true;

    if (is(NamedKey::Tab)) {
        if (!git_form) return;
        const GitFormView view = git_form_view();
        const GitFormLayout l = form_layout(*this, *git_form);
        // Built on each press from what can be used at that moment, so Tab skips a fixed base and
        // a Create button that is off.
        std::vector<GitFormTarget> order{GitFormTarget::Name};
        if (view.base_selectable) order.push_back(GitFormTarget::Base);
        if (l.has_location) order.push_back(GitFormTarget::Location);
        for (const auto& option : l.options)
            order.push_back(option.first);
        order.push_back(GitFormTarget::Cancel);
        if (view.can_submit && !git_form->creating) order.push_back(GitFormTarget::Create);
        auto found = std::ranges::find(order, git_form->focused);
        // A focused element that has dropped out of the order counts as the first one, so Tab goes
        // on to the second.
        const size_t at = found == order.end() ? 0 : size_t(found - order.begin());
        // Going back adds the size less one instead of subtracting, as the index is unsigned. With
        // 5 elements, from 0 this gives (0 + 4) % 5 = 4, the last.
        const size_t next = input_state.modifiers.shift ? (at + order.size() - 1) % order.size()
                                                        : (at + 1) % order.size();
        git_form->focused = order[next];
        input_state.preedit_field.clear();
        return;
    }
    if (is(NamedKey::Escape) || (ctrl && letter_w)) {
        close_git_form();
        return;
    }
    if (is(NamedKey::Enter)) {
        if (!git_form || git_form->focused == GitFormTarget::Name)
            submit_git_form();
        else
            git_form_activate(*this, git_form->focused);
        return;
    }
    // The space bar may arrive as a named key or as a character, and both must press the focused
    // element.
    const bool space = is(NamedKey::Space) || (key.kind == KeyEvent::Kind::Character && text == " ");
    if (!git_form) return;
    if (git_form->focused != GitFormTarget::Name) {
        if (!space) return;
        // The space the key commits as text would land behind a form that
        // this press closes.
        input_state.drop_next_commit = std::string(" ");
        git_form_activate(*this, git_form->focused);
        return;
    }
    if (ctrl && letter_v) {
        paste();
        return;
    }
    // An earlier failure's message goes as soon as a key is passed on to the name field.
    git_form->error.reset();
    text_field_shortcut(key, text, ctrl);
}

// Returns at once while an operation is under way, so pressing Enter twice starts one. What may be
// submitted is asked of the view again, against the lists as they are now.
void App::submit_git_form() {
    if (!git_form || git_form->creating) return;
    const GitFormView view = git_form_view();
    if (!view.can_submit) return;
    GitForm& form = *git_form;
    form.creating = true;
    // The number the next operation will get, noted before it starts. With the counter at 7, the
    // form waits for 8.
    form.creating_op = git.operation_counter + 1;
    form.error.reset();
    needs_redraw = true;
    // A copy, since the trimmed view points into the form's own text and one of the paths below
    // closes the form.
    const std::string name(trim_unicode_space(form.name.text));
    // Compared at the end to tell whether anything started. If the counter still reads 7, no
    // operation took number 8 and `creating` is taken back.
    const uint64_t before = git.operation_counter;

    if (form.kind != GitFormKind::NewWorktree) {
        git::CreateBranchAction action;
        action.name = name;
        action.start_point = form.kind == GitFormKind::BranchAtCommit ? std::optional<std::string>(form.commit)
                                                                      : form.base_branch;
        action.check_out = form.checkout_after_create;
        (void)start_git_operation(message_named("git-op-new-branch", name),
                                  [action = std::move(action)](OperationRequest r) mutable {
                                      git::git_create_branch_job(std::move(r), std::move(action));
                                  });
    } else {
        // The view gives texts only, so the name is classified again to get the branch or worktree
        // index to act on.
        WorktreeNameMatch match = classify_worktree_name(*this, name);
        switch (match.kind) {
        case Match::NewBranchName:
            // Without a target folder nothing is started; the counter then stays put and the form
            // becomes editable again.
            if (std::optional<std::filesystem::path> target = new_worktree_folder(name, form.location)) {
                git::WorktreeAddBranchAction action;
                action.branch = name;
                action.folder = platform::utf8_lossy(target->native());
                action.start_point = form.base_branch;
                action.copy_patterns = copy_patterns(*this, form);
                action.new_window = form.open_in_new_window;
                (void)start_git_operation(message_named("git-op-new-worktree", name),
                                          [action = std::move(action)](OperationRequest r) mutable {
                                              git::git_worktree_add_branch_job(std::move(r), std::move(action));
                                          });
            }
            break;
        case Match::ExistingBranch:
            // The folder must be worked out here, before the call below moves the branch out of
            // `match`.
            if (std::optional<std::filesystem::path> target =
                    new_worktree_folder(local_name_of(match.branch), form.location))
                checkout_in_new_worktree(*this, std::move(match.branch), std::move(*target),
                                         copy_patterns(*this, form), form.open_in_new_window);
            break;
        case Match::OpenWorktree: {
            // Copied out first, because closing the form destroys what `form` refers to. From here
            // on `form` must not be used, which is why the last line of the method tests
            // `git_form` again.
            const bool new_window = form.open_in_new_window;
            close_git_form();
            open_worktree_at(match.index, new_window);
            break;
        }
        // The view doesn't allow submitting for these two, so there is nothing to start.
        case Match::StaleWorktree:
        case Match::CurrentBranch:
            break;
        }
    }
    // Refused as busy, without a repository or with nothing to start: the
    // form is editable again at once.
    if (git.operation_counter == before && git_form) git_form->creating = false;
}

} // namespace zand::app
