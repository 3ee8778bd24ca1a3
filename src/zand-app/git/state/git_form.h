#pragma once
// The window's Git create form (a new branch or a new worktree): its state,
// its layout and what it shows, derived anew on every use from the state
// and the window's Git lists (git/create_form.cpp). Main thread only.

#include "zand-app/kit/text_field.h"
#include "zand-app/git/state/git_form_target.h"
#include "zand-app/kit/focus.h"
#include "zand-git/status.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::app {

enum class GitFormKind : uint8_t { NewBranch, NewWorktree, BranchAtCommit };

struct GitForm {
    TextField name;
    bool creating = false;
    uint64_t creating_op = 0;
    std::optional<std::string> base_branch;
    std::optional<std::string> location;
    std::optional<std::string> error;
    GitFormKind kind = GitFormKind::NewBranch;
    // The commit of a BranchAtCommit form.
    std::string commit;
    bool copy_ignored = true;
    bool open_in_new_window = true;
    bool checkout_after_create = true;
    GitFormTarget focused = GitFormTarget::Name;
    GitFormTarget hovered = GitFormTarget::Nothing;
    // Where the keys go back to when the form closes.
    Focus restore_focus = Focus::Editor;
};

// What the form shows and whether Create may run, worked out anew for every
// use.
struct GitFormView {
    std::string base_label;
    // What is wrong with the name, shown by the name field.
    std::optional<std::string> error;
    std::optional<std::string> location;
    std::string button_label;
    bool can_submit = false;
    bool base_selectable = false;
};

// What a name typed into the worktree form stands for.
struct WorktreeNameMatch {
    enum class Kind : uint8_t {
        // No branch and no other worktree has the name.
        NewBranchName,
        // A branch of the repository (`branch`).
        ExistingBranch,
        // Another live worktree has it checked out (`index` in the list).
        OpenWorktree,
        // A worktree whose folder is gone has it checked out.
        StaleWorktree,
        // This window's worktree has it checked out.
        CurrentBranch,
    };
    Kind kind = Kind::NewBranchName;
    git::GitBranchRef branch;
    size_t index = 0;
};

// `text` without Unicode white space at either end.
std::string_view trim_unicode_space(std::string_view text);
// Whether the name field takes `c`: no white space and none of ~ ^ : ? * [ \.
bool ref_name_char_allowed(char32_t c);
// The base field's text for a chosen base branch, or for the current branch
// or commit when none is chosen.
std::string git_form_current_base_label(std::span<const git::GitBranchRef> branches,
                                        const std::optional<std::string>& base_branch);

// Logical pixels, window coordinates.
struct GitFormLayout {
    std::vector<render::Rect> labels;
    // (element code, row).
    std::vector<std::pair<GitFormTarget, render::Rect>> options;
    render::Rect dialog, header, close;
    render::Rect name, base;
    bool has_location = false;
    render::Rect location, browse;
    render::Rect cancel, create;
};

// The form's rectangles in the window's overlay rectangle.
GitFormLayout git_form_layout(const render::Rect& window, bool has_location,
                              std::span<const GitFormTarget> options);

// The check boxes a form of `kind` shows, in order: copying ignored files
// is offered only when there are patterns to copy.
std::span<const GitFormTarget> git_form_option_rows(GitFormKind kind, bool has_copy_patterns);

} // namespace zand::app
